/*
 * Copies the running parameters into a value: each camera flag and the two drawing flags are true
 * for any nonzero entry.
 */
#include "windowsettings.h"

#include "params/sysparam.h"

WindowSettings WindowSettings::from(const SysParam &params)
{
    WindowSettings s;
    for (int c = 0; c < SystemLimits::kCameras; ++c)
        s.cameraEnabled[std::size_t(c)] = params.cameraEnable[c] != 0;
    s.realtimeRoi = params.realtimeRoi != 0;
    s.showAllParams = params.showAllParams != 0;
    s.filterSize = params.filterSize;
    s.alarmArea = params.alarmArea;
    return s;
}
