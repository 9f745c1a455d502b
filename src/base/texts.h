#pragma once

#include "language.h"

// The language tables: every operator-visible text of the system's own, as
// {simplified Chinese, English, traditional Chinese, Japanese}.
namespace Texts {

// Start-up and end sequences
extern const LangText SystemInitializing;
extern const LangText ExitingManually;
extern const LangText ClickOkToExit;
extern const LangText RestartQuestion;
extern const LangText PowerOffQuestion;
extern const LangText PowerOffManually;
extern const LangText RestartForLanguage;
extern const LangText SystemReady;

// Operation record and login
extern const LangText RecordDamaged;         // %1 = file, %2 = where it was moved
extern const LangText RecordDeleted;         // %1 = file
extern const LangText RecordCannotWrite;     // %1 = file, %2 = the error
extern const LangText RecordWritingAgain;    // %1 = lines kept meanwhile
extern const LangText StoredDateInvalid;     // %1 = what time.txt held, %2 = the day taken
extern const LangText InstallIniUnreadable;  // %1 = what could not be read
extern const LangText InstallIniRefused;     // %1 = key=value, %2 = what is allowed
extern const LangText InstallIniDuplicate;   // %1 = key (lines)
extern const LangText UserAdvanced;
extern const LangText UserPrimary;
extern const LangText UserUnlogged;
extern const LangText PasswordWrong;
extern const LangText CountCleared;
extern const LangText ClearRecordQuestion;
extern const LangText ClearRecordManually;

// Inspection cycle and alarms
extern const LangText CameraUnavailable;
extern const LangText NoInputSignal;
extern const LangText ResamplingTemplate;
extern const LangText ResampleTaken;
extern const LangText ResampleDiscarded;
extern const LangText ResampleQuestion;
extern const LangText ResampleReplaces;
extern const LangText AnswerOpenQuestion;
extern const LangText CameraNgPiece;
extern const LangText AlarmPiece;
extern const LangText AllCamerasNoDetect;
extern const LangText CameraNoDetect;
extern const LangText OpenDoorToLift;
extern const LangText NoDetectAllQuestion;
extern const LangText NoDetectCameraQuestion;
extern const LangText SwitchToAlarmCamera;
extern const LangText AddTemplateQuestion;
extern const LangText TemplateAdded;  // %1 = camera number
extern const LangText TemplateDeleted;      // %1 = camera number, %2 = the template's number
extern const LangText AllTemplatesDeleted;
extern const LangText RegionsNotSaved;  // %1 = camera number: the regions run but PARAM.db did not take them
extern const LangText GroupRestored;

// Safety of the machine link
extern const LangText IoBoardNotAnswering;
extern const LangText IoBoardNotApplying;
extern const LangText IoBoardAnsweringAgain;
extern const LangText IoLinkDegraded;
extern const LangText IoLinkSoundAgain;
extern const LangText CycleStalled;
extern const LangText RestoredSettingsHeld;       // %1 = when the restored copy was written
extern const LangText RestoredSettingsQuestion;   // %1 = the same
extern const LangText RestoredSettingsConfirmed;  // %1 = the same
extern const LangText CopyTimeUnknown;            // stands for %1 when the copy's time is not known
extern const LangText NgStopRestored;       // %1 = the cameras of the stop, as recorded then
extern const LangText NgStopNotKept;
extern const LangText NgStopKeptAgain;
extern const LangText NgStopFileUnreadable;
extern const LangText ModbusCommandsRefused;  // %1 = commands refused in the last minute

// Input and output display names
extern const LangText IoOpen;
extern const LangText IoSafety;
extern const LangText IoBack;
extern const LangText IoReserved;
extern const LangText IoClamp;
extern const LangText IoThimble;
extern const LangText IoAlarm;
extern const LangText IoLeftMold;
extern const LangText IoRightMold;
extern const LangText IoTransferMold;
extern const LangText IoShiftLeft;
extern const LangText IoResetKey;
extern const LangText IoStartKey;
extern const LangText IoShiftRight;

// Machine types
extern const LangText MachineStandard;
extern const LangText MachineTwoColor;
extern const LangText MachineTurntable;

} // namespace Texts
