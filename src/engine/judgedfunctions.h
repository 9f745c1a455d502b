#pragma once

#include "engine/detectionset.h"

// Which region functions the detection run judges. Ignore, position and angle-correction
// regions are not judged, nor are codes no function carries (8, or anything a damaged table
// holds). The run and everything that predicts its verdicts ask here.
inline bool isJudgedFunction(int function)
{
    switch (function) {
    case DetectionSet::FnDefect:
    case DetectionSet::FnSpot:
    case DetectionSet::FnBlackArea:
    case DetectionSet::FnWhiteArea:
    case DetectionSet::FnSimilarity:
    case DetectionSet::FnWhiteCount:
    case DetectionSet::FnTemperature:
        return true;
    default:
        return false;
    }
}
