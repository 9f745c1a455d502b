#pragma once

#include "base/language.h"

// Texts of the region editor (its page and the parameter panel of a camera view), as
// {simplified Chinese, English, traditional Chinese, Japanese}.
namespace EditorTexts {

// Parameter panel.
extern const LangText PartTopLeft;      // rectangle part 0
extern const LangText PartBottomRight;  // rectangle part 1
extern const LangText PartInnerRadius;  // circle part 0
extern const LangText PartOuterRadius;  // circle part 1
extern const LangText PartCentre;       // circle part 2
extern const LangText PartVertex;       // polygon: %1 vertex number
extern const LangText NudgeYMinus;
extern const LangText NudgeXMinus;
extern const LangText NudgeYPlus;
extern const LangText NudgeXPlus;
extern const LangText MoveAllMode;      // move mode 1
extern const LangText MoveSingleMode;   // move mode 2
extern const LangText MoveHideMode;     // move mode 0
extern const LangText ParamSwitch;
extern const LangText RoiSwitch;
extern const LangText FunctionButton;
extern const LangText MoveUp;
extern const LangText MoveDown;
extern const LangText MoveLeft;
extern const LangText MoveRight;
extern const LangText OutputNumber;
extern const LangText NoAreaHint;  // the panel without a selected area
extern const LangText NoDrawingHint;  // the panel under another picture source than the templates

// Slider labels.
extern const LangText SliderFilterSize;
extern const LangText SliderSensitivity;
extern const LangText SliderAlarmArea;
extern const LangText SliderMinGrey;
extern const LangText SliderMaxGrey;
extern const LangText SliderMinArea;
extern const LangText SliderMaxArea;
extern const LangText SliderNotUsed;
extern const LangText SliderLeastMatch;
extern const LangText SliderSearchSpeed;
extern const LangText SliderAccuracy;
extern const LangText SliderMinScore;
extern const LangText SliderAlarmCount;
extern const LangText SliderEmissivity;
extern const LangText SliderCompensation;
extern const LangText SliderLowAlarm;
extern const LangText SliderTemperatureType;
extern const LangText SliderHighAlarm;
extern const LangText SliderReflection;
extern const LangText SliderAngle;

// Page messages and questions.
extern const LangText NoAreaSelected;
extern const LangText DeleteAreaQuestion;
extern const LangText DeleteAllAreasQuestion;
extern const LangText ProdDetectionOff;
extern const LangText SyncNoteStandard;
extern const LangText SyncNoteTwoSides;
extern const LangText CameraNotEnabled;
extern const LangText EndPolygon;
extern const LangText DrawPolygon;
extern const LangText SaveRefusedStale;  // the running regions changed meanwhile
extern const LangText Saving;
extern const LangText DeleteTemplateQuestion;
extern const LangText DeleteAllTemplatesQuestion;
extern const LangText TemplateInfo;       // %1 shown template number, %2 count
extern const LangText NgPictureInfo;      // %1 step name, %2 picture number, %3 count            // the busy line while a save trains

// The page's buttons and groups.
extern const LangText DrawRectangle;
extern const LangText DrawCircle;
extern const LangText DrawFreeHand;
extern const LangText CopyArea;
extern const LangText DeleteArea;
extern const LangText DeleteAllAreas;
extern const LangText Undo;
extern const LangText Redo;
extern const LangText TemplatePrevious;
extern const LangText TemplateNext;
extern const LangText DeleteTemplate;
extern const LangText DeleteAllTemplates;
extern const LangText AddAsTemplate;
extern const LangText SourceTemplates;
extern const LangText SourceLive;
extern const LangText SourceLatestNg;
extern const LangText SourceOkRecord;
extern const LangText SourceNgRecord;
extern const LangText SourceRecords;  // the OK and NG records, through the browser
extern const LangText Save;
extern const LangText Recheck;
extern const LangText Return;
extern const LangText Discard;
extern const LangText TryOnRecord;
extern const LangText Browse;
extern const LangText CameraButton;   // %1 camera number
extern const LangText AllCameras;
extern const LangText GroupAreas;
extern const LangText GroupPictures;
extern const LangText EditorTitle;    // %1 camera, %2 step name

} // namespace EditorTexts
