#pragma once

#include "base/language.h"

// Texts of the touch widgets and the main window, in the four languages of the language
// tables: {simplified Chinese, English, traditional Chinese, Japanese}. The cycle's own texts
// (state, cycle time, start/stop, banner lines) come from CycleStatusModel.
namespace UiTexts {

extern const LangText Yes;
extern const LangText No;
extern const LangText Ok;
extern const LangText Cancel;
extern const LangText Notice;
extern const LangText Question;
extern const LangText EnterPassword;
extern const LangText Space;

// The banner of what holds the machine: nothing does, and the NG stop.
extern const LangText MachineSafe;

// The menu column after a re-sampling: the new templates taken ("Done") or thrown away
// ("Discard"); the same column while regions are edited.
extern const LangText ResampleEndTitle;
extern const LangText ResampleEndHint;
extern const LangText ResampleDone;
extern const LangText ResampleDiscard;
extern const LangText EditingTitle;

} // namespace UiTexts
