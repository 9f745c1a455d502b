#pragma once

#include "base/systemlimits.h"

#include <QVector>

#include <functional>

struct SysParam;
class ControlPort;
class CycleRecords;
class InputTriggers;
class InspectionStation;
class MachineOutputs;
class PictureBook;
class StepTimers;

// The moulding cycle under way: the cameras whose step is still awaited and the automatic
// re-detections left (product side, mould side), the outputs chosen by NG product regions, and
// the cycle time.
struct CycleRound {
    static constexpr int kSides = 2;
    int pending[kSides] = {};
    int recheckBudget[kSides] = {};
    bool ngOutputs[SystemLimits::kRegionOutputChoices] = {};
    bool manualRun = false;   // the step judged next was started by hand
    qint64 startMs = 0;       // when this cycle started
    qint64 cycleTenths = 0;   // the last full cycle's time
    bool clockRestarted = true;  // the cycle under way began at a restart, not at a cycle start

    // A cycle (or a step by hand) starts at `nowMs`: the time since the last start is the
    // cycle time, unless the clock was restarted since (that cycle was only a part of one:
    // the last full cycle's time stays).
    void startClock(qint64 nowMs);
    // A start of detection, a clear of the counters or the end of an NG stop: the cycle under
    // way is not a whole one and gives no cycle time.
    void restartClock(qint64 nowMs);
    void clearNgOutputs();
    // The choices whose outputs NG product regions asked for, in order.
    QVector<int> ngChoices() const;
};

// A step the triggers ask the cycle to run now (a step timer ran out or needed no delay, the
// safety door, a step by hand), or a moment the cycle wants to know of.
struct TriggerEvent {
    enum class Kind {
        StepDue,           // run step timer `value`'s step now
        CycleStarted,      // a moulding cycle started (the no-input watchdog, the counting)
        CountdownStarted,  // a capture delay counts down
    };
    Kind kind;
    int value = 0;
};

// From the machine's input edges to the steps. Each pass it reads the edges and, as the
// machine type says (TriggerScan), starts a moulding cycle (the round's bookkeeping and the
// cuts of a new cycle), restarts the mould step, starts the step timers (chained) or has a
// step run at once; it also runs the safety door's mould step, a step started by hand, the
// output-5 delays, follows a two-colour machine's side while detection is stopped and takes
// the NG alarm view's re-detection triggers. The cycle runs the steps (TriggerEvent); the
// triggers read back only what decides the next one.
class CycleTriggers {
public:
    struct Parts {
        const SysParam *params = nullptr;
        ControlPort *port = nullptr;
        InputTriggers *inputs = nullptr;
        StepTimers *timers = nullptr;
        MachineOutputs *outputs = nullptr;
        PictureBook *pictures = nullptr;
        QVector<InspectionStation *> stations;
        CycleRecords *records = nullptr;  // may be null
        int stepCount = 2;
    };
    // What of the cycle decides the next trigger.
    struct Situation {
        bool stopped = false;  // detection stopped
        bool ngView = false;   // the NG alarm view is up
    };
    using SituationReader = std::function<Situation()>;
    using Performer = std::function<void(const TriggerEvent &)>;

    CycleTriggers(const Parts &parts, std::function<qint64()> nowMs, SituationReader situation, Performer perform);

    CycleRound &round() { return m_round; }
    const CycleRound &round() const { return m_round; }
    int side() const { return m_side; }
    void setSide(int side) { m_side = side; }
    bool stepEnabled(int step) const;
    bool countdownRunning() const;

    // A step started by hand runs on the next pass.
    void requestManual(int step) { m_manualStep = step; }
    bool manualPending() const { return m_manualStep != m_parts.stepCount; }
    // The mould step on the next pass (a cleared product NG on an automatic machine).
    void queueMouldStep();
    // The step running now was started by the safety door.
    bool doorTriggered() const { return m_doorTriggered; }

    // The start of a pass: the edges read (still consumed while a countdown runs), the frames
    // taken (counted for the external trigger outside the NG alarm view).
    void scan(bool ngView);
    // The NG alarm view's pass: true when a re-detection trigger came (the door, or the
    // ejector-back input of a semi-automatic machine on a later step).
    bool redetectWanted(int stopStep);
    // The safety door runs the mould step at once, once per door signal.
    void doorPass();
    // Detection stopped: a two-colour machine follows its side inputs.
    void stoppedPass();
    // Detection running: the step by hand, the external trigger, the output-5 delays, then
    // the triggered inputs in order.
    void runningPass();

private:
    bool runManualStep();
    void out5Delays();
    bool triggerInput(int k);
    void startCycle(int k);
    void restartMould(int k);
    bool scheduleTimers(int k);
    void markAllDontDetect(bool value);
    int cameraCount() const { return m_parts.stations.size(); }

    Parts m_parts;
    std::function<qint64()> m_now;
    SituationReader m_situation;
    Performer m_perform;
    CycleRound m_round;
    int m_side;
    int m_forcedStep = -1;       // a timer to start at the next trigger whatever its input
    int m_manualStep;            // == stepCount: none
    int m_newFrames = 0;         // cameras with a new frame (external trigger)
    bool m_doorTriggered = false;
};
