/*
 * Tests the operation record, the login levels and the production counters. OperationRecord keeps
 * a SQLite table RECORD in RECORD.db under its folder, and its first row is an "auto" line written
 * when the file is created. Other lines reach the file through a writer, and flush() waits for it.
 * The record moves the day's file into the RECORD folder when the date changes, and holds lines
 * while the file cannot be written. The clock, the level source and the sleeper are swapped in so
 * that times, users and waits are fixed. Login::levelFor and ProductionCounters are checked as
 * plain functions.
 */
#include "app/login.h"
#include "app/operationrecord.h"
#include "app/productioncounters.h"
#include "base/language.h"
#include "base/passwordhash.h"
#include "base/texts.h"
#include "params/parammanager.h"

#include <QSqlQuery>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// One RECORD row as read back; user holds the recordpassword column, which the tests compare with
// level names such as Unlogged or Advanced.
struct Row {
    QString time, user, remarks;
};

// Reads the rows on a separate connection named readRows, so the record's own connection is left
// alone; returns an empty list if the file cannot be opened.
QList<Row> rowsOf(const QString &path)
{
    QList<Row> rows;
    {
        // The inner scope ends the QSqlDatabase handle before removeDatabase; Qt warns if a
        // connection is removed while a handle is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "readRows");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // There is no order clause, so the index checks below rely on the order SQLite returns
            // the rows in.
            q.exec("select recordtime, recordpassword, remarks from RECORD");
            while (q.next())
                rows << Row{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("readRows");
    return rows;
}

} // namespace

class TestOperationRecord : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test; language 1 is the one whose texts the expected strings below are
    // written in.
    void init() { ParameterManager::instance()->setLanguage(1); }

    // A new folder: open() writes the auto row timed 00.00.00, and the inserted line takes the
    // clock's time as hh.mm.ss, so 9:08:07 becomes "09.08.07".
    void firstStart()
    {
        QTemporaryDir dir;
        OperationRecord record(dir.path());
        const QDateTime t(QDate(2026, 12, 13), QTime(9, 8, 7));
        record.setClock([t] { return t; });
        record.open();
        record.InsertRecord(Text(Texts::SystemReady).arg(2));
        // Writing happens on the writer, so rows are read only after flush() reports success.
        QVERIFY(record.flush());
        const QList<Row> rows = rowsOf(dir.filePath("RECORD.db"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].time, QString("00.00.00"));
        QCOMPARE(rows[0].user, QString("auto"));
        QCOMPARE(rows[0].remarks, QString::fromUtf8("自动条目,生成新的数据库"));
        QCOMPARE(rows[1].time, QString("09.08.07"));
        QCOMPARE(rows[1].user, QString("Unlogged"));
        QCOMPARE(rows[1].remarks, QString("The system is ready, there is 2 cameras"));
        QFile f(dir.filePath("time.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("2026-12-13"));
        QVERIFY(QFileInfo(dir.filePath("RECORD")).isDir());
        // The date is checked once a minute (60000 ms).
        QCOMPARE(record.dateTimer()->interval(), 60000);
    }

    // Level maps to the user column: 2 is Advanced, 1 is Primary and 0 is Unlogged. The texts,
    // including a quote with SQL in it and a CR LF, must come back unchanged.
    void textIsStoredUnchangedWithLevel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("user");
        QTest::addRow("quote") << "Camera 1's template'); drop table RECORD; --" << 2 << "Advanced";
        QTest::addRow("chinese") << QString::fromUtf8("手动设置开始检测") << 1 << "Primary";
        QTest::addRow("line breaks") << "Modify \r\nTime" << 0 << "Unlogged";
    }
    void textIsStoredUnchangedWithLevel()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        QFETCH(QString, user);
        QTemporaryDir dir;
        OperationRecord record(dir.path());
        // The level source replaces the login level; the lambda copies level, so it stays valid
        // after the data row changes.
        record.setLevelSource([level] { return level; });
        record.open();
        record.InsertRecord(text);
        QVERIFY(record.flush());
        const QList<Row> rows = rowsOf(dir.filePath("RECORD.db"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].remarks, text);
        QCOMPARE(rows[1].user, user);
    }

    // The clock captures t by reference, so assigning t later moves the record's time forward; the
    // sleeper records each wait instead of sleeping.
    void midnightRotation()
    {
        QTemporaryDir dir;
        OperationRecord record(dir.path());
        QDateTime t(QDate(2026, 12, 13), QTime(23, 59, 30));
        record.setClock([&t] { return t; });
        QList<int> waits;
        record.setSleeper([&waits](int ms) { waits << ms; });
        record.open();
        record.InsertRecord("before midnight");
        record.SlotCheckDate();  // same day: nothing happens
        QVERIFY(record.flush());
        QCOMPARE(rowsOf(dir.filePath("RECORD.db")).size(), 2);
        QVERIFY(waits.isEmpty());

        t = QDateTime(QDate(2026, 12, 14), QTime(0, 0, 20));
        // A 1 ms interval makes the timer's own SlotCheckDate run at once, instead of after 60000
        // ms; QTRY_COMPARE turns the event loop until it does.
        record.dateTimer()->start(1);  // let the rotation timer fire now
        QTRY_COMPARE(record.storedDate(), QString("2026-12-14"));
        // Stopped so that it does not keep firing every millisecond.
        record.dateTimer()->stop();
        QVERIFY(record.flush());  // the writer archives and waits
        // The rotation waits exactly once, 300 ms, between archiving and creating the new file.
        QCOMPARE(waits, QList<int>{300});
        const QList<Row> archived = rowsOf(dir.filePath("RECORD/2026-12-13.db"));
        QCOMPARE(archived.size(), 2);
        QCOMPARE(archived[1].remarks, QString("before midnight"));
        QList<Row> fresh = rowsOf(dir.filePath("RECORD.db"));
        QCOMPARE(fresh.size(), 1);
        QCOMPARE(fresh[0].user, QString("auto"));
        QCOMPARE(record.storedDate(), QString("2026-12-14"));
        record.InsertRecord("after midnight");  // reopens the connection
        QVERIFY(record.flush());
        fresh = rowsOf(dir.filePath("RECORD.db"));
        QCOMPARE(fresh.size(), 2);
        // The connection is reopened on the next insert, and the time follows the moved clock:
        // 0:00:20 becomes "00.00.20".
        QCOMPARE(fresh[1].time, QString("00.00.20"));
    }

    // The first record goes out of scope without a flush, so its destruction must write "old day".
    // The second opens three days later and archives at once, under the stored day's name rather
    // than yesterday's.
    void startAfterDaysOffRotatesAtOnce()
    {
        QTemporaryDir dir;
        {
            OperationRecord record(dir.path());
            record.setClock([] { return QDateTime(QDate(2026, 12, 10), QTime(8, 0)); });
            record.open();
            record.InsertRecord("old day");
        }
        OperationRecord record(dir.path());
        record.setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(8, 0)); });
        // A no-op sleeper skips the real 300 ms wait.
        record.setSleeper([](int) {});
        record.open();
        QVERIFY(record.flush());
        QCOMPARE(rowsOf(dir.filePath("RECORD/2026-12-10.db")).size(), 2);
        QCOMPARE(rowsOf(dir.filePath("RECORD.db")).size(), 1);
    }

    // ClearRecord also removes the auto row (0 rows). After closeConnection, an insert reopens the
    // file and adds no new auto row, so exactly 1 row is left.
    void clearAndReopen()
    {
        QTemporaryDir dir;
        OperationRecord record(dir.path());
        record.open();
        record.InsertRecord("a");
        record.ClearRecord();
        QVERIFY(record.flush());
        QCOMPARE(rowsOf(dir.filePath("RECORD.db")).size(), 0);
        record.closeConnection();
        QVERIFY(!record.isOpen());
        record.InsertRecord(Text(Texts::ClearRecordManually));
        QVERIFY(record.flush());
        QCOMPARE(rowsOf(dir.filePath("RECORD.db")).size(), 1);
        QVERIFY(record.isOpen());
    }

    // Lines handed over from two threads at once: every line is written, each thread's in the
    // order it handed them over, with nothing written on the inserting threads.
    void orderKeptUnderInsertsFromTwoThreads()
    {
        QTemporaryDir dir;
        OperationRecord record(dir.path());
        record.open();
        constexpr int kPerThread = 400;
        // QThread::create runs the lambda on a second thread while the main thread inserts, so
        // both hand lines over at once.
        QThread *other = QThread::create([&record] {
            for (int i = 0; i < kPerThread; ++i)
                record.InsertRecord(QStringLiteral("other %1").arg(i));
        });
        other->start();
        for (int i = 0; i < kPerThread; ++i)
            record.InsertRecord(QStringLiteral("main %1").arg(i));
        QVERIFY(other->wait(10000));
        delete other;
        QVERIFY(record.flush());
        // Nothing is left waiting once flush() returns true.
        QCOMPARE(record.pendingLines(), 0);
        QStringList mainLines, otherLines;
        for (const Row &r : rowsOf(dir.filePath("RECORD.db")))
            (r.remarks.startsWith("main") ? mainLines : otherLines) << r.remarks;
        QStringList expectedMain, expectedOther;
        for (int i = 0; i < kPerThread; ++i) {
            expectedMain << QStringLiteral("main %1").arg(i);
            expectedOther << QStringLiteral("other %1").arg(i);
        }
        QCOMPARE(mainLines, expectedMain);
        // The auto row does not start with "main", so it is sorted first into otherLines and is
        // skipped here.
        QCOMPARE(otherLines.mid(1), expectedOther);  // after the file's first line
    }

    // Lines added while RECORD.db cannot be written are kept (the oldest go first beyond
    // kMaxPending), the problem is told, and they are written in order once the file can be
    // written again, followed by a line saying how many waited.
    void linesKeptWhileTheFileCannotBeWritten_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addRow("a few") << 3;
        QTest::addRow("more than are kept") << OperationRecord::kMaxPending + 5;
    }
    void linesKeptWhileTheFileCannotBeWritten()
    {
        QFETCH(int, lines);
        QTemporaryDir dir;
        // A directory named RECORD.db makes the database path impossible to write.
        QVERIFY(QDir().mkpath(dir.filePath("RECORD.db")));  // not a file: nothing can be written
        OperationRecord record(dir.path());
        record.open();
        for (int i = 0; i < lines; ++i)
            record.InsertRecord(QStringLiteral("kept %1").arg(i));
        QVERIFY(!record.flush());
        // For example, 3 lines keeps 3, while kMaxPending + 5 lines keeps kMaxPending, because the
        // 5 oldest are dropped.
        const int kept = qMin(lines, int(OperationRecord::kMaxPending));
        QCOMPARE(record.pendingLines(), kept);
        QVERIFY(record.writeProblem().contains("RECORD.db"));

        // Once the directory is gone, the writer creates the file anew, so the auto row comes
        // first in the expected list.
        QVERIFY(QDir(dir.filePath("RECORD.db")).removeRecursively());
        record.InsertRecord("mended");  // a new line tries the kept ones again at once
        QVERIFY(record.flush());
        QCOMPARE(record.pendingLines(), 0);
        QVERIFY(record.writeProblem().isEmpty());
        const QList<Row> rows = rowsOf(dir.filePath("RECORD.db"));
        QStringList written;
        for (const Row &r : rows)
            written << r.remarks;
        // The new line is one of those kept: the newest kMaxPending lines wait.
        const int waited = qMin(lines + 1, int(OperationRecord::kMaxPending));
        QStringList expected{QString::fromUtf8("自动条目,生成新的数据库")};
        for (int i = lines + 1 - waited; i < lines; ++i)
            expected << QStringLiteral("kept %1").arg(i);
        // After the waiting lines, a RecordWritingAgain line gives their count, and the same text
        // is also offered through takeNotices().
        expected << "mended" << Text(Texts::RecordWritingAgain).arg(waited);
        QCOMPARE(written, expected);
        QVERIFY(record.takeNotices().contains(Text(Texts::RecordWritingAgain).arg(waited)));
    }

    // Lines kept while the file cannot be written are tried again without a new line, and the
    // end of the record writes what was handed over.
    void keptLinesRetriedAndWrittenAtTheEnd()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("RECORD.db")));
        {
            OperationRecord record(dir.path());
            record.open();
            record.InsertRecord("waits");
            QVERIFY(!record.flush());
            QVERIFY(QDir(dir.filePath("RECORD.db")).removeRecursively());
            // No new line is inserted here, so only the record's own retry, every kRetryMs, can
            // empty the queue; 2000 ms more is allowed for the write.
            QTRY_COMPARE_WITH_TIMEOUT(record.pendingLines(), 0, OperationRecord::kRetryMs + 2000);
            // No flush: the end of the scope must write this line.
            record.InsertRecord("last words");
        }
        QStringList written;
        for (const Row &r : rowsOf(dir.filePath("RECORD.db")))
            written << r.remarks;
        QCOMPARE(written.mid(1), (QStringList{"waits", Text(Texts::RecordWritingAgain).arg(1), "last words"}));
    }

    // The advanced base is "8888", stored as a hash. With protection on it needs the month, day
    // and hour of at appended (MMddhh), so at 10:00:00 the suffix for hour 09 is refused. With
    // protection off, only the bare base works. The operator password gives 1 either way.
    void login_data()
    {
        QTest::addColumn<bool>("protection");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<int>("level");
        const QDateTime nine(QDate(2026, 12, 13), QTime(9, 59, 59));
        const QDateTime ten(QDate(2026, 12, 13), QTime(10, 0, 0));
        QTest::addRow("advanced") << false << "8888" << nine << 2;
        QTest::addRow("advanced with hour, protection off") << false << "8888121309" << nine << 0;
        QTest::addRow("advanced, protection on") << true << "8888121309" << nine << 2;
        QTest::addRow("last hour's password is refused") << true << "8888121309" << ten << 0;
        QTest::addRow("new hour") << true << "8888121310" << ten << 2;
        QTest::addRow("base alone, protection on") << true << "8888" << ten << 0;
        QTest::addRow("operator") << true << "op'1" << ten << 1;
        QTest::addRow("operator, protection off") << false << "op'1" << ten << 1;
        QTest::addRow("wrong") << true << "1234" << ten << 0;
        QTest::addRow("empty") << false << "" << ten << 0;
    }
    void login()
    {
        QFETCH(bool, protection);
        QFETCH(QString, entered);
        QFETCH(QDateTime, at);
        QFETCH(int, level);
        SysParam p = initialSysParam();
        p.isPswUsed = protection ? 1 : 0;
        ParameterManager::setOperatorPassword(p, "op'1");
        const QString advanced = PasswordHash::make("8888");
        QCOMPARE(Login::levelFor(entered, p, advanced, at), level);
    }

    // The file holds 18 space-separated numbers: index 0 is camera 1's total, index 1 is camera
    // 1's NG count, and the last is the machine's NG count.
    void counters_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("cam1Total");
        QTest::addColumn<int>("cam1Ng");
        QTest::addColumn<int>("machineNg");
        // A value out of range, or a negative one, reads as 0 while the other fields keep theirs.
        // Fields missing from a short file read as 0, and text that is not numbers reads as all 0.
        QTest::addRow("normal") << QByteArray("10 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 10 3 ") << 10 << 2 << 3;
        QTest::addRow("first out of range") << QByteArray("200000000 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 10 3 ")
                                            << 0 << 2 << 3;
        QTest::addRow("negative") << QByteArray("5 -1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 9 1") << 5 << 0 << 1;
        QTest::addRow("short file") << QByteArray("7 1") << 7 << 1 << 0;
        QTest::addRow("garbage") << QByteArray("x y z") << 0 << 0 << 0;
    }
    void counters()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, cam1Total);
        QFETCH(int, cam1Ng);
        QFETCH(int, machineNg);
        QTemporaryDir dir;
        QFile f(dir.filePath("count.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        ProductionCounters c;
        c.CountRead(dir.filePath("count.txt"));
        QCOMPARE(c.cameraTotal[0], cam1Total);
        QCOMPARE(c.cameraNg[0], cam1Ng);
        QCOMPARE(c.ng, machineNg);
        c.cameraTotal[7] = 99;
        QVERIFY(c.CountWrite(dir.filePath("count.txt")));
        ProductionCounters back;
        back.CountRead(dir.filePath("count.txt"));
        QCOMPARE(back.text(), c.text());
        QCOMPARE(back.cameraTotal[7], 99);
        // The written form is always 18 numbers, each followed by a space, so it ends with a
        // space.
        QCOMPARE(c.text().split(' ', Qt::SkipEmptyParts).size(), 18);
        QVERIFY(c.text().endsWith(' '));
    }

    void missingCountFileIsZero()
    {
        ProductionCounters c;
        c.total = 5;
        // A missing file resets every counter, overwriting the preset total of 5.
        c.CountRead("/nonexistent/count.txt");
        QCOMPARE(c.total, 0);
        QCOMPARE(c.text(), QString("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "));
    }

    // A named pipe or an oversized file in place of the counters reads as 0 at once.
    void specialCountFileIsZero_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("10 MB") << false;
    }
    void specialCountFileIsZero()
    {
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        const QString path = dir.filePath("count.txt");
        if (pipe) {
            // Opening a FIFO for reading can block until a writer appears, so the check below
            // proves CountRead does not hang on it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(10 * 1024 * 1024, '7'));
        }
        QElapsedTimer t;
        t.start();
        ProductionCounters c;
        c.total = 5;
        c.CountRead(path);
        // Both the pipe and the 10 MB file must be handled in under a second, leaving total at 0.
        QVERIFY(t.elapsed() < 1000);
        QCOMPARE(c.total, 0);
    }
};

// A QCoreApplication is enough here; its event loop drives the date timer and the QTRY waits.
QTEST_GUILESS_MAIN(TestOperationRecord)
#include "tst_operationrecord.moc"
