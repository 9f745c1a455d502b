// Simulated DVPCamera devices. Handles are device index + 1.
#include "dvpcamera.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One simulated camera, stored at its index in g_devices; its handle is index + 1, so handle 0
// names no device. present, failOpen and failEnum are set by the DvpSim_ functions to force
// failures. The def* fields are what dvpLoadDefault restores. calls is a newline-separated log of
// each accepted call, and delayMs maps a function name to its delay.
struct Device {
    std::string serial, name;
    int width = 0, height = 0;
    bool present = true, failOpen = false, failEnum = false;
    bool open = false;
    int state = DVP_STREAM_STOPPED;
    DvpRegion roi{};
    double exposureUs = 10000;
    float gain = 1;
    int sharpness = 0, contrast = 0, gamma = 0;
    double defExposureUs = 10000;
    float defGain = 1;
    int defSharpness = 0, defContrast = 0, defGamma = 0;
    DvpEventCallback eventCb = nullptr;
    void *eventCtx = nullptr;
    DvpStreamCallback streamCb = nullptr;
    void *streamCtx = nullptr;
    unsigned long long frameId = 0;
    std::string calls;
    std::map<std::string, int> delayMs;  // call name -> how long it takes
    unsigned long long lastCallThread = 0;
};

// Guards every global below. It is recursive, so code that already holds it may lock it again.
std::recursive_mutex g_mutex;
std::vector<Device> g_devices;
bool g_refreshFails = false;

// An out-of-range index gives null. byHandle maps handle 0 to index -1, which also gives null.
Device *byIndex(int i) { return i >= 0 && i < int(g_devices.size()) ? &g_devices[size_t(i)] : nullptr; }
Device *byHandle(dvpHandle h) { return byIndex(int(h) - 1); }

// A hash of the thread id. It is only useful for comparing two values within one run.
unsigned long long currentThread()
{
    return (unsigned long long)std::hash<std::thread::id>{}(std::this_thread::get_id());
}

// Called only after a call's checks pass, so failed calls leave no line and do not change
// lastCallThread.
void record(Device *d, const std::string &line)
{
    d->calls += line + "\n";
    d->lastCallThread = currentThread();
}

// A call configured as slow waits first, holding nothing, like a device that answers late.
void stall(dvpHandle h, const char *call)
{
    // The delay is read under the lock and the sleep happens after it is released, so other
    // devices and threads are not held up. Only functions that use DVP_OPEN_DEVICE stall, keyed by
    // their own __func__ name.
    int ms = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        Device *d = byHandle(h);
        if (d) {
            const auto it = d->delayMs.find(call);
            ms = it == d->delayMs.end() ? 0 : it->second;
        }
    }
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string num(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Enumeration indices count present devices only. After DvpSim_SetPresent(0, 0), enumeration index
// 0 names device 1.
std::vector<int> presentDevices()
{
    std::vector<int> out;
    for (size_t i = 0; i < g_devices.size(); ++i)
        if (g_devices[i].present)
            out.push_back(int(i));
    return out;
}

}  // namespace

// Stalls first, then declares lock and d in the caller's scope, so the rest of the function runs
// under the lock. An unknown handle or a closed device fails without recording anything.
#define DVP_OPEN_DEVICE(h)                                 \
    stall(h, __func__);                                    \
    std::lock_guard<std::recursive_mutex> lock(g_mutex);   \
    Device *d = byHandle(h);                               \
    if (!d || !d->open)                                    \
        return DVP_STATUS_FAILED

// Records the call text, then stores the value.
#define DVP_SET(fn, field, value, text)                   \
    DVP_OPEN_DEVICE(h);                                   \
    record(d, std::string(fn) + " " + (text));            \
    field = value;                                        \
    return DVP_STATUS_OK

// A null output pointer fails. A successful read is not recorded.
#define DVP_GET(field, out)                               \
    DVP_OPEN_DEVICE(h);                                   \
    if (!(out))                                           \
        return DVP_STATUS_FAILED;                         \
    *(out) = field;                                       \
    return DVP_STATUS_OK

extern "C" {

dvpStatus dvpRefresh(unsigned int *count)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (g_refreshFails || !count)
        return DVP_STATUS_FAILED;
    *count = unsigned(presentDevices().size());
    return DVP_STATUS_OK;
}

dvpStatus dvpEnum(unsigned int index, DvpCameraInfo *info)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    const std::vector<int> present = presentDevices();
    if (!info || index >= present.size())
        return DVP_STATUS_FAILED;
    const Device &d = g_devices[size_t(present[index])];
    if (d.failEnum)
        return DVP_STATUS_FAILED;
    // memset followed by a copy of at most size - 1 bytes keeps each field NUL-terminated. A
    // longer serial or name is cut short.
    std::memset(info, 0, sizeof *info);
    std::strncpy(info->vendor, "SimDvp", sizeof info->vendor - 1);
    std::strncpy(info->model, "SimDvpModel", sizeof info->model - 1);
    std::strncpy(info->serial, d.serial.c_str(), sizeof info->serial - 1);
    std::strncpy(info->friendlyName, d.name.c_str(), sizeof info->friendlyName - 1);
    return DVP_STATUS_OK;
}

dvpStatus dvpOpenByName(const char *name, int mode, dvpHandle *handle)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!name || !handle)
        return DVP_STATUS_FAILED;
    // The first device whose name matches decides the result. If it is absent, set to fail, or
    // already open, the call fails without trying a later device with the same name. mode is only
    // recorded.
    for (size_t i = 0; i < g_devices.size(); ++i) {
        Device &d = g_devices[i];
        if (d.name != name)
            continue;
        if (!d.present || d.failOpen || d.open)
            return DVP_STATUS_FAILED;
        d.open = true;
        d.state = DVP_STREAM_STOPPED;
        record(&d, "dvpOpenByName " + d.name + " " + std::to_string(mode));
        *handle = dvpHandle(i + 1);
        return DVP_STATUS_OK;
    }
    return DVP_STATUS_FAILED;
}

dvpStatus dvpClose(dvpHandle h)
{
    // The device is not required to be open, so closing twice records twice and succeeds both
    // times. No stall applies here.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = byHandle(h);
    if (!d)
        return DVP_STATUS_FAILED;
    record(d, "dvpClose");
    d->open = false;
    d->state = DVP_STREAM_STOPPED;
    // Clearing the callbacks stops DvpSim_PushFrame and DvpSim_Disconnect from calling back into a
    // closed client.
    d->eventCb = nullptr;
    d->streamCb = nullptr;
    return DVP_STATUS_OK;
}

dvpStatus dvpIsValid(dvpHandle h, int *valid)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = byHandle(h);
    if (!valid)
        return DVP_STATUS_FAILED;
    *valid = d && d->open && d->present ? 1 : 0;
    return DVP_STATUS_OK;
}

dvpStatus dvpGetStreamState(dvpHandle h, int *state) { DVP_GET(d->state, state); }

dvpStatus dvpStart(dvpHandle h)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpStart");
    // A running stream is required before DvpSim_PushFrame delivers frames.
    d->state = DVP_STREAM_RUNNING;
    return DVP_STATUS_OK;
}

dvpStatus dvpStop(dvpHandle h)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpStop");
    d->state = DVP_STREAM_STOPPED;
    return DVP_STATUS_OK;
}

dvpStatus dvpSetGammaState(dvpHandle h, int on)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetGammaState " + std::to_string(on));
    return DVP_STATUS_OK;
}

dvpStatus dvpSetContrastState(dvpHandle h, int on)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetContrastState " + std::to_string(on));
    return DVP_STATUS_OK;
}

dvpStatus dvpSetSharpnessState(dvpHandle h, int on)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetSharpnessState " + std::to_string(on));
    return DVP_STATUS_OK;
}

dvpStatus dvpSetTargetFormat(dvpHandle h, int format)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetTargetFormat " + std::to_string(format));
    return DVP_STATUS_OK;
}

dvpStatus dvpSetConfigString(dvpHandle h, const char *name, const char *value)
{
    DVP_OPEN_DEVICE(h);
    record(d, std::string("dvpSetConfigString ") + (name ? name : "") + " " + (value ? value : ""));
    return DVP_STATUS_OK;
}

dvpStatus dvpSetAeOperation(dvpHandle h, int operation)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetAeOperation " + std::to_string(operation));
    return DVP_STATUS_OK;
}

dvpStatus dvpGetRoi(dvpHandle h, DvpRegion *roi) { DVP_GET(d->roi, roi); }

dvpStatus dvpSetRoi(dvpHandle h, DvpRegion roi)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetRoi " + std::to_string(roi.x) + " " + std::to_string(roi.y) + " " +
                  std::to_string(roi.w) + " " + std::to_string(roi.h));
    d->roi = roi;
    return DVP_STATUS_OK;
}

dvpStatus dvpSetLinkTimeout(dvpHandle h, unsigned int ms)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetLinkTimeout " + std::to_string(ms));
    return DVP_STATUS_OK;
}

dvpStatus dvpRegisterEventCallback(dvpHandle h, DvpEventCallback cb, int event, void *context)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpRegisterEventCallback " + std::to_string(event));
    // Only the disconnect event is stored, and a second registration replaces the first. Other
    // events are recorded but ignored.
    if (event == DVP_EVENT_DISCONNECTED) {
        d->eventCb = cb;
        d->eventCtx = context;
    }
    return DVP_STATUS_OK;
}

dvpStatus dvpRegisterStreamCallback(dvpHandle h, DvpStreamCallback cb, int event, void *context)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpRegisterStreamCallback " + std::to_string(event));
    // Only the frame event stores the callback. Registering again replaces it.
    if (event == DVP_STREAM_EVENT_FRAME) {
        d->streamCb = cb;
        d->streamCtx = context;
    }
    return DVP_STATUS_OK;
}

// num uses %g, so 12500 is recorded as "dvpSetExposure 12500" and 1234567 as "dvpSetExposure
// 1.23457e+06".
dvpStatus dvpSetExposure(dvpHandle h, double us) { DVP_SET("dvpSetExposure", d->exposureUs, us, num(us)); }
dvpStatus dvpGetExposure(dvpHandle h, double *us) { DVP_GET(d->exposureUs, us); }
dvpStatus dvpSetAnalogGain(dvpHandle h, float gain) { DVP_SET("dvpSetAnalogGain", d->gain, gain, num(gain)); }
dvpStatus dvpGetAnalogGain(dvpHandle h, float *gain) { DVP_GET(d->gain, gain); }
dvpStatus dvpSetSharpness(dvpHandle h, int value) { DVP_SET("dvpSetSharpness", d->sharpness, value, std::to_string(value)); }
dvpStatus dvpGetSharpness(dvpHandle h, int *value) { DVP_GET(d->sharpness, value); }
dvpStatus dvpSetContrast(dvpHandle h, int value) { DVP_SET("dvpSetContrast", d->contrast, value, std::to_string(value)); }
dvpStatus dvpGetContrast(dvpHandle h, int *value) { DVP_GET(d->contrast, value); }
dvpStatus dvpSetGamma(dvpHandle h, int value) { DVP_SET("dvpSetGamma", d->gamma, value, std::to_string(value)); }
dvpStatus dvpGetGamma(dvpHandle h, int *value) { DVP_GET(d->gamma, value); }

dvpStatus dvpSetTriggerState(dvpHandle h, int on)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetTriggerState " + std::to_string(on));
    return DVP_STATUS_OK;
}

dvpStatus dvpSetTriggerSource(dvpHandle h, int source)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpSetTriggerSource " + std::to_string(source));
    return DVP_STATUS_OK;
}

dvpStatus dvpLoadDefault(dvpHandle h)
{
    DVP_OPEN_DEVICE(h);
    record(d, "dvpLoadDefault");
    d->exposureUs = d->defExposureUs;
    d->gain = d->defGain;
    d->sharpness = d->defSharpness;
    d->contrast = d->defContrast;
    d->gamma = d->defGamma;
    // A 1920x1080 device gets {0, 0, 960, 540}.
    d->roi = {0, 0, d->width / 2, d->height / 2};  // factory settings forget the region
    return DVP_STATUS_OK;
}

// ---- Simulation ----

void DvpSim_Reset(void)
{
    // Device indices start again at 0, so a handle kept from before the reset can name a newly
    // added device.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_devices.clear();
    g_refreshFails = false;
}

// Returns the new device's index. Its region covers the full size, it starts present and closed,
// and null strings become empty.
int DvpSim_AddDevice(const char *serial, const char *name, int width, int height)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device d;
    d.serial = serial ? serial : "";
    d.name = name ? name : "";
    d.width = width;
    d.height = height;
    d.roi = {0, 0, width, height};
    g_devices.push_back(d);
    return int(g_devices.size()) - 1;
}

void DvpSim_SetOpenFailure(int device, int fail)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // The fault setters ignore an index that is out of range.
    if (Device *d = byIndex(device))
        d->failOpen = fail != 0;
}

void DvpSim_SetRefreshFailure(int fail)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_refreshFails = fail != 0;
}

void DvpSim_SetEnumFailure(int device, int fail)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = byIndex(device))
        d->failEnum = fail != 0;
}

void DvpSim_SetPresent(int device, int present)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Only presence changes; the open flag and stream state stay as they are.
    if (Device *d = byIndex(device))
        d->present = present != 0;
}

void DvpSim_SetDefaults(int device, double exposureUs, float gain, int sharpness, int contrast,
                        int gamma)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = byIndex(device)) {
        d->defExposureUs = exposureUs;
        d->defGain = gain;
        d->defSharpness = sharpness;
        d->defContrast = contrast;
        d->defGamma = gamma;
    }
}

int DvpSim_PushFrame(int device, int format, const unsigned char *data, unsigned int bytes,
                     int width, int height)
{
    DvpStreamCallback cb = nullptr;
    void *ctx = nullptr;
    DvpFrame frame{};
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        Device *d = byIndex(device);
        // Returns 0 unless the device is open, running and has a frame callback. frameId counts
        // delivered frames, starting at 1.
        if (!d || !d->open || d->state != DVP_STREAM_RUNNING || !d->streamCb)
            return 0;
        cb = d->streamCb;
        ctx = d->streamCtx;
        frame.format = format;
        frame.width = width;
        frame.height = height;
        frame.bytes = bytes;
        frame.frameId = ++d->frameId;
    }
    // The callback runs outside the lock, on the caller's thread, with the caller's own buffer.
    // That buffer must stay valid until the callback returns.
    cb(dvpHandle(device + 1), DVP_STREAM_EVENT_FRAME, ctx, &frame,
       const_cast<unsigned char *>(data));
    return 1;
}

void DvpSim_Disconnect(int device)
{
    DvpEventCallback cb = nullptr;
    void *ctx = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        Device *d = byIndex(device);
        if (!d)
            return;
        // The device stays marked open, so only dvpIsValid and DvpSim_PushFrame see the loss.
        d->present = false;
        d->state = DVP_STREAM_STOPPED;
        cb = d->eventCb;
        ctx = d->eventCtx;
    }
    if (cb)
        cb(dvpHandle(device + 1), DVP_EVENT_DISCONNECTED, ctx, 0);
}

int DvpSim_StreamState(int device)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = byIndex(device);
    // Returns -1 for an unknown or closed device.
    return d && d->open ? d->state : -1;
}

int DvpSim_Calls(int device, char *buffer, int size)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = byIndex(device);
    if (!d || !buffer || size <= 0)
        return 0;
    // With a 100-character log and a size of 64, 63 bytes are copied, a NUL follows, and 100 is
    // returned, so the caller can detect the cut.
    const size_t n = std::min(size_t(size - 1), d->calls.size());
    std::memcpy(buffer, d->calls.data(), n);
    buffer[n] = 0;
    return int(d->calls.size());
}

void DvpSim_SetCallDelay(int device, const char *call, int ms)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (Device *d = byIndex(device); d && call)
        d->delayMs[call] = ms;
}

unsigned long long DvpSim_LastCallThread(int device)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Device *d = byIndex(device);
    // Returns 0 for an unknown device or one with no recorded call.
    return d ? d->lastCallThread : 0;
}

void DvpSim_ClearCalls(int device)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Only the log is cleared; lastCallThread is kept.
    if (Device *d = byIndex(device))
        d->calls.clear();
}

}  // extern "C"
