#pragma once

#include "app/cyclestate.h"
#include "app/machineio.h"

#include <QVector>

struct SysParam;

// One output change of a rule; a list is applied in order and then published.
struct OutputChange {
    Output output;
    bool on;
    bool operator==(const OutputChange &o) const { return output == o.output && on == o.on; }
};
using OutputChanges = QVector<OutputChange>;

// What a judged step means for the machine: a pure function of the settings and of what the
// step found, so that every rule can be read and tested from a table. The cycle carries the
// verdict out (outputs, screen, counters, pictures, records) in the order the fields are
// listed.
namespace VerdictRules {

// Sides of a step (step & 1).
constexpr int kProductSide = 0;
constexpr int kMouldSide = 1;

// What a judged step brings to the rules.
struct StepInput {
    int side = kMouldSide;
    bool anyNg = false;
    bool anyTempNg = false;
    ScreenMode screen = ScreenMode::Monitoring;
    bool pagesOpen = false;
    int recheckBudget = 0;          // automatic re-detections left on this side
    bool templateReloadPending = false;  // templates reload when the result display ends
    bool operatorClear = false;     // judged after the operator's action in the NG alarm view
    bool manualRun = false;         // the step was started by hand
    bool doorTriggered = false;     // the step ran on the safety door's signal
    bool multiSide = false;
};

enum class Kind {
    Pulses,     // OK / NG pulse outputs: no stop, the outputs pulse
    Ok,         // a good step: the side's output is allowed
    ShownOnly,  // a product NG with region pulses, or an NG in the NG alarm view
    Recheck,    // NG with re-detections left: the step is detected again
    Stop,       // NG stop: the machine stops until the operator clears it
};

// After a good step in the NG alarm view the view closes: a product step resumes detection
// (on an automatic Standard machine the mould step is run at once), a mould step starts
// detection afresh.
enum class Resume { None, AfterProduct, Restart };

struct Verdict {
    Kind kind = Kind::Ok;
    bool out5Off = false;            // output 5 off (every good verdict)
    bool releaseClampHold = false;   // a mould step judged OK
    OutputChanges outputs;           // the verdict's own outputs
    Resume resume = Resume::None;
    bool queueMouldStep = false;     // with Resume::AfterProduct
    bool temperaturePulse = false;   // the alarm pulses for a temperature NG without a stop
    bool showResult = false;         // the result display for two seconds
    bool resultLedsNg = false;       // the result LEDs show NG (pulse modes) instead of good
    bool ejectorCutAfterGoodMould = false;
    bool count = false;              // the production counters move
    bool productNgPulse = false;     // the NG regions' outputs and the ejector pulse
    bool clampPulse = false;         // the clamp timer starts (clampPulse tenths)
    bool ejectorPulse = false;       // the ejector timer starts (ejectorPulse tenths)
    bool handOffPictures = false;    // the staged pictures go to the saving thread
    ScreenMode screen = ScreenMode::Monitoring;  // the screen once the verdict is carried out
};

Verdict judge(const SysParam &p, const StepInput &in);

// The outputs one camera's NG cuts as soon as its step ran (before the verdict).
OutputChanges cameraNgCuts(const SysParam &p, int side, int recheckBudget);
// The outputs a cycle start sets: the mould half cuts clamping, a pending product step cuts
// the ejector or ends the previous cycle's NG pulses. Empty in the pulse-output mode.
OutputChanges cycleStartCuts(const SysParam &p, bool productHalf, bool mouldHalf, bool productPending);
// Whether every mould opening (input 1) starts a mould half whose start cuts clamping and ends
// in a mould verdict: then the IO link cuts clamping by itself at each opening, ahead of the
// cycle (a standard machine, the mould step detected, no pre-cut, no pulse outputs, not only
// on a mould alarm).
bool mouldOpenCuts(const SysParam &p);
// The outputs a re-detection in the NG alarm view cuts first.
OutputChanges redetectCuts(const SysParam &p, int side);
// The outputs leaving the region editor sets (BackTrain).
OutputChanges backTrainOutputs(const SysParam &p, bool multiSide);

// A product NG with region pulses: the NG regions' output choices (0..9) and the ejector.
OutputChanges productNgPulse(const SysParam &p, const QVector<int> &ngChoices);
// The timed pulses, and what their end sets.
enum class Pulse {
    Clamp,      // clampPulse: the OK / NG pulses end, or clamping is cut again (fixed time)
    Ejector,    // ejectorPulse after a good product: the ejector is cut again (fixed time)
    ProductNg,  // the product NG pulse of the regions' outputs and the ejector
};
OutputChanges pulseEnd(const SysParam &p, Pulse pulse, bool detectionStopped, const QVector<int> &ngChoices);

} // namespace VerdictRules
