// A small program that runs the record side of inspection cycles as fast as it can, for the
// kill test: per cycle and per camera and step it stages the record, paints the annotated
// picture into a slot, completes the record (a res_report row), counts the verdict and marks
// the slot; the saver thread paints and writes the pictures meanwhile. After every cycle it
// waits for the statistics writer thread and prints "committed <rows> <verdicts>" with what
// this run has stored so far (the verdicts and rows of the next cycle are handed over while
// the writer is still committing, as in the program).
//
// Usage: records-writer <working directory> [cycles]

#include "records/resultimagepainter.h"
#include "records/resultimagestore.h"
#include "records/resultstatistics.h"
#include "records/savefialimagethread.h"
#include "records/temperaturechartdata.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const QString dir = args[1];
    const int cycles = args.size() > 2 ? args[2].toInt() : -1;
    const int cameras = 2, steps = 2;

    TemperatureChartData recorder(dir);
    recorder.openHistory();
    recorder.waitForHistoryLoaded();
    ResultStatistics statistics(dir, cameras, steps);
    statistics.setRecorder(&recorder);
    recorder.setStatistics(&statistics);
    if (!statistics.openStatistics())
        return 3;
    statistics.rollDayIfNeeded();

    static QMutex imageStoreMutex;
    const QSize frame(640, 480);
    ResultImageStore store(dir, {frame, frame}, 6, 6, &imageStoreMutex, steps);
    store.createFolders();
    SaveFialImageThread saver(&store, steps);
    saver.setSleeper([](int) { QThread::usleep(500); });  // as fast as the disk allows
    saver.start();

    QImage grey(frame, QImage::Format_Grayscale8);
    int rows = 0, verdicts = 0;
    for (int cycle = 0; cycles < 0 || cycle < cycles; ++cycle) {
        const QDateTime start = QDateTime::currentDateTime();
        statistics.rollDayIfNeeded();
        recorder.stageCycleStart(start);
        for (int c = 0; c < cameras; ++c) {
            recorder.stageCamera(c);
            for (int s = 0; s < steps; ++s) {
                const bool ok = (cycle + c + s) % 3 != 0;
                recorder.stageDetection(s, QDateTime::currentDateTime());
                grey.fill(uint((cycle * 7 + c * 31 + s * 13) % 200));
                StepAnnotation a;
                a.frame = grey;
                AnnotatedRegion region;
                region.bounds = QRect(100, 100, 200, 150);
                region.drawShape = [](QPainter &p) { p.drawRect(100, 100, 200, 150); };
                region.ok = ok;
                a.regions << region;
                store.SaveFailImage(c, s, ok ? 1 : 0, a);
                recorder.completeRecord(ok ? 1 : 0, {{9, 200 + cycle % 50, 0, 300}}, {ok ? 1 : 0});
                ++rows;
                statistics.recordVerdict(QTime::currentTime().hour(), ok ? 1 : 0, c, s);
                ++verdicts;
                store.markPending(c, s, !ok, ok);
            }
        }
        if (!statistics.waitForWrites())
            return 4;
        // The saver paints the pictures; its first one also loads the fonts of its thread. The
        // first cycle waits for it, so that the kills come while pictures are being written.
        for (int waited = 0; cycle == 0 && saver.writtenCount() == 0 && waited < 10000; waited += 5)
            QThread::msleep(5);
        std::printf("committed %d %d\n", rows, verdicts);
        std::fflush(stdout);
    }
    saver.requestStop();
    saver.wait();
    return 0;
}
