/*
 * Drives cameras through the MVCAMSDK C API. enumerate() fills a fixed global record table under a
 * mutex, and create() copies the record with the matching serial into the new camera. open()
 * initialises that record, reads the capability block, forces full resolution and the ISP output
 * format, and registers the frame and connection callbacks with this as context. onFrame runs
 * CameraImageProcess into m_processed, widens colour to B,G,R,0 in m_packed when colour mode is
 * on, and passes the bytes to storeFrame. reconnect() re-enumerates, finds the same serial,
 * reopens and restarts grabbing.
 */
#include "camera/mindcamera.h"

#include "params/sysparam.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
// Process-wide device records. Cameras reconnect on their own device threads, so every use of
// the records holds g_recordsMutex.
std::mutex g_recordsMutex;
MindDeviceInfo g_records[MindCamera::kMaxDevices];
int g_recordCount = 0;

QByteArray serialOf(const MindDeviceInfo &info)
{
    // Reads the serial up to the first NUL but never past the field, so an unterminated serial
    // stops at the field's size.
    return QByteArray(info.serial, int(qstrnlen(info.serial, sizeof info.serial)));
}

void enumerateRecords()
{
    // count goes in as the table capacity and comes back as the number found. A failed call gives
    // 0, and any out-of-range count is clamped. The table is zeroed first so no records from an
    // earlier enumeration remain.
    int count = MindCamera::kMaxDevices;
    std::memset(g_records, 0, sizeof g_records);
    if (CameraEnumerateDevice(g_records, &count) != MIND_STATUS_OK)
        count = 0;
    g_recordCount = std::clamp(count, 0, int(MindCamera::kMaxDevices));
}
}  // namespace

MindCamera::MindCamera(const CameraDescriptor &descriptor, QObject *parent)
    : CameraInterface(descriptor, parent)
{
}

MindCamera::~MindCamera()
{
    close();
}

QList<CameraDescriptor> MindCamera::enumerate()
{
    // This option is set outside the records lock, before every enumeration.
    CameraSetSysOption("IpCheck", "repair");
    std::lock_guard<std::mutex> lock(g_recordsMutex);
    enumerateRecords();
    QList<CameraDescriptor> out;
    for (int i = 0; i < g_recordCount; ++i) {
        CameraDescriptor d;
        d.interfaceId = interfaceId();
        d.setSerial(serialOf(g_records[i]));
        // deviceIndex is the slot in the global table, which the next enumeration rewrites.
        d.deviceIndex = i;
        out.append(d);
    }
    return out;
}

CameraInterface *MindCamera::create(const CameraDescriptor &descriptor)
{
    // If no record matches, m_record stays zeroed and open() passes it to CameraInit unchanged.
    auto *camera = new MindCamera(descriptor);
    const QByteArray serial(descriptor.serial);
    std::lock_guard<std::mutex> lock(g_recordsMutex);
    for (int i = 0; i < g_recordCount; ++i) {
        if (serialOf(g_records[i]) == serial) {
            camera->m_record = g_records[i];
            break;
        }
    }
    return camera;
}

void MindCamera::applyResolutionAndFormat()
{
    MindResolution current{};
    CameraGetImageResolution(m_handle, &current);
    MindResolution full{};
    // Builds a custom resolution at the capability's maximum size with no offset.
    full.index = 255;
    full.offsetX = full.offsetY = 0;
    full.fovWidth = full.width = m_cap.maxWidth;
    full.fovHeight = full.height = m_cap.maxHeight;
    CameraSetImageResolution(m_handle, &full);
    // m_width and m_height follow the maximum only when both are positive. Otherwise they keep
    // their earlier values, which size the buffers in open().
    if (m_cap.maxWidth > 0 && m_cap.maxHeight > 0) {
        m_width = m_cap.maxWidth;
        m_height = m_cap.maxHeight;
    }
    // A monochrome sensor always gives Mono8. A colour sensor gives RGB8 in colour mode and Mono8
    // otherwise, with the media type switched to match.
    if (!m_colorCapable) {
        CameraSetIspOutFormat(m_handle, MIND_ISP_MONO8);
        CameraSetMonochrome(m_handle, 0);
    } else if (m_colorMode) {
        CameraSetMediaType(m_handle, 0);
        CameraSetIspOutFormat(m_handle, MIND_ISP_RGB8);
    } else {
        CameraSetMediaType(m_handle, 1);
        CameraSetIspOutFormat(m_handle, MIND_ISP_MONO8);
    }
}

bool MindCamera::open()
{
    // Any earlier handle is released first, so reconnect() can reuse open().
    if (m_handle > 0)
        close();
    CameraHandle handle = 0;
    if (CameraInit(&m_record, -1, -1, &handle) != MIND_STATUS_OK)
        return false;
    m_handle = handle;
    // The capability block supplies the ranges used by the step setters and the monochrome flag.
    CameraGetCapability(m_handle, &m_cap);
    m_colorCapable = !m_cap.isMonochrome;
    applyResolutionAndFormat();
    // Both callbacks get this as context, so the camera has to outlive the handle; close()
    // unregisters the frame callback before CameraUnInit.
    CameraSetConnectionStatusCallback(m_handle, &MindCamera::connectionCallback, this);
    CameraSetCallbackFunction(m_handle, &MindCamera::frameCallback, this, nullptr);
    CameraCommonCall(m_handle, "set_online_detect_interval(500)", nullptr, 0);
    // Auto exposure and wide dynamic range both start off; autoExposure(true) turns auto exposure
    // back on.
    CameraSetAeState(m_handle, 0);
    CameraCommonCall(m_handle, "set_awdr_enable(false)", nullptr, 0);

    allocateFrameBuffer();
    // Three bytes per pixel for the ISP output and four for B,G,R,0, e.g. 1280x1024 gives 3932160
    // and 5242880 bytes.
    m_processed.assign(size_t(m_width) * size_t(m_height) * 3, 0);
    m_packed.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    m_online = true;
    return true;
}

void MindCamera::close()
{
    if (m_handle > 0) {
        CameraSetCallbackFunction(m_handle, nullptr, nullptr, nullptr);
        CameraUnInit(m_handle);
    }
    // The handle is zeroed even when no close was needed, so a negative handle also reads as
    // closed afterwards.
    m_handle = 0;
}

bool MindCamera::startGrabbing()
{
    if (m_handle <= 0)
        return false;
    // CameraPlay's status is not checked, so true only means that a handle exists.
    CameraPlay(m_handle);
    return true;
}

void MindCamera::stopGrabbing()
{
    if (m_handle > 0)
        CameraStop(m_handle);
}

bool MindCamera::reconnect()
{
    m_online = false;
    // The search uses the descriptor's serial, not m_record, so a camera created without a match
    // can still find its device later.
    const QByteArray serial = serialNumber().toLatin1();
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(g_recordsMutex);
        enumerateRecords();
        for (int i = 0; i < g_recordCount; ++i) {
            if (serialOf(g_records[i]) == serial) {
                m_record = g_records[i];
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    const bool ok = open() && startGrabbing();
    m_online = ok;
    return ok;
}

QJsonObject MindCamera::autoExposure(bool start)
{
    QJsonObject answer;
    if (m_handle <= 0)
        return answer;
    // Starting returns an empty object. Stopping turns auto exposure off and reports the exposure
    // in microseconds and the analog gain it settled on.
    if (start) {
        CameraSetAeState(m_handle, 1);
        CameraSetAeTarget(m_handle, 120);
        CameraSetAeExposureRange(m_handle, 0, 100000);
        CameraSetAntiFlick(m_handle, 1);
        return answer;
    }
    CameraSetAeState(m_handle, 0);
    double us = 0;
    int gain = 0;
    CameraGetExposureTime(m_handle, &us);
    CameraGetAnalogGain(m_handle, &gain);
    answer.insert(QStringLiteral("ExposureTime"), us);
    answer.insert(QStringLiteral("Gain"), gain);
    return answer;
}

void MindCamera::setExposure(int ms)
{
    if (m_handle > 0)
        CameraSetExposureTime(m_handle, double(ms) * 1000.0);
}

void MindCamera::setGain(int step)
{
    if (m_handle <= 0)
        return;
    int min = 0, max = 0;
    CameraGetAeAnalogGainRange(m_handle, &min, &max);
    // Gain moves in 1/64 of the auto-exposure analog range, truncated; with min 0 and max 64, step
    // 32 gives 32.
    CameraSetAnalogGain(m_handle, int(min + (max - min) * 0.015625 * step));
}

void MindCamera::setSharpness(int step)
{
    if (m_handle > 0)
        CameraSetSharpness(m_handle, m_cap.sharpness.min + stepOf(m_cap.sharpness, 100) * step);
}

void MindCamera::setContrast(int step)
{
    if (m_handle > 0)
        CameraSetContrast(m_handle, m_cap.contrast.min + stepOf(m_cap.contrast, 200) * step);
}

void MindCamera::setGamma(int step)
{
    if (m_handle > 0)
        CameraSetGamma(m_handle, m_cap.gamma.min + stepOf(m_cap.gamma, 250) * step);
}

void MindCamera::setWideDynamicRange(bool on)
{
    if (m_handle > 0)
        CameraCommonCall(m_handle, on ? "set_awdr_enable(true)" : "set_awdr_enable(false)",
                         nullptr, 0);
}

void MindCamera::whiteBalanceOnce()
{
    if (m_handle > 0)
        CameraSetOnceWB(m_handle);
}

void MindCamera::setMirror(bool horizontal, bool vertical)
{
    if (m_handle <= 0)
        return;
    CameraSetMirror(m_handle, 0, horizontal ? 1 : 0);
    CameraSetMirror(m_handle, 1, vertical ? 1 : 0);
}

void MindCamera::setFrameRate(int speed)
{
    if (m_handle > 0)
        CameraSetFrameSpeed(m_handle, m_colorMode ? speed + 1 : speed);
}

void MindCamera::setExternalTrigger(bool on)
{
    if (m_handle > 0)
        CameraSetTriggerMode(m_handle, on ? 2 : 0);
}

void MindCamera::readDefaults(SysParam *record, int c)
{
    if (m_handle <= 0 || !record || c < 0 || c > 7)
        return;
    // Grabbing stops for the parameter reload. Mirrors, frame speed and format are reset before
    // values are read back, and the stored speed is applied again just before grabbing resumes.
    stopGrabbing();
    CameraLoadParameter(m_handle, 255);
    if (m_colorCapable)
        CameraSetWbMode(m_handle, 0);
    applyResolutionAndFormat();
    CameraSetAeState(m_handle, record->autoExposureOn != 0);
    CameraSetMirror(m_handle, 0, 0);
    CameraSetMirror(m_handle, 1, 0);
    CameraSetFrameSpeed(m_handle, 0);

    double us = 0;
    CameraGetExposureTime(m_handle, &us);
    // Microseconds go back to whole milliseconds, e.g. 5500 gives 5.
    record->exposeTime[c] = int(us / 1000);
    int min = 0, max = 0, gain = 0;
    CameraGetAeAnalogGainRange(m_handle, &min, &max);
    CameraGetAnalogGain(m_handle, &gain);
    // The inverse of setGain, e.g. gain 32 in 0..64 gives step 32.
    record->adjustPlus[c] = max > min ? int((gain - min) / ((max - min) * 0.015625)) : 0;
    // A range narrower than its step count has a step of 0: the value read back is then 0.
    auto back = [](int value, const MindRange &range, int steps) {
        const int step = stepOf(range, steps);
        // Integer division, e.g. contrast 150 in 0..200 over 200 steps gives 150.
        return step > 0 ? (value - range.min) / step : 0;
    };
    int v = 0;
    CameraGetSharpness(m_handle, &v);
    record->sharp[c] = back(v, m_cap.sharpness, 100);
    CameraGetContrast(m_handle, &v);
    record->contrast[c] = back(v, m_cap.contrast, 200);
    CameraGetGamma(m_handle, &v);
    record->gamma[c] = back(v, m_cap.gamma, 250);
    setFrameRate(record->cameraSpeed);
    startGrabbing();
}

void MindCamera::frameCallback(CameraHandle, unsigned char *raw, MindFrameHead *head, void *ctx)
{
    // Dropped when raw, head or the camera pointer is null.
    if (raw && head && ctx)
        static_cast<MindCamera *>(ctx)->onFrame(raw, head);
}

void MindCamera::connectionCallback(CameraHandle, unsigned int status, void *ctx)
{
    // Only statuses 0 and 1 change m_online, with 1 meaning online and 0 offline; any other value
    // is ignored.
    if (ctx && (status == 0 || status == 1))
        static_cast<MindCamera *>(ctx)->m_online = status == 1;
}

void MindCamera::onFrame(const unsigned char *raw, MindFrameHead *head)
{
    // The SDK writes width x height x (3 or 1) bytes: a frame larger than our buffers is
    // dropped instead of overrunning them.
    const size_t pixels = size_t(std::max(0, head->width)) * size_t(std::max(0, head->height));
    // The limit is the m_width times m_height set in open(), e.g. a 1280x1024 buffer refuses a
    // 1920x1080 frame.
    if (pixels == 0 || pixels > size_t(m_width) * size_t(m_height))
        return;
    // A processing failure drops the frame without calling storeFrame.
    if (CameraImageProcess(m_handle, raw, m_processed.data(), head) != MIND_STATUS_OK)
        return;
    const uchar *source = m_processed.data();
    // Grey mode passes on one byte per pixel straight from m_processed.
    size_t bytes = pixels;
    if (m_colorMode) {
        if (m_colorCapable) {
            // bytes becomes whatever count expandRgbToBgr0 reports writing into m_packed.
            bytes = expandRgbToBgr0(m_processed.data(), pixels * 3, m_packed.data(), m_packed.size());
        } else {
            // A monochrome sensor in colour mode: grey copied into blue, green and red.
            for (size_t i = 0; i < pixels; ++i) {
                uchar *p = &m_packed[4 * i];
                p[0] = p[1] = p[2] = m_processed[i];
                p[3] = 0;
            }
            bytes = pixels * 4;
        }
        source = m_packed.data();
    }
    storeFrame(source, bytes);
}
