// Detection engine benchmarks on the reference scene: a 1920 x 1080 grey frame with 20
// regions of about 200 x 200 (10 defect regions with 5 templates, 4 spot, 3 black/white area,
// 3 similarity), trained once and then run repeatedly.
//
// Baselines in the same run: a memcpy of the frame (BM_FrameCopy) and the plain OpenCV way of
// judging the same regions (BM_OpenCVBaseline_Reference: absdiff against one template,
// threshold, morphologyEx, findContours; inRange for the grey-range regions; matchTemplate for
// similarity).
//
// Allocations are counted two ways while a case runs: every cv::Mat buffer through a counting
// cv::MatAllocator installed as the default, and every C++ operator new. The counters report
// per-run counts and the largest single allocation, so a frame-sized allocation shows up as
// largest >= 2073600 bytes.

#include "common/referencescene.h"
#include "engine/clustomrect.h"
#include "engine/colorconverter.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// ---------------------------------------------------------------------------------------------
// Allocation counting

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_newCalls{0};
std::atomic<long> g_newBytes{0};
std::atomic<long> g_newLargest{0};

void noteLargest(std::atomic<long> &largest, long size)
{
    long seen = largest.load();
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
}

class CountingMatAllocator : public cv::MatAllocator {
public:
    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        cv::UMatData *u = base()->allocate(dims, sizes, type, data, step, flags, usage);
        if (u) {
            u->currAllocator = this;
            if (!data) {
                live += long(u->size);
                if (g_counting) {
                    ++calls;
                    bytes += long(u->size);
                    noteLargest(largest, long(u->size));
                }
            }
        }
        return u;
    }
    bool allocate(cv::UMatData *u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return base()->allocate(u, flags, usage);
    }
    void deallocate(cv::UMatData *u) const override
    {
        if (u && !(u->flags & cv::UMatData::USER_ALLOCATED))
            live -= long(u->size);
        base()->deallocate(u);
    }
    static cv::MatAllocator *base() { return cv::Mat::getStdAllocator(); }

    mutable std::atomic<long> calls{0};
    mutable std::atomic<long> bytes{0};
    mutable std::atomic<long> largest{0};
    mutable std::atomic<long> live{0};
};

CountingMatAllocator &matCounter()
{
    static CountingMatAllocator allocator;
    return allocator;
}

struct Counting {
    Counting()
    {
        matCounter().calls = 0;
        matCounter().bytes = 0;
        matCounter().largest = 0;
        g_newCalls = 0;
        g_newBytes = 0;
        g_newLargest = 0;
        g_counting = true;
    }
    void report(benchmark::State &state)
    {
        g_counting = false;
        const double runs = double(std::max<int64_t>(state.iterations(), 1));
        state.counters["mat_allocs_per_run"] = matCounter().calls / runs;
        state.counters["mat_bytes_per_run"] = matCounter().bytes / runs;
        state.counters["mat_largest"] = double(matCounter().largest);
        state.counters["new_per_run"] = g_newCalls / runs;
        state.counters["new_bytes_per_run"] = g_newBytes / runs;
        state.counters["new_largest"] = double(g_newLargest);
    }
};

} // namespace

void *operator new(std::size_t size)
{
    if (g_counting) {
        ++g_newCalls;
        g_newBytes += long(size);
        noteLargest(g_newLargest, long(size));
    }
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

// ---------------------------------------------------------------------------------------------
// The reference scene

namespace {

using namespace reference_scene;
using Reference = ReferenceScene;

Reference &reference()
{
    static Reference r;
    return r;
}

} // namespace

static void BM_FrameCopy(benchmark::State &state)
{
    const cv::Mat &src = reference().frame;
    cv::Mat dst(H, W, CV_8UC1);
    for (auto _ : state) {
        std::memcpy(dst.data, src.data, size_t(W) * H);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_FrameCopy)->MeasureProcessCPUTime();

static void BM_DetectionRun_Reference(benchmark::State &state)
{
    Reference &ref = reference();
    ref.engine->train(0);
    ref.engine->run(0, ref.frame);  // the first run sizes the regions' work images
    if (ref.engine->results().stepOK != 0 || ref.engine->results().roiOK[0][0] != 0)
        state.SkipWithError("the reference scene must be NG in region 0");
    Counting counting;
    for (auto _ : state) {
        ref.engine->run(0, ref.frame);
        benchmark::DoNotOptimize(ref.engine->results().stepOK);
    }
    counting.report(state);
}
BENCHMARK(BM_DetectionRun_Reference)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The worst case for the run: a frame unlike the templates everywhere (its negative), so every
// region finds regions and is opened and measured.
static void BM_DetectionRun_AllRegionsFind(benchmark::State &state)
{
    Reference &ref = reference();
    ref.engine->train(0);
    const cv::Mat negative = 255 - ref.frame;
    ref.engine->run(0, negative);
    Counting counting;
    for (auto _ : state) {
        ref.engine->run(0, negative);
        benchmark::DoNotOptimize(ref.engine->results().stepOK);
    }
    counting.report(state);
}
BENCHMARK(BM_DetectionRun_AllRegionsFind)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

static void BM_OpenCVBaseline_Reference(benchmark::State &state)
{
    Reference &ref = reference();
    const cv::Mat &t0 = ref.pictures.image(0, 0);
    const std::vector<Region> regions = referenceRegions();
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    Counting counting;
    for (auto _ : state) {
        int ng = 0;
        for (const Region &r : regions) {
            const cv::Mat patch = ref.frame(r.rect);
            if (r.function == DetectionSet::FnSimilarity) {
                cv::Mat score;
                cv::matchTemplate(patch, t0(r.rect), score, cv::TM_CCOEFF_NORMED);
                ng += score.at<float>(0, 0) * 100 < r.b;
                continue;
            }
            cv::Mat binary, opened;
            if (r.function == DetectionSet::FnDefect) {
                cv::Mat diff;
                cv::absdiff(patch, t0(r.rect), diff);
                cv::threshold(diff, binary, r.b, 255, cv::THRESH_BINARY);
            } else if (r.function == DetectionSet::FnSpot) {
                cv::inRange(patch, cv::Scalar(r.a & 0xFF), cv::Scalar((r.a >> 8) & 0xFF), binary);
            } else if (r.function == DetectionSet::FnBlackArea) {
                cv::inRange(patch, cv::Scalar(0), cv::Scalar(r.b), binary);
            } else {
                cv::inRange(patch, cv::Scalar(r.b), cv::Scalar(255), binary);
            }
            cv::morphologyEx(binary, opened, cv::MORPH_OPEN, kernel);
            std::vector<std::vector<cv::Point>> contours;
            cv::findContours(opened, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
            double area = 0;
            for (const auto &c : contours)
                area += cv::contourArea(c);
            ng += area > r.c;
        }
        benchmark::DoNotOptimize(ng);
    }
    counting.report(state);
}
BENCHMARK(BM_OpenCVBaseline_Reference)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

static void BM_Train_Reference(benchmark::State &state)
{
    Reference &ref = reference();
    Counting counting;
    for (auto _ : state)
        ref.engine->train(0);
    counting.report(state);
}
BENCHMARK(BM_Train_Reference)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Colour frames are converted to 8 bits before every run: grey table (arg 1) or hue (arg 0).
static void BM_ColourFrameTo8Bit(benchmark::State &state)
{
    cv::Mat bgra(H, W, CV_8UC4);
    cv::RNG rng(3);
    rng.fill(bgra, cv::RNG::UNIFORM, 0, 256);
    cv::Mat out(H, W, CV_8UC1);
    for (auto _ : state) {
        ColorConverter::toGrey8(bgra, out, state.range(0) != 0);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_ColourFrameTo8Bit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Template memory: 2 steps x 3 valid templates of 1920 x 1080 grey with 100 slots per step.
// Counted as the live cv::Mat bytes the library's load adds, against the 6 frames.
static void BM_TemplateLibrary_Memory(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        TemplateLibrary writer(0, W, H, false, 100, dir.path());
        writer.load(2);
        for (int s = 0; s < 2; ++s) {
            writer.resample(s, sceneFrame(s));
            writer.addTemplate(s, sceneFrame(10 + s));
            writer.addTemplate(s, sceneFrame(20 + s));
        }
    }
    double ratio = 0;
    for (auto _ : state) {
        const long before = matCounter().live;
        auto library = std::make_unique<TemplateLibrary>(0, W, H, false, 100, dir.path());
        library->load(2);
        const long held = matCounter().live - before;
        ratio = double(held) / (6.0 * W * H);
        state.counters["bytes_held"] = double(held);
        state.counters["pixel_bytes"] = double(library->pixelBytes());
    }
    state.counters["ratio_to_6_frames"] = ratio;
}
BENCHMARK(BM_TemplateLibrary_Memory)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    cv::Mat::setDefaultAllocator(&matCounter());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
