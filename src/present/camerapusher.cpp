#include "camerapusher.h"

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
    CameraStation *station = m_stations[camera];
    // The station takes the value on this thread when the push is posted, so the record only
    // has to live for the call.
    SysParam source = values;
    station->setParamSources(m_active, &source);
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
    station->setParamSources(m_active, m_edit);
}
