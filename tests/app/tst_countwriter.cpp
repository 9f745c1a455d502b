// The counter file's writer: counts reach "count.txt" on the writer's thread, the newest value
// wins, a write that fails is tried again, and the end writes the newest value.
#include "app/countwriter.h"
#include "app/cyclecounting.h"
#include "app/cycleregisters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

ProductionCounters onDisk(const QString &path)
{
    ProductionCounters c;
    c.CountRead(path);
    return c;
}

} // namespace

class TestCountWriter : public QObject {
    Q_OBJECT

private slots:
    // A judged mould cycle and a clear reach the file through the writer; a new load() of the
    // folder finds them, also when the counting ended right after the count.
    void countsSurviveANewLoad_data()
    {
        QTest::addColumn<bool>("clearAfter");
        QTest::addColumn<bool>("endAtOnce");
        QTest::addRow("counted, flushed") << false << false;
        QTest::addRow("counted, ended at once") << false << true;
        QTest::addRow("cleared, ended at once") << true << true;
    }
    void countsSurviveANewLoad()
    {
        QFETCH(bool, clearAfter);
        QFETCH(bool, endAtOnce);
        QTemporaryDir dir;
        CycleRegisters registers(nullptr);
        ProductionCounters counted;
        {
            CycleCounting counting(dir.path(), &registers, 2);
            counting.load();
            for (int cycle = 0; cycle < 3; ++cycle) {
                counting.beginCycle();
                QVERIFY(!counting.judged({true, cycle != 1}, false));  // a product step
                QVERIFY(counting.judged({true, true}, true));           // the mould verdict
            }
            if (clearAfter)
                counting.clear();
            counted = counting.counters();
            if (!endAtOnce)
                QVERIFY(counting.flushWrites());
        }
        QCOMPARE(counted.total, clearAfter ? 0 : 3);
        QCOMPARE(counted.cameraNg[1], clearAfter ? 0 : 1);
        CycleCounting again(dir.path(), &registers, 2);
        again.load();
        QCOMPARE(again.counters().text(), counted.text());
    }

    // Many counts in a row: the file ends with the newest, written without waiting for a timer.
    void newestValueWins()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("count.txt");
        CountWriter writer(path);
        ProductionCounters c;
        constexpr int kCounts = 500;
        for (int i = 1; i <= kCounts; ++i) {
            c.total = i;
            c.cameraTotal[0] = i;
            writer.post(c);
        }
        QVERIFY(writer.flush());
        QCOMPARE(onDisk(path).text(), c.text());
        QVERIFY(writer.filesWritten() >= 1);
        QVERIFY(writer.filesWritten() <= kCounts);

        // One count alone is on disk soon after it was handed over, not at a later batch.
        c.total = kCounts + 1;
        QElapsedTimer t;
        t.start();
        writer.post(c);
        while (onDisk(path).total != kCounts + 1 && t.elapsed() < CountWriter::kRetryMs)
            QTest::qWait(1);
        qInfo("one count on disk after %lld ms", t.elapsed());
        QCOMPARE(onDisk(path).total, kCounts + 1);
    }

    // A folder that is not there: the write fails, the value is kept and written once the
    // folder is there, without a new count.
    void failedWriteIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("later/count.txt");
        CountWriter writer(path);
        ProductionCounters c;
        c.total = 7;
        c.ng = 2;
        writer.post(c);
        QVERIFY(!writer.flush());
        QVERIFY(writer.writeFailing());
        QVERIFY(!QFile::exists(path));
        QVERIFY(QDir(dir.path()).mkdir("later"));
        QTRY_VERIFY_WITH_TIMEOUT(!writer.writeFailing(), CountWriter::kRetryMs + 2000);
        QCOMPARE(onDisk(path).text(), c.text());
    }
};

QTEST_GUILESS_MAIN(TestCountWriter)
#include "tst_countwriter.moc"
