/*
 * Drives inspection one pass at a time: a single-shot pass timer calls Run, which reports the IO
 * link, reads the triggers and checks the cameras. It then takes exactly one of the NG alarm
 * view's re-detection, the automatic re-check, or CycleTriggers' door, stopped and running passes,
 * before endPass publishes outputs and schedules the next pass. Triggered steps come back through
 * onTrigger to TimerUp, which runs the cameras through StepRunner and hands the results to
 * VerdictRules::judge; carryOut applies outputs, NG stops, counting and pictures. Operator actions
 * pass through OperatorActions and land in perform, and notifyState emits the CycleState built by
 * state() only when it changed.
 */
#include "inspectioncycle.h"

#include "app/cyclerecords.h"
#include "app/inspectionstation.h"
#include "app/monitorstatus.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "app/operatoractions.h"
#include "app/operatorsession.h"
#include "app/screenpower.h"
#include "app/triggerscan.h"
#include "base/tenths.h"
#include "base/texts.h"
#include "io/controlport.h"
#include "params/parammanager.h"
#include "params/paramgroups.h"

#include <QDateTime>

#include <glog/logging.h>

namespace {

// Pass timer intervals.
constexpr int kFirstPassMs = 5;
// Interval between normal passes; the pass timer is single-shot, so each pass schedules the next
// one in endPass.
constexpr int kPassMs = 100;
// A pass that finds a camera disconnected waits this long instead and does no trigger work.
constexpr int kCameraLostPassMs = 500;
// The verdict stays on screen this long.
constexpr int kResultShownMs = 2000;
// Camera maintenance every this many passes.
constexpr int kKeepAlivePasses = 50;
// The pre-cut works for delays under 10 s (in tenths), with a margin for the 0.1 s steps.
constexpr int kPreCutLimit = 100;
// Added to preCut before comparing it with the mould timer's remaining tenths, so a remaining time
// that converts slightly short still counts: preCut 5 with 0.5 s left gives 5.01 >= 5.
constexpr double kPreCutMargin = 0.01;
// The no-input watchdog's setting is in seconds.
constexpr int kMsPerSecond = 1000;
// Step 0 is the product step and step 1 the mould step; TimerUp uses the same numbers for step
// timers.
constexpr int kProductStep = 0;
constexpr int kMouldStep = 1;

} // namespace

// Uses CycleClock::qtTimers() when no clock is supplied. The closures let OperatorActions read
// state() and route acts to perform, and let CycleTriggers read the time and the situation and
// report events to onTrigger.
InspectionCycle::InspectionCycle(const Parts &parts, QObject *parent)
    : QObject(parent),
      m_parts(parts),
      m_clock(parts.clock ? parts.clock : CycleClock::qtTimers()),
      m_outputs(new MachineOutputs(parts.port, parts.params, m_clock, this)),
      m_session(new OperatorSession(parts.panel, parts.params, parts.advancedPasswordHash, this)),
      m_actions(m_session, parts.panel, parts.params, [this] { return state(); },
                [this](const OperatorAct &act) { perform(act); }),
      m_registers(parts.modbus),
      m_counting(parts.workDir, &m_registers, parts.stations.size()),
      m_holds(parts.panel, parts.record, &m_registers),
      m_ngStop(parts.workDir, &m_registers, parts.record, parts.panel),
      m_pictures(parts.records),
      m_templates(parts.stations),
      m_runner({parts.stations, parts.params, m_outputs, &m_pictures, &m_templates, parts.records, parts.parallel}),
      m_stepTimers(new StepTimers(m_clock, this)),
      m_triggers(new InputTriggers(m_clock, parts.port, this)),
      m_triggering({parts.params, parts.port, m_triggers, m_stepTimers, m_outputs, &m_pictures, parts.stations,
                    parts.records, parts.stepCount},
                   [this] { return now(); },
                   [this] {
                       // The trigger logic sees only two facts of the cycle: whether detection is
                       // stopped and whether the NG alarm view is up.
                       return CycleTriggers::Situation{detectState == DetectionState::Stopped,
                                                       screenMode == ScreenMode::NgAlarm};
                   },
                   [this](const TriggerEvent &event) { onTrigger(event); })
{
    auto timer = [this] { return m_clock->createTimer(this); };
    // Single-shot, so a new pass is scheduled only when a pass ends, in endPass or cameraLost.
    m_passTimer = timer();
    m_passTimer->setSingleShot(true);
    connect(m_passTimer, &CycleTimer::timeout, this, &InspectionCycle::Run);
    // A finished debounce is answered with the input's level read from the port at that moment.
    connect(m_triggers, &InputTriggers::confirmDue, this, &InspectionCycle::TimerCheckInput);
    connect(m_stepTimers, &StepTimers::ticked, this, &InspectionCycle::TimerUp);
    // The no-input watchdog is not single-shot; InCheck stops it after its first firing.
    m_inCheck = timer();
    connect(m_inCheck, &CycleTimer::timeout, this, &InspectionCycle::InCheck);
    m_showTimer = timer();
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &CycleTimer::timeout, this, &InspectionCycle::TimerShow);
    connect(m_outputs, &MachineOutputs::clampPulseEnded, this, &InspectionCycle::OutTimerNotAllowClose);
    connect(m_outputs, &MachineOutputs::ejectorPulseEnded, this, &InspectionCycle::OutTimerNotAllowThimble);
    connect(m_outputs, &MachineOutputs::ngPulseEnded, this, &InspectionCycle::OutTimerOutNG);
    // m_sharedLevel mirrors the session's login level and is refreshed on every level change.
    m_sharedLevel = m_session->level();
    connect(m_session, &OperatorSession::levelChanged, this, [this] {
        m_sharedLevel = m_session->level();
        StateScope scope(this);
    });
    // Every wrong password is a line of the record: tries are counted where they can be read.
    connect(m_session, &OperatorSession::passwordRefused, this, [this] { recordLine(Text(Texts::PasswordWrong)); });
    // Only non-Standard machines take the side stored by the parameter manager; a Standard machine
    // keeps the trigger logic's initial side.
    if (TriggerScan::machineType(P()) != MachineType::Standard)
        m_triggering.setSide(ParameterManager::instance()->currentSide);
}

InspectionCycle::~InspectionCycle() = default;

// --- helpers ---------------------------------------------------------------------------

bool InspectionCycle::multiSide() const { return TriggerScan::multiSide(P()); }

bool InspectionCycle::stepEnabled(int step) const { return m_triggering.stepEnabled(step); }

// Sets each listed output without publishing; every caller publishes afterwards.
void InspectionCycle::apply(const OutputChanges &changes)
{
    for (const OutputChange &c : changes)
        m_outputs->set(c.output, c.on);
}

void InspectionCycle::recordLine(const QString &text)
{
    if (m_parts.record)
        m_parts.record->InsertRecord(text);
}

// One flag per step, indexed by step number, as the trigger logic reports it.
QVector<bool> InspectionCycle::enabledSteps() const
{
    QVector<bool> enabled;
    for (int s = 0; s < stepCount(); ++s)
        enabled << stepEnabled(s);
    return enabled;
}

QVector<bool> InspectionCycle::cameraVerdicts() const
{
    QVector<bool> ok;
    for (const InspectionStation *st : m_parts.stations)
        ok << st->ok();
    return ok;
}

// All cameras when the current step is enabled, none otherwise; three cameras and an enabled step
// give {0, 1, 2}.
QVector<int> InspectionCycle::enabledCameras() const
{
    QVector<int> cameras;
    if (stepEnabled(currentDetect))
        for (int i = 0; i < cameraCount(); ++i)
            cameras << i;
    return cameras;
}

void InspectionCycle::endPass()
{
    // The IO link cuts clamping by itself at each mould opening while a mould verdict follows.
    m_outputs->armMouldOpenCut(detectState != DetectionState::Stopped && VerdictRules::mouldOpenCuts(P()));
    m_outputs->publish();
    // Every normal pass ends here: the next pass is 100 ms away, and the output watchdog is fed.
    m_passTimer->start(kPassMs);
    m_outputs->feedWatchdog();
}

// Wraps a callback so that it runs inside a StateScope whenever it is called later, for example
// after a login completes.
std::function<void()> InspectionCycle::inScope(std::function<void()> f)
{
    return [this, f] {
        StateScope scope(this);
        f();
    };
}

void InspectionCycle::setStatusBits(int bits, bool on)
{
    StateScope scope(this);
    m_holds.setStatusBits(bits, on);
}

// --- the screen ----------------------------------------------------------------------------

// The screen follows the published state: the screen mode, the camera shown, the pages open.

void InspectionCycle::setPagesOpen(bool open)
{
    StateScope scope(this);
    m_pagesOpen = open;
}

// With several cameras shownCamera becomes cameraCount, the value one past the last camera, which
// showCamera's bound also allows; with one camera it is camera 0.
void InspectionCycle::enterNgView()
{
    // Every camera is shown, the NG ones framed; the pages give way to the alarm.
    shownCamera = cameraCount() > 1 ? cameraCount() : 0;
    m_pagesOpen = false;
    screenMode = ScreenMode::NgAlarm;
    m_outputs->showResult(MachineOutputs::ResultLeds::Ng);
}

// --- start-up --------------------------------------------------------------------------

void InspectionCycle::stopForDamagedSettings()
{
    // Clamping is held and cut, the alarm is on, and detection is marked stopped both here and in
    // the Modbus registers; nothing in this method releases the hold.
    StateScope scope(this);
    m_outputs->holdClamp(true);
    m_outputs->cut(Output::ClampCut);
    m_outputs->set(Output::Alarm, true);
    m_outputs->publish();
    SetStopDetect();
    m_registers.setDetectionRunning(false);
    m_outputs->showDetection(false);
    setStatusBits(MonitorStatus::ParamsDamaged, true);
}

void InspectionCycle::holdForRestoredSettings(const QDateTime &copyTime)
{
    StateScope scope(this);
    // An invalid copy time is stored as empty, and restoredCopyText turns that into the
    // unknown-time text.
    m_restoredCopyTime = copyTime.isValid() ? copyTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    // Clamping stays held until ConfirmRestoredSettings releases it in perform.
    m_outputs->holdForSettings(true);
    setStatusBits(MonitorStatus::ParamsRestored | MonitorStatus::ClampingHeld, true);
    recordLine(Text(Texts::RestoredSettingsHeld).arg(restoredCopyText()));
}

QString InspectionCycle::restoredCopyText() const
{
    return m_restoredCopyTime.isEmpty() ? Text(Texts::CopyTimeUnknown) : m_restoredCopyTime;
}

void InspectionCycle::SlotConfirmRestoredSettings()
{
    StateScope scope(this);
    m_actions.confirmRestoredSettings();
}

void InspectionCycle::restoreNgStop(const NgStopFile::Stop &stop)
{
    currentDetect = stop.step;
    // Steps 0 and 1 belong to the first side and later steps to the second, so the side follows
    // the kept step.
    if (multiSide())
        m_triggering.setSide(currentDetect < 2 ? TriggerScan::kFirstSide : TriggerScan::kSecondSide);
    const int s = sideOf(currentDetect);

    // The machine stays stopped as it was: clamping cut, the alarm on, the ejector cut on a
    // product stop.
    m_outputs->cut(Output::ClampCut);
    m_outputs->set(Output::Alarm, true);
    // The ejector is cut only for a product-side stop when product detection uses ejector signals.
    if (s == VerdictRules::kProductSide && !P().noEjectorSignalInProd)
        m_outputs->cut(Output::EjectorCut);
    m_outputs->publish();
    m_ngStop.restore(stop);
    // The day's list has it from now (its start before the restart is not known).
    m_stopLog.begin(QDateTime::currentMSecsSinceEpoch(), currentDetect, stop.cameraMask);
    m_clearBy = StopLog::Clear::Input;
    // Only a real re-detection ends it: the door already closed at the start is no closing.
    m_parts.port->adoptInputLevels();
    SetStopDetect();
    // The results of before the restart are gone: the operator's "Don't Detect" works on any
    // camera, the re-detection judges afresh.
    ngShown = false;
    enterNgView();
    LOG(WARNING) << "NG stop on step " << currentDetect + 1 << " restored after a restart";
}

void InspectionCycle::start()
{
    StateScope scope(this);
    // An NG stop that was on when the program ended comes back after the start-up's reset.
    NgStopFile::Stop stop;
    // The kept stop is read before startAfresh, because StartDetect ends any NG stop; it is then
    // restored on top of the fresh start.
    const bool stopped = m_ngStop.kept(stepCount(), cameraCount(), stop);
    startAfresh();
    m_counting.load();
    emit sigCountersChanged();
    m_registers.setDetectionRunning(true);
    m_registers.setParamGroup(P().paramGroupIndex);
    if (stopped)
        restoreNgStop(stop);
    // The clamping-held bit follows what the outputs report after the start, a restored stop
    // included.
    setStatusBits(MonitorStatus::ClampingHeld, m_outputs->clampHeld());
    // The first pass comes after 5 ms; later ones follow every 100 ms.
    m_passTimer->start(kFirstPassMs);
}

// --- the pass ----------------------------------------------------------------------------

void InspectionCycle::Run()
{
    StateScope scope(this);
    // Each pass first reports the IO link's state to the holds.
    m_holds.linkReport(m_outputs->superviseLink());

    // Periodic camera maintenance.
    if (++keepAliveCount == kKeepAlivePasses)
        for (InspectionStation *st : m_parts.stations)
            st->maintenance();

    // Edges are read before the camera check, so they are taken on every pass, including a pass
    // that ends in cameraLost.
    m_triggering.scan(screenMode == ScreenMode::NgAlarm);

    // A lost camera takes precedence over everything else: the pass ends in cameraLost with its
    // own reschedule and never reaches endPass.
    if (!camerasConnected()) {
        cameraLost();
        return;
    }
    // At most one branch runs per pass, in this priority: the NG alarm view, the automatic
    // re-check, then the door and the stopped or running trigger pass.
    if (screenMode == ScreenMode::NgAlarm) {
        ngViewPass();
    } else if (recheckActive) {
        recheckPass();
    } else {
        m_triggering.doorPass();
        if (detectState == DetectionState::Stopped) {
            m_triggering.stoppedPass();
            // While detection is stopped, the no-input watchdog does not run.
            m_inCheck->stop();
        } else {
            m_triggering.runningPass();
        }
    }
    endPass();
}

bool InspectionCycle::camerasConnected()
{
    bool allConnected = true;
    // Once one camera reports lost, the later cameras are not asked, because the &&
    // short-circuits.
    for (InspectionStation *st : m_parts.stations)
        allConnected = allConnected && st->connected();
    if (allConnected)
        m_holds.camerasBack();
    return allConnected;
}

void InspectionCycle::cameraLost()
{
    // Resetting the counter puts off camera maintenance after a loss.
    keepAliveCount = 0;
    m_outputs->holdClamp(true);
    m_outputs->cut(Output::ClampCut);
    m_outputs->publish();
    m_holds.cameraLost();
    m_inCheck->stop();
    // The next pass is 500 ms away; because endPass is skipped, the mould-open cut is not re-armed
    // on this pass.
    m_passTimer->start(kCameraLostPassMs);
    m_outputs->feedWatchdog();
}

void InspectionCycle::ngViewPass()
{
    // Only re-detection triggers count, and they re-detect the step that stopped the machine.
    currentDetect = m_ngStop.step();
    m_ngStop.keepTrying();
    // The clear is marked as caused by an input before the stopped step is re-detected.
    if (m_triggering.redetectWanted(currentDetect)) {
        m_clearBy = StopLog::Clear::Input;
        SlotReCheck();
    }
    // The no-input watchdog stays off while the alarm view is up.
    m_inCheck->stop();
}

void InspectionCycle::recheckPass()
{
    // Automatic re-detection after an NG.
    const int s = sideOf(currentDetect);
    // Each pass spends one re-check of the current side; with a budget of 2, two passes re-detect
    // and later passes do nothing until the verdict leaves re-check.
    if (round().recheckBudget[s] > 0) {
        --round().recheckBudget[s];
        // The pending mask is rebuilt from the enabled cameras, bit c for camera c; three enabled
        // cameras give 0b111.
        round().pending[s] = 0;
        // On the mould side clamping is cut at once when there is no pre-cut; with a pre-cut it is
        // cut only on the last re-check.
        if (s == VerdictRules::kMouldSide && (P().preCut == 0 || round().recheckBudget[s] == 0))
            m_outputs->cut(Output::ClampCut);
        m_outputs->publish();
        const QVector<int> cameras = enabledCameras();
        for (int c : cameras)
            round().pending[s] |= 1 << c;
        runCameras(cameras, currentDetect);
        // false: an automatic re-check, not an operator's clear.
        CheckNG(false);
    }
    m_inCheck->stop();
}

void InspectionCycle::onTrigger(const TriggerEvent &event)
{
    switch (event.kind) {
    case TriggerEvent::Kind::StepDue:
        // A due step runs synchronously, inside the pass that triggered it.
        TimerUp(event.value);
        break;
    // The watchdog is armed only while the holds have seen no input and inputTime is positive;
    // inputTime 30 arms it for 30000 ms.
    case TriggerEvent::Kind::CycleStarted:
        // The no-input watchdog runs from one cycle start to the next.
        if (!m_holds.inputCame() && P().inputTime > 0)
            m_inCheck->start(P().inputTime * kMsPerSecond);
        // Counting opens a new cycle on every cycle start, whether or not the watchdog was armed.
        m_counting.beginCycle();
        break;
    case TriggerEvent::Kind::CountdownStarted:
        // A countdown switches the display to the detecting phase before the step itself runs.
        displayPhase = DisplayPhase::Detecting;
        break;
    }
}

void InspectionCycle::TimerCheckInput(int k)
{
    StateScope scope(this);
    // The level read when the debounce ends decides the edge; an inactive input drops it.
    m_triggers->confirm(k, m_parts.port->InputLevel(k));
}

// --- steps -------------------------------------------------------------------------------

void InspectionCycle::TimerUp(int t)
{
    StateScope scope(this);
    const SysParam &p = P();
    // Out-of-range timer numbers are ignored.
    if (t < 0 || t >= SystemLimits::kStepTimers)
        return;

    // Pre-cut before the mould step.
    if (t == kMouldStep && p.preCut > 0 && p.preCut < kPreCutLimit &&
        p.preCut + kPreCutMargin >= Tenths::fromSeconds(m_stepTimers->secondsLeft(kMouldStep)) && !p.okNgPulseOutputs) {
        // Clamping is cut early when 0 < preCut < 100 tenths and the mould timer has no more than
        // preCut (+0.01) tenths left, unless OK/NG pulse outputs are used; preCut 20 with 1.5 s
        // (15 tenths) left cuts now.
        m_outputs->cut(Output::ClampCut);
        m_outputs->publish();
    }
    // The step is derived from the timer number and the current side before the tick is checked,
    // so currentDetect changes even when the step does not run on this call.
    currentDetect = TriggerScan::stepOfTimer(p, t, m_triggering.side());
    // When tickOver returns false, nothing runs on this call; the pre-cut above may already have
    // fired.
    if (!m_stepTimers->tickOver(t)) {
        return;
    }

    // Run the step on every camera and judge.
    QVector<int> cameras;
    for (int i = 0; i < cameraCount(); ++i)
        cameras << i;
    // The whole camera list is handed to the runner, and the measured temperatures go to Modbus.
    m_registers.publishTemperatures(runCameras(cameras, currentDetect).measured);
    CheckNG(false);
    // After judging, the phase is Done; the automatic template update below runs only for the
    // mould timer, outside the alarm view and outside re-check.
    displayPhase = DisplayPhase::Done;

    // Template auto update after a good mould.
    if (screenMode != ScreenMode::NgAlarm && t == kMouldStep && !recheckActive && p.templateAutoUpdate)
        m_templates.autoUpdate(kMouldStep);
}

StepRunner::Outcome InspectionCycle::runCameras(const QVector<int> &cameras, int detect)
{
    const int s = sideOf(detect);
    StepRunner::Run run;
    run.step = detect;
    // The runner sees the side's remaining re-check budget, whether re-sampling is on, and whether
    // an editor login is pending.
    run.recheckBudget = round().recheckBudget[s];
    run.resampling = detectState == DetectionState::Retraining;
    run.resampleOnHold = m_actions.editorLoginPending();
    run.enabledSteps = enabledSteps();
    const StepRunner::Outcome outcome = m_runner.run(cameras, run);
    // Cameras that took a frame are cleared from the side's pending mask: pending 0b111 with taken
    // 0b010 leaves 0b101.
    round().pending[s] &= ~outcome.taken;
    // NG output choices only accumulate here; nothing in this method clears them.
    for (int choice : outcome.ngChoices)
        round().ngOutputs[choice] = true;
    // Once every template is sampled, resampled() restarts detection.
    if (outcome.allSampled)
        resampled();
    return outcome;
}

void InspectionCycle::resampled()
{
    // Every template is sampled: detection starts afresh with clamping cut, and the editor
    // opens (after a login when one is needed; detection waits for its answer).
    StartDetect();
    if (!P().okNgPulseOutputs) {
        m_outputs->cut(Output::ClampCut);
        m_outputs->publish();
    }
    // StartDetect set Running; the state is set back to Retraining because the editor's take or
    // discard actions require it.
    detectState = DetectionState::Retraining;
    m_pagesOpen = false;
    m_actions.editAfterResample();
}

// --- start and stop ---------------------------------------------------------------------

void InspectionCycle::StartDetect()
{
    StateScope scope(this);
    const SysParam &p = P();
    // Outputs return to their reset state before the detection-specific cuts are applied.
    m_outputs->reset();
    // The ejector is cut from the start when it is cut during clamping, or, with separate detect
    // signals, when a product OK cuts it and an ejector pulse follows.
    if (p.cutEjectorWhenClamping)
        m_outputs->cut(Output::EjectorCut);
    if (p.separateDetectSignals == 1 && p.cutEjectorAfterProdOk && p.ejectorPulse > 0)
        m_outputs->cut(Output::EjectorCut);
    m_outputs->publish();
    screenMode = ScreenMode::Monitoring;  // an NG stop, if there was one, is over
    m_ngStop.end();
    m_stopLog.end(QDateTime::currentMSecsSinceEpoch(), StopLog::Clear::Restart, m_session->level());
    // Both sides lose their re-check budgets, and re-check ends.
    round().recheckBudget[0] = round().recheckBudget[1] = 0;
    recheckActive = false;
    // The clock restarts before ResetRun clears camera results and countdowns; detection is marked
    // Running last.
    round().restartClock(now());
    ResetRun();
    detectState = DetectionState::Running;
}

void InspectionCycle::startAfresh()
{
    StartDetect();
    // With a clamp pulse after a good mould, clamping stays cut until that pulse.
    if (P().cutClampAfterMoldOk && P().clampPulse > 0) {
        m_outputs->cut(Output::ClampCut);
        m_outputs->publish();
    }
}

void InspectionCycle::StopDetect()
{
    StateScope scope(this);
    // The operator stops monitoring on purpose (logged in, confirmed, recorded): the machine
    // then runs as without the monitor, unless settings restored from a copy still wait for a
    // setter (that hold stays).
    m_outputs->holdClamp(false);
    // The reset follows the release of the hold; only stopClampOnStop keeps clamping cut after a
    // stop.
    m_outputs->reset();
    if (P().stopClampOnStop)
        m_outputs->cut(Output::ClampCut);
    m_outputs->publish();
    SetStopDetect();
}

void InspectionCycle::SetStopDetect()
{
    // Clears only the current side's pending cameras and stops every step timer; it touches no
    // outputs, so callers set those first.
    round().pending[sideOf(currentDetect)] = 0;
    m_stepTimers->stopAll();
    detectState = DetectionState::Stopped;
}

void InspectionCycle::ResetRun()
{
    // Clears each camera's results and the step countdowns, but leaves the dontDetect marks as
    // they are.
    for (InspectionStation *st : m_parts.stations)
        st->resetResults();
    m_stepTimers->clearCountdowns();
}

// --- the operator ------------------------------------------------------------------------

bool InspectionCycle::acceptPassword(const QString &entered)
{
    StateScope scope(this);
    return m_session->acceptPassword(entered);
}

void InspectionCycle::TimerLogout() { m_session->logout(); }

void InspectionCycle::showCamera(int c)
{
    StateScope scope(this);
    // Clamped to 0..cameraCount, the upper value being the all-cameras view.
    shownCamera = qBound(0, c, cameraCount());
}

void InspectionCycle::SlotStartStop()
{
    StateScope scope(this);
    m_actions.startStop();
}

void InspectionCycle::startByOperator()
{
    // Records the start, tells Modbus, restarts detection and lights the detection indicator, in
    // that order.
    recordLine(windowText("手动设置开始检测"));
    m_registers.setDetectionRunning(true);
    startAfresh();
    m_outputs->showDetection(true);
}

void InspectionCycle::stopByOperator()
{
    recordLine(windowText("手动设置停止检测"));
    m_registers.setDetectionRunning(false);
    StopDetect();
    m_outputs->showDetection(false);
}

void InspectionCycle::SlotReCheck()
{
    StateScope scope(this);
    // In the alarm view the stopped step is re-detected, whatever currentDetect was.
    if (screenMode == ScreenMode::NgAlarm)
        currentDetect = m_ngStop.step();
    for (InspectionStation *st : m_parts.stations)
        st->resetResults();
    // The side's re-detect cuts are applied and published before any camera runs.
    apply(VerdictRules::redetectCuts(P(), sideOf(currentDetect)));
    m_outputs->publish();
    QVector<int> cameras;
    for (int i = 0; i < cameraCount(); ++i) {
        // Cameras marked don't-detect for this step are skipped; each remaining camera has its NG
        // picture moved to the re-detecting state.
        if (m_parts.stations[i]->dontDetect[currentDetect])
            continue;
        m_pictures.moveNg(i, currentDetect, PictureState::Redetecting);
        cameras << i;
    }
    runCameras(cameras, currentDetect);
    // true: the verdict counts as an operator's clear.
    CheckNG(true);
}

void InspectionCycle::redetectByOperator()
{
    m_clearBy = StopLog::Clear::Redetect;
    SlotReCheck();
}

void InspectionCycle::SlotManualTrig(int step)
{
    StateScope scope(this);
    // Ignored while settings pages or the editor are open.
    if (m_pagesOpen || screenMode == ScreenMode::Editing)
        return;
    if (step == kProductStep && !P().prodDetectEnable) {
        m_parts.panel->showMessage(windowText("警告：成品检测没有启用！"));
        return;
    }
    // The step runs on a later pass through the trigger logic. Here every camera's don't-detect
    // marks are cleared for all steps, and each acquiring camera gets a software trigger.
    m_triggering.requestManual(step);
    for (InspectionStation *st : m_parts.stations)
        for (bool &mark : st->dontDetect)
            mark = false;
    for (InspectionStation *st : m_parts.stations)
        if (st->acquiring())
            st->softTrigger();
}

void InspectionCycle::SlotReTrain()
{
    StateScope scope(this);
    m_actions.resample();
}

void InspectionCycle::resample()
{
    // From a stop, detection is first started afresh; either way the state ends as Retraining, and
    // sampling begins on the enabled steps.
    screenMode = ScreenMode::Monitoring;
    ResetRun();
    if (detectState == DetectionState::Stopped) {
        startAfresh();
        m_outputs->showDetection(true);
    }
    detectState = DetectionState::Retraining;
    m_templates.startResample(enabledSteps());
    recordLine(Text(Texts::ResamplingTemplate));
}

void InspectionCycle::InCheck()
{
    StateScope scope(this);
    // Fires when no input came within inputTime: clamping is cut, the watchdog is stopped so that
    // it fires once, and the holds record the no-input state.
    m_outputs->cut(Output::ClampCut);
    m_outputs->publish();
    m_inCheck->stop();
    m_holds.noInput();
}

// --- the verdict -------------------------------------------------------------------------

CycleState InspectionCycle::state() const
{
    CycleState st;
    st.detection = detectState;
    st.screen = screenMode;
    st.phase = displayPhase;
    st.cameraCount = cameraCount();
    st.stepCount = stepCount();
    st.currentDetect = currentDetect;
    st.side = m_triggering.side();
    st.shownCamera = shownCamera;
    st.shownStep = shownStep;
    st.loginLevel = m_session->level();
    st.statusBits = m_holds.statusBits();
    st.camerasOk = m_holds.camerasOk();
    st.noInput = m_holds.noInputShown();
    st.verdictsSuspended = verdictsSuspended;
    st.manualRun = round().manualRun;
    st.manualPending = m_triggering.manualPending();
    st.pagesOpen = m_pagesOpen;
    st.ngStops = m_ngStop.serial();
    st.ngShown = ngShown;
    st.doorReleased = m_parts.port->doorReleased();
    st.settingsToConfirm = m_outputs->heldForSettings();
    st.restoredCopyTime = m_restoredCopyTime;
    // Pending masks of both sides, product side first.
    st.pendingCameras = {round().pending[0], round().pending[1]};
    st.cycleTimeTenths = round().cycleTenths;
    st.outputs = m_outputs->outputWord();
    st.inputs = m_parts.port->inputSnapshot();
    st.cameraOk = cameraVerdicts();
    st.countdown = m_stepTimers->shown(stepCount());
    st.pictures = m_pictures.all(cameraCount());
    // clearedSteps holds one bitmask per camera, with bit d set when step d is marked
    // don't-detect; marks on steps 0 and 2 give 5.
    for (int i = 0; i < cameraCount(); ++i) {
        int cleared = 0;
        for (int d = 0; d < stepCount(); ++d)
            cleared |= m_parts.stations[i]->dontDetect[d] ? 1 << d : 0;
        st.clearedSteps << cleared;
    }
    st.counters = m_counting.counters();
    st.stops = m_stopLog.entries();
    return st;
}

void InspectionCycle::notifyState()
{
    const CycleState now = state();
    // The first state is always emitted; after that, only a state that differs from the last one
    // emitted.
    if (m_publishedOnce && now == m_published)
        return;
    m_published = now;
    m_publishedOnce = true;
    emit sigStateChanged(now);
}

void InspectionCycle::logVerdict(bool anyNg, bool isClearNG) const
{
    QStringList ngCameras;
    // Cameras are listed 1-based in the log.
    for (int i = 0; i < cameraCount(); ++i)
        if (!m_parts.stations[i]->ok())
            ngCameras << QString::number(i + 1);
    LOG(INFO) << "verdict: step " << currentDetect + 1
              << (sideOf(currentDetect) == VerdictRules::kProductSide ? " (product) " : " (mould) ")
              << (anyNg ? "NG on camera " + ngCameras.join(QLatin1Char(',')).toStdString() : std::string("OK"))
              << (isClearNG ? " after the operator's action" : "") << (round().manualRun ? " (manual)" : "");
}

void InspectionCycle::CheckNG(bool isClearNG)
{
    StateScope scope(this);
    // While verdicts are suspended (the editor after re-sampling), nothing is judged or published,
    // and manualRun stays set.
    if (verdictsSuspended)
        return;
    const int s = sideOf(currentDetect);
    QVector<ModbusRegisterMap::CameraVerdict> cameras;
    VerdictRules::StepInput in;
    // anyNg and anyTempNg are ORed over all cameras.
    for (InspectionStation *st : m_parts.stations) {
        cameras << ModbusRegisterMap::CameraVerdict{st->ok(), st->imageOk(), st->tempOk()};
        in.anyNg = in.anyNg || !st->ok();
        in.anyTempNg = in.anyTempNg || !st->tempOk();
    }
    // Modbus gets the per-camera verdicts before the rules judge.
    m_registers.publishVerdict(cameras);
    ngShown = in.anyNg;
    logVerdict(in.anyNg, isClearNG);

    in.side = s;
    in.screen = screenMode;
    in.pagesOpen = m_pagesOpen;
    in.recheckBudget = round().recheckBudget[s];
    in.templateReloadPending = m_templates.reloadAllPending();
    in.operatorClear = isClearNG;
    in.manualRun = round().manualRun;
    in.multiSide = multiSide();
    in.doorTriggered = m_triggering.doorTriggered();
    carryOut(VerdictRules::judge(P(), in));
    // The manual flag covers a single verdict only.
    round().manualRun = false;
}

void InspectionCycle::carryOut(const VerdictRules::Verdict &v)
{
    using VerdictRules::Kind;
    const int s = sideOf(currentDetect);
    // Outputs are applied in two halves around the state changes: carryOutFirst before them,
    // carryOutLast after them with the round's NG choices.
    m_outputs->carryOutFirst(v);
    // Ok ends re-check and Recheck starts it; other kinds leave recheckActive alone, except that
    // stopOnNg clears it.
    if (v.kind == Kind::Ok)
        recheckActive = false;
    if (v.kind == Kind::Recheck)
        recheckActive = true;
    if (v.resume != VerdictRules::Resume::None)
        resumeAfterGoodStep(v.resume, v.queueMouldStep);
    if (v.kind == Kind::Stop)
        stopOnNg();
    m_outputs->carryOutLast(v, round().ngChoices());
    // The screen the rules judged: the NG alarm view, monitoring again, the verdict shown, or
    // as it was (the editor, open pages).
    screenMode = v.screen;
    if (v.showResult)
        showResult(v.resultLedsNg);
    // Counting happens only when the rules ask; the counters signal goes out only when judged
    // reports a change.
    if (v.count && m_counting.judged(cameraVerdicts(), s == VerdictRules::kMouldSide))
        emit sigCountersChanged();
    // Pictures are filed with how they are being judged: the side, whether re-checks remain, and
    // whether the door triggered.
    m_pictures.judged(currentDetect, cameraVerdicts(),
                      PictureBook::judging(P(), s, round().recheckBudget[s] > 0, m_triggering.doorTriggered()));
    if (v.handOffPictures)
        m_pictures.handOff(cameraCount(), stepCount());
}

void InspectionCycle::resumeAfterGoodStep(VerdictRules::Resume resume, bool queueMouldStep)
{
    // The stop ends, and the log closes with whatever cleared it: an input, a re-detect, a
    // don't-detect or an added template.
    m_ngStop.end();
    m_stopLog.end(QDateTime::currentMSecsSinceEpoch(), m_clearBy, m_session->level());
    round().restartClock(now());
    // Restart goes through StartDetect, which also resets the outputs. Otherwise the alarm and the
    // ejector cut are allowed again, and detection goes on without an output reset.
    if (resume == VerdictRules::Resume::Restart) {
        StartDetect();
        return;
    }
    // A cleared product NG: detection goes on, and on an automatic Standard machine the mould
    // step runs on the next pass.
    m_outputs->allow(Output::Alarm);
    m_outputs->allow(Output::EjectorCut);
    m_outputs->publish();
    screenMode = ScreenMode::Monitoring;
    ResetRun();
    detectState = DetectionState::Running;
    if (queueMouldStep)
        m_triggering.queueMouldStep();
}

void InspectionCycle::stopOnNg()
{
    // The screen is woken only when a screen part was supplied.
    if (m_parts.screen)
        m_parts.screen->wakeForAlarm(P().screenOffTime);
    // The stop outlives a crash or a restart, and re-detection runs this step.
    m_ngStop.begin(currentDetect, NgStop::ngMask(cameraVerdicts()));
    // The kept stop and the day's log both get the NG camera mask.
    m_stopLog.begin(QDateTime::currentMSecsSinceEpoch(), currentDetect, NgStop::ngMask(cameraVerdicts()));
    m_clearBy = StopLog::Clear::Input;
    SetStopDetect();
    enterNgView();
    // A stop also ends any automatic re-check.
    recheckActive = false;
    LOG(INFO) << "NG stop on step " << currentDetect + 1 << ": machine stopped until the alarm is cleared";
}

void InspectionCycle::showResult(bool ledsNg)
{
    // The result stays for 2000 ms; TimerShow then darkens the LEDs outside the alarm view and
    // advances the step.
    m_showTimer->start(kResultShownMs);
    shownStep = currentDetect;
    m_outputs->showResult(ledsNg ? MachineOutputs::ResultLeds::Ng : MachineOutputs::ResultLeds::Good);
}

void InspectionCycle::TimerShow()
{
    StateScope scope(this);
    m_showTimer->stop();
    // In the alarm view the LEDs stay NG.
    if (screenMode != ScreenMode::NgAlarm)
        m_outputs->showResult(MachineOutputs::ResultLeds::Dark);
    // In the NG alarm view the step stays the one that stopped the machine. Otherwise the next
    // step is awaited (product steps are skipped without product detection).
    if (!recheckActive && currentDetect == shownStep && screenMode != ScreenMode::NgAlarm)
        currentDetect = TriggerScan::nextAwaitedStep(P(), currentDetect, stepCount());
    displayPhase = DisplayPhase::Waiting;
    if (screenMode == ScreenMode::ResultShown) {
        screenMode = ScreenMode::Monitoring;
    }
    // Template reloads that came due get their chance once the result is off the screen.
    m_templates.reloadDue(enabledSteps());
}

void InspectionCycle::BackTrain()
{
    StateScope scope(this);
    // Leaving the editor resumes verdicts and applies the back-train outputs. It then judges the
    // current results as an operator's clear and schedules a reload of all templates.
    verdictsSuspended = false;
    apply(VerdictRules::backTrainOutputs(P(), multiSide()));
    m_outputs->publish();
    detectState = DetectionState::Running;
    CheckNG(true);
    displayPhase = DisplayPhase::Done;
    m_templates.reloadAllLater();
}

void InspectionCycle::OutTimerOutNG() { endPulse(VerdictRules::Pulse::ProductNg); }
void InspectionCycle::OutTimerNotAllowClose() { endPulse(VerdictRules::Pulse::Clamp); }
void InspectionCycle::OutTimerNotAllowThimble() { endPulse(VerdictRules::Pulse::Ejector); }

void InspectionCycle::endPulse(VerdictRules::Pulse pulse)
{
    StateScope scope(this);
    // The rules decide what a finished pulse restores, depending on whether detection is stopped
    // and on the round's NG choices.
    apply(VerdictRules::pulseEnd(P(), pulse, detectState == DetectionState::Stopped, round().ngChoices()));
    m_outputs->publish();
}

// --- the NG alarm view's actions ----------------------------------------------------------

void InspectionCycle::SlotNoCheckCur()
{
    StateScope scope(this);
    // In the alarm view the action applies to the stopped step.
    if (screenMode == ScreenMode::NgAlarm)
        currentDetect = m_ngStop.step();
    m_actions.dontDetect();
}

void InspectionCycle::SlotAddTemp()
{
    StateScope scope(this);
    // Adding a template works only from the alarm view.
    if (screenMode != ScreenMode::NgAlarm)
        return;
    currentDetect = m_ngStop.step();
    m_actions.addTemplate();
}

void InspectionCycle::perform(const OperatorAct &act)
{
    StateScope scope(this);
    using Kind = OperatorAct::Kind;
    switch (act.kind) {
    case Kind::StartDetection:
        startByOperator();
        break;
    case Kind::StopDetection:
        stopByOperator();
        break;
    case Kind::Resample:
        resample();
        break;
    case Kind::DontDetectAll:
        // Don't-detect for all cameras clears results and countdowns, moves each camera's NG
        // picture, and judges again without running the cameras.
        m_clearBy = StopLog::Clear::DontDetect;
        ResetRun();
        for (int i = 0; i < cameraCount(); ++i)
            m_pictures.moveNg(i, act.step, PictureState::ClearedDontDetect);
        CheckNG(true);
        recordLine(Text(Texts::AllCamerasNoDetect));
        break;
    case Kind::DontDetectCamera:
        m_clearBy = StopLog::Clear::DontDetect;
        // One camera's mark is set for the step, then the remaining cameras are re-detected.
        m_parts.stations[act.camera]->dontDetect[act.step] = true;
        m_pictures.moveNg(act.camera, act.step, PictureState::ClearedDontDetect);
        recordLine(Text(Texts::CameraNoDetect).arg(act.camera + 1));
        SlotReCheck();
        break;
    case Kind::AddTemplate:
        m_clearBy = StopLog::Clear::AddTemplate;
        addTemplate(act.camera, act.step);
        break;
    case Kind::EnterEditor:
        screenMode = ScreenMode::Editing;
        break;
    case Kind::EditAfterResample:
        if (detectState == DetectionState::Retraining) {
            screenMode = ScreenMode::Editing;
            // Verdicts stay suspended until BackTrain, so nothing is judged while the editor is
            // open.
            verdictsSuspended = true;
        }
        break;
    case Kind::ResampleWithoutEditor:
        // No login for the page that takes or discards them: the new templates stay.
        if (detectState == DetectionState::Retraining) {
            m_templates.takeResample();
            detectState = DetectionState::Running;
        }
        break;
    case Kind::AddNgPicture:
        // An out-of-range camera is ignored; a negative result from addNgPicture is only logged.
        if (act.camera >= 0 && act.camera < cameraCount()) {
            recordLine(Text(Texts::TemplateAdded).arg(act.camera + 1));
            if (m_parts.stations[act.camera]->addNgPicture(act.step, act.place) < 0)
                LOG(WARNING) << "camera " << act.camera + 1 << ": NG picture " << act.place + 1
                             << " could not be added as a template of step " << act.step + 1;
        }
        break;
    case Kind::ConfirmRestoredSettings:
        // Clamping stays held until the next mould verdict, as after any start.
        m_outputs->holdForSettings(false);
        setStatusBits(MonitorStatus::ParamsRestored, false);
        recordLine(Text(Texts::RestoredSettingsConfirmed).arg(restoredCopyText()));
        m_restoredCopyTime.clear();
        emit sigRestoredSettingsConfirmed();
        break;
    }
}

void InspectionCycle::addTemplate(int c, int d)
{
    recordLine(Text(Texts::TemplateAdded).arg(c + 1));
    // A negative slot means the frame was not added; the picture is moved and the step re-detected
    // either way.
    const int slot = m_parts.stations[c]->addTemplate(d);
    if (slot < 0)
        LOG(WARNING) << "camera " << c + 1 << ": the frame could not be added as a template of step " << d + 1;
    else
        LOG(INFO) << "camera " << c + 1 << ": template " << slot << " of step " << d + 1 << " added";
    m_pictures.moveNg(c, d, PictureState::ClearedAddTemplate);
    SlotReCheck();
}

// --- pages ---------------------------------------------------------------------------------

void InspectionCycle::SlotSystemPara(std::function<void()> open)
{
    StateScope scope(this);
    m_actions.openSettings(std::move(open));
}

void InspectionCycle::SlotAdjustArea(std::function<void()> open)
{
    StateScope scope(this);
    m_actions.openEditor(std::move(open));
}

void InspectionCycle::SlotReturn()
{
    StateScope scope(this);
    if (screenMode != ScreenMode::Editing)
        return;
    // Returning from the editor after re-sampling keeps the new templates.
    if (detectState == DetectionState::Retraining) {
        m_templates.takeResample();
        recordLine(Text(Texts::ResampleTaken));
    }
    screenMode = ScreenMode::Monitoring;
    BackTrain();
}

void InspectionCycle::SlotDiscardResample()
{
    StateScope scope(this);
    if (screenMode != ScreenMode::Editing || detectState != DetectionState::Retraining)
        return;
    // Nothing kept aside (the copy failed when the re-sampling began): the new templates stay,
    // and the record says so rather than claiming the old ones are back.
    if (m_templates.discardResample()) {
        recordLine(Text(Texts::ResampleDiscarded));
    } else {
        LOG(WARNING) << "re-sampling discarded, but no templates of before were kept: the new ones stay";
        recordLine(Text(Texts::ResampleTaken));
    }
    screenMode = ScreenMode::Monitoring;
    BackTrain();
}

QVector<RegionSave::Saved> InspectionCycle::SlotSaveData(const QVector<std::shared_ptr<const RegionSave::Request>> &requests)
{
    StateScope scope(this);
    QVector<RegionSave::Saved> done;
    // Only the open editor saves: the editing screen, or the NG alarm view it stands in.
    if (screenMode != ScreenMode::Editing && screenMode != ScreenMode::NgAlarm)
        return done;
    for (const auto &request : requests) {
        // Null requests and out-of-range cameras are skipped silently, so the result may be
        // shorter than the requests.
        if (!request || request->camera < 0 || request->camera >= cameraCount())
            continue;
        InspectionStation *station = m_parts.stations[request->camera];
        RegionSave::Saved saved;
        saved.camera = request->camera;
        saved.outcome = station->saveRegions(*request);
        saved.running = station->publishedSet();
        // The request's record lines are written only when the regions were applied; regions
        // applied but not saved get an extra line.
        if (saved.outcome.applied)
            for (const QString &line : request->records)
                recordLine(line);
        if (saved.outcome.applied && !saved.outcome.saved)
            recordLine(Text(Texts::RegionsNotSaved).arg(request->camera + 1));
        done << saved;
    }
    return done;
}

InspectionStation::Picture InspectionCycle::editorTemplate(int c, int step, int slot) const
{
    if (c < 0 || c >= cameraCount())
        return {};
    return m_parts.stations[c]->templatePicture(step, slot);
}

InspectionStation::Picture InspectionCycle::editorNgPicture(int c, int step, int place) const
{
    if (c < 0 || c >= cameraCount())
        return {};
    return m_parts.stations[c]->ngPicture(step, place);
}

bool InspectionCycle::SlotTempDeleteCur(int c, int step, int slot)
{
    StateScope scope(this);
    if ((screenMode != ScreenMode::Editing && screenMode != ScreenMode::NgAlarm) || c < 0 || c >= cameraCount())
        return false;
    // Returns false without a record line when the station refuses the delete.
    if (!m_parts.stations[c]->deleteTemplate(step, slot))
        return false;
    recordLine(Text(Texts::TemplateDeleted).arg(c + 1).arg(slot + 1));
    return true;
}

void InspectionCycle::SlotNgViewSource(int source, std::function<void()> then)
{
    StateScope scope(this);
    if (screenMode != ScreenMode::NgAlarm)
        return;
    // The choice checks the alarm view again, because after a login it may run when the view is
    // gone.
    auto choose = [this, source, then] {
        if (screenMode != ScreenMode::NgAlarm)
            return;
        // Looking at another picture than the live one, the alarm horn is no longer needed.
        if (source != kLiveSource) {
            m_outputs->allow(Output::Alarm);
            m_outputs->publish();
        }
        if (then)
            then();
    };
    // The template source needs a login; the choice then runs inside a StateScope through inScope.
    if (source == kTemplateSource)
        m_session->requireLogin(inScope(choose));
    else
        choose();
}

void InspectionCycle::addNgPictureAsTemplate(int c, int step, int place)
{
    StateScope scope(this);
    if (c < 0 || c >= cameraCount())
        return;
    m_actions.addNgPicture(c, step, place);
}

bool InspectionCycle::SlotTempDeleteAll()
{
    StateScope scope(this);
    if (screenMode != ScreenMode::Editing && screenMode != ScreenMode::NgAlarm)
        return false;
    const QVector<bool> enabled = enabledSteps();
    for (InspectionStation *station : m_parts.stations) {
        // Each station loses all its templates, then reloads only the enabled steps.
        station->deleteAllTemplates();
        for (int s = 0; s < enabled.size(); ++s)
            if (enabled[s])
                station->reloadTemplates(s);
    }
    recordLine(Text(Texts::AllTemplatesDeleted));
    return true;
}

// --- Modbus commands ---------------------------------------------------------------------

void InspectionCycle::SlotClearCount()
{
    StateScope scope(this);
    m_counting.clear();
    // Clearing the counters restarts the cycle clock, so the partial cycle gives no cycle time.
    round().restartClock(now());
    emit sigCountersChanged();
    recordLine(Text(Texts::CountCleared));
}

void InspectionCycle::SlotChangeParamGroup(int g)
{
    StateScope scope(this);
    SysParam &p = *m_parts.params;
    // Choosing the group already in use does nothing.
    if (g == p.paramGroupIndex)
        return;
    // A group that is not there or cannot be restored changes nothing, stored index included,
    // and nothing restarts.
    QString name;
    if (!ParamGroups::restoreIndex(m_parts.workDir, g, cameraCount(), stepCount(), &name))
        return;
    p.paramGroupIndex = g;
    ParameterManager *pm = ParameterManager::instance();
    // The index is saved only when these are the manager's active parameters.
    if (pm->activeParams == m_parts.params)
        pm->saveParamGroupIndex();
    recordLine(Text(Texts::GroupRestored).arg(name));
    // A restart is requested only after a successful restore.
    emit sigRestartRequested();
}
