// MVCameraControl on Aravis. A handle wraps one ArvCamera; frames come from a worker thread
// that pops the Aravis stream and calls the registered image callback; the device's
// control-lost signal becomes the disconnect exception.
#include "mvcameracontrol.h"

#include <arv.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Steady-clock milliseconds, so changes to the wall clock cannot make the watcher see a false gap.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Liveness probe: Aravis reports a lost GigE Vision device only after its own heartbeat
// retries (several seconds). While a device is open, the prober reads a bootstrap register
// every 100 ms and a watcher declares the device lost when neither an answer nor a complete
// frame came for kLostAfterMs. The watcher is apart from the prober (whose read to a dead
// device blocks) and from the caller's thread (which may be stuck in a feature access to the
// same device), so the loss is reported in time whatever the device calls are doing. The
// probe state is shared so a prober blocked in a read can finish after the handle is gone.
constexpr int64_t kLostAfterMs = 500;

// Shared by the handle, the detached prober and the watcher; the camera reference is dropped only
// when the last owner lets go, so a prober stuck in a read keeps a valid camera after the handle
// has closed.
struct ProbeState {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> lastAnswerMs{0};
    ArvCamera *camera = nullptr;  // own reference
    ~ProbeState()
    {
        if (camera)
            g_object_unref(camera);
    }
};

// Takes the state by value so it stays alive for the whole loop; each successful read of register
// 0 refreshes lastAnswerMs, and the loop notices stop within about 100 ms unless a read is
// blocked.
void probeLoop(std::shared_ptr<ProbeState> state)
{
    ArvDevice *device = arv_camera_get_device(state->camera);
    while (!state->stop.load()) {
        guint32 value = 0;
        GError *error = nullptr;
        if (arv_device_read_register(device, 0, &value, &error))
            state->lastAnswerMs = nowMs();
        if (error)
            g_error_free(error);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// camera is non-null only while the device is open and stream only while grabbing; callbackMutex
// guards both callback pairs, which readers copy under the lock and then call without it.
struct Handle {
    MvDeviceInfo info{};
    ArvCamera *camera = nullptr;
    ArvStream *stream = nullptr;
    gulong controlLostId = 0;
    std::thread worker;
    std::atomic<bool> running{false};
    std::mutex callbackMutex;
    MvImageCallback imageCb = nullptr;
    void *imageUser = nullptr;
    MvExceptionCallback exceptionCb = nullptr;
    void *exceptionUser = nullptr;
    // Set by the first loss report of an open and cleared by MV_CC_OpenDevice; it also decides
    // whether the stream and camera are released on a detached thread.
    std::atomic<bool> lostReported{false};
    std::shared_ptr<ProbeState> probe;
    std::thread watcher;
    std::atomic<bool> watching{false};
};

std::mutex g_enumMutex;
// Each MV_CC_EnumDevices replaces this vector, so pointers from an earlier list no longer point to
// valid storage.
std::vector<MvDeviceInfo> g_devices;  // storage behind the pointers handed out
bool g_fakeEnabled = false;
std::mutex g_openMutex;
// Keyed by deviceId; an entry is added before the device is opened and removed on open failure or
// close.
std::set<std::string> g_openIds;  // devices opened with exclusive access by this process

// Zero-fills the whole buffer and copies at most capacity-1 characters, so the result is always
// terminated; null text leaves an empty string.
void copyText(char *dest, size_t capacity, const char *text)
{
    std::memset(dest, 0, capacity);
    if (text)
        std::strncpy(dest, text, capacity - 1);
}

// Null for a null handle or a closed device; findFeature then returns null, so feature calls on
// such a handle return MV_E_SUPPORT.
ArvDevice *deviceOf(void *handle)
{
    Handle *h = static_cast<Handle *>(handle);
    return h && h->camera ? arv_camera_get_device(h->camera) : nullptr;
}

// Older GigE Vision cameras name some features with an Abs or Raw suffix.
ArvGcNode *findFeature(ArvDevice *device, const char *name)
{
    if (!device || !name)
        return nullptr;
    if (ArvGcNode *node = arv_device_get_feature(device, name))
        return node;
    // Consulted only when the plain name is missing: for example, if "Gain" is absent, "GainRaw"
    // is tried; names not in the table give null.
    static const char *const aliases[][2] = {
        {"ExposureTime", "ExposureTimeAbs"}, {"Gain", "GainRaw"},
        {"AcquisitionFrameRate", "AcquisitionFrameRateAbs"}, {"Gamma", "GammaAbs"},
        {"Sharpness", "SharpnessRaw"}, {"GevHeartbeatTimeout", "GevHeartbeatTimeoutRaw"}};
    for (const auto &alias : aliases)
        if (std::strcmp(alias[0], name) == 0)
            return arv_device_get_feature(device, alias[1]);
    return nullptr;
}

// Frees the error and discards its details, mapping any error to MV_E_GC_GENERIC and no error to
// MV_OK.
int failed(GError *error)
{
    if (!error)
        return MV_OK;
    g_error_free(error);
    return int(MV_E_GC_GENERIC);
}

void reportLost(Handle *h)
{
    // The exchange lets only the first caller through, so the control-lost signal and the watcher
    // together raise at most one disconnect per open.
    if (h->lostReported.exchange(true))
        return;
    MvExceptionCallback cb;
    void *u;
    {
        std::lock_guard<std::mutex> lock(h->callbackMutex);
        cb = h->exceptionCb;
        u = h->exceptionUser;
    }
    // Called outside callbackMutex, so the callback can re-register callbacks on this handle
    // without deadlocking on the non-recursive mutex.
    if (cb)
        cb(MV_EXCEPTION_DEV_DISCONNECT, u);
}

void onControlLost(ArvDevice *, gpointer user)
{
    reportLost(static_cast<Handle *>(user));
}

// Checks every 50 ms: with the last answer at t=1000, the check at t=1550 sees a gap of 550 > 500
// and reports loss. Later reports return at once, and stopProbe must join this thread before the
// handle goes away.
void watchLoop(Handle *h, std::shared_ptr<ProbeState> probe)
{
    while (h->watching.load()) {
        if (nowMs() - probe->lastAnswerMs.load() > kLostAfterMs)
            reportLost(h);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The probe takes its own camera reference, and lastAnswerMs is seeded with the current time so
// the watcher does not report at once; the prober is detached while the watcher stays joinable.
void startProbe(Handle *h)
{
    h->probe = std::make_shared<ProbeState>();
    h->probe->camera = ARV_CAMERA(g_object_ref(h->camera));
    h->probe->lastAnswerMs = nowMs();
    std::thread(probeLoop, h->probe).detach();
    h->watching = true;
    h->watcher = std::thread(watchLoop, h, h->probe);
}

void stopProbe(Handle *h)
{
    // The watcher is stopped and joined first, so no loss report arrives after this returns; the
    // prober is only signalled, because its read may be blocked on a dead device.
    h->watching = false;
    if (h->watcher.joinable())
        h->watcher.join();
    if (h->probe) {
        h->probe->stop = true;
        // Drops only the handle's share; the prober's copy keeps the state until its loop ends.
        h->probe.reset();
    }
}

// Pops with a 100000 µs (100 ms) timeout, so a cleared running flag is noticed within about one
// timeout. Buffers of every status are pushed back, keeping the pool in circulation, so frame data
// is valid only during the callback.
void workerLoop(Handle *h)
{
    while (h->running.load()) {
        ArvBuffer *buffer = arv_stream_timeout_pop_buffer(h->stream, 100000);
        if (!buffer)
            continue;
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            if (h->probe)
                h->probe->lastAnswerMs = nowMs();  // a complete frame proves the device alive
            size_t size = 0;
            const void *data = arv_buffer_get_data(buffer, &size);
            MvFrameInfo info{};
            // Width and height are cut to 16 bits and the frame id to 32 bits.
            info.width = (unsigned short)arv_buffer_get_image_width(buffer);
            info.height = (unsigned short)arv_buffer_get_image_height(buffer);
            info.pixelType = arv_buffer_get_image_pixel_format(buffer);
            info.frameNumber = (unsigned int)arv_buffer_get_frame_id(buffer);
            info.frameLength = (unsigned int)size;
            MvImageCallback cb;
            void *u;
            {
                std::lock_guard<std::mutex> lock(h->callbackMutex);
                cb = h->imageCb;
                u = h->imageUser;
            }
            if (cb)
                cb(static_cast<unsigned char *>(const_cast<void *>(data)), &info, u);
        }
        arv_stream_push_buffer(h->stream, buffer);
    }
}

}  // namespace

extern "C" {

// Registers the Fake interface at most once per process, under g_enumMutex.
void MvSim_EnableFakeInterface(void)
{
    std::lock_guard<std::mutex> lock(g_enumMutex);
    if (!g_fakeEnabled) {
        arv_enable_interface("Fake");
        g_fakeEnabled = true;
    }
}

int MV_CC_EnumDevices(unsigned int layers, MvDeviceInfoList *list)
{
    if (!list)
        return int(MV_E_PARAMETER);
    const char *fake = std::getenv("MV_ARAVIS_FAKE");
    // Runs before the lock below is taken, because MvSim_EnableFakeInterface locks the same
    // non-recursive mutex.
    if (fake && std::strcmp(fake, "1") == 0)
        MvSim_EnableFakeInterface();
    std::lock_guard<std::mutex> lock(g_enumMutex);
    arv_update_device_list();
    const unsigned n = arv_get_n_devices();
    std::vector<MvDeviceInfo> found;
    // Stops at MV_MAX_DEVICES entries and skips devices outside the layers mask; any protocol
    // other than USB3Vision counts as GigE.
    for (unsigned i = 0; i < n && found.size() < MV_MAX_DEVICES; ++i) {
        const char *protocol = arv_get_device_protocol(i);
        const bool usb = protocol && std::strcmp(protocol, "USB3Vision") == 0;
        const unsigned layer = usb ? MV_USB_DEVICE : MV_GIGE_DEVICE;
        if (!(layers & layer))
            continue;
        MvDeviceInfo info{};
        info.layerType = layer;
        // The "GEV:" prefix is added for USB devices as well.
        const std::string manufacturer =
            std::string("GEV:") + (arv_get_device_vendor(i) ? arv_get_device_vendor(i) : "");
        copyText(info.manufacturerName, sizeof info.manufacturerName, manufacturer.c_str());
        copyText(info.modelName, sizeof info.modelName, arv_get_device_model(i));
        copyText(info.serialNumber, sizeof info.serialNumber, arv_get_device_serial_nbr(i));
        copyText(info.address, sizeof info.address, usb ? "" : arv_get_device_address(i));
        copyText(info.deviceId, sizeof info.deviceId, arv_get_device_id(i));
        found.push_back(info);
    }
    // The returned pointers point into g_devices; slots past deviceCount are set to null.
    g_devices = found;
    list->deviceCount = unsigned(g_devices.size());
    for (size_t i = 0; i < MV_MAX_DEVICES; ++i)
        list->devices[i] = i < g_devices.size() ? &g_devices[i] : nullptr;
    return MV_OK;
}

int MV_CC_CreateHandle(void **handle, const MvDeviceInfo *info)
{
    if (!handle || !info)
        return int(MV_E_PARAMETER);
    // The device info is copied, so the caller's struct need not outlive the handle; nothing is
    // opened yet.
    Handle *h = new Handle;
    h->info = *info;
    *handle = h;
    return MV_OK;
}

int MV_CC_DestroyHandle(void *handle)
{
    Handle *h = static_cast<Handle *>(handle);
    if (!h)
        return int(MV_E_HANDLE);
    // Closing first stops the worker, watcher and signal handler, all of which hold h, before it
    // is freed.
    MV_CC_CloseDevice(h);
    delete h;
    return MV_OK;
}

// The access mode and the second argument are ignored.
int MV_CC_OpenDevice(void *handle, unsigned int, unsigned short)
{
    Handle *h = static_cast<Handle *>(handle);
    if (!h)
        return int(MV_E_HANDLE);
    if (h->camera)
        return int(MV_E_CALLORDER);
    {
        // Exclusive access: a device this process holds open is refused a second time.
        std::lock_guard<std::mutex> lock(g_openMutex);
        // Reserving the id before arv_camera_new means two opens of the same device cannot both
        // succeed; a failed open releases the reservation below.
        if (!g_openIds.insert(h->info.deviceId).second)
            return int(MV_E_ACCESS_DENIED);
    }
    GError *error = nullptr;
    h->camera = arv_camera_new(h->info.deviceId, &error);
    if (!h->camera) {
        if (error)
            g_error_free(error);
        std::lock_guard<std::mutex> lock(g_openMutex);
        g_openIds.erase(h->info.deviceId);
        return int(MV_E_ACCESS_DENIED);
    }
    // Cleared so this open can report its own loss and its close releases the camera normally.
    h->lostReported = false;
    h->controlLostId = g_signal_connect(arv_camera_get_device(h->camera), "control-lost",
                                        G_CALLBACK(onControlLost), h);
    // Started only after the signal is connected, so both loss paths are active from the start.
    startProbe(h);
    return MV_OK;
}

int MV_CC_CloseDevice(void *handle)
{
    Handle *h = static_cast<Handle *>(handle);
    if (!h)
        return int(MV_E_HANDLE);
    // The order matters: the worker (which writes probe->lastAnswerMs) is joined before stopProbe
    // resets the probe, and the signal is disconnected before the camera reference is dropped.
    MV_CC_StopGrabbing(h);
    stopProbe(h);
    if (h->camera) {
        if (h->controlLostId)
            g_signal_handler_disconnect(arv_camera_get_device(h->camera), h->controlLostId);
        h->controlLostId = 0;
        if (h->lostReported.load()) {
            // Releasing a lost GigE Vision device waits for its timeouts: not on this thread.
            std::thread([camera = h->camera] { g_object_unref(camera); }).detach();
        } else {
            g_object_unref(h->camera);
        }
        h->camera = nullptr;
        std::lock_guard<std::mutex> lock(g_openMutex);
        // Freeing the id lets the device be opened again, even while a detached release is still
        // running.
        g_openIds.erase(h->info.deviceId);
    }
    return MV_OK;
}

int MV_CC_RegisterImageCallBack(void *handle, MvImageCallback cb, void *user)
{
    Handle *h = static_cast<Handle *>(handle);
    if (!h)
        return int(MV_E_HANDLE);
    // A null cb stops delivery; the lock keeps the pair consistent with the worker's copy.
    std::lock_guard<std::mutex> lock(h->callbackMutex);
    h->imageCb = cb;
    h->imageUser = user;
    return MV_OK;
}

int MV_CC_RegisterExceptionCallBack(void *handle, MvExceptionCallback cb, void *user)
{
    Handle *h = static_cast<Handle *>(handle);
    if (!h)
        return int(MV_E_HANDLE);
    std::lock_guard<std::mutex> lock(h->callbackMutex);
    h->exceptionCb = cb;
    h->exceptionUser = user;
    return MV_OK;
}

int MV_CC_StartGrabbing(void *handle)
{
    Handle *h = static_cast<Handle *>(handle);
    if (!h || !h->camera)
        return int(MV_E_HANDLE);
    // A second start while running succeeds without doing anything.
    if (h->running)
        return MV_OK;
    GError *error = nullptr;
    if (arv_camera_is_gv_device(h->camera))
        arv_camera_gv_auto_packet_size(h->camera, nullptr);
    h->stream = arv_camera_create_stream(h->camera, nullptr, nullptr, &error);
    // Returns MV_E_RESOURCE whether or not an error was set; failed() is called only to free it.
    if (!h->stream)
        return failed(error) ? int(MV_E_RESOURCE) : int(MV_E_RESOURCE);
    // Eight buffers of the payload size are queued; a failed or negative payload query gives
    // zero-sized buffers.
    const gint payload = arv_camera_get_payload(h->camera, nullptr);
    for (int i = 0; i < 8; ++i)
        arv_stream_push_buffer(h->stream, arv_buffer_new(size_t(payload > 0 ? payload : 0), nullptr));
    arv_camera_set_acquisition_mode(h->camera, ARV_ACQUISITION_MODE_CONTINUOUS, nullptr);
    // On error the stream, with its queued buffers, is released and the GenICam error code is
    // returned.
    arv_camera_start_acquisition(h->camera, &error);
    if (error) {
        g_object_unref(h->stream);
        h->stream = nullptr;
        return failed(error);
    }
    // running is set before the thread starts, so the worker does not leave its loop at once.
    h->running = true;
    h->worker = std::thread(workerLoop, h);
    return MV_OK;
}

int MV_CC_StopGrabbing(void *handle)
{
    Handle *h = static_cast<Handle *>(handle);
    if (!h)
        return int(MV_E_HANDLE);
    if (!h->running)
        return MV_OK;
    // The worker is joined before the stream is released, because it pops from and pushes to the
    // stream.
    h->running = false;
    if (h->worker.joinable())
        h->worker.join();
    // A lost device is not spoken to any more (every request would wait for its timeouts).
    if (h->camera && !h->lostReported.load())
        arv_camera_stop_acquisition(h->camera, nullptr);
    if (h->stream) {
        if (h->lostReported.load())
            std::thread([stream = h->stream] { g_object_unref(stream); }).detach();
        else
            g_object_unref(h->stream);
        h->stream = nullptr;
    }
    return MV_OK;
}

// Enumerations are set by integer value and plain integer nodes are also accepted; any other node
// type gives MV_E_SUPPORT.
int MV_CC_SetEnumValue(void *handle, const char *name, unsigned int value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node)
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    if (ARV_IS_GC_ENUMERATION(node))
        arv_gc_enumeration_set_int_value(ARV_GC_ENUMERATION(node), gint64(value), &error);
    else if (ARV_IS_GC_INTEGER(node))
        arv_gc_integer_set_value(ARV_GC_INTEGER(node), gint64(value), &error);
    else
        return int(MV_E_SUPPORT);
    return failed(error);
}

int MV_CC_SetEnumValueByString(void *handle, const char *name, const char *entry)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !entry || !ARV_IS_GC_ENUMERATION(node))
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(node), entry, &error);
    return failed(error);
}

int MV_CC_GetEnumValue(void *handle, const char *name, MvEnumValue *value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !value)
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    // Cleared first, so integer nodes and failed reads report an empty symbol.
    std::memset(value->currentSymbol, 0, sizeof value->currentSymbol);
    if (ARV_IS_GC_ENUMERATION(node)) {
        value->current = unsigned(arv_gc_enumeration_get_int_value(ARV_GC_ENUMERATION(node), &error));
        if (!error)
            copyText(value->currentSymbol, sizeof value->currentSymbol,
                     arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(node), &error));
    }
    else if (ARV_IS_GC_INTEGER(node))
        value->current = unsigned(arv_gc_integer_get_value(ARV_GC_INTEGER(node), &error));
    else
        return int(MV_E_SUPPORT);
    return failed(error);
}

int MV_CC_SetFloatValue(void *handle, const char *name, float value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node)
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    if (ARV_IS_GC_FLOAT(node))
        arv_gc_float_set_value(ARV_GC_FLOAT(node), double(value), &error);
    else if (ARV_IS_GC_INTEGER(node))
        arv_gc_integer_set_value(ARV_GC_INTEGER(node), gint64(value + (value < 0 ? -0.5f : 0.5f)), &error);
    else
        return int(MV_E_SUPPORT);
    return failed(error);
}

int MV_CC_GetFloatValue(void *handle, const char *name, MvFloatValue *value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !value)
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    // Reading stops at the first error; the fields after it keep their previous contents.
    if (ARV_IS_GC_FLOAT(node)) {
        ArvGcFloat *f = ARV_GC_FLOAT(node);
        value->current = float(arv_gc_float_get_value(f, &error));
        if (!error)
            value->min = float(arv_gc_float_get_min(f, &error));
        if (!error)
            value->max = float(arv_gc_float_get_max(f, &error));
    } else if (ARV_IS_GC_INTEGER(node)) {
        ArvGcInteger *n = ARV_GC_INTEGER(node);
        value->current = float(arv_gc_integer_get_value(n, &error));
        if (!error)
            value->min = float(arv_gc_integer_get_min(n, &error));
        if (!error)
            value->max = float(arv_gc_integer_get_max(n, &error));
    } else {
        return int(MV_E_SUPPORT);
    }
    return failed(error);
}

int MV_CC_SetIntValue(void *handle, const char *name, long long value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node)
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    if (ARV_IS_GC_INTEGER(node))
        arv_gc_integer_set_value(ARV_GC_INTEGER(node), value, &error);
    else if (ARV_IS_GC_FLOAT(node))
        arv_gc_float_set_value(ARV_GC_FLOAT(node), double(value), &error);
    else
        return int(MV_E_SUPPORT);
    return failed(error);
}

int MV_CC_GetIntValue(void *handle, const char *name, MvIntValue *value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !value)
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    if (ARV_IS_GC_INTEGER(node)) {
        ArvGcInteger *n = ARV_GC_INTEGER(node);
        value->current = arv_gc_integer_get_value(n, &error);
        if (!error)
            value->min = arv_gc_integer_get_min(n, &error);
        if (!error)
            value->max = arv_gc_integer_get_max(n, &error);
        if (!error)
            value->increment = arv_gc_integer_get_inc(n, &error);
    } else if (ARV_IS_GC_FLOAT(node)) {
        ArvGcFloat *f = ARV_GC_FLOAT(node);
        // Float values are truncated toward zero, and the increment is always reported as 1.
        value->current = (long long)arv_gc_float_get_value(f, &error);
        if (!error)
            value->min = (long long)arv_gc_float_get_min(f, &error);
        if (!error)
            value->max = (long long)arv_gc_float_get_max(f, &error);
        value->increment = 1;
    } else {
        return int(MV_E_SUPPORT);
    }
    return failed(error);
}

int MV_CC_SetBoolValue(void *handle, const char *name, int value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !ARV_IS_GC_BOOLEAN(node))
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    arv_gc_boolean_set_value(ARV_GC_BOOLEAN(node), value ? TRUE : FALSE, &error);
    return failed(error);
}

int MV_CC_GetBoolValue(void *handle, const char *name, int *value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !value || !ARV_IS_GC_BOOLEAN(node))
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    *value = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(node), &error) ? 1 : 0;
    return failed(error);
}

int MV_CC_SetCommandValue(void *handle, const char *name)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !ARV_IS_GC_COMMAND(node))
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    arv_gc_command_execute(ARV_GC_COMMAND(node), &error);
    return failed(error);
}

int MV_CC_GetStringValue(void *handle, const char *name, MvStringValue *value)
{
    ArvGcNode *node = findFeature(deviceOf(handle), name);
    if (!node || !value || !ARV_IS_GC_STRING(node))
        return int(MV_E_SUPPORT);
    GError *error = nullptr;
    const char *text = arv_gc_string_get_value(ARV_GC_STRING(node), &error);
    // Longer strings are cut to fit value->current; a null text gives an empty string.
    copyText(value->current, sizeof value->current, text);
    return failed(error);
}

// Goes through findFeature, so cameras that only expose ExposureTimeAbs also work; the getters
// below do the same with their own names.
int MV_CC_GetExposureTime(void *handle, MvFloatValue *value)
{
    return MV_CC_GetFloatValue(handle, "ExposureTime", value);
}

int MV_CC_GetGain(void *handle, MvFloatValue *value) { return MV_CC_GetFloatValue(handle, "Gain", value); }
int MV_CC_GetGamma(void *handle, MvFloatValue *value) { return MV_CC_GetFloatValue(handle, "Gamma", value); }
int MV_CC_GetSharpness(void *handle, MvIntValue *value) { return MV_CC_GetIntValue(handle, "Sharpness", value); }

int MV_CC_ConvertPixelType(void *, MvConvertParam *p)
{
    // Only RGB8 output is produced, and the handle is not used.
    if (!p || !p->srcData || !p->dstBuffer || p->dstPixelType != MV_PIXEL_RGB8)
        return int(MV_E_PARAMETER);
    const int w = p->width, h = p->height;
    // For example, 640x480 gives 307200 pixels and need = 921600; Bayer and mono sources must hold
    // 307200 bytes, BGR and RGB sources 921600.
    const size_t pixels = size_t(w) * size_t(h);
    const size_t need = pixels * 3;
    if (p->dstBufferSize < need)
        return int(MV_E_PARAMETER);
    int code = -1;
    size_t srcBytes = pixels;
    int srcType = CV_8UC1;
    switch (p->srcPixelType) {
    case MV_PIXEL_MONO8: code = cv::COLOR_GRAY2RGB; break;
    // OpenCV names Bayer patterns by the second row, so RG in PFNC is BG in OpenCV.
    case MV_PIXEL_BAYER_RG8: code = cv::COLOR_BayerBG2RGB; break;
    case MV_PIXEL_BAYER_GR8: code = cv::COLOR_BayerGB2RGB; break;
    case MV_PIXEL_BAYER_GB8: code = cv::COLOR_BayerGR2RGB; break;
    case MV_PIXEL_BAYER_BG8: code = cv::COLOR_BayerRG2RGB; break;
    case MV_PIXEL_BGR8: code = cv::COLOR_BGR2RGB; srcBytes = need; srcType = CV_8UC3; break;
    // -2 marks a plain copy with no OpenCV conversion.
    case MV_PIXEL_RGB8: code = -2; srcBytes = need; break;
    default: return int(MV_E_SUPPORT);
    }
    if (p->srcLength < srcBytes)
        return int(MV_E_PARAMETER);
    if (code == -2) {
        std::memcpy(p->dstBuffer, p->srcData, need);
    } else {
        // Both Mats wrap the caller's buffers without copying; because dst already has the right
        // size and type, cvtColor writes straight into dstBuffer.
        const cv::Mat src(h, w, srcType, const_cast<unsigned char *>(p->srcData));
        cv::Mat dst(h, w, CV_8UC3, p->dstBuffer);
        cv::cvtColor(src, dst, code);
    }
    // The output is always tightly packed at width*height*3 bytes.
    p->dstLength = unsigned(need);
    return MV_OK;
}

}  // extern "C"
