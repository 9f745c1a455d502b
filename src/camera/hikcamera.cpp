/*
 * Drives GigE and USB cameras through the MVCameraControl SDK. enumerate() refreshes a
 * process-wide list of devices whose manufacturer passes acceptsManufacturer, and create() binds a
 * new camera to the listed entry with its serial. open() opens a handle, falling back to the first
 * listed device that opens, loads the default user set and sizes the buffers. The SDK then calls
 * imageCallback, and onFrame copies or converts each frame into m_frame under m_mutex. A
 * disconnect marks the camera offline, and reconnect() re-enumerates, finds the same serial,
 * reopens and restarts grabbing.
 */
#include "camera/hikcamera.h"

#include "params/sysparam.h"

#include <QMutexLocker>
#include <glog/logging.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {
// Cameras reconnect on their own device threads: the enumeration (whose device pointers stay
// valid only until the next one) and the device list are used under this lock.
std::mutex &listMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Accepted devices of the last enumeration, in enumeration order (process-wide).
std::vector<MvDeviceInfo> &deviceList()
{
    static std::vector<MvDeviceInfo> list;
    return list;
}

// Transport layers given to MV_CC_EnumDevices, with GigE and USB ORed into one mask.
constexpr unsigned kLayers = MV_GIGE_DEVICE | MV_USB_DEVICE;  // mask 5

// The SDK's list holds pointers, so each accepted device struct is copied out. The count is capped
// at MV_MAX_DEVICES, null entries are skipped, and an enumeration error yields an empty result.
std::vector<MvDeviceInfo> enumerateAccepted()
{
    MvDeviceInfoList list{};
    std::vector<MvDeviceInfo> out;
    if (MV_CC_EnumDevices(kLayers, &list) != MV_OK)
        return out;
    for (unsigned i = 0; i < list.deviceCount && i < MV_MAX_DEVICES; ++i)
        if (list.devices[i] && HikCamera::acceptsManufacturer(list.devices[i]->manufacturerName))
            out.push_back(*list.devices[i]);
    return out;
}

// Formats status codes as eight lowercase hex digits. Going through uint makes a negative code
// print its two's-complement bits, e.g. -1 gives ffffffff.
QString hex8(int code)
{
    return QStringLiteral("%1").arg(uint(code), 8, 16, QLatin1Char('0'));
}
}  // namespace

// Out-of-class definition of the static constexpr array, needed before C++17 once the array is
// odr-used, as the indexing in setFrameRate does.
constexpr double HikCamera::kFrameRateFactors[6];

HikCamera::HikCamera(const CameraDescriptor &descriptor, QObject *parent)
    : CameraInterface(descriptor, parent), m_serial(descriptor.serialText())
{
}

HikCamera::~HikCamera()
{
    destroyHandle();
}

// Matches the substring at any position in the name; null is rejected.
bool HikCamera::acceptsManufacturer(const char *manufacturer)
{
    if (!manufacturer)
        return false;
    return std::strstr(manufacturer, "Hik") || std::strstr(manufacturer, "GEV");
}

QList<CameraDescriptor> HikCamera::enumerate()
{
    std::lock_guard<std::mutex> lock(listMutex());
    // The shared list is replaced as a whole, so a deviceIndex from an earlier enumerate() may now
    // point to another device.
    deviceList() = enumerateAccepted();
    QList<CameraDescriptor> out;
    for (size_t i = 0; i < deviceList().size(); ++i) {
        CameraDescriptor d;
        d.interfaceId = interfaceId();
        d.setSerial(QByteArray(deviceList()[i].serialNumber));
        // The descriptor's name is taken from the device's address field.
        d.setName(QByteArray(deviceList()[i].address));
        d.deviceIndex = int(i);
        out.append(d);
    }
    return out;
}

CameraInterface *HikCamera::create(const CameraDescriptor &descriptor)
{
    // The camera is returned even when nothing matches. It then has m_hasDevice false, and open()
    // tries every listed device in turn.
    auto *camera = new HikCamera(descriptor);
    const QByteArray serial(descriptor.serial);
    std::lock_guard<std::mutex> lock(listMutex());
    // Serials shorter than nine bytes skip the matching entirely.
    if (serial.size() >= 9) {
        for (const MvDeviceInfo &device : deviceList()) {
            if (serial == QByteArray(device.serialNumber)) {
                camera->m_device = device;
                camera->m_hasDevice = true;
                break;
            }
        }
    }
    return camera;
}

void HikCamera::destroyHandle()
{
    if (m_handle) {
        MV_CC_StopGrabbing(m_handle);
        MV_CC_CloseDevice(m_handle);
        MV_CC_DestroyHandle(m_handle);
        m_handle = nullptr;
    }
}

// The handle belongs to the camera only on success. A failed open destroys it here and leaves
// m_handle untouched.
bool HikCamera::tryOpen(const MvDeviceInfo &device)
{
    void *handle = nullptr;
    if (MV_CC_CreateHandle(&handle, &device) != MV_OK)
        return false;
    const int status = MV_CC_OpenDevice(handle, 1, 0);
    if (status != MV_OK) {
        LOG(INFO) << "camera open error : " << hex8(status).toStdString();
        MV_CC_DestroyHandle(handle);
        return false;
    }
    m_handle = handle;
    return true;
}

bool HikCamera::open()
{
    destroyHandle();  // a handle left from before a loss is released first
    if (m_hasDevice) {
        if (!tryOpen(m_device))
            return false;
    } else {
        bool opened = false;
        std::vector<MvDeviceInfo> devices;
        {
            std::lock_guard<std::mutex> lock(listMutex());
            // The list is copied under the lock and the lock released before opening, so slow
            // opens do not hold up enumeration by other cameras.
            devices = deviceList();
        }
        for (const MvDeviceInfo &device : devices) {
            if (tryOpen(device)) {
                m_device = device;
                m_hasDevice = true;
                // The serial is taken from the device that actually opened, so a later reconnect()
                // looks for that device.
                m_serial = QString::fromLatin1(device.serialNumber);
                opened = true;
                break;
            }
        }
        if (!opened)
            return false;
    }
    // Both callbacks get this as their user pointer, so the camera has to outlive the handle; the
    // destructor releases the handle first.
    MV_CC_RegisterImageCallBack(m_handle, &HikCamera::imageCallback, this);
    MV_CC_RegisterExceptionCallBack(m_handle, &HikCamera::exceptionCallback, this);

    MvStringValue model{};
    MV_CC_GetStringValue(m_handle, "DeviceModelName", &model);
    const size_t len = std::strlen(model.current);
    // A model name ending in 'M' counts as monochrome. An empty name counts as colour-capable.
    m_colorCapable = !(len > 0 && model.current[len - 1] == 'M');

    MvIntValue w{}, h{};
    // Width and height keep their earlier values when a read fails or returns zero.
    if (MV_CC_GetIntValue(m_handle, "Width", &w) == MV_OK && w.current > 0)
        m_width = int(w.current);
    if (MV_CC_GetIntValue(m_handle, "Height", &h) == MV_OK && h.current > 0)
        m_height = int(h.current);

    MV_CC_SetEnumValueByString(m_handle, "UserSetSelector", "Default");
    MV_CC_SetCommandValue(m_handle, "UserSetLoad");
    MV_CC_SetBoolValue(m_handle, "SharpnessEnable", 1);
    MV_CC_SetBoolValue(m_handle, "GammaEnable", 1);
    MV_CC_SetIntValue(m_handle, "GevHeartbeatTimeout", 1000);

    allocateFrameBuffer();
    // Three bytes per pixel at the current size, e.g. 1920x1080 gives 6220800 bytes.
    m_rgb.assign(size_t(m_width) * size_t(m_height) * 3, 0);
    m_online = true;
    return true;
}

void HikCamera::close()
{
    if (!m_handle)
        return;
    MV_CC_CloseDevice(m_handle);
    MV_CC_DestroyHandle(m_handle);
    m_handle = nullptr;
}

bool HikCamera::startGrabbing()
{
    return m_handle && MV_CC_StartGrabbing(m_handle) == MV_OK;
}

void HikCamera::stopGrabbing()
{
    if (m_handle)
        MV_CC_StopGrabbing(m_handle);
}

bool HikCamera::reconnect()
{
    // The camera is marked offline first, so it reads as offline for the whole attempt and stays
    // that way if the serial is not found.
    m_online = false;
    const QByteArray serial = m_serial.toLatin1();
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(listMutex());
        // This enumeration also refreshes the shared list that the open() of other cameras copies
        // from.
        deviceList() = enumerateAccepted();
        for (const MvDeviceInfo &device : deviceList()) {
            if (serial == QByteArray(device.serialNumber)) {
                m_device = device;
                m_hasDevice = true;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    // open() releases any old handle before reopening. The camera counts as online only when both
    // opening and starting to grab succeed.
    const bool ok = open() && startGrabbing();
    m_online = ok;
    return ok;
}

void HikCamera::setExposure(int ms)
{
    if (m_handle)
        MV_CC_SetFloatValue(m_handle, "ExposureTime", float(ms) * 1000.0f);
}

void HikCamera::setGain(int step)
{
    if (!m_handle)
        return;
    MvFloatValue gain{};
    MV_CC_GetFloatValue(m_handle, "Gain", &gain);
    MV_CC_SetEnumValueByString(m_handle, "GainAuto", "Off");
    // Each step is 1/64 of the gain range above its minimum, e.g. step 32 over a range of 0..16
    // gives 8.
    MV_CC_SetFloatValue(m_handle, "Gain",
                        float(gain.min + (gain.max - gain.min) * 0.015625 * step));
}

void HikCamera::setSharpness(int step)
{
    if (!m_handle)
        return;
    MvIntValue sharp{};
    MV_CC_GetIntValue(m_handle, "Sharpness", &sharp);
    // Sharpness moves in hundredths of its range, truncated toward zero; with a range of 0..100,
    // step 37 gives 37.
    MV_CC_SetIntValue(m_handle, "Sharpness",
                      (long long)(sharp.min + ((sharp.max - sharp.min) / 100.0) * step));
}

void HikCamera::setGamma(int step)
{
    if (!m_handle)
        return;
    MvFloatValue gamma{};
    MV_CC_GetFloatValue(m_handle, "Gamma", &gamma);
    // Gamma moves in 250 steps of its float range, e.g. a range of 0..4 and step 125 gives 2.0.
    MV_CC_SetFloatValue(m_handle, "Gamma", gamma.min + ((gamma.max - gamma.min) / 250) * step);
}

void HikCamera::setFrameRate(int speed)
{
    if (!m_handle)
        return;
    MvFloatValue rate{};
    MV_CC_GetFloatValue(m_handle, "AcquisitionFrameRate", &rate);
    // The speed is clamped into the table, so speed 2 gives half the maximum and any speed above 5
    // gives an eighth. The rate is a fraction of the feature's max, not of the current rate.
    const double factor = kFrameRateFactors[std::clamp(speed, 0, 5)];
    MV_CC_SetFloatValue(m_handle, "AcquisitionFrameRate", float(factor * rate.max));
}

void HikCamera::setExternalTrigger(bool on)
{
    if (!m_handle)
        return;
    // Entries by name: their numeric values differ between makers (0/1 on the usual devices).
    MV_CC_SetEnumValueByString(m_handle, "TriggerMode", on ? "On" : "Off");
    if (on)
        MV_CC_SetEnumValueByString(m_handle, "TriggerSource", "Line0");
}

void HikCamera::readDefaults(SysParam *record, int c)
{
    if (!m_handle || !record || c < 0 || c > 7)
        return;
    // Grabbing stops around the user-set load and the pixel-format change, then restarts before
    // the values are read back.
    stopGrabbing();
    MV_CC_SetEnumValueByString(m_handle, "UserSetSelector", "Default");
    MV_CC_SetCommandValue(m_handle, "UserSetLoad");
    // Bayer RG8 is used only when the device can give colour and colour mode is on; otherwise
    // Mono8.
    MV_CC_SetEnumValue(m_handle, "PixelFormat",
                       m_colorCapable && m_colorMode ? MV_PIXEL_BAYER_RG8 : MV_PIXEL_MONO8);
    startGrabbing();

    // A range of zero width has no steps: the step value is then 0.
    MvFloatValue f{};
    if (MV_CC_GetFloatValue(m_handle, "ExposureTime", &f) == MV_OK)
        record->exposeTime[c] = int(f.current / 1000);
    if (MV_CC_GetFloatValue(m_handle, "Gain", &f) == MV_OK)
        record->adjustPlus[c] =
            f.max > f.min ? int((f.current - f.min) / ((f.max - f.min) * 0.015625)) : 0;
    MvIntValue i{};
    if (MV_CC_GetIntValue(m_handle, "Sharpness", &i) == MV_OK)
        record->sharp[c] =
            i.max > i.min ? int((i.current - i.min) / ((i.max - i.min) / 100.0)) : 0;
    if (MV_CC_GetFloatValue(m_handle, "Gamma", &f) == MV_OK)
        record->gamma[c] = f.max > f.min ? int((f.current - f.min) / ((f.max - f.min) / 250)) : 0;
}

void HikCamera::imageCallback(unsigned char *data, MvFrameInfo *info, void *user)
{
    // Frames with null data, null info or a null camera pointer are dropped.
    if (!data || !info || !user)
        return;
    static_cast<HikCamera *>(user)->onFrame(data, info);
}

void HikCamera::exceptionCallback(unsigned int message, void *user)
{
    // Only the disconnect exception is handled. It marks the camera offline and does not reconnect
    // by itself.
    if (message != MV_EXCEPTION_DEV_DISCONNECT || !user)
        return;
    auto *self = static_cast<HikCamera *>(user);
    self->m_online = false;
    LOG(INFO) << "camera " << self->m_serial.toStdString() << " disconnect";
}

bool HikCamera::convertToRgb(const unsigned char *data, const MvFrameInfo *info, unsigned &length)
{
    MvConvertParam p{};
    p.width = info->width;
    p.height = info->height;
    p.srcPixelType = info->pixelType;
    p.srcData = data;
    p.srcLength = info->frameLength;
    p.dstPixelType = MV_PIXEL_RGB8;
    p.dstBuffer = m_rgb.data();
    p.dstBufferSize = unsigned(m_rgb.size());
    if (MV_CC_ConvertPixelType(m_handle, &p) != MV_OK)
        return false;
    // length is written only on success and keeps its old value when conversion fails.
    length = p.dstLength;
    return true;
}

void HikCamera::onFrame(const unsigned char *data, const MvFrameInfo *info)
{
    // The byte count is capped at width times height, so a longer frame is not copied past the
    // buffer. Zero or negative sizes return before the lock is taken.
    const long long n = std::min<long long>(info->frameLength, (long long)m_width * m_height);
    if (n <= 0)
        return;
    // Held through conversion and copy, since m_rgb and m_frame are members shared across calls.
    QMutexLocker lock(&m_mutex);
    if (m_colorMode) {
        // Colour frames go through the SDK's RGB8 conversion (a grey device's Mono8 as
        // well, so a grey camera in colour mode still yields B,G,R,0 pixels). A frame of
        // another size than the buffers is refused by the conversion, never overruns them.
        unsigned rgbLength = 0;
        if (!convertToRgb(data, info, rgbLength))
            return;
        expandRgbToBgr0(m_rgb.data(), rgbLength, m_frame.data(), m_frame.size());
    } else if (info->pixelType == MV_PIXEL_MONO8 || info->pixelType == 0) {
        std::memcpy(m_frame.data(), data, std::min(size_t(n), m_frame.size()));
    } else {
        // A colour format in grey mode (a colour camera left at its default format): turn
        // it into grey instead of showing the raw bytes.
        unsigned rgbLength = 0;
        if (!convertToRgb(data, info, rgbLength))
            return;
        // One grey byte per three RGB bytes, capped at m_frame's size, e.g. 6220800 converted
        // bytes give 2073600 grey pixels.
        const size_t pixels = std::min(size_t(rgbLength / 3), m_frame.size());
        // Both Mats wrap the existing buffers as one row without copying. Because grey already has
        // the right size and type, cvtColor writes straight into m_frame.
        const cv::Mat rgb(1, int(pixels), CV_8UC3, m_rgb.data());
        cv::Mat grey(1, int(pixels), CV_8UC1, m_frame.data());
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    }
    // The counter and flag change only once a frame is stored; a refused conversion leaves both as
    // they were.
    ++m_framesReceived;
    m_newFrame = true;
}
