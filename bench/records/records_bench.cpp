// Cost of the records on the verdict path, against the detection run of the engine's reference
// scene (a 640 x 480 cavity with a part left in it, one defect and one spot region) measured
// in the same run:
//   BM_DetectionRun_ReferenceScene   the baseline: one detection run of the step
//   BM_FrameCopy                     a plain copy of the frame's 32-bit picture
//   BM_FillSlot                      painting the annotated picture and copying it into a slot
//   BM_RecordVerdict                 counting one verdict (4 cameras x 2 detections of rows)
//   BM_QueueResultRow                adding the record to the day maps and writing its row
//   BM_VerdictPathRecords            the three together, as the cycle does them per camera
// and the saver thread's throughput with its real sleeps:
//   BM_SaverThroughput               pictures per second written for 4 cameras x 2 steps, all
//                                    slots kept pending (NG and OK), 1280 x 1024 pictures
// Files live in a temporary folder on the same disk as the program's working directory.

#include "../../tests/engine/enginetestscene.h"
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

#include <cstring>
#include <memory>

namespace {

QMutex g_mutex;

// The reference scene, run once so its results are those of a failing step.
struct Scene {
    Scene()
    {
        rig.pictures.resample(0, scene::cavity(1));
        rig.add(0, cv::Rect(50, 50, 540, 380), DetectionSet::FnDefect, 3, 25, 100);
        rig.add(0, cv::Rect(400, 250, 100, 100), DetectionSet::FnSpot, 3, 900, 1500);
        rig.engine->create();
        frame = scene::withPart(scene::cavity(7));
        rig.engine->run(0, frame);
    }
    scene::Rig rig;
    cv::Mat frame;
};

Scene &referenceScene()
{
    static Scene s;
    return s;
}

// Stores of 4 cameras x 2 detections in a temporary working folder.
struct Records {
    Records()
        : dir(QDir::currentPath() + "/records-bench-XXXXXX"),
          recorder(dir.path()),
          statistics(dir.path(), 4, 2),
          store(dir.path(), QVector<QSize>(4, QSize(scene::W, scene::H)), 100, 100, &g_mutex, 2)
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

void fillSlot(Records &r, Scene &s)
{
    const StepAnnotation a = StepAnnotationBuilder::build(s.rig.set, s.rig.engine->results(), 0,
                                                          s.frame, false, s.rig.p);
    ResultImagePainter::SaveFailImage(r.store, 0, 0, 0, a);
}

void queueRow(Records &r, Scene &s, int i)
{
    const DetectionRecord &d = s.rig.engine->results().record;
    r.recorder.stageCycleStart(QDateTime::currentDateTime().addMSecs(i));
    r.recorder.stageCamera(0);
    r.recorder.stageDetection(0, QDateTime::currentDateTime());
    r.recorder.completeRecord(d.stepOK, d.entries.isEmpty() ? QVector<QVector<int32_t>>{{0, 1, 2}} : d.entries,
                              d.roiOK.isEmpty() ? QVector<int32_t>{0} : d.roiOK);
}

} // namespace

static void BM_DetectionRun_ReferenceScene(benchmark::State &state)
{
    Scene &s = referenceScene();
    qint64 worstNs = 0;
    int slow = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        s.rig.engine->run(0, s.frame);
        worstNs = qMax(worstNs, t.nsecsElapsed());
        slow += t.nsecsElapsed() > 10000000 ? 1 : 0;
    }
    // The same figures as the records' verdict path, for the machine's own noise.
    state.counters["worst_ms"] = worstNs / 1e6;
    state.counters["passes_over_10ms"] = slow;
}
BENCHMARK(BM_DetectionRun_ReferenceScene)->Unit(benchmark::kMicrosecond);

static void BM_FrameCopy(benchmark::State &state)
{
    QImage a(scene::W, scene::H, QImage::Format_RGB32), b(a.size(), QImage::Format_RGB32);
    a.fill(Qt::gray);
    for (auto _ : state) {
        std::memcpy(b.bits(), a.constBits(), size_t(a.sizeInBytes()));
        benchmark::DoNotOptimize(b.bits());
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

static void BM_FillSlot(benchmark::State &state)
{
    Scene &s = referenceScene();
    Records r;
    for (auto _ : state)
        fillSlot(r, s);
}
BENCHMARK(BM_FillSlot)->Unit(benchmark::kMicrosecond);

static void BM_RecordVerdict(benchmark::State &state)
{
    Records r;
    int i = 0;
    for (auto _ : state)
        r.statistics.recordVerdict(QTime::currentTime().hour(), (i++) & 1, i % 4, i % 2);
}
BENCHMARK(BM_RecordVerdict)->Unit(benchmark::kMicrosecond);

static void BM_QueueResultRow(benchmark::State &state)
{
    Scene &s = referenceScene();
    Records r;
    int i = 0;
    for (auto _ : state)
        queueRow(r, s, i++);
}
BENCHMARK(BM_QueueResultRow)->Unit(benchmark::kMicrosecond);

static void BM_VerdictPathRecords(benchmark::State &state)
{
    Scene &s = referenceScene();
    Records r;
    int i = 0;
    qint64 worstNs = 0;
    int slow = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        fillSlot(r, s);
        queueRow(r, s, i);
        r.statistics.recordVerdict(QTime::currentTime().hour(), 0, 0, 0);
        r.store.markPending(0, 0, true, false);
        worstNs = qMax(worstNs, t.nsecsElapsed());
        slow += t.nsecsElapsed() > 10000000 ? 1 : 0;
        ++i;
    }
    // The longest single pass, write-ahead-log checkpoints included.
    state.counters["worst_ms"] = worstNs / 1e6;
    state.counters["passes_over_10ms"] = slow;
}
BENCHMARK(BM_VerdictPathRecords)->Unit(benchmark::kMicrosecond);

static void BM_WriteJpeg(benchmark::State &state)
{
    QTemporaryDir dir(QDir::currentPath() + "/records-bench-XXXXXX");
    QImage picture(QSize(1280, 1024), QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    int i = 0;
    for (auto _ : state)
        SaveFialImageThread::writeJpeg(picture, dir.filePath(QString("%1.jpg").arg(i++ % 10)));
}
BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond);

static void BM_SaverThroughput(benchmark::State &state)
{
    const QSize size(1280, 1024);
    for (auto _ : state) {
        QTemporaryDir dir(QDir::currentPath() + "/records-bench-XXXXXX");
        ResultImageStore store(dir.path(), QVector<QSize>(4, size), 500, 500, &g_mutex, 2);
        store.createFolders();
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(90, 90, 90));
        for (int c = 0; c < 4; ++c)
            for (int d = 0; d < 2; ++d)
                for (int k = 0; k < 2; ++k)
                    store.fillSlot(c, d, k, picture);
        SaveFialImageThread saver(&store, 2);
        QElapsedTimer timer;
        timer.start();
        saver.start();
        // Cycles as the verdicts leave them: every detection of every camera with one picture
        // (NG or OK by turns), the next cycle marked as soon as the saver has written them all.
        // The time to drain one cycle's eight pictures is what must stay below 5 s.
        int round = 0;
        qint64 worstDrainMs = 0;
        while (timer.elapsed() < 6000) {
            const qint64 begin = timer.elapsed();
            for (int c = 0; c < 4; ++c)
                for (int d = 0; d < 2; ++d)
                    store.markPending(c, d, round & 1, !(round & 1));
            ++round;
            auto pending = [&] {
                for (int c = 0; c < 4; ++c)
                    for (int d = 0; d < 2; ++d)
                        if (store.isPending(c, d, 0) || store.isPending(c, d, 1))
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
