// Frames of 1920 x 1080 from Aravis' fake GigE Vision camera through HikCamera: frames per
// second delivered through grabFrame, and the CPU cost of the frame callback path expressed
// in memcpy equivalents of the delivered frame, measured in the same run.
#include "camera/hikcamera.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {
const char *kSerial = "MMBENCH001";
QProcess *g_fake = nullptr;

struct Format {
    unsigned pixelType;
    bool colour;
    int bytesPerPixel;
};
const Format kFormats[] = {{MV_PIXEL_MONO8, false, 1}, {MV_PIXEL_RGB8, true, 3}};

// Opens the fake camera at 1920 x 1080 in the given pixel format (the fake GigE Vision
// camera keeps its settings between connections).
std::unique_ptr<HikCamera> openFake(const Format &f)
{
    HikCamera proto;
    for (int attempt = 0; attempt < 10; ++attempt) {
        for (const CameraDescriptor &d : proto.enumerate()) {
            if (QByteArray(d.serial) != kSerial)
                continue;
            std::unique_ptr<HikCamera> cam(static_cast<HikCamera *>(proto.create(d)));
            cam->setColorMode(f.colour);
            if (!cam->open())
                return nullptr;
            MV_CC_SetIntValue(cam->handle(), "Width", 1920);
            MV_CC_SetIntValue(cam->handle(), "Height", 1080);
            MV_CC_SetEnumValue(cam->handle(), "PixelFormat", f.pixelType);
            if (!cam->open())  // again, so it reads the new size
                return nullptr;
            return cam;
        }
        QThread::msleep(300);
    }
    return nullptr;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// CPU time (whole process, so work OpenCV spreads over threads counts) of one plain copy.
double memcpySeconds(size_t bytes)
{
    std::vector<uchar> a(bytes, 1), b(bytes, 0);
    const int runs = 200;
    const double t0 = processCpuSeconds();
    for (int i = 0; i < runs; ++i) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    return (processCpuSeconds() - t0) / runs;
}
}  // namespace

// Baseline: a plain copy of one delivered frame.
static void BM_MemcpyFrame(benchmark::State &state)
{
    const Format &f = kFormats[state.range(0)];
    const size_t bytes = size_t(1920) * 1080 * size_t(f.bytesPerPixel);
    std::vector<uchar> a(bytes, 1), b(bytes, 0);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetLabel(f.colour ? "RGB8" : "Mono8");
}
BENCHMARK(BM_MemcpyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The SDK frame callback (conversion and copy under the camera mutex) on one delivered frame,
// with its cost as memcpy equivalents of that frame.
static void BM_CallbackPath(benchmark::State &state)
{
    const Format &f = kFormats[state.range(0)];
    auto cam = openFake(f);
    if (!cam) {
        state.SkipWithError("the fake camera is not reachable");
        return;
    }
    const size_t bytes = size_t(1920) * 1080 * size_t(f.bytesPerPixel);
    std::vector<uchar> frame(bytes);
    for (size_t i = 0; i < bytes; ++i)
        frame[i] = uchar(i * 7);
    MvFrameInfo info{};
    info.width = 1920;
    info.height = 1080;
    info.pixelType = f.pixelType;
    info.frameLength = unsigned(bytes);
    const double copy = memcpySeconds(bytes);
    const double t0 = processCpuSeconds();
    for (auto _ : state)
        HikCamera::imageCallback(frame.data(), &info, cam.get());
    const double perFrame =
        (processCpuSeconds() - t0) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["memcpy_equivalents"] = perFrame / copy;
    state.counters["memcpy_us"] = copy * 1e6;
    state.SetLabel(f.colour ? "RGB8 -> B,G,R,0" : "Mono8");
}
BENCHMARK(BM_CallbackPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Frames per second delivered through grabFrame while the fake camera streams at its
// highest rate over 127.0.0.1.
static void BM_GrabFrameRate(benchmark::State &state)
{
    const Format &f = kFormats[state.range(0)];
    auto cam = openFake(f);
    if (!cam) {
        state.SkipWithError("the fake camera is not reachable");
        return;
    }
    MvFloatValue rate{};
    MV_CC_GetFloatValue(cam->handle(), "AcquisitionFrameRate", &rate);
    MV_CC_SetFloatValue(cam->handle(), "AcquisitionFrameRate", rate.max);
    if (!cam->startGrabbing()) {
        state.SkipWithError("grabbing did not start");
        return;
    }
    std::vector<uchar> dest(size_t(cam->frameBytes()));
    int64_t frames = 0;
    for (auto _ : state) {
        // One iteration = one new frame seen by the poll.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!cam->grabFrame(dest.data())) {
            if (std::chrono::steady_clock::now() > deadline) {
                state.SkipWithError("no frame for 5 s");
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ++frames;
    }
    cam->stopGrabbing();
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["max_rate_of_device"] = rate.max;
    state.SetLabel(f.colour ? "RGB8" : "Mono8");
}
BENCHMARK(BM_GrabFrameRate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("arv-fake-gv-camera-0.8"));
    QProcess fake;
    if (!program.isEmpty()) {
        fake.start(program, {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-s"),
                             QString::fromLatin1(kSerial)});
        fake.waitForStarted(5000);
        g_fake = &fake;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_fake) {
        fake.kill();
        fake.waitForFinished(3000);
    }
    return 0;
}
