#pragma once

#include "base/language.h"

// Operator-visible texts of the detection engine, as
// {simplified Chinese, English, traditional Chinese, Japanese}.
namespace EngineTexts {

// Shape names
extern const LangText ShapeRectangle;
extern const LangText ShapeCircle;
extern const LangText ShapePolygon;

// Function labels by code 0..10 (8 is never assigned and reads as an empty text).
extern const LangText FunctionDefect;
extern const LangText FunctionSpot;
extern const LangText FunctionIgnoreArea;
extern const LangText FunctionPosition;
extern const LangText FunctionBlackArea;
extern const LangText FunctionWhiteArea;
extern const LangText FunctionSimilarity;
extern const LangText FunctionWhiteNumber;
extern const LangText FunctionTemperature;
extern const LangText FunctionAngleCorrection;
// The name of a region function code in language (empty for an unknown code).
QString functionLabel(int code, int language);

// Messages of the detection set and the template library
extern const LangText CameraParamFileError;
extern const LangText AreaLimitReached;
extern const LangText CopyAreaQuestion;
extern const LangText PolygonVertexLimit;
extern const LangText MaxTemplatesOne;
extern const LangText DeleteFirstTemplate;

} // namespace EngineTexts
