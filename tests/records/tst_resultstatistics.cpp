// The result statistics store on real SQLite files in a temporary folder, with the clock put
// where each case needs it: hourly counters and shifts, the day start, the roll-over with its
// archive, counters that survive a restart, result rows with bound values, damaged, vanished
// and unwritable files, and the counting behind the statistics dialog.

#include "records/recordstexts.h"
#include "records/resultstatistics.h"
#include "records/statisticsschema.h"
#include "records/statisticsbuckets.h"
#include "records/datathread.h"
#include "records/temperaturechartdata.h"
#include "platform/platformcommands.h"
#include "recordstestutil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Parses "yyyy-MM-dd hh:mm" into a local QDateTime. Every fake clock moment and every expected day
// start in these cases is built this way, so text in any other layout gives an invalid QDateTime.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm"));
}

// The text counterRow returns for a counter row with no counts: 24 slots, each a digit and a
// space, trailing space included, so the comparison is exact text and not numbers.
QString zeros24() { return QString(QStringLiteral("0 ")).repeated(24); }

// "0 " x 24 with value at one hour.
QString hoursWith(int hour, int value)
{
    // Builds the same 24-slot text with one non-zero slot. For example, hoursWith(10, 2) is ten "0
    // ", then "2 ", then thirteen "0 ", which is how one hour's count looks in a stored counter
    // row.
    QString text;
    // Slots run from hour 0 to hour 23, in the same order the stored rows use.
    for (int h = 0; h < 24; ++h)
        text += QStringLiteral("%1 ").arg(h == hour ? value : 0);
    return text;
}

} // namespace

// m_now is the one fake "now" shared by every clock lambda below. Cases assign it before opening a
// store, or between calls, and the store and recorder read it on each call.
class ResultStatisticsTest : public QObject {
    Q_OBJECT

    QDateTime m_now;

    // The lambda captures this and not a copy of m_now, so a later assignment to m_now moves the
    // store's clock at once. The sleeper is replaced by one that returns immediately, so any delay
    // the store asks for costs nothing in a test.
    void useClock(ResultStatistics &s)
    {
        // The clock is read through the lambda on every call, so it is set once per store.
        s.setClock([this] { return m_now; });
        s.setSleeper([](int) {});
    }

private slots:
    // Runs before each case, so recordedKinds() checks later in a case see only the platform
    // commands issued by that case.
    void init() { PlatformCommands::instance().clearRecorded(); }

    // Opens a store in an empty folder. It checks the exact CREATE text of res_report, the number
    // of counter rows, that one of them starts at zero, the archive folder, the day-start file and
    // the day label.
    void newFileHasExactTableAndAllCounterRows()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:00");
        // The two numeric arguments are given as they stand; the assertions below hold for this
        // pair.
        ResultStatistics s(dir.path(), 4, 2);
        useClock(s);
        QVERIFY(s.openStatistics());
        const QString file = dir.filePath("ResStatistics.db");
        // sqlite_master keeps the CREATE statement text as it was executed, so this compares the
        // schema character for character, spacing included.
        const auto sql = queryRows(file, "select sql from sqlite_master where name='res_report'");
        QCOMPARE(sql.size(), 1);
        QCOMPARE(sql.first().first().toString(),
                 QStringLiteral("CREATE TABLE res_report(idx                INTEGER PRIMARY KEY,roundstart         VARCHAR(32) NOT NULL,"
                                "detectstart        VARCHAR(32) NOT NULL,idx_camera         INT NOT NULL,idx_detect         INT NOT NULL,"
                                "roi_detail         TEXT NOT NULL,roi_result         TEXT NOT NULL,result             tinyint NOT NULL,"
                                "description        TEXT)"));
        // 81 is 9 x 9, one row for each pair of the C and D indices 0 to 8 that the row names in
        // these cases use, "C8_D8" among them.
        QCOMPARE(queryRows(file, "select count(*) from resstatistics").first().first().toInt(), 81);
        // Column 0 is the OK counter text of a row; even the root row starts at zero.
        QCOMPARE(counterRow(file, "C8_D8", 0), zeros24());
        QVERIFY(QDir(dir.filePath("ResStatistics")).exists());
        // restime.txt: 08:00 of today.
        QFile f(dir.filePath("restime.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // restime.txt holds the day start as decimal seconds since the epoch. At 10:00 the day
        // start is 08:00 of the same date.
        QCOMPARE(f.readAll().toLongLong(), at("2024-05-01 08:00").toSecsSinceEpoch());
        QCOMPARE(s.dayLabel(), QStringLiteral("2024-05-01"));
    }

    // Times on both sides of the 08:00 and 20:00 shift boundaries. An ok of 1 is an OK verdict and
    // 0 is NG; dayShift is the shift the count must land in.
    void verdictCountsInItsHourAndShift_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("ok");
        QTest::addColumn<bool>("dayShift");
        // 07:59 belongs to the night shift, although the day start written below is 08:00 of the
        // same date.
        QTest::newRow("07:59 night") << "2024-05-01 07:59" << 1 << false;
        QTest::newRow("08:00 day") << "2024-05-01 08:00" << 1 << true;
        QTest::newRow("19:59 day NG") << "2024-05-01 19:59" << 0 << true;
        QTest::newRow("20:00 night NG") << "2024-05-01 20:00" << 0 << false;
    }
    // One verdict at a boundary minute must show in its hour slot, in exactly one shift counter,
    // in the camera, detection and root aggregates, and, once written, in the four stored rows
    // that cover it.
    void verdictCountsInItsHourAndShift()
    {
        QFETCH(QString, time);
        QFETCH(int, ok);
        QFETCH(bool, dayShift);
        QTemporaryDir dir;
        m_now = at(time);
        // Writing the day start first pins it at 08:00 of m_now's date. Without it, a 07:59 start
        // would take the previous day, as the 06:30 case below shows.
        QFile f(dir.filePath("restime.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(QDateTime(m_now.date(), QTime(8, 0)).toSecsSinceEpoch()));
        f.close();
        ResultStatistics s(dir.path(), 2, 2);
        useClock(s);
        QVERIFY(s.openStatistics());
        // With the fake clock, currentHour must equal the hour of m_now, for example 19 for 19:59.
        const int hour = s.currentHour();
        QCOMPARE(hour, m_now.time().hour());
        // Arguments are hour, ok, camera and detection, in this order throughout the file; node(1,
        // 1) below is that camera and detection.
        s.recordVerdict(hour, ok, 1, 1);

        const StatNode &leaf = s.node(1, 1);
        QCOMPARE((ok ? leaf.okByHour : leaf.ngByHour)[hour], 1);
        // Picks the counter the verdict must raise. For an NG at 20:00 that is nightNg, and dayNg
        // must stay 0.
        const int shiftCount = ok ? (dayShift ? leaf.dayOk : leaf.nightOk) : (dayShift ? leaf.dayNg : leaf.nightNg);
        const int otherShift = ok ? (dayShift ? leaf.nightOk : leaf.dayOk) : (dayShift ? leaf.nightNg : leaf.dayNg);
        QCOMPARE(shiftCount, 1);
        QCOMPARE(otherShift, 0);
        // Aggregates: camera 1, detection 1 over all cameras, the root.
        QCOMPARE(s.node(1, 8).ngTotal + s.node(1, 8).okTotal, 1);
        QCOMPARE(s.detectionSum(1).ngTotal + s.detectionSum(1).okTotal, 1);
        QCOMPARE(s.tree().ngTotal + s.tree().okTotal, 1);
        QCOMPARE(s.node(0, 8).ngTotal + s.node(0, 8).okTotal, 0);

        // The counters are stored by the writer thread.
        QVERIFY(s.waitForWrites());
        const QString file = dir.filePath("ResStatistics.db");
        // counterRow's last argument picks the text: 0 for the OK counts, 1 for the NG counts.
        const int column = ok ? 0 : 1;
        // The leaf, the camera sum (D8), the detection sum (C8) and the root (C8_D8) each hold the
        // single count in the same hour slot.
        for (const char *row : {"C1_D1", "C1_D8", "C8_D1", "C8_D8"})
            QCOMPARE(counterRow(file, row, column), hoursWith(hour, 1));
        QCOMPARE(counterRow(file, "C1_D1", 1 - column), zeros24());
        // Camera 0's row for the same detection stays at zero, so counts do not spill into the
        // wrong camera.
        QCOMPARE(counterRow(file, "C0_D1", column), zeros24());
    }

    // With the system clock the hour is converted to local time only when it changes; it is
    // still the hour of the local time now, every time.
    void currentHourFollowsTheSystemClock()
    {
        QTemporaryDir dir;
        ResultStatistics s(dir.path(), 1, 1);
        // Three calls, so the cached local hour is used more than once.
        for (int i = 0; i < 3; ++i) {
            // The hour is sampled before and after the call, so the check still passes when the
            // hour turns between the two readings.
            const int before = QTime::currentTime().hour();
            const int hour = s.currentHour();
            const int after = QTime::currentTime().hour();
            QVERIFY2(hour == before || hour == after, qPrintable(QString::number(hour)));
        }
    }

    // Counting and queueing only hand values over: the tree changes at once, the file when the
    // writer thread commits, counters and rows together.
    void verdictsAndRowsAreHandedToTheWriter()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:00");
        // The recorder and the store point at each other. The history load is finished before any
        // row is queued, because rows queued before it are held back (see
        // rowsWaitForTheLoadAndKeepTheirFormats).
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        ResultStatistics s(dir.path(), 2, 2);
        useClock(s);
        s.setRecorder(&recorder);
        recorder.setStatistics(&s);
        QVERIFY(s.openStatistics());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        const QString file = dir.filePath("ResStatistics.db");

        s.writer()->suspend();  // as during a roll-over: nothing reaches the file
        recorder.stageCycleStart(m_now);
        recorder.stageCamera(1);
        recorder.stageDetection(0, m_now);
        // completeRecord takes the result first, then the region details and the region results; 0
        // here is an NG row for camera 1, detection 0.
        recorder.completeRecord(0, {{0, 5, 10}}, {0});
        s.recordVerdict(10, 0, 1, 0);
        QCOMPARE(s.node(1, 0).ngByHour[10], 1);
        QCOMPARE(s.tree().ngTotal, 1);
        // Zero pending rows: the row went to the writer and was not held back, yet the file below
        // is still empty while the writer is suspended.
        QCOMPARE(s.pendingRowCount(), 0);
        QCOMPARE(counterRow(file, "C1_D0", 1), zeros24());
        QCOMPARE(queryRows(file, "select count(*) from res_report").value(0).value(0).toInt(), 0);

        // On resume the held batch is committed, and waitForWrites returns true once it has been
        // stored.
        s.writer()->resume();
        QVERIFY(s.waitForWrites());
        for (const char *row : {"C1_D0", "C1_D8", "C8_D0", "C8_D8"})
            QCOMPARE(counterRow(file, row, 1), hoursWith(10, 1));
        QCOMPARE(queryRows(file, "select count(*) from res_report where idx_camera=1 and result=0").value(0).value(0).toInt(), 1);
        // Both went in one transaction.
        QCOMPARE(s.writer()->committedBatches(), 1);
        QCOMPARE(s.writer()->failedBatches(), 0);
    }

    // After a restart into a kept NG stop the re-detection comes before any cycle start: its
    // rows take their detection's time as the round start and are stored (a row without one
    // could never be written, and held up every row after it).
    void detectionBeforeAnyCycleStartIsStored()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:00");
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        ResultStatistics s(dir.path(), 2, 2);
        useClock(s);
        s.setRecorder(&recorder);
        recorder.setStatistics(&s);
        QVERIFY(s.openStatistics());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        const QString file = dir.filePath("ResStatistics.db");

        // No stageCycleStart before these detections, which is the state after such a restart.
        recorder.stageCamera(0);
        recorder.stageDetection(1, m_now);
        recorder.completeRecord(1, {{0, 5, 10}}, {1});
        // The second detection is two seconds later and on another camera.
        const QDateTime later = m_now.addSecs(2);
        recorder.stageCamera(1);
        recorder.stageDetection(1, later);
        recorder.completeRecord(1, {{0, 5, 10}}, {1});
        QVERIFY(s.waitForWrites());
        QCOMPARE(s.writer()->failedBatches(), 0);
        // RecordKeys::timeFormat is the stored time text, for example "2024-05-01 23:00:00.000" as
        // checked further down.
        const QString start = m_now.toString(RecordKeys::timeFormat());
        // Both rows carry the first detection's time as their round start, although the second
        // detection happened two seconds later.
        QCOMPARE(queryRows(file, "select count(*) from res_report where roundstart=?", {start}).value(0).value(0).toInt(), 2);
    }

    // Counts are written by one store, read back by a fresh one on the same folder, then extended.
    void countsSurviveRestartAndContinue()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:15");
        {
            ResultStatistics s(dir.path(), 2, 2);
            useClock(s);
            QVERIFY(s.openStatistics());
            s.recordVerdict(10, 1, 0, 0);
            s.recordVerdict(10, 0, 0, 0);
            s.recordVerdict(10, 1, 1, 1);
        }
        ResultStatistics again(dir.path(), 2, 2);
        useClock(again);
        QVERIFY(again.openStatistics());
        QCOMPARE(again.node(0, 0).okByHour[10], 1);
        QCOMPARE(again.node(0, 0).ngByHour[10], 1);
        QCOMPARE(again.node(1, 1).okByHour[10], 1);
        // Two OK verdicts at 10:15 make okTotal 2; the one NG falls into the day shift, which
        // starts at 08:00, so dayNg is 1.
        QCOMPARE(again.tree().okTotal, 2);
        QCOMPARE(again.tree().dayNg, 1);
        again.recordVerdict(10, 1, 0, 0);
        QVERIFY(again.waitForWrites());
        // One more OK for C0_D0 at hour 10 makes 1 + 1 = 2 in its row, and the root row holds all
        // three OK verdicts: 2 earlier and 1 now.
        QCOMPARE(counterRow(dir.filePath("ResStatistics.db"), "C0_D0", 0), hoursWith(10, 2));
        QCOMPARE(counterRow(dir.filePath("ResStatistics.db"), "C8_D8", 0), hoursWith(10, 3));
    }

    void fileWithoutCounterTableGetsItAndKeepsCounts()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:15");
        {
            // A separate named connection builds a file that has only the report table. It is
            // closed and removed before the store opens it, so the two connections never share the
            // file.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "legacy");
            db.setDatabaseName(dir.filePath("ResStatistics.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(StatisticsSchema::createReportStatement()));
            db.close();
        }
        // Called after db has left its scope, so no QSqlDatabase object still refers to the
        // "legacy" connection.
        QSqlDatabase::removeDatabase("legacy");
        {
            ResultStatistics s(dir.path(), 1, 2);
            useClock(s);
            QVERIFY(s.openStatistics());
            // The NG count must reach the counter table that the store adds to the old file, since
            // the reopened store below reads it back.
            s.recordVerdict(10, 0, 0, 1);
        }
        ResultStatistics again(dir.path(), 1, 2);
        useClock(again);
        QVERIFY(again.openStatistics());
        QCOMPARE(again.node(0, 1).ngByHour[10], 1);
    }

    // SQLite treats a zero-length file as an empty database, so only that case opens in place;
    // each of the other forms must be moved aside.
    void damagedFileIsMovedAsideAndANewOneStarted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("movedAside");
        QTest::newRow("garbage") << "garbage" << true;
        QTest::newRow("truncated to half") << "half" << true;
        QTest::newRow("truncated inside the header") << "header" << true;
        QTest::newRow("a folder in its place") << "folder" << true;
        QTest::newRow("zero length: an empty database, used as it is") << "empty" << false;
    }
    // A damaged file is kept aside under a name with the time, a new one takes every count
    // and row from then on, the store says so, and nothing restarts.
    void damagedFileIsMovedAsideAndANewOneStarted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, movedAside);
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:15");
        const QString file = dir.filePath("ResStatistics.db");
        // Holds the exact bytes written, so the copy moved aside can be compared byte for byte.
        QByteArray original;
        if (kind == "folder") {
            // A directory stands where the database file should be; it must be moved aside with
            // its contents.
            QVERIFY(QDir(dir.path()).mkpath("ResStatistics.db/inside"));
        } else if (kind == "garbage") {
            // 4096 bytes that are not a database.
            original = QByteArray(4096, 'x');
        } else if (kind == "half" || kind == "header") {
            // A day's file of some size: 2000 rows over many pages.
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "day");
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(StatisticsSchema::createReportStatement()));
                db.transaction();
                // 2000 inserts in one transaction, so the file grows past the 100000 bytes checked
                // below.
                for (int i = 0; i < 2000; ++i)
                    QVERIFY(q.exec(QStringLiteral("insert into res_report(roundstart, detectstart, idx_camera, idx_detect, "
                                                  "roi_detail, roi_result, result) values('2024-05-01 09:%1', '', 0, 0, "
                                                  "'[[0,5,10,100,3],[1,2,3,4]]', '[1,1]', 1)").arg(i)));
                db.commit();
                db.close();
            }
            QSqlDatabase::removeDatabase("day");
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            original = f.readAll();
            QVERIFY(original.size() > 100000);
            // "half" keeps the valid header but loses half the pages; 60 bytes cuts the file
            // inside SQLite's 100-byte header.
            original.truncate(kind == "half" ? original.size() / 2 : 60);
        }
        // Writes the chosen bytes over the file; the folder case already has its directory.
        if (kind != "folder") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(original), qint64(original.size()));
        }

        QStringList messages;
        ResultStatistics s(dir.path(), 1, 2);
        useClock(s);
        // The sink gathers user messages. A damaged file must give none and start no platform
        // command; it is reported only through takeNotices.
        s.setMessageSink([&](const QString &m) { messages << m; });
        QVERIFY(s.openStatistics());
        QVERIFY(messages.isEmpty());
        QVERIFY(PlatformCommands::instance().recordedKinds().isEmpty());

        // AllEntries so the folder case, which is set aside as a directory, is found too.
        const QStringList aside = QDir(dir.path()).entryList({"ResStatistics.db.damaged-*"}, QDir::AllEntries);
        const QStringList notices = s.takeNotices();
        if (movedAside) {
            QCOMPARE(aside.size(), 1);
            // The kept name adds ".damaged-" with an 8-digit date and a 6-digit time, for example
            // "ResStatistics.db.damaged-20240501-101500".
            QVERIFY2(QRegularExpression("^ResStatistics\\.db\\.damaged-\\d{8}-\\d{6}$").match(aside[0]).hasMatch(),
                     qPrintable(aside[0]));
            if (kind == "folder") {
                QVERIFY(QDir(dir.filePath(aside[0] + "/inside")).exists());
            } else {
                QFile kept(dir.filePath(aside[0]));
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.readAll(), original);  // kept exactly as found
            }
            QCOMPARE(notices.size(), 1);
            // The one notice names the file that was set aside.
            QVERIFY2(notices[0].contains(aside[0]), qPrintable(notices[0]));
        } else {
            QVERIFY(aside.isEmpty());
            QVERIFY(notices.isEmpty());
        }
        // checkDatabaseFile returns empty text for a file that opens as a database.
        QVERIFY(ResultStatistics::checkDatabaseFile(file).isEmpty());
        // After the swap the new file takes counts: the leaf and root NG rows show 1 at hour 10.
        s.recordVerdict(10, 0, 0, 1);
        QVERIFY(s.waitForWrites());
        QCOMPARE(counterRow(file, "C0_D1", 1), hoursWith(10, 1));
        QCOMPARE(counterRow(file, "C8_D8", 1), hoursWith(10, 1));
        QVERIFY(s.writeProblem().isEmpty());
    }

    // The working folder cannot hold the file, for root as well (its parent is a regular
    // file): the message shows, nothing restarts, counts go on in memory, the store says it
    // cannot write; once the folder is usable the writer makes the file with every count.
    void unwritableFolderIsToldAndMendedLater()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:15");
        // A regular file named blocker, so a folder beneath it can never be created.
        const QString blocker = dir.filePath("blocker");
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString work = blocker + "/work";
        QStringList messages;
        ResultStatistics s(work, 1, 2);
        useClock(s);
        s.setMessageSink([&](const QString &m) { messages << m; });
        // Opening fails and exactly one message is shown, with no platform command.
        QVERIFY(!s.openStatistics());
        QCOMPARE(messages, QStringList{Text(RecordsTexts::StatisticsFileError)});
        QVERIFY(PlatformCommands::instance().recordedKinds().isEmpty());
        const QString path = QFileInfo(work + "/ResStatistics.db").absoluteFilePath();
        // The write problem text carries the absolute path of the database file.
        QCOMPARE(s.writeProblem(), Text(RecordsTexts::StatisticsCannotWrite).arg(path));
        s.recordVerdict(10, 1, 0, 0);
        // waitForWrites reports false while nothing can be stored, yet the count is kept in
        // memory.
        QVERIFY(!s.waitForWrites());
        QCOMPARE(s.node(0, 0).okByHour[10], 1);
        QVERIFY(!s.writeProblem().isEmpty());

        // Replacing the blocker with a real folder lets the writer's next attempt succeed.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(work));
        s.recordVerdict(10, 1, 0, 0);
        // The writer clears the problem on its own after the next verdict;
        // QTRY_VERIFY_WITH_TIMEOUT polls for up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(s.writeProblem().isEmpty(), 5000);
        QVERIFY(s.waitForWrites());
        // 2, not 1: the verdict counted while the folder was unusable is in the new file too,
        // since every known counter is written when the file is made.
        QCOMPARE(counterRow(path, "C0_D0", 0), hoursWith(10, 2));
        QCOMPARE(counterRow(path, "C8_D8", 0), hoursWith(10, 2));
        // The notice tells that the store was made again at that path.
        QVERIFY(s.takeNotices().contains(Text(RecordsTexts::StoreRecreated).arg(path)));
    }

    void fileDeletedOrReplacedWhileRunningIsMadeAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("deleted, journal files left") << "deleted, journals left";
        QTest::newRow("replaced by an empty file") << "empty";
        QTest::newRow("overwritten with garbage") << "garbage";
    }
    // Writes into a deleted file would go nowhere: the writer makes the file again, with every
    // counter known so far (also those of nodes without a verdict since), and the rows after.
    void fileDeletedOrReplacedWhileRunningIsMadeAgain()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:00");
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        ResultStatistics s(dir.path(), 2, 2);
        useClock(s);
        s.setRecorder(&recorder);
        recorder.setStatistics(&s);
        QVERIFY(s.openStatistics());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        const QString file = dir.filePath("ResStatistics.db");
        // One cycle: cycle start, camera, detection, a row whose single region result equals ok,
        // then the verdict counted at the given hour.
        auto runStep = [&](int camera, int step, int ok, int hour) {
            recorder.stageCycleStart(m_now);
            recorder.stageCamera(camera);
            recorder.stageDetection(step, m_now);
            recorder.completeRecord(ok, {{0, 5, 10}}, {ok});
            s.recordVerdict(hour, ok, camera, step);
        };
        // Camera 1, detection 1: NG at hour 11. This node gets no verdict after the file is lost.
        runStep(1, 1, 0, 11);
        runStep(0, 0, 1, 10);
        QVERIFY(s.waitForWrites());
        QVERIFY(s.takeNotices().isEmpty());

        if (how == "deleted") {
            // Removes the SQLite -wal and -shm files along with the database; the next case leaves
            // them behind.
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(file + suffix);
        } else if (how == "deleted, journals left") {
            QVERIFY(QFile::remove(file));
        } else {
            QVERIFY(QFile::remove(file));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (how == "garbage")
                f.write(QByteArray(8192, 'x'));
        }
        // The first write after the loss finds the file gone or unusable and makes it again.
        runStep(0, 0, 1, 10);
        QVERIFY(s.waitForWrites());
        QVERIFY(s.writeProblem().isEmpty());
        QVERIFY(ResultStatistics::checkDatabaseFile(file).isEmpty());
        // C0_D0 OK at hour 10 is 2 (the earlier one and this one). C1_D1 NG at hour 11 is back as
        // 1 although that node had no verdict since the loss.
        QCOMPARE(counterRow(file, "C0_D0", 0), hoursWith(10, 2));
        QCOMPARE(counterRow(file, "C1_D1", 1), hoursWith(11, 1));
        QCOMPARE(counterRow(file, "C8_D8", 0), hoursWith(10, 2));
        QCOMPARE(counterRow(file, "C8_D8", 1), hoursWith(11, 1));
        // One row only: rows stored before the loss went with the old file, and only this cycle's
        // row is in the new one.
        QCOMPARE(queryRows(file, "select count(*) from res_report").value(0).value(0).toInt(), 1);
        const QStringList notices = s.takeNotices();
        QVERIFY2(notices.contains(Text(RecordsTexts::StoreRecreated).arg(QFileInfo(file).absoluteFilePath())),
                 qPrintable(notices.join('|')));
        // Only the garbage file is set aside; an empty file is used as an empty database, and a
        // deleted one leaves nothing to keep.
        QCOMPARE(QDir(dir.path()).entryList({"ResStatistics.db.damaged-*"}).size(), how == "garbage" ? 1 : 0);
    }

    // No restime.txt and a clock at 06:30: the day still belongs to the previous date.
    void startAt0630WithoutDayStartArchivesUnderPreviousDay()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-02 06:30");
        ResultStatistics s(dir.path(), 1, 2);
        useClock(s);
        QVERIFY(s.openStatistics());
        // Before 08:00 the day start is 08:00 of the previous date, 2024-05-01.
        QCOMPARE(s.dayStart(), at("2024-05-01 08:00").toSecsSinceEpoch());
        QCOMPARE(s.dayLabel(), QStringLiteral("2024-05-01"));
        // The clock's date, 05-02, differs from the day label, 05-01, so the roll happens even
        // though 08:00 has not been reached. The old file becomes ResStatistics/2024-05-01.db and
        // a new current file exists.
        QVERIFY(s.rollDayIfNeeded());
        QVERIFY(QFile::exists(dir.filePath("ResStatistics/2024-05-01.db")));
        QVERIFY(QFile::exists(dir.filePath("ResStatistics.db")));
        // The new day start is 08:00 of the clock's date, and it is also written to restime.txt.
        QCOMPARE(s.dayStart(), at("2024-05-02 08:00").toSecsSinceEpoch());
        QCOMPARE(s.dayLabel(), QStringLiteral("2024-05-02"));
        QFile f(dir.filePath("restime.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().toLongLong(), at("2024-05-02 08:00").toSecsSinceEpoch());
        // The archive is one self-contained file with a plain journal.
        QVERIFY(!QFile::exists(dir.filePath("ResStatistics/2024-05-01.db-wal")));
        // journal_mode "delete" means the archive is not in WAL mode, so it needs no side files.
        QCOMPARE(queryRows(dir.filePath("ResStatistics/2024-05-01.db"), "pragma journal_mode").value(0).value(0).toString(),
                 QStringLiteral("delete"));
        // Same day again: nothing more happens.
        QVERIFY(!s.rollDayIfNeeded());
        // Archived days are listed by their labels.
        QCOMPARE(s.archivedDays(), QStringList{"2024-05-01"});
    }

    // A second connection holds a read open during the roll-over. The archive is not made, yet the
    // day start still moves on and the current file keeps collecting counts.
    void fileInUseElsewhereIsNotArchivedButDayMovesOn()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:00");
        ResultStatistics s(dir.path(), 1, 2);
        useClock(s);
        QVERIFY(s.openStatistics());
        s.recordVerdict(10, 1, 0, 0);
        bool archived = true;
        {
            // A search holding the file open at the moment of the roll-over.
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
            reader.setDatabaseName(dir.filePath("ResStatistics.db"));
            QVERIFY(reader.open());
            QSqlQuery q(reader);
            // q.next() leaves the statement active, so the file is still being read when
            // rollDayIfNeeded runs.
            QVERIFY(q.exec("select count(*) from resstatistics") && q.next());
            m_now = at("2024-05-02 00:10");
            // The clock moves past midnight right before the roll.
            archived = s.rollDayIfNeeded();
            // The read is finished and the connection closed before removeDatabase, after the
            // scope ends.
            q.finish();
            reader.close();
        }
        QSqlDatabase::removeDatabase("reader");
        QVERIFY(!archived);
        QVERIFY(!QFile::exists(dir.filePath("ResStatistics/2024-05-01.db")));
        QCOMPARE(s.dayStart(), at("2024-05-02 08:00").toSecsSinceEpoch());
        // The counts stay in the kept file.
        s.recordVerdict(0, 1, 0, 0);
        QVERIFY(s.waitForWrites());
        // Slot 10 of the OK text still holds the count made before the failed roll, so the kept
        // file was not emptied.
        QCOMPARE(counterRow(dir.filePath("ResStatistics.db"), "C0_D0", 0).split(' ').value(10), QStringLiteral("1"));
    }

    void rowsAfterMidnightGoToTheNewFile()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 22:00");
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        ResultStatistics s(dir.path(), 1, 2);
        useClock(s);
        s.setRecorder(&recorder);
        recorder.setStatistics(&s);
        QVERIFY(s.openStatistics());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();

        // Each step sets the clock, does the roll check that a cycle start does, stores a camera
        // 0, detection 1 row, and counts the verdict at the clock's hour.
        auto runStep = [&](const QString &time, int ok) {
            m_now = at(time);
            s.rollDayIfNeeded();  // cycle start
            recorder.stageCycleStart(m_now);
            recorder.stageCamera(0);
            recorder.stageDetection(1, m_now);
            recorder.completeRecord(ok, {{0, 5, 10}}, {ok});
            s.recordVerdict(m_now.time().hour(), ok, 0, 1);
        };
        // 05-01 23:00, NG: before midnight, so it stays in the day being run.
        runStep("2024-05-01 23:00", 0);
        QCOMPARE(recorder.dayResults().size(), 1);
        // OK at hour 22 for detection 0, with no result row.
        s.recordVerdict(22, 1, 0, 0);  // a row the verdicts after midnight do not touch
        // 00:30 on 05-02: the date change makes this step's roll archive 05-01.
        runStep("2024-05-02 00:30", 1);
        runStep("2024-05-02 07:10", 1);
        QVERIFY(s.waitForWrites());

        // The archive holds only the 23:00 row, and the current file the 00:30 and 07:10 rows.
        const auto archived = queryRows(dir.filePath("ResStatistics/2024-05-01.db"), "select roundstart from res_report");
        QCOMPARE(archived.size(), 1);
        QCOMPARE(archived[0][0].toString(), QStringLiteral("2024-05-01 23:00:00.000"));
        const auto current = queryRows(dir.filePath("ResStatistics.db"), "select roundstart from res_report order by idx");
        QCOMPARE(current.size(), 2);
        QCOMPARE(current[0][0].toString(), QStringLiteral("2024-05-02 00:30:00.000"));
        // The recorder's day maps were emptied by the roll-over.
        QCOMPARE(recorder.dayResults().size(), 2);
        // Counters are kept across the roll-over and stored into the new file.
        QCOMPARE(s.node(0, 1).ngByHour[23], 1);
        QCOMPARE(counterRow(dir.filePath("ResStatistics.db"), "C0_D1", 0), [] {
            // In the new file, C0_D1's OK text has 1 at hours 0 and 7, the two OK verdicts after
            // midnight; the 23:00 verdict was NG and sits in the other column.
            QString t; for (int h = 0; h < 24; ++h) t += QStringLiteral("%1 ").arg(h == 0 || h == 7 ? 1 : 0); return t; }());
        // The first verdict after the roll-over writes every row into the new file.
        QCOMPARE(counterRow(dir.filePath("ResStatistics.db"), "C0_D0", 0), hoursWith(22, 1));
        // The archived day shows its own counters.
        QVERIFY(s.loadArchivedDay("2024-05-01"));
        QCOMPARE(s.viewTree.ngTotal, 1);
        QCOMPARE(s.viewTree.okTotal, 1);
        // A label that points outside the archive folder is refused.
        QVERIFY(!s.loadArchivedDay("../ResStatistics"));
        s.showCurrentDay();
        // The current day shows 3 OK: 22:00, 00:30 and 07:10, since the counters carried over the
        // roll.
        QCOMPARE(s.viewTree.okTotal, 3);
    }

    // Friday's file, an idle weekend, Monday's cycles, archived on Tuesday: Monday's rows are
    // filed and found as Monday.
    void dayAfterIdleDaysIsLabelledWithItsOwnDate()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-03 10:00");  // a Friday
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        ResultStatistics s(dir.path(), 1, 2);
        useClock(s);
        s.setRecorder(&recorder);
        recorder.setStatistics(&s);
        QVERIFY(s.openStatistics());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        // Like the step in rowsAfterMidnightGoToTheNewFile, but each step waits for the writer
        // before the next clock move.
        auto runStep = [&](const QString &time) {
            m_now = at(time);
            s.rollDayIfNeeded();  // cycle start
            recorder.stageCycleStart(m_now);
            recorder.stageCamera(0);
            recorder.stageDetection(1, m_now);
            recorder.completeRecord(0, {{0, 5, 10}}, {0});
            s.recordVerdict(m_now.time().hour(), 0, 0, 1);
            QVERIFY(s.waitForWrites());
        };
        runStep("2024-05-03 10:00");
        // Monday's first cycle rolls Friday into ResStatistics/2024-05-03.db; the label takes
        // Monday's date and not the day after Friday.
        runStep("2024-05-06 09:00");  // Monday
        QCOMPARE(s.dayLabel(), QStringLiteral("2024-05-06"));
        runStep("2024-05-06 09:05");
        m_now = at("2024-05-07 09:00");
        // Tuesday's check archives Monday's two rows under 2024-05-06.
        QVERIFY(s.rollDayIfNeeded());

        // Newest first.
        QCOMPARE(s.archivedDays(), (QStringList{"2024-05-06", "2024-05-03"}));
        QCOMPARE(queryRows(dir.filePath("ResStatistics/2024-05-06.db"), "select count(*) from res_report").value(0).value(0).toInt(), 2);
        QCOMPARE(queryRows(dir.filePath("ResStatistics/2024-05-03.db"), "select count(*) from res_report").value(0).value(0).toInt(), 1);

        // A search over Monday alone, run through the recorder's worker. displayMode and
        // resultSearchActive are set as the search needs them here.
        recorder.searchParams.from = at("2024-05-06 00:00");
        recorder.searchParams.to = at("2024-05-06 23:59");
        recorder.displayMode = 2;
        recorder.resultSearchActive = true;
        QSignalSpy results(recorder.worker(), &dataThread::readResFinished);
        recorder.startSearch();
        // wait() looks for a new emission; the count check covers a signal that arrived before
        // wait() was called.
        QVERIFY(results.wait(10000) || results.count() == 1);
        // The worker is waited on before the results are read, so they are complete.
        recorder.worker()->wait();
        // Both Monday rows are found, and both fall into the statistics buckets.
        QCOMPARE(recorder.foundResults.size(), 2);
        QCOMPARE(recorder.buckets.totalCount, 2);
    }

    // The clock set a day forward and back and on again: no roll-over is refused, and every
    // row ends in the file of its own day (the date of its cycle start), also a row of a cycle
    // begun before the clock moved. Each step is a cycle start, "a>b" a cycle begun at a whose
    // row is made after the clock reached b.
    void clockForwardAndBackFilesEveryRowByItsDay_data()
    {
        // Each step is one cycle. In "a>b", a is the cycle start and b the clock when its row is
        // made.
        QTest::addColumn<QStringList>("steps");
        QTest::addRow("Mon Tue Mon Tue Wed")
            << QStringList{"2024-05-06 10:00", "2024-05-07 09:00", "2024-05-06 11:00", "2024-05-07 10:00",
                           "2024-05-08 09:00"};
        QTest::addRow("Mon Tue Mon Tue Wed, a cycle across each change")
            << QStringList{"2024-05-06 10:00", "2024-05-06 23:59>2024-05-07 09:00", "2024-05-07 09:30>2024-05-06 11:00",
                           "2024-05-06 11:30>2024-05-07 10:00", "2024-05-07 23:58>2024-05-08 09:00",
                           "2024-05-08 09:10"};
        QTest::addRow("Wed back to Mon, then Wed and Thu")
            << QStringList{"2024-05-08 09:00", "2024-05-06 09:00", "2024-05-08 10:00", "2024-05-09 09:00"};
    }
    void clockForwardAndBackFilesEveryRowByItsDay()
    {
        QFETCH(QStringList, steps);
        QTemporaryDir dir;
        // The store opens on the first step's clock time, the part after '>', or the whole text
        // when there is none.
        m_now = at(steps.first().section('>', -1));
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        ResultStatistics s(dir.path(), 1, 2);
        useClock(s);
        s.setRecorder(&recorder);
        recorder.setStatistics(&s);
        QVERIFY(s.openStatistics());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();

        QMap<QString, QStringList> expected;  // day -> cycle starts of its rows
        QDate clockDay = m_now.date();
        int refused = 0;
        for (const QString &step : steps) {
            // The cycle start is staged while the clock shows it, then the clock jumps to the row
            // time before the roll check.
            const QDateTime begun = at(step.section('>', 0, 0));
            m_now = begun;
            recorder.stageCycleStart(begun);
            m_now = at(step.section('>', -1));
            const bool archived = s.rollDayIfNeeded();  // the next cycle start's check
            // A date change that the roll check did not act on counts as refused; the case
            // requires none.
            if (m_now.date() != clockDay && !archived)
                ++refused;
            clockDay = m_now.date();
            // The label always follows the clock's date, including when the clock goes back a day.
            QCOMPARE(s.dayLabel(), clockDay.toString("yyyy-MM-dd"));
            recorder.stageCamera(0);
            recorder.stageDetection(1, m_now);
            recorder.completeRecord(1, {{0, 5, 10}}, {1});
            s.recordVerdict(m_now.time().hour(), 1, 0, 1);
            QVERIFY(s.waitForWrites());
            // The row is expected in the file of its cycle start date. For example, "2024-05-06
            // 23:59>2024-05-07 09:00" is expected under 2024-05-06 although the row is made on the
            // 7th.
            expected[begun.date().toString("yyyy-MM-dd")] << begun.toString(RecordKeys::timeFormat());
        }
        QCOMPARE(refused, 0);

        const QString current = clockDay.toString("yyyy-MM-dd");
        QStringList days = expected.keys();
        days.removeAll(current);
        // The labels are yyyy-MM-dd, so sorting the text in descending order puts the newest day
        // first, the order archivedDays returns.
        std::sort(days.begin(), days.end(), std::greater<QString>());
        QCOMPARE(s.archivedDays(), days);
        // Each day's file must hold exactly the cycle starts expected for it; sorting both lists
        // makes the comparison independent of row order.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString file = it.key() == current ? dir.filePath("ResStatistics.db")
                                                     : dir.filePath("ResStatistics/" + it.key() + ".db");
            QStringList stored;
            for (const QVariantList &row : queryRows(file, "select roundstart from res_report"))
                stored << row.value(0).toString();
            stored.sort();
            QStringList want = it.value();
            want.sort();
            QCOMPARE(stored, want);
        }
        // The archives stay self-contained files.
        for (const QString &day : days)
            QVERIFY(!QFile::exists(dir.filePath("ResStatistics/" + day + ".db-wal")));
    }

    // Rows queued before the history load ends are held, then written in order once it is done.
    // Times keep their milliseconds, region lists are stored as compact JSON-like text, and the
    // description is set while regularFlag is on.
    void rowsWaitForTheLoadAndKeepTheirFormats()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-01 10:00");
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        ResultStatistics s(dir.path(), 1, 2);
        useClock(s);
        s.setRecorder(&recorder);
        QVERIFY(s.openStatistics());

        ResultRecord r;
        r.camera = 0;
        r.detection = 1;
        // Milliseconds 7 and 250 check zero-padding in the stored text: ".007" and ".250".
        r.roundStart = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 1, 7));
        r.detectStart = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 2, 250));
        r.result = 0;
        // The third region list is empty, so an empty inner list must survive as "[]".
        r.roiDetail = {{9, 250, 0, 300}, {0, 5, 10}, {}};
        r.roiResult = {1, 0, 1};
        // Here the recorder has not loaded its history yet, so the row stays pending and nothing
        // reaches the file.
        s.queueResultRow(r);  // load not finished: held
        QCOMPARE(s.pendingRowCount(), 1);
        QVERIFY(queryRows(dir.filePath("ResStatistics.db"), "select * from res_report").isEmpty());

        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        r.result = 1;
        r.roiResult = {1, 1, 1};
        // After the load, queueing again sends the held row and this one, and the pending count
        // drops to 0.
        s.queueResultRow(r);
        QCOMPARE(s.pendingRowCount(), 0);
        // regularFlag is already clear here, so the third row below gets an empty description.
        QVERIFY(!recorder.regularFlag);
        // Empty details and results must still be stored as "[]" and not as NULL.
        r.roiDetail = {};
        r.roiResult = {};
        s.queueResultRow(r);
        QVERIFY(s.waitForWrites());

        const auto rows = queryRows(dir.filePath("ResStatistics.db"),
                                    "select roundstart, detectstart, idx_camera, idx_detect, roi_detail, roi_result, result, "
                                    "description, typeof(description) from res_report order by idx");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("2024-05-01 10:00:01.007"));
        QCOMPARE(rows[0][1].toString(), QStringLiteral("2024-05-01 10:00:02.250"));
        QCOMPARE(rows[0][2].toInt(), 0);
        QCOMPARE(rows[0][3].toInt(), 1);
        QCOMPARE(rows[0][4].toString(), QStringLiteral("[[9,250,0,300],[0,5,10],[]]"));
        QCOMPARE(rows[0][5].toString(), QStringLiteral("[1,0,1]"));
        QCOMPARE(rows[0][6].toInt(), 0);
        // Both rows queued while the flag was set are regular recordings; after that, empty text.
        QCOMPARE(rows[0][7].toString(), QStringLiteral("Regular recording"));
        QCOMPARE(rows[1][7].toString(), QStringLiteral("Regular recording"));
        QCOMPARE(rows[2][7].toString(), QString(""));
        // "text" proves the empty description is stored as an empty string and not as NULL.
        QCOMPARE(rows[2][8].toString(), QStringLiteral("text"));
        QCOMPARE(rows[2][4].toString(), QStringLiteral("[]"));
    }

    // Up to a day of range gives one-hour buckets, clipped at the end. A 48-hour range gives 24
    // buckets of two hours. The last label is start "-" end on three lines, in "MM-dd hh:mm:ss".
    void buckets_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("lengthSeconds");
        QTest::addColumn<QString>("lastLabel");
        QTest::newRow("30 minutes") << "2024-05-01 10:00" << "2024-05-01 10:30" << 1 << qint64(3600)
                                    << "05-01 10:00:00\n-\n05-01 10:30:00";
        // 90 minutes: 10:00 to 11:00 and 11:00 to 11:30, two buckets whose length is still 3600 s.
        QTest::newRow("90 minutes") << "2024-05-01 10:00" << "2024-05-01 11:30" << 2 << qint64(3600)
                                    << "05-01 11:00:00\n-\n05-01 11:30:00";
        QTest::newRow("24 hours") << "2024-05-01 00:00" << "2024-05-02 00:00" << 24 << qint64(3600)
                                  << "05-01 23:00:00\n-\n05-02 00:00:00";
        // 48 hours over 24 buckets is 7200 s each; the last bucket runs from 05-02 22:00 to 05-03
        // 00:00.
        QTest::newRow("48 hours") << "2024-05-01 00:00" << "2024-05-03 00:00" << 24 << qint64(7200)
                                  << "05-02 22:00:00\n-\n05-03 00:00:00";
    }
    void buckets()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, count);
        QFETCH(qint64, lengthSeconds);
        QFETCH(QString, lastLabel);
        StatisticsBuckets b;
        b.build(at(from), at(to));
        QCOMPARE(b.buckets.size(), count);
        // bucketMs is in milliseconds, so it is compared with the seconds times 1000.
        QCOMPARE(b.bucketMs, lengthSeconds * 1000);
        QCOMPARE(b.buckets.first().start, at(from));
        QCOMPARE(b.buckets.last().end, at(to));
        QCOMPARE(b.buckets.last().label, lastLabel);
    }

    // Regions of one camera and detection with the same round start form one inspection; an
    // inspection with any region result 0 counts once as NG. Minutes outside the two-hour range
    // are skipped, and -1 means no filter.
    void counting_data()
    {
        // Entries: key suffix (C, D, F), round start minute, result.
        QTest::addColumn<QString>("entries");   // "c,d,f,minute,result;..."
        QTest::addColumn<int>("cameraFilter");
        QTest::addColumn<int>("detectionFilter");
        QTest::addColumn<int>("regionFilter");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("ng");
        QTest::addColumn<QString>("ngRate");
        QTest::newRow("regions OK, NG, OK: one anomaly")
            << "0,0,0,5,1;0,0,1,5,0;0,0,2,5,1" << -1 << -1 << -1 << 1 << 1 << "100%";
        QTest::newRow("three inspections, one NG")
            << "0,0,0,5,1;0,0,0,6,0;0,0,1,6,1;0,0,0,7,1" << -1 << -1 << -1 << 3 << 1 << "33.33%";
        QTest::newRow("region filter 1 ignores the failing region 0")
            << "0,0,0,5,0;0,0,1,5,1" << -1 << -1 << 1 << 1 << 0 << "0%";
        // Region filter 1 must match region 1 exactly; region 11 is not counted.
        QTest::newRow("region filter 1 never counts region 11")
            << "0,0,1,5,1;0,0,11,6,0" << -1 << -1 << 1 << 1 << 0 << "0%";
        QTest::newRow("camera filter")
            << "0,0,0,5,0;1,0,0,6,1;1,0,0,7,1" << 1 << -1 << -1 << 2 << 0 << "0%";
        QTest::newRow("detection filter, outside the range skipped")
            << "0,1,0,5,0;0,0,0,6,1;0,1,0,300,0" << -1 << 1 << -1 << 1 << 1 << "100%";
        QTest::newRow("nothing") << "" << -1 << -1 << -1 << 0 << 0 << "0%";
    }
    void counting()
    {
        QFETCH(QString, entries);
        QFETCH(int, cameraFilter);
        QFETCH(int, detectionFilter);
        QFETCH(int, regionFilter);
        QFETCH(int, total);
        QFETCH(int, ng);
        QFETCH(QString, ngRate);
        const QDateTime from = at("2024-05-01 10:00");
        // Keys come from RecordKeys::resultKey, built from the round start text and the C, D and F
        // values; each entry takes the result and the round time twice.
        QMap<QString, ResultEntry> map;
        for (const QString &e : entries.split(';', Qt::SkipEmptyParts)) {
            const QStringList f = e.split(',');
            const QDateTime round = from.addSecs(f[3].toInt() * 60);
            map.insert(RecordKeys::resultKey(round.toString(RecordKeys::timeFormat()), f[0].toInt(), f[1].toInt(), f[2].toInt()),
                       {f[4].toInt(), round, round});
        }
        StatisticsBuckets b;
        // A two-hour range, so two one-hour buckets, as in the buckets cases.
        b.build(from, from.addSecs(2 * 3600));
        b.count(map, cameraFilter, detectionFilter, regionFilter);
        QCOMPARE(b.totalCount, total);
        QCOMPARE(b.totalNGCount, ng);
        int qualified = 0, anomaly = 0;
        for (const StatBucket &bucket : b.buckets) {
            qualified += bucket.qualified;
            anomaly += bucket.anomaly;
        }
        // Every inspection counted lands in some bucket as either qualified or anomaly, so the
        // bucket sums give the totals back.
        QCOMPARE(qualified + anomaly, total);
        QCOMPARE(anomaly, ng);
        QCOMPARE(b.ngRateText(), ngRate);
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(ResultStatisticsTest)
#include "tst_resultstatistics.moc"
