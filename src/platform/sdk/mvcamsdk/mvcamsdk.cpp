// Simulated MVCAMSDK devices. Handles are device index + 1.
#include "mvcamsdk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// State of one simulated camera; its index in g_devices is its SDK handle minus one. present
// controls enumeration and matching in CameraInit, open is set by CameraInit and cleared by
// CameraUnInit or MindSim_SetPresent, and playing must be true for MindSim_PushFrame to deliver a
// frame.
struct Device {
    std::string serial;
    int monochrome = 0;
    int width = 0, height = 0;
    bool present = true;
    bool failOpen = false;
    bool open = false;
    bool playing = false;
    // Returned whole by CameraGetCapability; filled by MindSim_AddDevice, and its three ranges are
    // replaced by MindSim_SetRanges.
    MindCapability cap{};
    int gainMin = 0, gainMax = 0;
    // Set by CameraSetIspOutFormat; decides whether CameraImageProcess writes three bytes or one
    // per pixel.
    unsigned int outFormat = MIND_ISP_MONO8;
    double exposureUs = 10000;
    int gain = 0, sharpness = 0, contrast = 0, gamma = 0;
    // Values CameraLoadParameter copies back into the current fields; set together with them by
    // MindSim_SetValues.
    double defExposureUs = 10000;
    int defGain = 0, defSharpness = 0, defContrast = 0, defGamma = 0;
    MindFrameCallback frameCb = nullptr;
    void *frameCtx = nullptr;
    MindConnectionCallback connCb = nullptr;
    void *connCtx = nullptr;
    // Log read by MindSim_Calls, one recorded call per line, e.g. "CameraSetExposureTime 20000\n".
    std::string calls;
};

// Every SDK and simulation entry point takes this lock before touching g_devices or a Device.
std::recursive_mutex g_mutex;
// Devices are only appended or all cleared, so indices stay stable; Device pointers are used only
// while the lock is held, because push_back may move the elements.
std::vector<Device> g_devices;

// Maps an SDK handle to its device: handle 1 is index 0, and 0, negatives or handles past the end
// give null. Presence is not checked here.
Device *dev(CameraHandle h)
{
    if (h <= 0 || h > int(g_devices.size()))
        return nullptr;
    return &g_devices[size_t(h - 1)];
}

// A null device records nothing.
void record(Device *d, const std::string &line)
{
    if (d)
        d->calls += line + "\n";
}

// %g keeps six significant digits: 10000 gives "10000", 12.5 gives "12.5", 1234567 gives
// "1.23457e+06".
std::string num(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

}  // namespace

extern "C" {

CameraSdkStatus CameraSetSysOption(const char *, const char *) { return MIND_STATUS_OK; }

// *count is the list's capacity on entry and the number filled on return. Absent devices are
// skipped, and instance is the g_devices index, not the list position: with device 0 absent,
// device 1 lands in list[0] with instance 1. Returns MIND_STATUS_NO_DEVICE with *count 0 when
// nothing was filled.
CameraSdkStatus CameraEnumerateDevice(MindDeviceInfo *list, int *count)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!list || !count)
        return MIND_STATUS_FAILED;
    int n = 0;
    for (size_t i = 0; i < g_devices.size() && n < *count; ++i) {
        if (!g_devices[i].present)
            continue;
        MindDeviceInfo &info = list[n++];
        std::memset(&info, 0, sizeof info);
        // Copying at most size - 1 bytes into the zeroed struct keeps the name terminated.
        std::strncpy(info.productName, "SimMind", sizeof info.productName - 1);
        // All 32 bytes may be used: the serial field is not always terminated.
        std::memcpy(info.serial, g_devices[i].serial.data(),
                    std::min(sizeof info.serial, g_devices[i].serial.size()));
        info.instance = int(i);
    }
    *count = n;
    return n > 0 ? MIND_STATUS_OK : MIND_STATUS_NO_DEVICE;
}

// Finds the present device whose serial matches and opens it; paramLoadMode and team are ignored.
// A device already open or set to fail gives MIND_STATUS_FAILED, no match gives
// MIND_STATUS_NO_DEVICE, and an empty serial matches nothing.
CameraSdkStatus CameraInit(const MindDeviceInfo *info, int, int, CameraHandle *handle)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!info || !handle)
        return MIND_STATUS_FAILED;
    // strnlen with the field size reads the serial safely even when all 32 bytes are used.
    const std::string serial(info->serial, strnlen(info->serial, sizeof info->serial));
    for (size_t i = 0; i < g_devices.size(); ++i) {
        Device &d = g_devices[i];
        // Comparing only the first 32 bytes lets a 40-character serial, cut to 32 by enumeration,
        // still match.
        if (d.present && !serial.empty() && d.serial.substr(0, 32) == serial) {
            if (d.failOpen || d.open)
                return MIND_STATUS_FAILED;
            d.open = true;
            *handle = int(i) + 1;
            record(&d, "CameraInit");
            return MIND_STATUS_OK;
        }
    }
    return MIND_STATUS_NO_DEVICE;
}

// Declares lock and d in the calling function, so it must open the function and appear only once;
// unknown or closed handles return MIND_STATUS_FAILED.
#define MIND_DEVICE_OR_FAIL(h)                         \
    std::lock_guard<std::recursive_mutex> lock(g_mutex); \
    Device *d = dev(h);                                \
    if (!d || !d->open)                                \
        return MIND_STATUS_FAILED

// Recorded while still open; clearing both callbacks means later MindSim_PushFrame and
// MindSim_SetConnection deliver nothing.
CameraSdkStatus CameraUnInit(CameraHandle h)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraUnInit");
    d->open = false;
    d->playing = false;
    d->frameCb = nullptr;
    d->connCb = nullptr;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraGetCapability(CameraHandle h, MindCapability *cap)
{
    MIND_DEVICE_OR_FAIL(h);
    *cap = d->cap;
    return MIND_STATUS_OK;
}

// Field of view and output size both report the current width and height; index and offsets are
// zero.
CameraSdkStatus CameraGetImageResolution(CameraHandle h, MindResolution *res)
{
    MIND_DEVICE_OR_FAIL(h);
    std::memset(res, 0, sizeof *res);
    res->fovWidth = res->width = d->width;
    res->fovHeight = res->height = d->height;
    return MIND_STATUS_OK;
}

// Logs all seven fields in order (index, offsetX, offsetY, fovWidth, fovHeight, width, height) but
// keeps only width and height, which CameraGetImageResolution then returns.
CameraSdkStatus CameraSetImageResolution(CameraHandle h, const MindResolution *res)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraSetImageResolution " + std::to_string(res->index) + " " +
                  std::to_string(res->offsetX) + " " + std::to_string(res->offsetY) + " " +
                  std::to_string(res->fovWidth) + " " + std::to_string(res->fovHeight) + " " +
                  std::to_string(res->width) + " " + std::to_string(res->height));
    d->width = res->width;
    d->height = res->height;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetIspOutFormat(CameraHandle h, unsigned int format)
{
    MIND_DEVICE_OR_FAIL(h);
    // Any value other than MIND_ISP_RGB8 is logged as "Mono8", though the value itself is stored
    // as given.
    record(d, "CameraSetIspOutFormat " + std::string(format == MIND_ISP_RGB8 ? "RGB8" : "Mono8"));
    d->outFormat = format;
    return MIND_STATUS_OK;
}

// Like MIND_DEVICE_OR_FAIL, then logs "fn arg" with arg in decimal; d stays in scope so the caller
// can store the value.
#define MIND_RECORD_INT(fn, arg) \
    MIND_DEVICE_OR_FAIL(h);      \
    record(d, std::string(fn) + " " + std::to_string(arg))

CameraSdkStatus CameraSetMonochrome(CameraHandle h, int enable)
{
    MIND_RECORD_INT("CameraSetMonochrome", enable);
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetMediaType(CameraHandle h, int index)
{
    MIND_RECORD_INT("CameraSetMediaType", index);
    return MIND_STATUS_OK;
}

// MindSim_SetConnection calls this callback; passing null removes it.
CameraSdkStatus CameraSetConnectionStatusCallback(CameraHandle h, MindConnectionCallback cb,
                                                  void *context)
{
    MIND_DEVICE_OR_FAIL(h);
    d->connCb = cb;
    d->connCtx = context;
    return MIND_STATUS_OK;
}

// old receives the previous callback before it is replaced; MindSim_PushFrame uses the new one.
CameraSdkStatus CameraSetCallbackFunction(CameraHandle h, MindFrameCallback cb, void *context,
                                          MindFrameCallback *old)
{
    MIND_DEVICE_OR_FAIL(h);
    if (old)
        *old = d->frameCb;
    d->frameCb = cb;
    d->frameCtx = context;
    return MIND_STATUS_OK;
}

// Logs the command (empty when null) and returns an empty result string when there is room for one
// byte.
CameraSdkStatus CameraCommonCall(CameraHandle h, const char *command, char *result, int size)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, std::string("CameraCommonCall ") + (command ? command : ""));
    if (result && size > 0)
        result[0] = 0;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetAeState(CameraHandle h, int enable)
{
    MIND_RECORD_INT("CameraSetAeState", enable);
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetAeTarget(CameraHandle h, int target)
{
    MIND_RECORD_INT("CameraSetAeTarget", target);
    return MIND_STATUS_OK;
}

// The range is only logged, through num, not stored.
CameraSdkStatus CameraSetAeExposureRange(CameraHandle h, double minUs, double maxUs)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraSetAeExposureRange " + num(minUs) + " " + num(maxUs));
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetAntiFlick(CameraHandle h, int enable)
{
    MIND_RECORD_INT("CameraSetAntiFlick", enable);
    return MIND_STATUS_OK;
}

// Reflects the last CameraSetExposureTime, MindSim_SetValues or CameraLoadParameter.
CameraSdkStatus CameraGetExposureTime(CameraHandle h, double *us)
{
    MIND_DEVICE_OR_FAIL(h);
    *us = d->exposureUs;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetExposureTime(CameraHandle h, double us)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraSetExposureTime " + num(us));
    d->exposureUs = us;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraGetAnalogGain(CameraHandle h, int *gain)
{
    MIND_DEVICE_OR_FAIL(h);
    *gain = d->gain;
    return MIND_STATUS_OK;
}

// Stored as given; gainMin and gainMax are only reported by CameraGetAeAnalogGainRange.
CameraSdkStatus CameraSetAnalogGain(CameraHandle h, int gain)
{
    MIND_RECORD_INT("CameraSetAnalogGain", gain);
    d->gain = gain;
    return MIND_STATUS_OK;
}

// 0 to 64 from MindSim_AddDevice unless MindSim_SetRanges changed it.
CameraSdkStatus CameraGetAeAnalogGainRange(CameraHandle h, int *min, int *max)
{
    MIND_DEVICE_OR_FAIL(h);
    *min = d->gainMin;
    *max = d->gainMax;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetSharpness(CameraHandle h, int value)
{
    MIND_RECORD_INT("CameraSetSharpness", value);
    d->sharpness = value;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraGetSharpness(CameraHandle h, int *value)
{
    MIND_DEVICE_OR_FAIL(h);
    *value = d->sharpness;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetContrast(CameraHandle h, int value)
{
    MIND_RECORD_INT("CameraSetContrast", value);
    d->contrast = value;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraGetContrast(CameraHandle h, int *value)
{
    MIND_DEVICE_OR_FAIL(h);
    *value = d->contrast;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetGamma(CameraHandle h, int value)
{
    MIND_RECORD_INT("CameraSetGamma", value);
    d->gamma = value;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraGetGamma(CameraHandle h, int *value)
{
    MIND_DEVICE_OR_FAIL(h);
    *value = d->gamma;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetOnceWB(CameraHandle h)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraSetOnceWB");
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetWbMode(CameraHandle h, int manual)
{
    MIND_RECORD_INT("CameraSetWbMode", manual);
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetMirror(CameraHandle h, int direction, int enable)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraSetMirror " + std::to_string(direction) + " " + std::to_string(enable));
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetFrameSpeed(CameraHandle h, int speed)
{
    MIND_RECORD_INT("CameraSetFrameSpeed", speed);
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraSetTriggerMode(CameraHandle h, int mode)
{
    MIND_RECORD_INT("CameraSetTriggerMode", mode);
    return MIND_STATUS_OK;
}

// team is only logged. Restores the values from the last MindSim_SetValues, or 10000 us and zeros
// if it was never called; resolution and output format stay as they are.
CameraSdkStatus CameraLoadParameter(CameraHandle h, int team)
{
    MIND_RECORD_INT("CameraLoadParameter", team);
    d->exposureUs = d->defExposureUs;
    d->gain = d->defGain;
    d->sharpness = d->defSharpness;
    d->contrast = d->defContrast;
    d->gamma = d->defGamma;
    return MIND_STATUS_OK;
}

// MindSim_PushFrame delivers frames only while playing is set.
CameraSdkStatus CameraPlay(CameraHandle h)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraPlay");
    d->playing = true;
    return MIND_STATUS_OK;
}

CameraSdkStatus CameraStop(CameraHandle h)
{
    MIND_DEVICE_OR_FAIL(h);
    record(d, "CameraStop");
    d->playing = false;
    return MIND_STATUS_OK;
}

// Converts one raw frame from head->mediaType to the device's output format. head->bytes must
// cover the raw size: a 4x2 frame needs 24 bytes as RGB8 and 8 as Mono8. out must hold
// width*height*3 bytes for RGB output, or width*height for Mono8.
CameraSdkStatus CameraImageProcess(CameraHandle h, const unsigned char *raw, unsigned char *out,
                                   MindFrameHead *head)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = dev(h);
    if (!d || !raw || !out || !head)
        return MIND_STATUS_FAILED;
    const size_t pixels = size_t(head->width) * size_t(head->height);
    const bool rawRgb = head->mediaType == MIND_ISP_RGB8;
    if (head->bytes < pixels * (rawRgb ? 3 : 1))
        return MIND_STATUS_FAILED;
    // A Mono8 raw byte is copied into all three channels.
    if (d->outFormat == MIND_ISP_RGB8) {
        for (size_t i = 0; i < pixels; ++i)
            for (int k = 0; k < 3; ++k)
                out[3 * i + size_t(k)] = rawRgb ? raw[3 * i + size_t(k)] : raw[i];
    } else {
        // RGB to Mono8 averages the channels with integer division: (10+20+31)/3 = 20.
        for (size_t i = 0; i < pixels; ++i)
            out[i] = rawRgb ? (unsigned char)((raw[3 * i] + raw[3 * i + 1] + raw[3 * i + 2]) / 3)
                            : raw[i];
    }
    return MIND_STATUS_OK;
}

// ---- Simulation ----

void MindSim_Reset(void)
{
    // Handles and indices issued before become invalid.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_devices.clear();
}

// Sets ranges of 0–100 sharpness, 0–200 contrast, 0–250 gamma and 0–64 gain. Returns the index the
// MindSim_* calls take; the SDK handle after CameraInit is that index plus one. A null serial
// becomes empty, which CameraInit never matches.
int MindSim_AddDevice(const char *serial, int monochrome, int width, int height)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device d;
    d.serial = serial ? serial : "";
    d.monochrome = monochrome;
    d.width = width;
    d.height = height;
    d.cap.isMonochrome = monochrome;
    d.cap.maxWidth = width;
    d.cap.maxHeight = height;
    d.cap.sharpness = {0, 100};
    d.cap.contrast = {0, 200};
    d.cap.gamma = {0, 250};
    d.gainMin = 0;
    d.gainMax = 64;
    g_devices.push_back(d);
    return int(g_devices.size()) - 1;
}

// Takes a zero-based index, unlike dev, which takes a handle.
static Device *simDev(int device)
{
    if (device < 0 || device >= int(g_devices.size()))
        return nullptr;
    return &g_devices[size_t(device)];
}

// Makes later CameraInit calls fail while set; a device already open stays open.
void MindSim_SetOpenFailure(int device, int fail)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = simDev(device))
        d->failOpen = fail != 0;
}

// Marking a device absent also closes and stops it, so SDK calls with its handle fail; making it
// present again does not reopen it.
void MindSim_SetPresent(int device, int present)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = simDev(device)) {
        d->present = present != 0;
        if (!d->present) {
            d->open = false;
            d->playing = false;
        }
    }
}

void MindSim_SetRanges(int device, int sharpMin, int sharpMax, int contrastMin, int contrastMax,
                       int gammaMin, int gammaMax, int gainMin, int gainMax)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = simDev(device)) {
        d->cap.sharpness = {sharpMin, sharpMax};
        d->cap.contrast = {contrastMin, contrastMax};
        d->cap.gamma = {gammaMin, gammaMax};
        d->gainMin = gainMin;
        d->gainMax = gainMax;
    }
}

// Sets both the current values and those CameraLoadParameter restores.
void MindSim_SetValues(int device, double exposureUs, int gain, int sharpness, int contrast,
                       int gamma)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = simDev(device)) {
        d->exposureUs = d->defExposureUs = exposureUs;
        d->gain = d->defGain = gain;
        d->sharpness = d->defSharpness = sharpness;
        d->contrast = d->defContrast = contrast;
        d->gamma = d->defGamma = gamma;
    }
}

// Copies the callback and context under the lock, then runs the callback after releasing it, so
// other threads are not blocked meanwhile. mediaType follows the sensor kind, and width, height
// and bytes are passed unchecked; CameraImageProcess checks bytes against them.
int MindSim_PushFrame(int device, const unsigned char *raw, unsigned int bytes, int width,
                      int height)
{
    MindFrameCallback cb = nullptr;
    void *ctx = nullptr;
    MindFrameHead head{};
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        Device *d = simDev(device);
        if (!d || !d->open || !d->playing || !d->frameCb)
            return 0;
        cb = d->frameCb;
        ctx = d->frameCtx;
        head.width = width;
        head.height = height;
        head.mediaType = d->monochrome ? MIND_ISP_MONO8 : MIND_ISP_RGB8;
        head.bytes = bytes;
    }
    cb(device + 1, const_cast<unsigned char *>(raw), &head, ctx);
    return 1;
}

// Only the registered callback is required, not an open device; status is forwarded unchanged with
// handle device + 1.
void MindSim_SetConnection(int device, unsigned int status)
{
    MindConnectionCallback cb = nullptr;
    void *ctx = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        Device *d = simDev(device);
        if (!d || !d->connCb)
            return;
        cb = d->connCb;
        ctx = d->connCtx;
    }
    cb(device + 1, status, ctx);
}

int MindSim_IsOpen(int device)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = simDev(device);
    return d && d->open ? 1 : 0;
}

int MindSim_IsPlaying(int device)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = simDev(device);
    return d && d->playing ? 1 : 0;
}

// Copies at most size - 1 bytes and terminates the buffer, but returns the full log length so
// truncation can be detected: a 30-byte log with size 16 copies 15 bytes and returns 30.
int MindSim_Calls(int device, char *buffer, int size)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = simDev(device);
    if (!d || !buffer || size <= 0)
        return 0;
    const size_t n = std::min(size_t(size - 1), d->calls.size());
    std::memcpy(buffer, d->calls.data(), n);
    buffer[n] = 0;
    return int(d->calls.size());
}

void MindSim_ClearCalls(int device)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = simDev(device))
        d->calls.clear();
}

}  // extern "C"
