#include "verdictrules.h"

#include "app/triggerscan.h"
#include "params/sysparam.h"

namespace VerdictRules {

namespace {

// The product-side outputs other than the alarm that a region NG can pulse: output 2 and
// outputs 4..10. A new cycle switches them off before the product step is judged again.
const Output kNgPulseOutputs[] = {Output::EjectorCut, Output::Out4, Output::Out5, Output::Out6,
                                  Output::Out7,       Output::Out8, Output::Out9, Output::Out10};

// The ejector follows the product verdict unless it is not signalled in the product step or
// is pulsed by the product regions instead.
bool ejectorFollowsProduct(const SysParam &p) { return !p.noEjectorSignalInProd && !p.ejectorPulseOnProdNg; }

} // namespace

Verdict judge(const SysParam &p, const StepInput &in)
{
    Verdict v;
    const bool product = in.side == kProductSide;
    const bool productPulse = product && p.ejectorPulseOnProdNg;
    ScreenMode screen = in.screen;
    bool display = true;
    v.out5Off = !in.anyNg;

    if (p.okNgPulseOutputs) {
        v.kind = Kind::Pulses;
        v.releaseClampHold = !product && !in.anyNg;
        v.outputs = {{Output::ClampCut, in.anyNg}, {Output::EjectorCut, !in.anyNg}, {Output::Alarm, in.anyNg}};
        v.clampPulse = p.clampPulse > 0;
        v.temperaturePulse = !in.anyNg;
    } else if (!in.anyNg) {
        v.kind = Kind::Ok;
        if (product) {
            if (ejectorFollowsProduct(p))
                v.outputs << OutputChange{Output::EjectorCut, false};
        } else if (!in.templateReloadPending) {
            // Clamping stays cut while the templates reload after the editor (until the result
            // display ends).
            v.releaseClampHold = true;
            v.outputs << OutputChange{Output::ClampCut, false};
        }
        if (screen == ScreenMode::NgAlarm && !productPulse) {
            v.resume = product ? Resume::AfterProduct : Resume::Restart;
            v.queueMouldStep = product && !in.multiSide && !p.semiAuto;
            screen = ScreenMode::Monitoring;
        }
        v.temperaturePulse = true;
    } else if (productPulse || screen == ScreenMode::NgAlarm) {
        v.kind = Kind::ShownOnly;
    } else if (in.recheckBudget > 0) {
        v.kind = Kind::Recheck;
    } else {
        v.kind = Kind::Stop;
        // A mould NG found on the door's signal cuts clamping here: its cut came with no cycle.
        if (in.doorTriggered)
            v.outputs << OutputChange{Output::ClampCut, true};
        screen = ScreenMode::NgAlarm;
        display = false;
    }

    v.temperaturePulse = v.temperaturePulse && p.tempAlarmNoStop && in.anyTempNg;
    v.showResult = display && screen != ScreenMode::NgAlarm && screen != ScreenMode::Editing && !in.pagesOpen;
    if (v.showResult) {
        screen = ScreenMode::ResultShown;
        v.resultLedsNg = p.okNgPulseOutputs && in.anyNg;
    }
    v.ejectorCutAfterGoodMould = !in.anyNg && !product && p.prodDetectEnable && p.cutEjectorWhenClamping &&
                                 ejectorFollowsProduct(p);
    // A step judged again after a re-detection, an operator's clearing and a manual step do not
    // count: the cycle is counted once, at its mould verdict.
    v.count = !((in.recheckBudget > 0 && in.anyNg) || in.operatorClear || in.manualRun);
    if (productPulse) {
        v.productNgPulse = in.anyNg;
    } else if (!in.anyNg) {
        v.clampPulse = v.clampPulse || (p.cutClampAfterMoldOk && !product && p.clampPulse > 0);
        v.ejectorPulse = p.cutEjectorAfterProdOk && product && p.ejectorPulse > 0;
    }
    v.handOffPictures = !in.anyNg || p.okNgPulseOutputs;
    v.screen = screen;
    return v;
}

OutputChanges cameraNgCuts(const SysParam &p, int side, int recheckBudget)
{
    OutputChanges cuts;
    if (p.okNgPulseOutputs)
        return cuts;
    if (side == kProductSide) {
        if (ejectorFollowsProduct(p)) {
            cuts << OutputChange{Output::EjectorCut, true};
            if (!p.preCut && !p.cutClampOnMoldAlarm && !p.separateDetectSignals)
                cuts << OutputChange{Output::ClampCut, true};
        }
    } else if (p.preCut == 0 || recheckBudget == 0) {
        cuts << OutputChange{Output::ClampCut, true};
    }
    if (!(side == kProductSide && p.ejectorPulseOnProdNg) && recheckBudget == 0)
        cuts << OutputChange{Output::Alarm, true};
    return cuts;
}

OutputChanges cycleStartCuts(const SysParam &p, bool productHalf, bool mouldHalf, bool productPending)
{
    OutputChanges cuts;
    if (p.okNgPulseOutputs)
        return cuts;
    if (mouldHalf && !p.preCut && !p.cutClampOnMoldAlarm)
        cuts << OutputChange{Output::ClampCut, true};
    if (productPending) {
        if (p.ejectorPulseOnProdNg || p.cutEjectorOnProdAlarm) {
            // The NG pulse outputs of the previous cycle go off; clamping, just cut for the
            // mould half, stays as it is.
            for (Output o : kNgPulseOutputs)
                cuts << OutputChange{o, false};
        } else if (productHalf && !p.noEjectorSignalInProd) {
            cuts << OutputChange{Output::EjectorCut, true};
        }
    }
    return cuts;
}

bool mouldOpenCuts(const SysParam &p)
{
    constexpr int kMouldOpen = index(Input::MouldOpen);
    return TriggerScan::machineType(p) == MachineType::Standard && TriggerScan::startsCycle(p, kMouldOpen) &&
           TriggerScan::startedHalves(p, kMouldOpen).mould && p.detectEnable[kMouldSide] != 0 && !p.okNgPulseOutputs &&
           !p.preCut && !p.cutClampOnMoldAlarm;
}

OutputChanges redetectCuts(const SysParam &p, int side)
{
    OutputChanges cuts;
    if (side == kMouldSide) {
        if (!p.cutClampOnMoldAlarm)
            cuts << OutputChange{Output::ClampCut, true};
    } else if (ejectorFollowsProduct(p) && !p.cutEjectorOnProdAlarm) {
        cuts << OutputChange{Output::EjectorCut, true};
    }
    return cuts;
}

OutputChanges backTrainOutputs(const SysParam &p, bool multiSide)
{
    OutputChanges outputs;
    if (p.okNgPulseOutputs)
        return outputs;
    outputs << OutputChange{Output::ClampCut, false};
    if (!multiSide && p.prodDetectEnable && p.cutEjectorWhenClamping && ejectorFollowsProduct(p))
        outputs << OutputChange{Output::EjectorCut, true};
    return outputs;
}

OutputChanges productNgPulse(const SysParam &p, const QVector<int> &ngChoices)
{
    OutputChanges outputs;
    for (int choice : ngChoices)
        outputs << OutputChange{regionOutput(choice), true};
    if (!p.noEjectorSignalInProd)
        outputs << OutputChange{Output::EjectorCut, true};
    return outputs;
}

OutputChanges pulseEnd(const SysParam &p, Pulse pulse, bool detectionStopped, const QVector<int> &ngChoices)
{
    OutputChanges outputs;
    switch (pulse) {
    case Pulse::Clamp:
        if (p.okNgPulseOutputs)
            outputs = {{Output::ClampCut, false}, {Output::EjectorCut, false}, {Output::Alarm, false}};
        else if (!detectionStopped)
            outputs << OutputChange{Output::ClampCut, true};
        break;
    case Pulse::Ejector:
        if (p.okNgPulseOutputs)
            outputs = {{Output::ClampCut, false}, {Output::EjectorCut, false}};
        else if (!detectionStopped)
            outputs << OutputChange{Output::EjectorCut, true};
        break;
    case Pulse::ProductNg:
        if (!p.noEjectorSignalInProd)
            outputs << OutputChange{Output::EjectorCut, false};
        // A region pulse on output 1 ends without releasing clamping: only a mould verdict does.
        if (p.ejectorPulseOnProdNg)
            for (int choice : ngChoices)
                if (regionOutput(choice) != Output::ClampCut)
                    outputs << OutputChange{regionOutput(choice), false};
        break;
    }
    return outputs;
}

} // namespace VerdictRules
