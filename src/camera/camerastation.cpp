#include "camera/camerastation.h"

#include "camera/cameratexts.h"
#include "params/parammanager.h"

#include <QDateTime>
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

CameraStation::CameraStation(int c, CameraInterface *camera, QObject *parent)
    : QObject(parent), m_number(c), m_camera(camera)
{
    cameraSlot = c;
    cameraOpened = camera != nullptr;
    if (camera) {
        const int kind = camera->cameraKind();
        thermal = (kind & 2) != 0;
        simulated = kind == 0;
        captureBuffer.reset(size_t(std::max(0, camera->frameBytes())));
        displayBuffer.assign(captureBuffer.size(), 0);
    }
    m_healthTimer.setInterval(1000);
    connect(&m_healthTimer, &QTimer::timeout, this, &CameraStation::TimerFPS);
}

CameraStation::~CameraStation()
{
    m_healthTimer.stop();
    if (m_camera && cameraOpened) {
        m_camera->stopGrabbing();
        m_camera->close();
    }
}

void CameraStation::setParamSources(SysParam *active, SysParam *edit)
{
    m_active = active;
    m_edit = edit;
}

SysParam *CameraStation::params(bool fromEdit) const
{
    if (fromEdit)
        return m_edit ? m_edit : ParameterManager::instance()->editParams;
    return m_active ? m_active : ParameterManager::instance()->activeParams;
}

void CameraStation::record(const QString &line)
{
    LOG(INFO) << line.toStdString();
    if (m_record)
        m_record(line);
}

void CameraStation::start()
{
    applyCameraSettings();
    m_healthTimer.start();
}

bool CameraStation::pollFrame(bool liveSource)
{
    if (!m_camera)
        return false;
    // A reconnected device may report another frame size: the buffers follow it, so a copy
    // never runs past their end.
    const size_t bytes = size_t(std::max(0, m_camera->frameBytes()));
    if (captureBuffer.size() != bytes) {
        captureBuffer.reset(bytes);
        displayBuffer.assign(bytes, 0);
    }
    // The frame goes into a buffer no reader holds; the current one stays when nothing came.
    // The simulated camera always copies its picture (and answers false).
    const bool got = m_camera->grabFrame(captureBuffer.beginWrite(bytes));
    if (got || simulated)
        captureBuffer.commit();
    if (got)
        ++frameCounter;
    displayTime = 0;
    const SysParam *p = params(false);
    if ((!p || !p->useExternalTrigger) && liveSource) {
        std::memcpy(displayBuffer.data(), captureBuffer.data(),
                    std::min(displayBuffer.size(), captureBuffer.size()));
        displayTime = QDateTime::currentMSecsSinceEpoch();
        emit sigRepaint();
    }
    return got;
}

void CameraStation::applyCameraSettings()
{
    const SysParam *p = params(false);
    if (!p || !m_camera)
        return;
    const int c = m_number;
    if (cameraOpened) m_camera->setExternalTrigger(p->useExternalTrigger != 0);
    if (cameraOpened) m_camera->setExposure(p->exposeTime[c]);
    if (cameraOpened) m_camera->setGain(p->adjustPlus[c]);
    if (cameraOpened) m_camera->setContrast(p->contrast[c]);
    if (cameraOpened) m_camera->setSharpness(p->sharp[c]);
    if (cameraOpened) m_camera->setGamma(p->gamma[c]);
    if (cameraOpened) m_camera->setWideDynamicRange(p->autoShading != 0);
    if (cameraOpened) {
        acquiring = false;
        m_camera->stopGrabbing();
    }
    if (cameraOpened) m_camera->setFrameRate(p->cameraSpeed);
    if (cameraOpened) {
        acquiring = true;
        m_camera->startGrabbing();
    }
    if (cameraOpened) m_camera->setMirror(p->mirrorH[c] != 0, p->mirrorV[c] != 0);
}

#define STATION_PUSH(call)                   \
    const SysParam *p = params(fromEdit);    \
    if (!cameraOpened || !m_camera || !p)    \
        return;                              \
    const int c = m_number;                  \
    Q_UNUSED(c)                              \
    m_camera->call

void CameraStation::pushExposure(bool fromEdit) { STATION_PUSH(setExposure(p->exposeTime[c])); }
void CameraStation::pushGain(bool fromEdit) { STATION_PUSH(setGain(p->adjustPlus[c])); }
void CameraStation::pushSharpness(bool fromEdit) { STATION_PUSH(setSharpness(p->sharp[c])); }
void CameraStation::pushContrast(bool fromEdit) { STATION_PUSH(setContrast(p->contrast[c])); }
void CameraStation::pushGamma(bool fromEdit) { STATION_PUSH(setGamma(p->gamma[c])); }
void CameraStation::pushMirror(bool fromEdit) { STATION_PUSH(setMirror(p->mirrorH[c] != 0, p->mirrorV[c] != 0)); }
void CameraStation::pushWideDynamicRange(bool fromEdit) { STATION_PUSH(setWideDynamicRange(p->autoShading != 0)); }
void CameraStation::pushExternalTrigger(bool fromEdit) { STATION_PUSH(setExternalTrigger(p->useExternalTrigger != 0)); }

void CameraStation::pushRestoreDefaults()
{
    SysParam *p = params(true);
    if (cameraOpened && m_camera && p)
        m_camera->readDefaults(p, m_number);
}

void CameraStation::pushFrameRate()
{
    const SysParam *p = params(false);
    if (!cameraOpened || !m_camera || !p)
        return;
    acquiring = false;
    m_camera->stopGrabbing();
    m_camera->setFrameRate(p->cameraSpeed);
    if (cameraOpened) {
        acquiring = true;
        m_camera->startGrabbing();
    }
}

void CameraStation::closeCamera()
{
    if (!m_camera)
        return;
    acquiring = false;
    m_camera->stopGrabbing();
    m_camera->close();
    cameraOpened = false;
}

void CameraStation::pushWhiteBalance()
{
    if (cameraOpened && m_camera && m_camera->isColorMode())
        m_camera->whiteBalanceOnce();
}

void CameraStation::softTrigger()
{
    if (acquiring && m_camera)
        m_camera->softTrigger();
}

void CameraStation::startAutoExposure()
{
    if (!cameraOpened || !m_camera)
        return;
    m_camera->autoExposure(true);
    QTimer::singleShot(m_autoExposureWaitMs, this, [this] {
        if (!cameraOpened || !m_camera) {
            emit sigAutoExposureDone(false);
            return;
        }
        const QJsonObject answer = m_camera->autoExposure(false);
        SysParam *edit = params(true);
        const bool stored = edit && answer.contains(QStringLiteral("ExposureTime"));
        if (stored)
            edit->exposeTime[m_number] = int(answer.value(QStringLiteral("ExposureTime")).toDouble() / 1000);
        emit sigAutoExposureDone(stored);
    });
}

void CameraStation::TimerFPS()
{
    if (!m_camera)
        return;
    const bool got = m_camera->takeFrameCount(framesPerSecond);
    if (!got && acquiring && cameraOnline) {
        cameraOnline = m_camera->isOnline();
        if (!cameraOnline) {
            m_camera->stopAndClose();
            emit sigRepaint();
            record(Text(CameraTexts::CameraLost).arg(lossCount).arg(m_camera->serialNumber()));
            ++lossCount;
            emit sigCameraLost(m_number);
        }
    }
    if (cameraOnline)
        return;
    cameraOnline = m_camera->reconnect();
    if (cameraOnline) {
        record(tr("相机%1，重连成功").arg(m_camera->serialNumber()));
        applyCameraSettings();
        emit sigCameraReconnected(m_number);
    }
}
