/*
 * Maps input edges to cycle starts, mould restarts and step timers for Standard, two-colour and
 * turntable machines. It reads only the SysParam it is given and keeps no state; the callers hold
 * the cycle and the side. Two-sided machines run two timers, and their steps are offset by
 * kSideSteps on one side. Other machines run one timer per step.
 */
#include "triggerscan.h"

#include "app/machineio.h"
#include "params/sysparam.h"

namespace TriggerScan {

namespace {
constexpr int kMouldOpen = index(Input::MouldOpen);
constexpr int kEjectorBack = index(Input::EjectorBack);
constexpr int kInput4 = index(Input::Input4);
// moldSelect: which side a two-sided machine detects.
constexpr int kLeftMould = 0;
constexpr int kRightMould = 1;
// Steps of the two sides: product and mould of the first side, then of the second.
constexpr int kSideSteps = 2;
// Even steps are product steps, odd ones mould steps.
constexpr int kProductSideBit = 0;
} // namespace

MachineType machineType(const SysParam &p) { return MachineType(p.machineType); }

bool multiSide(const SysParam &p)
{
    return machineType(p) == MachineType::TwoColor || machineType(p) == MachineType::Turntable;
}

bool startsCycle(const SysParam &p, int input)
{
    if (machineType(p) == MachineType::Turntable)
        return (input == kMouldOpen && p.moldSelect != kRightMould) || (input == kInput4 && p.moldSelect != kLeftMould);
    return input == kMouldOpen || (input == kEjectorBack && p.separateDetectSignals);
}

Halves startedHalves(const SysParam &p, int input)
{
    Halves h;
    // Two-sided machines, and machines without separate signals, keep both halves from the
    // defaults.
    if (!multiSide(p) && p.separateDetectSignals) {
        h.product = input == kMouldOpen;
        h.mould = input == kEjectorBack;
    }
    return h;
}

// Every input other than mould open gives the second side.
int turntableSide(int input) { return input == kMouldOpen ? kFirstSide : kSecondSide; }

Restart mouldRestart(const SysParam &p, int input, int side)
{
    Restart r;
    r.side = side;
    switch (machineType(p)) {
    case MachineType::TwoColor:
        if (input == kEjectorBack && p.moldSelect != kRightMould) {
            r.restart = true;
            r.side = kFirstSide;
        } else if (p.moldSelect != kLeftMould && input == kInput4) {
            r.restart = true;
            r.side = kSecondSide;
        }
        break;
    case MachineType::Turntable:
        r.restart = input == kEjectorBack;
        break;
    default:
        r.restart = input == kEjectorBack && p.semiAuto;
        break;
    }
    return r;
}

int timerCount(const SysParam &p, int stepCount) { return multiSide(p) ? kSideSteps : stepCount; }

int stepOfTimer(const SysParam &p, int timer, int side)
{
    if (!multiSide(p))
        return timer;
    // Example: timer 3 on the first side serves step 1, and timer 0 on the second side serves step
    // 2.
    if (side == kFirstSide)
        return timer < kSideSteps ? timer : timer - kSideSteps;
    return timer < kSideSteps ? timer + kSideSteps : timer;
}

int manualStep(const SysParam &p, int step, int side)
{
    return !multiSide(p) || side == kFirstSide ? step : step + kSideSteps;
}

bool startsTimer(const SysParam &p, int timer, int input)
{
    constexpr int kTriggerSlots = int(sizeof p.stepTrigger / sizeof p.stepTrigger[0]);
    // The bound comes from the array size, so an out-of-range timer starts nothing.
    if (timer < 0 || timer >= kTriggerSlots)
        return false;
    const int trigger = p.stepTrigger[timer];
    switch (machineType(p)) {
    case MachineType::TwoColor:
        return input == trigger || (trigger == kEitherSide && (input == kEjectorBack || input == kInput4));
    case MachineType::Turntable:
        return input == trigger || (trigger == kEitherSide && (input == kMouldOpen || input == kInput4));
    default:
        return input == trigger;
    }
}

int timerDelay(const SysParam &p, int timer, int previous)
{
    int d = p.trigInDelay[timer];
    // Example: on an automatic Standard machine with product detection, trigInDelay[1] of 15 with
    // previous 20 gives 35 tenths. Timer 0 never chains.
    if (!multiSide(p) && timer > 0 && !p.semiAuto && p.prodDetectEnable)
        d += previous;
    return d;
}

int nextAwaitedStep(const SysParam &p, int step, int stepCount)
{
    int next = step;
    for (int i = 0; i < stepCount; ++i) {
        next = (next + 1) % stepCount;
        // An odd step always ends the search, and an even step ends it only when product detection
        // is on. Example: stepCount 4, step 1, detection off; step 2 is skipped and step 3 is
        // returned.
        if (!((next & 1) == kProductSideBit && !p.prodDetectEnable))
            break;
    }
    return next;
}

} // namespace TriggerScan
