#pragma once

#include "base/language.h"

// Texts of the touch widgets and the main window, in the four languages of the language
// tables: {simplified Chinese, English, traditional Chinese, Japanese}.
namespace UiTexts {

extern const LangText Yes;
extern const LangText No;
extern const LangText Ok;
extern const LangText Cancel;
extern const LangText Notice;
extern const LangText Question;
extern const LangText EnterPassword;
extern const LangText Space;

// Main window
extern const LangText StartDetect;
extern const LangText StopDetect;
extern const LangText StateStopped;
extern const LangText StateSampling;
extern const LangText StateDetecting;
extern const LangText StateDone;
extern const LangText StateWaiting;
extern const LangText CycleSeconds;   // %1 = seconds, one decimal
extern const LangText Counters;       // %1 = total, %2 = NG
extern const LangText MachineSafe;

} // namespace UiTexts

namespace UiTexts {

// The machine-safety banner: one text per reason clamping is kept from the machine.
extern const LangText SafetyNgStop;
extern const LangText SafetyIoBoardSilent;
extern const LangText SafetyIoBoardNotApplying;
extern const LangText SafetyCameraLost;
extern const LangText SafetyClampingHeld;
extern const LangText SafetyParamsDamaged;
extern const LangText SafetyParamsRestored;
extern const LangText SafetyRecordsNotWriting;
extern const LangText CameraN;   // %1 = camera number (1-based)

} // namespace UiTexts
