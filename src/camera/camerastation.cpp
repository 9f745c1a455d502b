#include "camera/camerastation.h"

#include "camera/cameradevicethread.h"
#include "camera/cameratexts.h"
#include "camera/simulatecamera.h"
#include "camera/thermalreadings.h"
#include "params/sysparam.h"

#include <QDateTime>
#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

// What the device thread's commands share with the station. The station may go away while a
// command runs (a device call that does not return): commands hold this block, never the
// station, and reach the station only through relay(), which stops once it is gone.
struct CameraStation::Device {
    CameraInterface *camera = nullptr;
    // Cleared by the close request: every call still queued or in progress is skipped.
    std::atomic<bool> opened{false};
    // Cleared when the health check declares the camera lost, set again by a successful
    // reconnection: calls to a device that is gone are skipped instead of waiting on it.
    std::atomic<bool> usable{true};
    ThermalReadings thermal;

    std::mutex relayMutex;
    QObject *receiver = nullptr;  // the station, until its destructor starts

    bool callable() const { return opened.load() && usable.load(); }

    // Runs fn on the station's thread, unless the station is gone by then.
    void relay(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> lock(relayMutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
    }
};

// The values of one full settings push, taken on the station's thread when it is posted.
struct CameraStation::Settings {
    bool externalTrigger = false;
    int exposure = 0, gain = 0, contrast = 0, sharpness = 0, gamma = 0;
    bool wideDynamicRange = false;
    int speed = 0;
    bool mirrorH = false, mirrorV = false;
};

CameraStation::CameraStation(int c, CameraInterface *camera, QObject *parent)
    : QObject(parent), m_number(c), m_camera(camera), m_device(std::make_shared<Device>()),
      m_thread(std::make_unique<CameraDeviceThread>(QStringLiteral("camera%1").arg(c + 1)))
{
    cameraSlot = c;
    cameraOpened = camera != nullptr;
    m_device->camera = camera;
    m_device->opened = cameraOpened;
    m_device->receiver = this;
    if (camera) {
        const int kind = camera->cameraKind();
        thermal = (kind & 2) != 0;
        simulated = kind == 0;
        m_serial = camera->serialNumber();
        captureBuffer.reset(size_t(std::max(0, camera->frameBytes())));
    }
    m_healthTimer.setParent(this);  // moves with the station to the thread that runs it
    m_healthTimer.setInterval(1000);
    connect(&m_healthTimer, &QTimer::timeout, this, &CameraStation::TimerFPS);
}

CameraStation::~CameraStation()
{
    m_healthTimer.stop();
    {
        std::lock_guard<std::mutex> lock(m_device->relayMutex);
        m_device->receiver = nullptr;
    }
    if (m_camera && cameraOpened) {
        m_device->opened = false;
        m_thread->dropQueued();
        std::shared_ptr<Device> d = m_device;
        m_thread->post([d] {
            d->camera->stopGrabbing();
            d->camera->close();
        });
        m_closeTimedOut = !m_thread->waitIdle(m_closeWaitMs);
    }
    // A close that already waited in vain is not waited for a second time.
    if (m_thread->shutdown(m_closeTimedOut ? 0 : m_closeWaitMs)) {
        delete m_camera;
    } else {
        // The device thread is still inside a call on this camera: it keeps the camera.
        LOG(WARNING) << "camera " << m_number + 1 << " left open: its device call did not return";
    }
    m_camera = nullptr;
}

void CameraStation::setParamSources(SysParam *active, SysParam *edit)
{
    m_active = active;
    m_edit = edit;
}

SysParam *CameraStation::params(bool fromEdit) const
{
    return fromEdit ? m_edit : m_active;
}

void CameraStation::record(const QString &line)
{
    LOG(INFO) << line.toStdString();
    if (m_record)
        m_record(line);
}

void CameraStation::postCall(std::function<void(CameraInterface *)> call)
{
    std::shared_ptr<Device> d = m_device;
    m_thread->post([d, call = std::move(call)] {
        if (d->callable())
            call(d->camera);
    });
}

void CameraStation::start()
{
    applyCameraSettings();
    m_healthTimer.start();
}

bool CameraStation::simulatedPicture() const
{
    const auto *sim = qobject_cast<const SimulateCamera *>(m_camera);
    return sim && sim->hasPicture();
}

bool CameraStation::pollFrame(bool liveSource)
{
    if (!m_camera)
        return false;
    // A reconnected device may report another frame size: the buffers follow it, and the copy
    // is bounded by the buffer, so a size changing meanwhile never runs past its end.
    const size_t bytes = size_t(std::max(0, m_camera->frameBytes()));
    if (captureBuffer.size() != bytes) {
        captureBuffer.reset(bytes);
        displayFrame.release();
        frameCaptured = false;
    }
    // The frame goes into a buffer no reader holds; the current one stays when nothing came.
    // The simulated camera always copies its picture (and answers false).
    const bool got = m_camera->grabFrame(captureBuffer.beginWrite(bytes), bytes);
    // A simulated camera's frame is blank until it loaded its first picture.
    const bool captured = got || (simulated && simulatedPicture());
    if (got || simulated)
        captureBuffer.commit();
    if (captured) {
        ++frameCounter;
        frameCaptured = true;
    }
    displayTime = 0;
    const SysParam *p = params(false);
    if ((!p || !p->useExternalTrigger) && liveSource) {
        displayFrame = captureBuffer.frame();
        displayTime = QDateTime::currentMSecsSinceEpoch();
        emit sigRepaint();
    }
    if (thermal && cameraOpened && cameraOnline) {
        // The temperatures the engine reads are refreshed in the background, one read at a time.
        std::shared_ptr<Device> d = m_device;
        m_thread->postOnce("thermal", [d] {
            if (d->callable())
                d->thermal.refresh(d->camera);
        });
    }
    return got;
}

void CameraStation::applyCameraSettings()
{
    const SysParam *p = params(false);
    if (!p || !m_camera || !cameraOpened)
        return;
    const int c = m_number;
    Settings s;
    s.externalTrigger = p->useExternalTrigger != 0;
    s.exposure = p->exposeTime[c];
    s.gain = p->adjustPlus[c];
    s.contrast = p->contrast[c];
    s.sharpness = p->sharp[c];
    s.gamma = p->gamma[c];
    s.wideDynamicRange = p->autoShading != 0;
    s.speed = p->cameraSpeed;
    s.mirrorH = p->mirrorH[c] != 0;
    s.mirrorV = p->mirrorV[c] != 0;
    postSettings(s);
    acquiring = true;  // the push ends by starting acquisition
}

void CameraStation::postSettings(const Settings &s)
{
    std::shared_ptr<Device> d = m_device;
    m_thread->post([d, s] {
        CameraInterface *cam = d->camera;
        // The close request or a loss may come at any moment: checked before every call.
        if (d->callable()) cam->setExternalTrigger(s.externalTrigger);
        if (d->callable()) cam->setExposure(s.exposure);
        if (d->callable()) cam->setGain(s.gain);
        if (d->callable()) cam->setContrast(s.contrast);
        if (d->callable()) cam->setSharpness(s.sharpness);
        if (d->callable()) cam->setGamma(s.gamma);
        if (d->callable()) cam->setWideDynamicRange(s.wideDynamicRange);
        if (d->callable()) cam->stopGrabbing();
        if (d->callable()) cam->setFrameRate(s.speed);
        if (d->callable()) cam->startGrabbing();
        if (d->callable()) cam->setMirror(s.mirrorH, s.mirrorV);
    }, "settings");
}

// The value is read now (on this thread); only the device call is deferred.
#define STATION_PUSH_VALUE(type, expr, call)               \
    const SysParam *p = params(fromEdit);                  \
    if (!cameraOpened || !m_camera || !p)                  \
        return;                                            \
    const int c = m_number;                                \
    Q_UNUSED(c)                                            \
    const type v = (expr);                                 \
    postCall([v](CameraInterface *cam) { cam->call(v); })

void CameraStation::pushExposure(bool fromEdit) { STATION_PUSH_VALUE(int, p->exposeTime[c], setExposure); }
void CameraStation::pushGain(bool fromEdit) { STATION_PUSH_VALUE(int, p->adjustPlus[c], setGain); }
void CameraStation::pushSharpness(bool fromEdit) { STATION_PUSH_VALUE(int, p->sharp[c], setSharpness); }
void CameraStation::pushContrast(bool fromEdit) { STATION_PUSH_VALUE(int, p->contrast[c], setContrast); }
void CameraStation::pushGamma(bool fromEdit) { STATION_PUSH_VALUE(int, p->gamma[c], setGamma); }
void CameraStation::pushWideDynamicRange(bool fromEdit) { STATION_PUSH_VALUE(bool, p->autoShading != 0, setWideDynamicRange); }
void CameraStation::pushExternalTrigger(bool fromEdit) { STATION_PUSH_VALUE(bool, p->useExternalTrigger != 0, setExternalTrigger); }

void CameraStation::pushMirror(bool fromEdit)
{
    const SysParam *p = params(fromEdit);
    if (!cameraOpened || !m_camera || !p)
        return;
    const bool h = p->mirrorH[m_number] != 0;
    const bool v = p->mirrorV[m_number] != 0;
    postCall([h, v](CameraInterface *cam) { cam->setMirror(h, v); });
}

void CameraStation::pushRestoreDefaults()
{
    SysParam *p = params(true);
    if (!cameraOpened || !m_camera || !p)
        return;
    // The device writes into a copy on its thread; the per-camera values it reports are
    // written into the edited record back on this thread.
    auto copy = std::make_shared<SysParam>(*p);
    const int c = m_number;
    std::shared_ptr<Device> d = m_device;
    m_thread->post([this, d, copy, c] {
        const bool read = d->callable();
        if (read)
            d->camera->readDefaults(copy.get(), c);
        d->relay([this, copy, c, read] {
            SysParam *edit = params(true);
            if (read && edit) {
                edit->exposeTime[c] = copy->exposeTime[c];
                edit->adjustPlus[c] = copy->adjustPlus[c];
                edit->sharp[c] = copy->sharp[c];
                edit->contrast[c] = copy->contrast[c];
                edit->gamma[c] = copy->gamma[c];
                edit->mirrorH[c] = copy->mirrorH[c];
                edit->mirrorV[c] = copy->mirrorV[c];
                edit->distance[c] = copy->distance[c];
                edit->tempRange[c] = copy->tempRange[c];
            }
            emit sigDefaultsRead(read);
        });
    }, "defaults");
}

void CameraStation::pushFrameRate()
{
    const SysParam *p = params(false);
    if (!cameraOpened || !m_camera || !p)
        return;
    const int speed = p->cameraSpeed;
    std::shared_ptr<Device> d = m_device;
    m_thread->post([d, speed] {
        if (d->callable()) d->camera->stopGrabbing();
        if (d->callable()) d->camera->setFrameRate(speed);
        if (d->callable()) d->camera->startGrabbing();
    }, "frameRate");
    acquiring = true;
}

void CameraStation::closeCamera()
{
    requestClose();
    waitClosed();
}

void CameraStation::requestClose()
{
    if (!m_camera || m_closeRequested)
        return;
    m_closeRequested = true;
    acquiring = false;
    cameraOpened = false;
    m_device->opened = false;  // what is queued or running skips its remaining calls
    m_thread->dropQueued();
    std::shared_ptr<Device> d = m_device;
    m_thread->post([d] {
        d->camera->stopGrabbing();
        d->camera->close();
    }, "close");
}

bool CameraStation::waitClosed()
{
    if (!m_camera)
        return true;
    // At program end the device must be closed before the process goes on; a device call
    // that never returns only delays the end by the wait.
    m_closeTimedOut = !m_thread->waitIdle(m_closeWaitMs);
    if (m_closeTimedOut)
        LOG(WARNING) << "camera " << m_number + 1 << ": close still waiting on the device after "
                     << m_closeWaitMs << " ms";
    return !m_closeTimedOut;
}

void CameraStation::pushWhiteBalance()
{
    if (cameraOpened && m_camera && m_camera->isColorMode())
        postCall([](CameraInterface *cam) { cam->whiteBalanceOnce(); });
}

void CameraStation::softTrigger()
{
    if (!acquiring || !m_camera)
        return;
    if (simulated) {
        // The simulated camera loads its next picture from disk; the detection that follows
        // needs it at once, so it stays on this thread.
        m_camera->softTrigger();
        return;
    }
    postCall([](CameraInterface *cam) { cam->softTrigger(); });
}

void CameraStation::startAutoExposure()
{
    if (!cameraOpened || !m_camera)
        return;
    std::shared_ptr<Device> d = m_device;
    const int wait = m_autoExposureWaitMs;
    m_thread->post([this, d, wait] {
        if (d->callable())
            d->camera->autoExposure(true);
        // The adjustment runs for the wait, counted from when the device began it.
        d->relay([this, d, wait] {
            QTimer::singleShot(wait, this, [this, d] {
                m_thread->post([this, d] {
                    QJsonObject answer;
                    if (d->callable())
                        answer = d->camera->autoExposure(false);
                    d->relay([this, answer] {
                        SysParam *edit = params(true);
                        const bool stored = edit && answer.contains(QStringLiteral("ExposureTime"));
                        if (stored)
                            edit->exposeTime[m_number] =
                                int(answer.value(QStringLiteral("ExposureTime")).toDouble() / 1000);
                        emit sigAutoExposureDone(stored);
                    });
                }, "autoExposure");
            });
        });
    }, "autoExposure");
}

void CameraStation::setThermalRegions(const QVector<ThermalRegion> &regions)
{
    if (!thermal)
        return;
    m_device->thermal.setRegions(regions);
    postCall([regions](CameraInterface *cam) { cam->setThermalRegions(regions); });
}

CameraInterface *CameraStation::thermalSource() const
{
    return thermal ? static_cast<CameraInterface *>(&m_device->thermal) : m_camera;
}

void CameraStation::TimerFPS()
{
    if (!m_camera)
        return;
    // Only non-blocking reads here (frame counter, online flag): the device thread may be
    // stuck in a call to the very device that went away.
    const bool got = m_camera->takeFrameCount(framesPerSecond);
    if (acquiring && cameraOnline && (!got || !m_camera->isOnline())) {
        cameraOnline = m_camera->isOnline();
        if (!cameraOnline) {
            m_device->usable = false;  // queued calls to the lost device are skipped
            std::shared_ptr<Device> d = m_device;
            m_thread->post([d] {
                if (d->opened)
                    d->camera->stopAndClose();
            }, "stopAndClose");
            emit sigRepaint();
            record(Text(CameraTexts::CameraLost, m_language).arg(lossCount).arg(m_serial));
            ++lossCount;
            emit sigCameraLost(m_number);
        }
    }
    if (cameraOnline)
        return;
    postReconnect();
}

void CameraStation::postReconnect()
{
    if (!cameraOpened || m_reconnectInFlight)
        return;
    // One attempt at a time: the next one is posted by the first tick after this one answered.
    std::shared_ptr<Device> d = m_device;
    m_reconnectInFlight = m_thread->postOnce("reconnect", [this, d] {
        const bool ok = d->opened && d->camera->reconnect();
        if (ok)
            d->usable = true;
        d->relay([this, ok] { onReconnectResult(ok); });
    });
}

void CameraStation::onReconnectResult(bool ok)
{
    m_reconnectInFlight = false;
    if (!ok || cameraOnline || !cameraOpened)
        return;
    cameraOnline = true;
    record(tr("相机%1，重连成功").arg(m_serial));
    applyCameraSettings();
    emit sigCameraReconnected(m_number);
}
