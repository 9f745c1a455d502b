#pragma once

#include "base/language.h"

// Operator-visible texts of the camera subsystem, {simplified Chinese, English, traditional
// Chinese, Japanese}.
namespace CameraTexts {

extern const LangText NoCameraQuestion;       // no camera opened: clear the bound serials?
extern const LangText CountChangedQuestion;   // device count differs from the bound count
extern const LangText SaveSerial;             // "Save SN %1: %2"
extern const LangText CameraLost;             // "The %1th Camera Lost, %2"
extern const LangText CameraSwitchesTo;       // "Camera %1 switches to:"
extern const LangText SlotRepeating;          // "%1 repeating, please revise!"
extern const LangText Confirm;
extern const LangText SlotEntry;              // "NO.%1"

}  // namespace CameraTexts
