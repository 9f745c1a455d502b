// The whole per-capture sequence of one camera on the reference scene (1920 x 1080 grey, the
// 20 regions of the engine bench, plus a positioning region 300 x 250): image registration,
// target positioning (+-30 degrees, margin 100) and the detection run, each on its own and
// all three as the cycle runs them (DetectionEngine::processCapture with the alignment stage
// plugged in). The captured frame is the scene turned by 1 degree and moved by (12, -7).
//
// BM_Capture_ReferenceScene_FourCameras runs four cameras side by side, one thread each, as
// the cycle does when a step captures on four cameras; its time is the wall time until the
// last is done. (align_bench has the same sequence on its part scene: BM_Capture_PartScene_*.)
// BM_FrameCopy is the baseline of the same run.
//
// CPU time is that of the whole process (OpenCV runs parts of registration on worker threads).

#include "common/referencescene.h"
#include "engine/alignment/enginealignment.h"
#include "engine/alignment/framealigner.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace reference_scene;

const cv::Rect kPositionArea(800, 780, 300, 250);

// One camera: the reference scene with a positioning region, registration and positioning on.
struct Camera {
    ReferenceScene scene;
    std::unique_ptr<alignment::EngineAlignment> align;
    cv::Mat raw;
    Camera()
    {
        SysParam &p = scene.p;
        p.colorCamera[0] = 0;
        p.motionCorrection = 0;
        p.angle = 30;
        p.offset = 100;
        p.angleCorrection = 1;
        auto *shape = new ClustomRect;
        shape->setCoords(kPositionArea.x, kPositionArea.y, kPositionArea.x + kPositionArea.width - 1,
                         kPositionArea.y + kPositionArea.height - 1);
        scene.set.addShape(0, shape, p, false);
        const int k = scene.set.roiCount[0] - 1;
        scene.set.function[0][k] = DetectionSet::FnPosition;
        DetectionSet::applyDefaults(DetectionSet::FnPosition, true, p, scene.set.paramA[0][k],
                                    scene.set.paramB[0][k], scene.set.paramC[0][k]);
        align = std::make_unique<alignment::EngineAlignment>(&scene.set, &scene.pictures, &p);
        scene.engine->setAlignment(align.get());
        scene.engine->prepareStep(0);
        cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(W / 2.f, H / 2.f), 1.0, 1.0);
        turn.at<double>(0, 2) += 12;
        turn.at<double>(1, 2) -= 7;
        cv::warpAffine(scene.frame, raw, turn, scene.frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
};

Camera &camera()
{
    static Camera c;
    return c;
}

void BM_FrameCopy(benchmark::State &state)
{
    const cv::Mat &src = camera().raw;
    cv::Mat dst(H, W, CV_8UC1);
    for (auto _ : state) {
        std::memcpy(dst.data, src.data, size_t(W) * H);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One stage of the alignment alone (arg 0: registration, 1: positioning), in the form a
// capture runs (FrameAligner's one-warp align).
void BM_Capture_Stage(benchmark::State &state)
{
    Camera &c = camera();
    alignment::AlignmentSettings s = c.align->settings();
    if (state.range(0) == 0)
        s.motionCorrection = -1;
    else
        s.angleCorrection = false;
    alignment::FrameAligner aligner;
    std::vector<alignment::AlignmentArea> position{alignment::AlignmentArea(kPositionArea)};
    aligner.prepare(s, c.scene.pictures.image(0, 0), position, {});
    cv::Mat corrected;
    for (auto _ : state) {
        aligner.align(s, c.raw, corrected);
        benchmark::DoNotOptimize(corrected.data);
    }
    state.counters["warped"] = aligner.lastRegistered();
    state.counters["found"] = aligner.lastPosition().found;
    state.SetLabel(state.range(0) == 0 ? "registration" : "positioning");
}
BENCHMARK(BM_Capture_Stage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The detection run alone over the captured frame.
void BM_Capture_Run(benchmark::State &state)
{
    Camera &c = camera();
    c.scene.engine->run(0, c.raw);
    for (auto _ : state) {
        c.scene.engine->run(0, c.raw);
        benchmark::DoNotOptimize(c.scene.engine->results().stepOK);
    }
}
BENCHMARK(BM_Capture_Run)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Registration, positioning and the run, as one capture of one camera.
void BM_Capture_ReferenceScene_Sequence(benchmark::State &state)
{
    Camera &c = camera();
    for (auto _ : state) {
        const cv::Mat &used = c.scene.engine->processCapture(0, c.raw);
        benchmark::DoNotOptimize(used.data);
    }
    state.counters["warped"] = c.align->aligner(0).lastRegistered();
    state.counters["found"] = c.align->aligner(0).lastPosition().found;
}
BENCHMARK(BM_Capture_ReferenceScene_Sequence)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Four cameras capturing at once, one thread each, on this machine's cores: wall time until
// the last camera's run is done.
void BM_Capture_ReferenceScene_FourCameras(benchmark::State &state)
{
    std::vector<std::unique_ptr<Camera>> cameras;
    for (int i = 0; i < 4; ++i)
        cameras.push_back(std::make_unique<Camera>());
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (auto &c : cameras)
            threads.emplace_back([&c]() {
                const cv::Mat &used = c->scene.engine->processCapture(0, c->raw);
                benchmark::DoNotOptimize(used.data);
            });
        for (std::thread &t : threads)
            t.join();
    }
}
BENCHMARK(BM_Capture_ReferenceScene_FourCameras)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
