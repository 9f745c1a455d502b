#pragma once

#include "base/systemlimits.h"

// The machine's signals as the inspection cycle names them. Input k and output k are bit k of
// the IO board's words (ControlPort); operators number them from 1.

// Outputs. "Cut" outputs are logically on when the machine may NOT do the thing.
enum class Output : int {
    ClampCut = 0,    // output 1 on: clamping not allowed
    EjectorCut = 1,  // output 2 on: ejector not allowed
    Alarm = 2,       // output 3
    Out4 = 3,        // output 4 (may repeat another output, see output4Function)
    Out5 = 4,        // output 5: the delayed auxiliary output (first / second delay)
    Out6 = 5,
    Out7 = 6,
    Out8 = 7,
    Out9 = 8,
    Out10 = 9,
};
constexpr int kOutputCount = SystemLimits::kBoardSignals;

// Inputs the cycle reads.
enum class Input : int {
    MouldOpen = 0,    // input 1: the mould opened, a cycle starts (product step)
    SafetyDoor = 1,   // input 2: the safety door; re-detects in the NG alarm view
    EjectorBack = 2,  // input 3: restarts the mould step (semi-automatic, two sides)
    Input4 = 3,       // input 4: second side (two-colour, turntable); output 5's first delay
    Input5 = 4,       // input 5: output 5's second delay
};
constexpr int index(Input i) { return int(i); }
constexpr int index(Output o) { return int(o); }

// The output a product region's NG drives, by the region's output choice 0..9 (the alarm
// output is never a region output; choice 9 drives output 1 again).
inline Output regionOutput(int choice)
{
    constexpr Output table[SystemLimits::kRegionOutputChoices] = {
        Output::ClampCut, Output::EjectorCut, Output::Out4, Output::Out5, Output::Out6,
        Output::Out7,     Output::Out8,       Output::Out9, Output::Out10, Output::ClampCut};
    return choice >= 0 && choice < SystemLimits::kRegionOutputChoices ? table[choice] : Output::ClampCut;
}

// The panel PC's status LEDs (GPIO library): the result pair and the detection pair. A LED is
// lit by writing 0.
enum class StatusLed : int { ResultGreen = 0, ResultRed = 1, DetectGreen = 2, DetectRed = 3 };
