// The monitor's own records as it starts and runs: a damaged, unwritable or deleted operation
// record, a time.txt that is not a date, an install.ini with unreadable parts, the counters on
// disk during an NG stop, the user level of record lines, and the window's translated texts.
#include "app/monitorstatus.h"
#include "params/parammanager.h"
#include "app/productioncounters.h"
#include "base/texts.h"
#include "io/modbusserver.h"
#include "monitorscenario.h"

#include <QDirIterator>

class TestMonitorRecords : public QObject {
    Q_OBJECT

private:
    // (time, level, remarks) of every line of RECORD.db.
    static QList<QStringList> rows(const MonitorScenario &m) { return recordRows(m.core->record()); }
    static QStringList damagedCopies(const MonitorScenario &m)
    {
        return QDir(m.dir.path()).entryList({QStringLiteral("RECORD.db.damaged-*")}, QDir::Files);
    }

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    // A damaged RECORD.db is moved aside and kept; a fresh one takes the run's lines and says why.
    void damagedRecordIsMovedAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addRow("garbage") << "garbage";
        QTest::addRow("truncated") << "truncated";
        QTest::addRow("zero length") << "empty";
    }
    void damagedRecordIsMovedAside()
    {
        QFETCH(QString, damage);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        for (int i = 0; i < 200; ++i)  // a record of some size
            m.core->record()->InsertRecord(QStringLiteral("line %1 of yesterday's shift").arg(i));
        m.stop();
        QByteArray content = m.dir.readFile("RECORD.db");
        QVERIFY(content.size() > 4096);
        if (damage == "garbage")
            content = QByteArray(content.size(), char(0x5A));
        else if (damage == "truncated")
            content = content.left(content.size() / 2);
        else
            content.clear();
        m.dir.writeFile("RECORD.db", content);

        QVERIFY(m.start());
        const QStringList aside = damagedCopies(m);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(m.dir.readFile(aside.first()), content);  // kept as it was
        const QString notice = Text(Texts::RecordDamaged).arg("RECORD.db", aside.first());
        QCOMPARE(m.recordCount(notice), 1);
        QVERIFY(m.recordCount(Text(Texts::SystemReady).arg(2)) == 1);
        QTRY_VERIFY_WITH_TIMEOUT(m.panel.messages.contains(notice), 3000);
        m.cycle()->SlotClearCount();
        QCOMPARE(m.recordCount(Text(Texts::CountCleared)), 1);
    }

    // A record that cannot be written keeps its lines, says so on screen and in the status
    // register, and writes them in order once it can.
    void unwritableRecordKeepsItsLines()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(QDir().mkpath(m.dir.path("RECORD.db")));  // fails for root too
        QVERIFY(m.start());
        QVERIFY(m.core->record()->pendingLines() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(m.panel.current.contains("RECORD.db"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(m.cycle()->statusBits() & MonitorStatus::RecordsNotWriting,
                                  int(MonitorStatus::RecordsNotWriting), 3000);
        m.cycle()->SlotClearCount();
        const int kept = m.core->record()->pendingLines();

        QVERIFY(QDir(m.dir.path("RECORD.db")).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(m.core->record()->pendingLines(), 0, OperationRecord::kRetryMs + 2000);
        const QStringList lines = m.recordLines();
        const int ready = lines.indexOf(Text(Texts::SystemReady).arg(2));
        const int cleared = lines.indexOf(Text(Texts::CountCleared));
        QVERIFY(ready >= 0 && cleared > ready);
        QCOMPARE(m.recordCount(Text(Texts::RecordWritingAgain).arg(kept)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m.cycle()->statusBits() & MonitorStatus::RecordsNotWriting, 0, 3000);
    }

    // The statistics file damaged at start and a picture folder that cannot be made: recorded,
    // shown, and in the status register.
    void recordStoresThatCannotWrite()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        m.stop();
        m.dir.writeFile("ResStatistics.db", QByteArray(20000, char(0x42)));
        QVERIFY(QDir(m.dir.path("alarmimage")).removeRecursively());
        m.dir.writeFile("alarmimage", "not a folder");
        QVERIFY(m.start());
        const QStringList aside = QDir(m.dir.path()).entryList({"ResStatistics.db.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m.recordLines().filter(aside.first()).size() == 1, 3000);
        QTRY_VERIFY(m.panel.messages.filter(aside.first()).size() == 1);
        // A mould cycle wants a picture: the folder cannot be made.
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(m.cycle()->statusBits() & MonitorStatus::RecordsNotWriting,
                                  int(MonitorStatus::RecordsNotWriting), 5000);
        QTRY_VERIFY(!m.panel.messages.filter("alarmimage").isEmpty());
        // Mended: the next pictures are written and the bit clears.
        QVERIFY(QFile::remove(m.dir.path("alarmimage")));
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(m.cycle()->statusBits() & MonitorStatus::RecordsNotWriting, 0, 8000);
    }

    // RECORD.db deleted under the running program: the next line starts a new file that says so.
    void recordDeletedWhileRunning()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.core->record()->flush());  // the start-up's lines are in the old file
        QVERIFY(QFile::remove(m.dir.path("RECORD.db")));
        m.cycle()->SlotClearCount();
        QVERIFY(m.core->record()->flush());
        QVERIFY(QFile::exists(m.dir.path("RECORD.db")));
        const QStringList lines = m.recordLines();
        const QString notice = Text(Texts::RecordDeleted).arg("RECORD.db");
        QVERIFY2(lines.contains(notice), qPrintable(lines.join('|')));
        QVERIFY2(lines.indexOf(Text(Texts::CountCleared)) == lines.indexOf(notice) + 1, qPrintable(lines.join('|')));
        QTRY_VERIFY_WITH_TIMEOUT(m.panel.messages.contains(notice), 3000);
    }

    // time.txt only ever names a day: a path in it archives nothing anywhere.
    void storedDayIsOnlyADate()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        m.stop();
        m.dir.writeFile("time.txt", "../../mm-archive-escape");
        QVERIFY(m.start());
        QVERIFY(!QFile::exists(m.dir.path("RECORD/../../mm-archive-escape.db")));
        QVERIFY(!QFile::exists(m.dir.path("../mm-archive-escape.db")));
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QCOMPARE(QString::fromLatin1(m.dir.readFile("time.txt")).trimmed(), today);
        QCOMPARE(m.recordCount(Text(Texts::StoredDateInvalid).arg("../../mm-archive-escape", today)), 1);
        QDirIterator it(m.dir.path("RECORD"), QDir::Files);
        while (it.hasNext())
            QVERIFY2(QDate::fromString(QFileInfo(it.next()).completeBaseName().left(10), "yyyy-MM-dd").isValid(),
                     qPrintable(it.filePath()));
    }

    // install.ini with unreadable parts: what could not be read is logged and recorded, the rest
    // is used.
    void unreadableInstallSettingsAreRecorded()
    {
        MonitorScenario m;
        QVERIFY(m.prepare("[io]\nheartbeatLimitMs=soon\nthis is not a setting\n\x01\x02\x03\n[modbus]\nprot=5020\n"));
        QVERIFY(m.start());  // the board is still found: io/serialDevice was read
        for (const QString &problem : {QString("io/heartbeatLimitMs=soon"), QString("unknown key modbus/prot")})
            QCOMPARE(m.recordCount(Text(Texts::InstallIniUnreadable).arg(problem)), 1);
        int lines = 0;
        for (const QString &l : m.recordLines())
            lines += l.contains(QRegularExpression("install.ini: line \\d+ \\(")) ? 1 : 0;
        QCOMPARE(lines, 2);
    }

    // The counters are on disk as soon as they move: an NG stop's count survives a power cut.
    void countersOnDiskDuringAnNgStop()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.mouldCycle());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 2000);
        // Written by the counter file's writer within moments of the count.
        auto onDisk = [&m] {
            ProductionCounters c;
            c.CountRead(m.dir.path("count.txt"));
            return c;
        };
        QTRY_COMPARE_WITH_TIMEOUT(onDisk().total, 2, 1000);
        QCOMPARE(onDisk().ng, 1);
        QCOMPARE(onDisk().cameraNg[0], 1);
    }

    // Every record line names the user level of whoever is logged in.
    void recordLinesNameTheUserLevel()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        m.cycle()->SlotClearCount();
        QVERIFY(m.cycle()->acceptPassword("8888"));
        m.cycle()->SlotClearCount();
        const QList<QStringList> lines = rows(m);
        QList<QString> levels;
        for (const QStringList &r : lines)
            if (r[2] == Text(Texts::CountCleared))
                levels << r[1];
        QCOMPARE(levels, (QList<QString>{Text(Texts::UserUnlogged), Text(Texts::UserAdvanced)}));
    }

    // The window's own texts are translated in English.
    void windowTextsInEnglish()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(QDir().mkpath(m.dir.path("Translator")));
        QVERIFY(QFile::copy(TestWorkDir::binDir() + "/Translator/tr_en.qm", m.dir.path("Translator/tr_en.qm")));
        QVERIFY(m.start([](SysParam &p) { p.prodDetectEnable = 0; }));
        QCOMPARE(ParameterManager::instance()->language(), 1);
        m.cycle()->SlotManualTrig(0);
        QTRY_VERIFY(m.panel.messages.contains(QString("Warning: product detection is not enabled!")));
    }
};

QTEST_MAIN(TestMonitorRecords)
#include "tst_monitorrecords.moc"
