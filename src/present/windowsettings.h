#pragma once

#include "base/systemlimits.h"

#include <array>
#include <cstddef>

struct SysParam;

// The running settings the main window reads, as a value taken when the window's views are
// built: which cameras have a panel, and what the camera views draw besides the picture.
struct WindowSettings {
    // Per camera: its panel is in the grid (without settings, every camera's is).
    std::array<bool, SystemLimits::kCameras> cameraEnabled;
    bool realtimeRoi = false;    // the regions drawn on the live picture while monitoring
    bool showAllParams = false;  // labels and size guides with each region's own parameters
    int filterSize = 0;          // the defect regions' size guides (without all parameters):
    int alarmArea = 0;           //   filter size and alarm area

    WindowSettings() { cameraEnabled.fill(true); }

    bool cameraOn(int c) const { return c >= 0 && c < SystemLimits::kCameras && cameraEnabled[std::size_t(c)]; }

    static WindowSettings from(const SysParam &params);
};
