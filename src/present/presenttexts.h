#pragma once

#include "base/language.h"

// Operator-visible texts of the edit sessions, as
// {simplified Chinese, English, traditional Chinese, Japanese}.
namespace PresentTexts {

// The banner of what holds the machine
extern const LangText BannerNgStop;
extern const LangText BannerParamsDamaged;
extern const LangText BannerParamsRestored;     // %1 = when the restored copy was written
// The banner's button while restored settings wait for a setter.
extern const LangText ConfirmRestoredSettings;
extern const LangText BannerRecordsNotWriting;
extern const LangText BannerClampingHeld;
extern const LangText BannerDetectionStopped;

// The line under the banner: what the operator does now, in the state shown.
extern const LangText NextNgStop;
extern const LangText NextParamsDamaged;
extern const LangText NextConfirmSettings;
extern const LangText NextIoBoard;
extern const LangText NextCamera;
extern const LangText NextResampleChoose;
extern const LangText NextResampling;
extern const LangText NextStart;
extern const LangText NextNoInput;
extern const LangText NextClampingHeld;

// Today's NG stops, one tap from the NG view: a row per stop (%1 began, %2 step, %3 cameras,
// %4 cleared at, %5 how, %6 who).
extern const LangText BannerResampling;
extern const LangText BannerResampleChoose;
extern const LangText PanelNewTemplate;
extern const LangText StopsTitle;
extern const LangText StopsNone;
extern const LangText StopsButton;
extern const LangText StopsBack;
extern const LangText StopRow;
extern const LangText StopCamera;       // %1 camera number
extern const LangText StopStillOpen;
extern const LangText StopByInput;
extern const LangText StopByRedetect;
extern const LangText StopByDontDetect;
extern const LangText StopByAddTemplate;
extern const LangText StopByRestart;
extern const LangText StopWhoNone;
extern const LangText StopWhoOperator;
extern const LangText StopWhoSetter;

// Applying the settings
extern const LangText NoAlgorithmEnabled;
extern const LangText NoCameraEnabled;
extern const LangText SaveSettingsQuestion;
extern const LangText RestartNoteLimits;
extern const LangText RestartNoteIo;
extern const LangText RestartNoteGeneral;
extern const LangText PasswordEmpty;
extern const LangText PasswordMismatch;
extern const LangText PasswordChanged;

// The change text of the settings
extern const LangText ModifySystemParameters;
extern const LangText ChangedFromTo;         // T1: %1 label, %2 old, %3 new
extern const LangText ChangedTo;             // T2: %1 label, followed by Active or Deactive
extern const LangText Active;
extern const LangText Deactive;
extern const LangText DelayChanged;          // %1 step label, %2 old, %3 new
extern const LangText RecheckTimesChanged;   // %1 step label, %2 old, %3 new
extern const LangText PasswordModified;
extern const LangText StepLabelProd;
extern const LangText StepLabelMold;
extern const LangText MoldSelectLabel;
extern const LangText MoldLeft;
extern const LangText MoldRight;
extern const LangText MoldAll;

// Region edit session
extern const LangText SaveRegionsQuestion;
extern const LangText RegionRecordPrefix;    // %1 camera number, %2 step name
extern const LangText RegionAdded;           // %1 shape, %2 area number, %3 description
extern const LangText RegionDeleted;         // %1 shape, %2 area number, %3 description
extern const LangText RegionChanged;         // %1 shape, %2 area number, %3%4%5 the change
extern const LangText FunctionIs;
extern const LangText FunctionFrom;          // followed by the old label and FunctionTo
extern const LangText FunctionTo;
extern const LangText PositionModified;
extern const LangText DescribeDefect;        // %1 sensitivity B, %2 filter A, %3 area C
extern const LangText DescribeSpot;          // %1 min grey, %2 max grey, %3 min area, %4 max area
extern const LangText DescribePosition;      // %1 speed B, %2 accuracy C, %3 least match A
extern const LangText DescribeTemperature;   // %1 low, %2 high, %3 emissivity, %4 type, %5 reflection, %6 compensation
extern const LangText ChangeDefect;          // %1%2%3 phrases
extern const LangText ChangeSpot;            // %1..%4 phrases
extern const LangText ChangePosition;        // %1..%3 phrases
extern const LangText ChangeTemperature;     // %1..%6 phrases
extern const LangText PhraseSensitivity;
extern const LangText PhraseArea;
extern const LangText PhraseMinSize;
extern const LangText PhraseMinGrey;
extern const LangText PhraseMaxGrey;
extern const LangText PhraseMinArea;
extern const LangText PhraseMaxArea;
extern const LangText PhraseSearchSpeed;
extern const LangText PhraseAccuracy;
extern const LangText PhraseLeastMatch;
extern const LangText PhraseLowAlarm;
extern const LangText PhraseHighAlarm;
extern const LangText PhraseEmissivity;
extern const LangText PhraseTemperatureType;
extern const LangText PhraseReflection;
extern const LangText PhraseCompensation;
// Functions without their own texts (black and white area, similarity, white count).
extern const LangText DescribeOther;         // %1 label, %2 A, %3 B, %4 C
extern const LangText ChangeOther;           // %1 label, %2%3%4 phrases
extern const LangText PhraseParamA;
extern const LangText PhraseParamB;
extern const LangText PhraseParamC;

// The NG alarm view: which cameras are NG, what to do, and what the last action did.
extern const LangText NgViewTitle;            // %1 the NG cameras ("2" or "1, 2")
extern const LangText NgViewNoCamera;         // the stop came back after a restart: no verdict shown
extern const LangText NgHintAll;              // all cameras shown
extern const LangText NgHintAlone;            // one camera shown alone
extern const LangText NgDoorOpen;
extern const LangText NgStillNg;              // %1 camera, %2 region, %3 value, %4 ">" or "<", %5 limit
extern const LangText NgRedetecting;
extern const LangText NgTemplateAdded;        // %1 step name, %2 camera
extern const LangText NgCameraNotDetected;    // %1 camera
extern const LangText ClearedByOperator;
extern const LangText PanelNgPicture;         // %1 step name: the NG picture of the stop
extern const LangText PanelOkPicture;         // %1 step name: a camera the stop did not find NG
extern const LangText CameraList;             // "%1, %2": joins camera numbers

extern const LangText ClearedShort;          // the result badge of a cleared step
extern const LangText WaitingForPicture;     // a camera view before its first capture
// Step names: standard machine 0 product, 1 mould; two-colour and turntable the four sides.
QString stepName(int step, int machineType);

} // namespace PresentTexts
