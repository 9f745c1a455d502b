/*
 * Drives one camera through the dvp SDK behind CameraInterface. enumerate() lists the attached
 * devices, keeping each device's SDK record in a process-wide list, and create() gives a camera
 * the record its descriptor indexes. open() finds the device by its friendly name, sets the pixel
 * format, takes the image size from the ROI and registers a disconnect callback and a frame
 * callback. Each delivered frame goes through onFrame, which thins frames by the skip count and
 * stores each kept frame as packed pixels. A disconnect clears m_online, and reconnect() reopens
 * and restarts streaming.
 */
#include "camera/do3thinkcamera.h"

#include "params/sysparam.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>

namespace {
// Every enumeration appends to this list; descriptors index into it.
std::vector<DvpCameraInfo> &records()
{
    // Never cleared, so a deviceIndex handed out by an earlier enumeration still names its own
    // record.
    static std::vector<DvpCameraInfo> list;
    return list;
}
}  // namespace

Do3thinkCamera::Do3thinkCamera(const CameraDescriptor &descriptor, QObject *parent)
    : CameraInterface(descriptor, parent)
{
}

Do3thinkCamera::~Do3thinkCamera()
{
    if (m_opened)
        dvpClose(m_handle);
}

QList<CameraDescriptor> Do3thinkCamera::enumerate()
{
    QList<CameraDescriptor> out;
    unsigned count = 0;
    // A failed refresh yields an empty list.
    if (dvpRefresh(&count) != DVP_STATUS_OK) {
        LOG(INFO) << "Do3thinkCamera find camera fail";
        return out;
    }
    count = std::min(count, kMaxDevices);
    for (unsigned i = 0; i < count; ++i) {
        DvpCameraInfo info{};
        if (dvpEnum(i, &info) != DVP_STATUS_OK) {
            LOG(INFO) << "Do3thinkCamera Enumerate fail!";
            // A device that fails to enumerate is left out, so the list may be shorter than count.
            continue;
        }
        CameraDescriptor d;
        d.interfaceId = interfaceId();
        // qstrnlen stops at the field's size, so a serial that fills the field with no terminator
        // is still read in bounds.
        d.setSerial(QByteArray(info.serial, int(qstrnlen(info.serial, sizeof info.serial))));
        d.setName(QByteArray(info.friendlyName,
                             int(qstrnlen(info.friendlyName, sizeof info.friendlyName))));
        // The index is the record's position before push_back, e.g. 3 for the fourth record ever
        // listed.
        d.deviceIndex = int(records().size());
        records().push_back(info);
        out.append(d);
    }
    return out;
}

CameraInterface *Do3thinkCamera::create(const CameraDescriptor &descriptor)
{
    auto *camera = new Do3thinkCamera(descriptor);
    // An index outside the list leaves m_record as constructed.
    if (descriptor.deviceIndex >= 0 && size_t(descriptor.deviceIndex) < records().size())
        camera->m_record = records()[size_t(descriptor.deviceIndex)];
    return camera;
}

void Do3thinkCamera::applyFormat()
{
    dvpSetGammaState(m_handle, 1);
    dvpSetContrastState(m_handle, 1);
    dvpSetSharpnessState(m_handle, 1);
    dvpSetTargetFormat(m_handle, m_colorMode ? DVP_FORMAT_RGB24 : DVP_FORMAT_MONO8);
}

bool Do3thinkCamera::open()
{
    // Reopening an open camera closes the old handle first, which is what reconnect() relies on.
    if (m_opened)
        close();
    dvpHandle handle = 0;
    // One byte longer than the field and zeroed, so the copied name always ends in a terminator.
    char name[sizeof m_record.friendlyName + 1] = {};
    std::memcpy(name, m_record.friendlyName, sizeof m_record.friendlyName);
    if (dvpOpenByName(name, 1, &handle) != DVP_STATUS_OK)
        return false;
    m_handle = handle;
    m_opened = true;
    applyFormat();
    dvpSetConfigString(m_handle, "HdrEnable", "false");
    dvpSetAeOperation(m_handle, 0);
    DvpRegion roi{};
    // Only a positive ROI is adopted; otherwise width and height keep their earlier values.
    if (dvpGetRoi(m_handle, &roi) == DVP_STATUS_OK && roi.w > 0 && roi.h > 0) {
        m_roi = roi;
        m_width = roi.w;
        m_height = roi.h;
    }
    dvpSetLinkTimeout(m_handle, 500);
    dvpRegisterEventCallback(m_handle, &Do3thinkCamera::eventCallback, DVP_EVENT_DISCONNECTED, this);
    dvpRegisterStreamCallback(m_handle, &Do3thinkCamera::streamCallback, DVP_STREAM_EVENT_FRAME,
                              this);
    allocateFrameBuffer();
    // Four bytes per pixel for the colour path, e.g. 1280×1024 gives 5,242,880 bytes.
    m_packed.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    m_online = true;
    return true;
}

void Do3thinkCamera::close()
{
    if (!m_opened)
        return;
    dvpClose(m_handle);
    m_opened = false;
}

bool Do3thinkCamera::startGrabbing()
{
    // Already running counts as success; the stream is started only when stopped.
    int valid = 0;
    dvpIsValid(m_handle, &valid);
    int state = 0;
    if (!m_opened || !valid || dvpGetStreamState(m_handle, &state) != DVP_STATUS_OK)
        return false;
    if (state == DVP_STREAM_STOPPED)
        dvpStart(m_handle);
    return true;
}

void Do3thinkCamera::stopGrabbing()
{
    int valid = 0;
    dvpIsValid(m_handle, &valid);
    int state = 0;
    if (m_opened && valid && dvpGetStreamState(m_handle, &state) == DVP_STATUS_OK &&
        state == DVP_STREAM_RUNNING)
        dvpStop(m_handle);
}

bool Do3thinkCamera::reconnect()
{
    // m_online follows the outcome, so a failed attempt leaves the camera reported offline.
    const bool ok = open() && startGrabbing();
    m_online = ok;
    return ok;
}

void Do3thinkCamera::setExposure(int ms)
{
    // The SDK takes microseconds: 20 ms becomes 20000.
    if (m_opened)
        dvpSetExposure(m_handle, double(ms) * 1000.0);
}

void Do3thinkCamera::setGain(int step)
{
    if (m_opened)
        dvpSetAnalogGain(m_handle, float(step));
}

void Do3thinkCamera::setSharpness(int step)
{
    if (m_opened)
        dvpSetSharpness(m_handle, step);
}

void Do3thinkCamera::setContrast(int step)
{
    if (m_opened)
        dvpSetContrast(m_handle, step);
}

void Do3thinkCamera::setGamma(int step)
{
    if (m_opened)
        dvpSetGamma(m_handle, step);
}

void Do3thinkCamera::setWideDynamicRange(bool on)
{
    if (m_opened)
        dvpSetConfigString(m_handle, "HdrEnable", on ? "true" : "false");
}

void Do3thinkCamera::setFrameRate(int speed)
{
    // Touches no device: the value is the number of frames dropped between kept ones.
    m_frameSkip = std::max(0, speed);
}

void Do3thinkCamera::setExternalTrigger(bool on)
{
    if (!m_opened)
        return;
    dvpSetTriggerState(m_handle, on ? 1 : 0);
    dvpSetTriggerSource(m_handle, 1);
}

void Do3thinkCamera::readDefaults(SysParam *record, int c)
{
    // c indexes the per-camera arrays and must lie in 0..7.
    if (!m_opened || !record || c < 0 || c > 7)
        return;
    // Loading the defaults also resets format, auto exposure and ROI, so these are set again
    // before the values are read back.
    stopGrabbing();
    dvpLoadDefault(m_handle);
    applyFormat();
    dvpSetAeOperation(m_handle, 0);
    dvpSetRoi(m_handle, m_roi);
    setWideDynamicRange(record->autoShading != 0);
    double us = 0;
    float gain = 0;
    int v = 0;
    if (dvpGetExposure(m_handle, &us) == DVP_STATUS_OK)
        record->exposeTime[c] = int(us / 1000);
    if (dvpGetAnalogGain(m_handle, &gain) == DVP_STATUS_OK)
        record->adjustPlus[c] = int(gain);
    if (dvpGetSharpness(m_handle, &v) == DVP_STATUS_OK)
        record->sharp[c] = v;
    if (dvpGetGamma(m_handle, &v) == DVP_STATUS_OK)
        record->gamma[c] = v;
    if (dvpGetContrast(m_handle, &v) == DVP_STATUS_OK)
        record->contrast[c] = v;
    startGrabbing();
}

int Do3thinkCamera::streamCallback(dvpHandle, int, void *ctx, DvpFrame *frame, void *data)
{
    if (ctx && frame && data)
        static_cast<Do3thinkCamera *>(ctx)->onFrame(frame, static_cast<const unsigned char *>(data));
    return 0;
}

int Do3thinkCamera::eventCallback(dvpHandle, int, void *ctx, int)
{
    // Runs on the SDK's thread; it only clears the flag.
    if (ctx)
        static_cast<Do3thinkCamera *>(ctx)->m_online = false;
    return 0;
}

void Do3thinkCamera::onFrame(const DvpFrame *frame, const unsigned char *data)
{
    // With a skip of 2 the counter runs 1, 2, 0, so every third frame is kept.
    if (++m_skipCount > m_frameSkip)
        m_skipCount = 0;
    if (m_skipCount != 0)
        return;
    // Every copy is bounded by what the frame really holds and by our buffers.
    const size_t pixels = std::min(size_t(std::max(0, frame->width)) * size_t(std::max(0, frame->height)),
                                   size_t(m_width) * size_t(m_height));
    if (pixels == 0)
        return;
    if (m_colorMode) {
        size_t bytes = 0;
        if (frame->format == DVP_FORMAT_RGB24) {
            bytes = expandRgbToBgr0(data, std::min(size_t(frame->bytes), pixels * 3),
                                    m_packed.data(), m_packed.size());
        } else {
            // A mono frame in colour mode repeats each byte into three channels with a zero
            // fourth, so n pixels give 4n bytes.
            const size_t n = std::min(size_t(frame->bytes), pixels);
            for (size_t i = 0; i < n; ++i) {
                uchar *p = &m_packed[4 * i];
                p[0] = p[1] = p[2] = data[i];
                p[3] = 0;
            }
            bytes = n * 4;
        }
        storeFrame(m_packed.data(), bytes);
    } else {
        // Mono mode stores the frame's bytes as they come, bounded the same way.
        storeFrame(data, std::min(size_t(frame->bytes), pixels));
    }
}
