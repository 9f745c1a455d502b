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
extern const LangText StatisticsFileError;   // the file cannot be opened or made
extern const LangText RegularRecording;      // shown for rows of the regular recording
extern const LangText NumberQualified;       // bar chart series
extern const LangText NumberAnomaly;
extern const LangText CurrentDay;            // first entry of the day list

// Record stores that cannot write, and files put right while running
extern const LangText StoreFileMovedAside;   // %1 file, %2 what was wrong, %3 where it went
extern const LangText StoreRecreated;        // %1 the file or folder made again
extern const LangText StatisticsCannotWrite; // %1 the file
extern const LangText PicturesCannotWrite;   // %1 the folder

} // namespace RecordsTexts
