#pragma once

#include "params/sysparam.h"

#include <QVector>

class CameraStation;

// A camera setting that the settings pages hand to a camera while they are edited (or after
// an apply).
enum class CameraSetting {
    Exposure,
    Gain,
    Sharpness,
    Contrast,
    Gamma,
    Mirror,            // horizontal and vertical mirroring together
    WideDynamicRange,  // "Automatic shading"
    ExternalTrigger,
    FrameRate
};

// Hands camera settings to the cameras. push() returns at once: the device call runs on the
// camera's own device thread, never on the caller's (the station itself may run on another
// thread than the caller: the push is carried there).
class CameraPusher {
public:
    virtual ~CameraPusher() = default;
    // Pushes one setting of camera c, the value taken from the record values (now).
    virtual void push(int camera, CameraSetting setting, const SysParam &values) = 0;
};

// The pusher of the running program: each camera's CameraStation, which posts the device call
// to its device thread. The station normally reads its values from the records it was given
// (setParamSources); for one push it reads them from the record handed in, then its own
// records are put back.
class StationCameraPusher : public CameraPusher {
public:
    // stations[c] may be null (no such camera); active and edit are the records the stations
    // read otherwise.
    StationCameraPusher(QVector<CameraStation *> stations, SysParam *active, SysParam *edit);
    void push(int camera, CameraSetting setting, const SysParam &values) override;

private:
    // On the station's thread.
    static void pushNow(CameraStation *station, CameraSetting setting, SysParam source, SysParam *active,
                        SysParam *edit);

    QVector<CameraStation *> m_stations;
    SysParam *m_active;
    SysParam *m_edit;
};
