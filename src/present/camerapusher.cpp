#include "camerapusher.h"

#include "base/threadhop.h"
#include "camera/camerastation.h"
#include "params/sysparam.h"

StationCameraPusher::StationCameraPusher(QVector<CameraStation *> stations, SysParam *active, SysParam *edit)
    : m_stations(std::move(stations)), m_active(active), m_edit(edit)
{
}

void StationCameraPusher::push(int camera, CameraSetting setting, const SysParam &values)
{
    if (camera < 0 || camera >= m_stations.size() || !m_stations[camera])
        return;
    // The station runs on the cycle's thread: the push is carried there with a copy of the
    // values, and the station takes them when it posts the device call.
    SysParam *active = m_active;
    SysParam *edit = m_edit;
    runOn(m_stations[camera], [station = m_stations[camera], setting, values, active, edit] {
        pushNow(station, setting, values, active, edit);
    });
}

void StationCameraPusher::pushNow(CameraStation *station, CameraSetting setting, SysParam source, SysParam *active,
                                  SysParam *edit)
{
    station->setParamSources(active, &source);
    switch (setting) {
    case CameraSetting::Exposure: station->pushExposure(true); break;
    case CameraSetting::Gain: station->pushGain(true); break;
    case CameraSetting::Sharpness: station->pushSharpness(true); break;
    case CameraSetting::Contrast: station->pushContrast(true); break;
    case CameraSetting::Gamma: station->pushGamma(true); break;
    case CameraSetting::Mirror: station->pushMirror(true); break;
    case CameraSetting::WideDynamicRange: station->pushWideDynamicRange(true); break;
    case CameraSetting::ExternalTrigger: station->pushExternalTrigger(true); break;
    case CameraSetting::FrameRate: {
        // The frame-rate push always reads the running record: give it the values as such.
        station->setParamSources(&source, &source);
        station->pushFrameRate();
        break;
    }
    }
    station->setParamSources(active, edit);
}
