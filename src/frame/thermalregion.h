#pragma once

// What the detection engine and the cameras exchange about temperatures, below both of them:
// the temperature regions a thermal camera measures, and the query the engine makes for one
// region's reading.

#include <QRect>
#include <QVector>

#include <cstdint>
#include <functional>

// A temperature region of the running detection set as a thermal camera needs it. The engine
// builds the list from its detection set (function 9 regions of steps 0 and 1).
struct ThermalRegion {
    int step = 0;       // detection step s
    int roi = 0;        // region index j within the step
    int function = 0;   // region function code (9 = temperature)
    int shapeType = 0;  // 1 rectangle, 2 polygon, 4 circle
    QRect rect;         // bounding rectangle in frame pixels
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t paramC = 0;
};

// Temperature in degrees C of region roi of detection step `step`, as last read from the
// camera. Called on the cycle's thread: it answers at once and never waits on a device. A
// camera without temperatures (or no query at all) counts as 0.
using TemperatureQuery = std::function<double(int step, int roi)>;
