// "Try on the record" over the engine's reference scene (bench/common/referencescene.h: a
// 1920 x 1080 grey frame with 20 regions of 200 x 200, 10 defect regions with 5 templates,
// 4 spot, 3 black/white area, 3 similarity).
//
// The record: 100 stored pictures of the scene, every fifth with a part left in the first
// defect region, each judged by the running set and painted as the saver paints it (outlines,
// labels, found boxes, result word) and written as JPEG into the step's NG or OK folder.
//   BM_Baseline_100Runs       the baseline: 100 plain detection runs of the running set
//                             (DetectionEngine::run on one thread, the 100 frames in memory)
//   BM_Baseline_100DecodedRuns the goal's baseline: the 100 stored pictures decoded as the trial
//                             decodes them (RecordTrial::loadFrame) and run once with the running
//                             set, shared over every core (one trained engine per worker, trained
//                             before the clock starts, as the plain baseline's engine is)
//   BM_Trial_OneRegionEdited  the whole trial of the 100 stored pictures (reading, decoding,
//                             training, both sets, both cores) with one region's parameter
//                             changed, the usual edit; counter x_baseline = its wall time over
//                             the plain baseline's, x_decoded_baseline = over the decoded
//                             baseline's (the goal: at most 1.3)
//   BM_Trial_AllJudgedAgain   the same with an ignore area added, so that every region of the
//                             edited set is judged again (the most a trial does)
//   BM_DecodeOne              decoding one stored picture as the grey frame
//   BM_JudgeOne               RecordTrial::judgeOne of one stored picture, set-up included
// Run with --benchmark_repetitions=3 and read the medians.

#include "common/referencescene.h"
#include "present/recordtrial.h"
#include "records/resultimagepainter.h"
#include "records/stepannotationbuilder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace reference_scene;

constexpr int kPictures = 100;
constexpr int kStep = 0;
constexpr int kPartEvery = 5;
constexpr int kLanguage = 1;

using Clock = std::chrono::steady_clock;
double g_baselineMs = 0;   // wall time of the 100 runs, from BM_Baseline_100Runs
double g_decodedBaselineMs = 0;   // from BM_Baseline_100DecodedRuns

struct Record {
    ReferenceScene scene;
    std::vector<cv::Mat> frames;
    QVector<RecordTrial::Picture> pictures;
    std::shared_ptr<DetectionSet> running = std::make_shared<DetectionSet>(0);

    Record()
    {
        running->copyFrom(scene.set);
        scene.engine->train(kStep);
        const QString root = scene.dir.path();
        for (const char *folder : {RecordTrial::kNgFolder, RecordTrial::kOkFolder})
            QDir().mkpath(QDir(root).filePath(QString::fromLatin1(folder).arg(1).arg(kStep + 1)));
        for (int i = 0; i < kPictures; ++i) {
            cv::Mat frame = sceneFrame(100 + i);
            if (i % kPartEvery == 0)
                cv::rectangle(frame, cv::Rect(100, 80, 30, 30), cv::Scalar(250), cv::FILLED);
            scene.engine->run(kStep, frame);
            const bool ok = scene.engine->results().stepOK;
            const StepAnnotation step = StepAnnotationBuilder::build(
                scene.set, scene.engine->results(), kStep, frame, false, scene.p);
            const QImage image = ResultImagePainter::paint(step, ok ? 1 : 0, kLanguage);
            const QString path =
                QDir(QDir(root).filePath(QString::fromLatin1(ok ? RecordTrial::kOkFolder : RecordTrial::kNgFolder)
                                             .arg(1).arg(kStep + 1)))
                    .filePath(QStringLiteral("%1.jpg").arg(i));
            image.save(path, "JPG");
            frames.push_back(frame);
        }
        pictures = RecordTrial::recordPictures(root, 0, kStep);
    }

    RecordTrial::Input input(const std::shared_ptr<DetectionSet> &edited) const
    {
        RecordTrial::Input in;
        in.camera = 0;
        in.step = kStep;
        in.frame = QSize(W, H);
        in.colour = false;
        in.params = scene.p;
        in.running = running;
        in.edited = edited;
        in.workDir = scene.dir.path();
        in.pictures = pictures;
        return in;
    }
};

Record &record()
{
    static Record r;
    return r;
}

void runTrial(benchmark::State &state, const std::shared_ptr<DetectionSet> &edited)
{
    Record &r = record();
    const RecordTrial::Input input = r.input(edited);
    RecordTrial trial;
    int rows = 0, changed = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        QEventLoop loop;
        QObject::connect(&trial, &RecordTrial::finished, &loop, [&](const RecordTrial::Outcome &out) {
            rows = out.rows.size();
            changed = 0;
            for (const RecordTrial::Row &row : out.rows)
                changed += row.changed;
            loop.quit();
        });
        if (!trial.start(input)) {
            state.SkipWithError("the trial did not start");
            return;
        }
        loop.exec();
        wallMs += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    state.counters["rows"] = rows;
    state.counters["changed"] = changed;
    if (g_baselineMs > 0 && state.iterations() > 0)
        state.counters["x_baseline"] = wallMs / double(state.iterations()) / g_baselineMs;
    if (g_decodedBaselineMs > 0 && state.iterations() > 0)
        state.counters["x_decoded_baseline"] = wallMs / double(state.iterations()) / g_decodedBaselineMs;
}

} // namespace

static void BM_Baseline_100Runs(benchmark::State &state)
{
    Record &r = record();
    DetectionEngine &engine = *r.scene.engine;
    int ng = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        ng = 0;
        for (const cv::Mat &frame : r.frames) {
            engine.run(kStep, frame);
            ng += engine.results().stepOK ? 0 : 1;
        }
        benchmark::DoNotOptimize(ng);
        wallMs += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    state.counters["ng"] = ng;
    if (state.iterations() > 0)
        g_baselineMs = wallMs / double(state.iterations());
}
BENCHMARK(BM_Baseline_100Runs)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Baseline_100DecodedRuns(benchmark::State &state)
{
    Record &r = record();
    const RecordTrial::Input input = r.input(r.running);
    const int workers = std::max(1, QThread::idealThreadCount());
    std::vector<std::unique_ptr<DetectionEngine>> engines;
    for (int w = 0; w < workers; ++w) {
        engines.push_back(std::make_unique<DetectionEngine>(&r.scene.set, &r.scene.pictures, &r.scene.p));
        engines.back()->train(kStep);
    }
    int ng = 0, judged = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        std::atomic<int> next{0}, ngCount{0}, judgedCount{0};
        auto work = [&](DetectionEngine *engine) {
            for (int i = next++; i < input.pictures.size(); i = next++) {
                RecordTrial::Load status = RecordTrial::Load::Ok;
                const cv::Mat frame = RecordTrial::loadFrame(input, input.pictures.at(i), &status);
                if (status != RecordTrial::Load::Ok)
                    continue;
                // OpenCV's nested loops kept on this worker, as the trial's workers do.
                cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range &) { engine->run(kStep, frame); });
                ngCount += engine->results().stepOK ? 0 : 1;
                ++judgedCount;
            }
        };
        std::vector<std::thread> threads;
        for (int w = 1; w < workers; ++w)
            threads.emplace_back(work, engines[size_t(w)].get());
        work(engines[0].get());
        for (std::thread &t : threads)
            t.join();
        ng = ngCount;
        judged = judgedCount;
        wallMs += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    state.counters["ng"] = ng;
    state.counters["judged"] = judged;
    state.counters["workers"] = workers;
    if (state.iterations() > 0)
        g_decodedBaselineMs = wallMs / double(state.iterations());
}
BENCHMARK(BM_Baseline_100DecodedRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Trial_OneRegionEdited(benchmark::State &state)
{
    auto edited = std::make_shared<DetectionSet>(0);
    edited->copyFrom(*record().running);
    // The first spot region's largest area lowered below what the scene shows in it.
    for (int k = 0; k < edited->roiCount[kStep]; ++k)
        if (edited->function[kStep][k] == DetectionSet::FnSpot) {
            edited->paramC[kStep][k] = 100;
            break;
        }
    runTrial(state, edited);
}
BENCHMARK(BM_Trial_OneRegionEdited)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Trial_AllJudgedAgain(benchmark::State &state)
{
    auto edited = std::make_shared<DetectionSet>(0);
    edited->copyFrom(*record().running);
    auto *shape = new ClustomRect;
    shape->setCoords(5, 1030, 40, 1070);   // away from every region
    edited->addShape(kStep, shape, record().scene.p, false);
    edited->function[kStep][edited->roiCount[kStep] - 1] = DetectionSet::FnIgnore;
    runTrial(state, edited);
}
BENCHMARK(BM_Trial_AllJudgedAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DecodeOne(benchmark::State &state)
{
    Record &r = record();
    const RecordTrial::Input input = r.input(r.running);
    for (auto _ : state) {
        RecordTrial::Load status;
        benchmark::DoNotOptimize(RecordTrial::loadFrame(input, input.pictures.first(), &status));
    }
}
BENCHMARK(BM_DecodeOne)->Unit(benchmark::kMillisecond)->UseRealTime();

// judgeOne: the page's redraw of one tapped picture, set-up included (templates read, outlines
// found, engine trained, picture decoded and judged).
static void BM_JudgeOne(benchmark::State &state)
{
    Record &r = record();
    const RecordTrial::Input input = r.input(r.running);
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordTrial::judgeOne(input, 0, false));
}
BENCHMARK(BM_JudgeOne)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
