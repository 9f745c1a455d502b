// Cost of the records on the verdict path (the GUI thread), against the detection run of the
// engine's reference scene measured in the same run. The reference scene is the one of
// bench/engine (BM_DetectionRun_Reference there): a 1920 x 1080 grey frame with 20 regions of
// 200 x 200 (10 defect regions with 5 templates, 4 spot, 3 black/white area, 3 similarity) and
// a small part left in the first defect region, so the step is NG. It is rebuilt here on the
// rig of tests/engine/enginetestscene.h.
//   BM_DetectionRun_Reference   the baseline: one detection run of the step
//   BM_FrameCopy                a plain copy of the 8-bit frame, which the hand-over avoids: the
//                               slot keeps a reference to the tested frame (a pool frame, which
//                               the camera and the engine never write again while it is held)
//   BM_FillSlot                 handing the step to a slot: building the annotation with copies
//                               of the 20 shapes, sharing the frame
//   BM_UpdateFailImage          noting an alarm-clear text for a slot
//   BM_RecordVerdict            counting one verdict (4 cameras x 2 detections of rows)
//   BM_QueueResultRow           adding the record to the day maps and queueing its row
//   BM_VerdictPathRecords       the three together, as the cycle does them per camera; its
//                               counter x_detection_run is its time over the baseline's (wall
//                               time of the calling thread), target <= 0.1
// Allocations of the calling thread are counted on the verdict path (new_per_pass,
// new_largest_bytes): a frame-sized allocation would show as new_largest_bytes >= 2073600.
// The painting and the SQL run on the saver and the statistics writer threads:
//   BM_SaverPaintAndWrite       the saver painting one annotated reference-scene picture and
//                               writing it as a JPEG
//   BM_SaverThroughput          pictures per second the saver thread writes for 4 cameras x 2
//                               steps, every slot holding the annotated reference scene (NG and
//                               OK by turns), with its real sleeps
// Files live in a temporary folder on the same disk as the program's working directory.

#include "../../tests/engine/enginetestscene.h"
#include "common/referencescene.h"
#include "records/resultimagepainter.h"
#include "records/resultimagestore.h"
#include "records/resultstatistics.h"
#include "records/savefialimagethread.h"
#include "records/stepannotationbuilder.h"
#include "records/temperaturechartdata.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// ---------------------------------------------------------------------------------------------
// Allocations of the benchmark's own thread

namespace {
thread_local bool t_counting = false;
long g_newCalls = 0;
long g_newLargest = 0;
} // namespace

void *operator new(std::size_t size)
{
    if (t_counting) {
        ++g_newCalls;
        g_newLargest = std::max(g_newLargest, long(size));
    }
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace reference_scene;

QMutex g_mutex;
double g_detectionRunUs = 0;  // per run, wall time, from BM_DetectionRun_Reference

// The reference scene, trained, with a recorder for its result records.
struct Reference : ReferenceScene {
    Reference()
    {
        engine->setRecorder(&recorder);
        engine->train(0);
        engine->run(0, frame);  // the first run sizes the regions' work images
    }
    scene::Recorder recorder;
};

Reference &reference()
{
    static Reference r;
    return r;
}

// Stores of 4 cameras x 2 detections in a temporary working folder.
struct Records {
    Records()
        : dir(QDir::currentPath() + "/records-bench-XXXXXX"),
          recorder(dir.path()),
          statistics(dir.path(), 4, 2),
          store(dir.path(), QVector<QSize>(4, QSize(W, H)), 100, 100, &g_mutex, 2)
    {
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        statistics.setRecorder(&recorder);
        recorder.setStatistics(&statistics);
        statistics.openStatistics();
        store.createFolders();
    }
    QTemporaryDir dir;
    TemperatureChartData recorder;
    ResultStatistics statistics;
    ResultImageStore store;
};

// As RecordStores::savePicture: the annotation of the step's last run, handed to the slot.
bool fillSlot(Records &r, Reference &s, int camera = 0)
{
    const StepAnnotation a = StepAnnotationBuilder::build(s.set, s.engine->results(), 0,
                                                          s.frame, false, s.p, true);
    return r.store.SaveFailImage(camera, 0, 0, a);
}

// Cycle starts as RecordStores::pushHistoryRecord takes them (once per cycle), made before
// the measured loops.
const QVector<QDateTime> &cycleStarts()
{
    static const QVector<QDateTime> starts = [] {
        QVector<QDateTime> v;
        const QDateTime base = QDateTime::currentDateTime();
        for (int i = 0; i < 4096; ++i)
            v << base.addMSecs(qint64(i) * 5000);
        return v;
    }();
    return starts;
}

// As RecordStores::detectionRecorded (the detection start is the engine's, taken by the run).
void queueRow(Records &r, Reference &s, int i)
{
    const DetectionRecord &d = s.engine->results().record;
    const QDateTime &start = cycleStarts()[i % cycleStarts().size()];
    r.recorder.stageCycleStart(start);
    r.recorder.stageCamera(0);
    r.recorder.stageDetection(0, d.detectStart.isValid() ? d.detectStart : start);
    r.recorder.completeRecord(d.stepOK, d.entries.isEmpty() ? QVector<QVector<int32_t>>{{0, 1, 2}} : d.entries,
                              d.roiOK.isEmpty() ? QVector<int32_t>{0} : d.roiOK);
}

} // namespace

static void BM_DetectionRun_Reference(benchmark::State &state)
{
    Reference &ref = reference();
    if (ref.engine->results().stepOK != 0 || ref.engine->results().roiOK[0][0] != 0)
        state.SkipWithError("the reference scene must be NG in region 0");
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        ref.engine->run(0, ref.frame);
        benchmark::DoNotOptimize(ref.engine->results().stepOK);
    }
    g_detectionRunUs = t.nsecsElapsed() / 1e3 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["run_us"] = g_detectionRunUs;
}
BENCHMARK(BM_DetectionRun_Reference)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

static void BM_FrameCopy(benchmark::State &state)
{
    const cv::Mat &src = reference().frame;
    cv::Mat dst(H, W, CV_8UC1);
    for (auto _ : state) {
        std::memcpy(dst.data, src.data, size_t(W) * H);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

static void BM_FillSlot(benchmark::State &state)
{
    Reference &s = reference();
    Records r;
    if (!fillSlot(r, s))
        state.SkipWithError("the step was not handed to the slot");
    for (auto _ : state)
        fillSlot(r, s);
}
BENCHMARK(BM_FillSlot)->Unit(benchmark::kMicrosecond);

static void BM_UpdateFailImage(benchmark::State &state)
{
    Reference &s = reference();
    Records r;
    fillSlot(r, s);
    for (auto _ : state) {
        int imageState = 4;
        r.store.UpdateFailImage(0, 0, 0, imageState);
        if ((imageState & 1) == 0)  // now and then a new picture drops the notes
            fillSlot(r, s);
    }
}
BENCHMARK(BM_UpdateFailImage)->Unit(benchmark::kMicrosecond);

static void BM_RecordVerdict(benchmark::State &state)
{
    Records r;
    int i = 0;
    for (auto _ : state) {
        r.statistics.recordVerdict(r.statistics.currentHour(), i & 1, i % 4, i % 2);
        ++i;
    }
}
BENCHMARK(BM_RecordVerdict)->Unit(benchmark::kMicrosecond);

static void BM_QueueResultRow(benchmark::State &state)
{
    Reference &s = reference();
    Records r;
    int i = 0;
    for (auto _ : state)
        queueRow(r, s, i++);
}
BENCHMARK(BM_QueueResultRow)->Unit(benchmark::kMicrosecond);

static void BM_VerdictPathRecords(benchmark::State &state)
{
    Reference &s = reference();
    Records r;
    int i = 0;
    qint64 worstNs = 0, totalNs = 0;
    int slow = 0;
    g_newCalls = 0;
    g_newLargest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        t_counting = true;
        fillSlot(r, s, i % 4);
        queueRow(r, s, i);
        r.statistics.recordVerdict(r.statistics.currentHour(), 0, i % 4, 0);
        r.store.markPending(i % 4, 0, true, false);
        t_counting = false;
        const qint64 ns = t.nsecsElapsed();
        totalNs += ns;
        worstNs = qMax(worstNs, ns);
        slow += ns > 10000000 ? 1 : 0;
        ++i;
    }
    const double passes = double(std::max<int64_t>(state.iterations(), 1));
    const double passUs = totalNs / 1e3 / passes;
    state.counters["pass_us"] = passUs;
    if (g_detectionRunUs > 0)
        state.counters["x_detection_run"] = passUs / g_detectionRunUs;
    state.counters["new_per_pass"] = g_newCalls / passes;
    state.counters["new_largest_bytes"] = double(g_newLargest);
    // The longest single pass.
    state.counters["worst_ms"] = worstNs / 1e6;
    state.counters["passes_over_10ms"] = slow;
    r.statistics.waitForWrites();
}
BENCHMARK(BM_VerdictPathRecords)->Unit(benchmark::kMicrosecond);

static void BM_SaverPaintAndWrite(benchmark::State &state)
{
    Reference &s = reference();
    Records r;
    fillSlot(r, s);
    SaveFialImageThread saver(&r.store, 2);
    saver.setSleeper([](int) {});
    for (auto _ : state) {
        r.store.markPending(0, 0, true, false);
        saver.savePass();
    }
}
BENCHMARK(BM_SaverPaintAndWrite)->Unit(benchmark::kMillisecond);

static void BM_SaverThroughput(benchmark::State &state)
{
    Reference &s = reference();
    for (auto _ : state) {
        Records r;
        for (int c = 0; c < 4; ++c) {
            const StepAnnotation a = StepAnnotationBuilder::build(s.set, s.engine->results(), 0,
                                                                  s.frame, false, s.p);
            for (int d = 0; d < 2; ++d)
                for (int k = 0; k < 2; ++k)
                    r.store.SaveFailImage(c, d, k, a);
        }
        SaveFialImageThread saver(&r.store, 2);
        QElapsedTimer timer;
        timer.start();
        saver.start();
        // Cycles as the verdicts leave them: every detection of every camera with one picture
        // (NG or OK by turns), the next cycle marked as soon as the saver has written them all.
        // The time to drain one cycle's eight pictures is what must stay below 5 s.
        int round = 0;
        qint64 worstDrainMs = 0;
        while (timer.elapsed() < 8000) {
            const qint64 begin = timer.elapsed();
            for (int c = 0; c < 4; ++c)
                for (int d = 0; d < 2; ++d)
                    r.store.markPending(c, d, round & 1, !(round & 1));
            ++round;
            auto pending = [&] {
                for (int c = 0; c < 4; ++c)
                    for (int d = 0; d < 2; ++d)
                        if (r.store.isPending(c, d, 0) || r.store.isPending(c, d, 1))
                            return true;
                return false;
            };
            while (pending())
                QThread::msleep(5);
            worstDrainMs = qMax(worstDrainMs, timer.elapsed() - begin);
        }
        state.counters["worst_cycle_drain_s"] = worstDrainMs / 1000.0;
        saver.requestStop();
        saver.wait();
        const double seconds = timer.elapsed() / 1000.0;
        state.SetIterationTime(seconds);
        state.counters["pictures_per_s"] = saver.writtenCount() / seconds;
        state.counters["needed_per_s"] = 4 * 2 / 5.0;
    }
}
BENCHMARK(BM_SaverThroughput)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
