#pragma once

struct SysParam;

// The kinds of machine (machineType).
enum class MachineType { Standard = 0, TwoColor = 1, Turntable = 2 };

// Which input edge starts what, per machine type: a cycle, a restart of the mould step, a
// step timer and its delay. Pure rules over the settings; the cycle keeps the state.
namespace TriggerScan {

// stepTrigger value meaning either of the machine's two side inputs.
constexpr int kEitherSide = 255;
// Sides of a two-colour or turntable machine.
constexpr int kFirstSide = 1;
constexpr int kSecondSide = 0;

MachineType machineType(const SysParam &p);
// Two-colour and turntable machines run their steps on two sides.
bool multiSide(const SysParam &p);

// Whether an edge of input `input` starts a cycle.
bool startsCycle(const SysParam &p, int input);
// The halves of the cycle an input starts: a Standard machine with separate detection signals
// starts the product half on input 1 and the mould half on input 3; otherwise both.
struct Halves {
    bool product = true;
    bool mould = true;
};
Halves startedHalves(const SysParam &p, int input);
// The side a turntable works on after a cycle started by `input`.
int turntableSide(int input);

// Whether an edge restarts the mould step while it is awaited, and on which side (two-colour
// chooses the side by the input; others keep `side`).
struct Restart {
    bool restart = false;
    int side = kFirstSide;
};
Restart mouldRestart(const SysParam &p, int input, int side);

// Step timers scheduled at a trigger: two on two-sided machines, one per step otherwise.
int timerCount(const SysParam &p, int stepCount);
// The step a timer serves on `side`.
int stepOfTimer(const SysParam &p, int timer, int side);
// The step a manual trigger of `step` runs on `side`.
int manualStep(const SysParam &p, int step, int side);
// Whether an edge of `input` starts step timer `timer` (a timer forced by a cleared product
// NG is handled by the caller).
bool startsTimer(const SysParam &p, int timer, int input);
// A timer's delay in tenths: on a Standard automatic machine with product detection the mould
// delay counts from the end of the product delay (`previous`, the delay of the timer before).
int timerDelay(const SysParam &p, int timer, int previous);

// The step awaited after `step` was shown: the next one, product steps skipped without product
// detection.
int nextAwaitedStep(const SysParam &p, int step, int stepCount);

} // namespace TriggerScan
