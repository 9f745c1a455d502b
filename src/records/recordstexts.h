#pragma once

#include "base/language.h"

// Operator-visible texts of the records: {simplified Chinese, English, traditional Chinese,
// Japanese}.
namespace RecordsTexts {

// Annotated result pictures
extern const LangText SafetyDoorTrigger;     // step started by the safety door
extern const LangText AlarmClearMethod;      // followed by one of the three below
extern const LangText DontDetect;
extern const LangText AddAsTemplate;
extern const LangText RedetectToMould;
extern const LangText Redetected;
extern const LangText OkImageRedetect;

// Result statistics
extern const LangText StatisticsFileError;   // the file cannot be opened; the computer restarts
extern const LangText RegularRecording;      // shown for rows of the regular recording
extern const LangText NumberQualified;       // bar chart series
extern const LangText NumberAnomaly;
extern const LangText CurrentDay;            // first entry of the day list

} // namespace RecordsTexts
