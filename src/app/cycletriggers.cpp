/*
 * Decides, pass by pass, when the inspection cycle starts a moulding cycle, restarts its mould
 * side, starts a step's capture countdown or runs a step at once. scan reads debounced input edges
 * and new camera frames. doorPass, stoppedPass and runningPass act on them; runningPass works
 * through a manual step, the external-trigger frames, the output-5 delays and then each wanted
 * input in turn. CycleRound holds the round's clock, per-side pending-camera masks, recheck
 * budgets and NG output choices. Steps and events go to the injected performer, and the situation
 * reader is asked again after performing, since that can stop detection or open the NG view.
 */
#include "cycletriggers.h"

#include "app/cyclerecords.h"
#include "app/inputtriggers.h"
#include "app/inspectionstation.h"
#include "app/machineoutputs.h"
#include "app/picturebook.h"
#include "app/steptimers.h"
#include "app/triggerscan.h"
#include "app/verdictrules.h"
#include "base/tenths.h"
#include "io/controlport.h"
#include "params/sysparam.h"

namespace {
constexpr int kProductStep = 0;
constexpr int kMouldStep = 1;
constexpr int kDoorInput = index(Input::SafetyDoor);
constexpr int kEjectorBackInput = index(Input::EjectorBack);
// The output-5 delay timers.
constexpr int kFirstDelayTimer = 0;
constexpr int kSecondDelayTimer = 1;
// Even steps are the product side (0), odd steps the mould side (1), matching the pending-mask
// index; step 3 gives 1.
int sideOf(int step) { return step & 1; }
} // namespace

void CycleRound::startClock(qint64 nowMs)
{
    // cycleTenths is the time since the previous start, e.g. starts at 10000 and 22500 ms give
    // 12500 ms. After restartClock that interval is not a whole cycle, so it is skipped once.
    if (!clockRestarted)
        cycleTenths = Tenths::fromMs(nowMs - startMs);
    clockRestarted = false;
    startMs = nowMs;
}

void CycleRound::restartClock(qint64 nowMs)
{
    startMs = nowMs;
    clockRestarted = true;
}

void CycleRound::clearNgOutputs()
{
    for (bool &o : ngOutputs)
        o = false;
}

QVector<int> CycleRound::ngChoices() const
{
    QVector<int> choices;
    for (int choice = 0; choice < SystemLimits::kRegionOutputChoices; ++choice)
        if (ngOutputs[choice])
            choices << choice;
    return choices;
}

CycleTriggers::CycleTriggers(const Parts &parts, std::function<qint64()> nowMs, SituationReader situation,
                             Performer perform)
    : m_parts(parts),
      m_now(std::move(nowMs)),
      m_situation(std::move(situation)),
      m_perform(std::move(perform)),
      m_side(TriggerScan::kFirstSide),
      m_manualStep(parts.stepCount)
{
}

bool CycleTriggers::stepEnabled(int step) const
{
    // Bounds are checked before detectEnable is indexed, so any out-of-range step reads as
    // disabled.
    return step >= 0 && step < SystemLimits::kMachineSteps && step < m_parts.stepCount &&
           m_parts.params->detectEnable[step] != 0;
}

bool CycleTriggers::countdownRunning() const { return m_parts.timers->anyActive(m_parts.stepCount); }

void CycleTriggers::queueMouldStep()
{
    m_parts.inputs->request(kDoorInput);
    // scheduleTimers starts the mould timer at the next trigger whatever the input, on single-side
    // machines only.
    m_forcedStep = kMouldStep;
}

void CycleTriggers::markAllDontDetect(bool value)
{
    for (InspectionStation *st : m_parts.stations)
        for (bool &mark : st->dontDetect)
            mark = value;
}

void CycleTriggers::scan(bool ngView)
{
    const SysParam &p = *m_parts.params;
    const bool countdown = countdownRunning();
    if (countdown)
        m_parts.inputs->clearRequest();
    // Edges are consumed even while a countdown runs; a debounce confirms them later.
    m_parts.inputs->scan(p.debounceTime, countdown);
    // One bit per camera with a new frame, collected only with external triggering and outside the
    // NG view; runningPass waits for every bit.
    for (int i = 0; i < cameraCount(); ++i)
        if (m_parts.stations[i]->grabFrame() && p.useExternalTrigger && !ngView)
            m_newFrames |= 1 << i;
}

bool CycleTriggers::redetectWanted(int stopStep)
{
    // Only re-detection triggers count; one edge of input 3 is one re-detection.
    InputTriggers *in = m_parts.inputs;
    // A semi-automatic restart needs a stop on a step above 0 and an ejector-back edge.
    const bool semiAutoRestart = stopStep > 0 && m_parts.params->semiAuto && in->wanted(kEjectorBackInput);
    if (!in->wanted(kDoorInput) && !semiAutoRestart)
        return false;
    // All three inputs are consumed so the same edges cannot start a second re-detection or a
    // cycle on the next pass.
    for (Input i : {Input::MouldOpen, Input::SafetyDoor, Input::EjectorBack})
        in->consume(index(i));
    in->clearRequest();
    markAllDontDetect(false);
    // On a turntable the side follows the levels of MouldOpen and Input4; with both or neither
    // high it stays unchanged.
    if (TriggerScan::machineType(*m_parts.params) == MachineType::Turntable) {
        const bool first = m_parts.port->InputLevel(index(Input::MouldOpen));
        const bool second = m_parts.port->InputLevel(index(Input::Input4));
        if (first && !second)
            m_side = TriggerScan::kFirstSide;
        else if (!first && second)
            m_side = TriggerScan::kSecondSide;
    }
    return true;
}

void CycleTriggers::doorPass()
{
    if (!m_parts.params->safetyDoorTriggersDetect || m_situation().stopped || !m_parts.inputs->wanted(kDoorInput))
        return;
    m_parts.inputs->clearRequest();
    m_parts.inputs->consume(kDoorInput);
    const bool multiSide = TriggerScan::multiSide(*m_parts.params);
    for (int i = 0; i < cameraCount(); ++i) {
        InspectionStation *st = m_parts.stations[i];
        // Only the mould step (and step 3 on multi-side machines) is reopened for detection and
        // marked pending.
        st->dontDetect[kMouldStep] = false;
        m_parts.pictures->set(i, kMouldStep, PictureState::Pending);
        if (multiSide) {
            st->dontDetect[kMouldStep + 2] = false;
            m_parts.pictures->set(i, kMouldStep + 2, PictureState::Pending);
        }
    }
    // Set only around the perform call, so the step run from here can tell it came from the safety
    // door.
    m_doorTriggered = true;
    m_perform({TriggerEvent::Kind::StepDue, kMouldStep});
    m_doorTriggered = false;
}

void CycleTriggers::stoppedPass()
{
    // Each side edge switches once: a handled edge left set would switch the side back on every
    // pass after the other's edge.
    if (TriggerScan::machineType(*m_parts.params) != MachineType::TwoColor)
        return;
    for (Input sideInput : {Input::EjectorBack, Input::Input4}) {
        const int k = index(sideInput);
        const TriggerScan::Restart r = TriggerScan::mouldRestart(*m_parts.params, k, m_side);
        // The side changes only on an edge that mouldRestart allows, but both inputs are consumed
        // every pass.
        if (m_parts.inputs->edge(k) && r.restart)
            m_side = r.side;
        m_parts.inputs->consume(k);
    }
}

void CycleTriggers::runningPass()
{
    const SysParam &p = *m_parts.params;
    // Continuous timed detection re-requests the mould-open trigger whenever no countdown runs, so
    // cycles follow one another.
    if (p.continuousTimedDetect && !countdownRunning() && !m_situation().ngView)
        m_parts.inputs->request(index(Input::MouldOpen));
    // A manual step that leaves the NG alarm view open ends this pass.
    if (manualPending() && !runManualStep())
        return;
    if (p.useExternalTrigger && cameraCount() > 0) {
        bool all = true;
        // The trigger is requested only when every camera is open and has a new frame; with 3
        // cameras a mask of 0b011 still waits for camera 2.
        for (int i = 0; i < cameraCount(); ++i)
            all = all && m_parts.stations[i]->isOpen() && (m_newFrames & (1 << i));
        if (all) {
            m_newFrames = 0;
            m_parts.inputs->request(index(Input::MouldOpen));
        }
    }
    out5Delays();
    // While any countdown runs, no wanted input is handled in this pass.
    if (countdownRunning())
        return;
    for (int k = 0; k < SystemLimits::kInputs; ++k)
        if (m_parts.inputs->wanted(k) && !triggerInput(k))
            return;
}

bool CycleTriggers::runManualStep()
{
    const SysParam &p = *m_parts.params;
    const int step = m_manualStep;
    // Cleared before the enable check, so a request for a disabled step is simply dropped.
    m_manualStep = m_parts.stepCount;
    // On multi-side machines step s counts when either s or s+2 is enabled.
    const bool enabled = TriggerScan::multiSide(p) ? (stepEnabled(step) || stepEnabled(step + 2)) : stepEnabled(step);
    if (!enabled)
        return true;
    if (m_parts.records) {
        m_parts.records->rollDayIfNeeded();
        m_parts.records->pushHistoryRecord(-1, step);
    }
    m_round.startClock(m_now());
    m_round.manualRun = true;
    // A manual step gets no recheck budget on either side.
    m_round.recheckBudget[0] = m_round.recheckBudget[1] = 0;
    if (step == kProductStep)
        m_round.clearNgOutputs();
    m_parts.pictures->setStep(TriggerScan::manualStep(p, step, m_side), cameraCount(), PictureState::Pending);
    m_perform({TriggerEvent::Kind::StepDue, step});
    // When the step opened the NG view and outputs are not pulsed, clamping is cut (and the
    // ejector for a product step unless ejector settings say otherwise), and false ends the pass.
    if (m_situation().ngView && !p.okNgPulseOutputs) {
        m_parts.outputs->cut(Output::ClampCut);
        if (step == kProductStep && !p.noEjectorSignalInProd && !p.ejectorPulseOnProdNg)
            m_parts.outputs->cut(Output::EjectorCut);
        m_parts.outputs->publish();
        return false;
    }
    return true;
}

void CycleTriggers::out5Delays()
{
    const SysParam &p = *m_parts.params;
    // An Input4 edge starts the first output-5 delay only with product detection enabled; an
    // Input5 edge always starts the second.
    if (m_parts.inputs->edge(index(Input::Input4)) && p.prodDetectEnable)
        m_parts.outputs->startOut5Delay(kFirstDelayTimer, p.firstDelay);
    if (m_parts.inputs->edge(index(Input::Input5)))
        m_parts.outputs->startOut5Delay(kSecondDelayTimer, p.secondDelay);
}

bool CycleTriggers::triggerInput(int k)
{
    // Consumed and the request cleared first, so each edge triggers once.
    m_parts.inputs->consume(k);
    m_parts.inputs->clearRequest();
    if (TriggerScan::startsCycle(*m_parts.params, k))
        startCycle(k);
    // With no mould camera pending there is nothing to restart or schedule, and the pass goes on.
    if (m_round.pending[VerdictRules::kMouldSide] == 0)
        return true;
    restartMould(k);
    // False only when a step run at once from scheduleTimers stopped detection.
    return m_round.pending[VerdictRules::kMouldSide] == 0 || scheduleTimers(k);
}

void CycleTriggers::startCycle(int k)
{
    const SysParam &p = *m_parts.params;
    m_round.startClock(m_now());
    if (m_parts.records) {
        m_parts.records->rollDayIfNeeded();
        m_parts.records->pushHistoryRecord(-1, -1);
    }
    m_perform({TriggerEvent::Kind::CycleStarted, k});
    // Rebuilt after CycleStarted is performed: with 2 cameras and steps 0 and 1 enabled, both
    // masks become 0b11.
    m_round.pending[0] = m_round.pending[1] = 0;
    m_parts.port->clearDoorReleased();
    m_round.recheckBudget[VerdictRules::kProductSide] = 0;
    // The mould side gets moldRecheckTimes rechecks, or none when outputs are pulsed.
    m_round.recheckBudget[VerdictRules::kMouldSide] = p.okNgPulseOutputs ? 0 : p.moldRecheckTimes;
    m_round.clearNgOutputs();
    for (int i = 0; i < cameraCount(); ++i) {
        for (int s = 0; s < m_parts.stepCount; ++s) {
            if (stepEnabled(s))
                m_round.pending[sideOf(s)] |= 1 << i;
            m_parts.stations[i]->dontDetect[s] = false;
            m_parts.pictures->set(i, s, PictureState::Pending);
        }
    }
    // The cycle-start cuts depend on which halves the input starts and on whether any product
    // camera is pending.
    if (!p.okNgPulseOutputs) {
        const TriggerScan::Halves halves = TriggerScan::startedHalves(p, k);
        for (const OutputChange &c : VerdictRules::cycleStartCuts(p, halves.product, halves.mould,
                                                                  m_round.pending[VerdictRules::kProductSide] != 0))
            m_parts.outputs->set(c.output, c.on);
        m_parts.outputs->publish();
    }
    if (TriggerScan::machineType(p) == MachineType::Turntable)
        m_side = TriggerScan::turntableSide(k);
}

void CycleTriggers::restartMould(int k)
{
    const SysParam &p = *m_parts.params;
    const TriggerScan::Restart restart = TriggerScan::mouldRestart(p, k, m_side);
    // Without a restart the side and the pending mould cameras stay as they are.
    if (!restart.restart)
        return;
    m_side = restart.side;
    int &pending = m_round.pending[VerdictRules::kMouldSide];
    pending = 0;
    markAllDontDetect(false);
    // The mould step for the current side decides for every camera at once: either all cameras are
    // pending or none.
    const int mouldStep = TriggerScan::stepOfTimer(p, kMouldStep, m_side);
    for (int i = 0; i < cameraCount(); ++i)
        if (stepEnabled(mouldStep))
            pending |= 1 << i;
    // Clamping is cut at once only with no pre-cut and steady outputs; the outputs are published
    // in every case.
    if (!p.okNgPulseOutputs && p.preCut == 0)
        m_parts.outputs->cut(Output::ClampCut);
    m_parts.outputs->publish();
}

bool CycleTriggers::scheduleTimers(int k)
{
    const SysParam &p = *m_parts.params;
    StepTimers *timers = m_parts.timers;
    for (int t = 0; t < TriggerScan::timerCount(p, m_parts.stepCount); ++t) {
        // Disabled steps and timers already counting are skipped.
        if (!stepEnabled(TriggerScan::stepOfTimer(p, t, m_side)) || timers->active(t))
            continue;
        bool starts = TriggerScan::startsTimer(p, t, k);
        // The forced mould step from queueMouldStep starts regardless of the input, resets the
        // delay chain and is used only once.
        if (!TriggerScan::multiSide(p) && t == m_forcedStep) {
            starts = true;
            m_forcedStep = -1;
            timers->resetChain();
        }
        if (!starts)
            continue;
        // A positive chained delay starts a countdown; a delay of 0 runs the step at once.
        const int d = timers->chainedDelay(p, t);
        if (d > 0) {
            timers->startCountdown(t, d);
            m_perform({TriggerEvent::Kind::CountdownStarted, t});
        } else {
            timers->clearCountdown(t);
            m_perform({TriggerEvent::Kind::StepDue, t});
            // If performing the step stopped detection, the remaining timers are not started.
            if (m_situation().stopped)
                return false;
        }
    }
    return true;
}
