/*
 * Tests the store of system parameters: PARAM.db's sysparam rows are loaded into a SysParam
 * record, clamped, turned into derived run flags and saved back, alongside camera serials,
 * operator passwords, I/O names, parameter groups, recovery from a damaged or missing PARAM.db
 * through its last good copy, and thread-safe snapshots. init() builds a fresh TestWorkDir holding
 * working copies of the files, and cleanup() closes the store before deleting that folder. start()
 * stands in for a program start: it resets the globals the store fills, then loads a new
 * ParameterManager from the folder. Most tests edit a row with m_dir->exec, call start(), check
 * activeParams or loadReport(), then saveSysParams and read the rows back; data-driven tests pair
 * a _data slot with the slot of the same name.
 */
#include "base/language.h"
#include "base/passwordhash.h"
#include "common/testworkdir.h"
#include "params/parammanager.h"
#include "params/paramgroups.h"
#include "params/paramtexts.h"
#include "platform/platformcommands.h"
#include "common/logcapture.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

// Splits on any run of spaces, tabs or newlines and drops empty parts, so leading and trailing
// whitespace yield no empty tokens; e.g. "  11\t12\n 13 " gives the three tokens 11, 12 and 13.
QStringList tokens(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Reserved positions (0-based) whose values share reservedScratch.
bool isScratch(const QString &key, int pos)
{
    // Only the listed (key, pos) pairs count as reserved; every other position is expected to
    // round-trip its own value unchanged through a load and a save.
    return (key == "numFailDetect" && pos == 4) || (key == "system1" && pos == 8) ||
           (key == "system2" && pos == 11) ||
           (key == "system7" && (pos == 1 || pos == 13 || pos == 16 || pos == 17 || pos == 18)) ||
           (key == "system9" && pos == 8);
}

// A value that survives the load clamps at this position.
int validValue(const QString &key, int pos)
{
    // Each special case names a position where the default 7 would not survive the load clamps;
    // each check is exclusive, so the order of the ifs does not change the result.
    if (key == "numFailDetect" && pos == 0) return 2;       // machine type
    if (key == "system2" && pos == 12) return 3;            // language
    if (key == "system2" && pos == 15) return 45;           // screen-off time
    if (key == "system1" && pos == 3) return 0;             // motion correction
    if (key == "system3" && pos == 2) return 3;             // amplify
    // Every position from 16 upward of system10 and system11 gets 2, the value the clamps rows
    // show surviving for tempRange.
    if ((key == "system10" && pos >= 16) || (key == "system11" && pos >= 16)) return 2;  // tempRange
    // Any position not listed above is expected to keep 7 through the load clamps.
    return 7;
}

// Every row of every table of a database, in order: equal dumps mean equal content.
QStringList dump(const QString &path)
{
    // Rows are collected as "table|field|field..." strings, so two files compare equal exactly
    // when every table holds the same rows, whatever their physical order.
    QStringList rows;
    {
        // The connection lives in an inner scope so the QSqlDatabase handle is destroyed before
        // removeDatabase; Qt warns when a connection that is still referenced is removed.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testDump"));
        c.setDatabaseName(path);
        // A path that cannot be opened yields an empty list, so two unopenable paths dump as
        // equal.
        if (c.open()) {
            for (const QString &table : c.tables()) {
                QSqlQuery q(c);
                // Sorting by the first two columns makes the output independent of insertion
                // order, e.g. rows inserted as system2 then enable still dump as enable then
                // system2.
                q.exec(QStringLiteral("select * from %1 order by 1, 2").arg(table));
                while (q.next()) {
                    QStringList fields{table};
                    for (int i = 0; i < q.record().count(); ++i)
                        fields << q.value(i).toString();
                    // A sysparam row becomes e.g. "sysparam|system2|0 10 3 ..." with the table
                    // name first so equal values in different tables stay distinct.
                    rows << fields.join(QLatin1Char('|'));
                }
            }
        }
        c.close();
    }
    // Dropping the named connection lets the next call add "testDump" again without a
    // duplicate-connection warning.
    QSqlDatabase::removeDatabase(QStringLiteral("testDump"));
    return rows;
}

// Damages a database file of dir in one of the ways a panel's disk or a careless copy does.
bool damageFile(const TestWorkDir &dir, const QString &kind, const QString &file)
{
    // Each kind returns whether the damage took effect; an unknown kind returns false so a
    // misspelt kind fails the caller's QVERIFY rather than testing an intact file.
    if (kind == "garbage") {
        // 27 bytes repeated 1500 times gives 40500 bytes that carry no SQLite header.
        dir.writeFile(file, QByteArray("not a database, only bytes ").repeated(1500));
        return true;
    }
    if (kind == "zero length") {
        dir.writeFile(file, QByteArray());
        return true;
    }
    if (kind == "truncated to half") {
        QFile f(dir.path(file));
        // Integer halving, e.g. 40960 bytes become 20480, cuts the file through its pages so it
        // still opens but fails a consistency check.
        return f.resize(f.size() / 2);
    }
    // These three kinds leave a well-formed SQLite file whose layout is not the one the store
    // expects.
    if (kind == "no sysparam table")
        return dir.exec(file, "drop table sysparam");
    if (kind == "other columns")
        return dir.exec(file, "alter table sysparam rename column value to val");
    if (kind == "empty sysparam")
        return dir.exec(file, "delete from sysparam");
    return false;
}

QStringList damagedFiles(const TestWorkDir &dir)
{
    // Only regular files match QDir::Files, so a directory or pipe moved aside is not counted;
    // missingOrSpecialParamDb lists with its own filters for that reason.
    return QDir(dir.path()).entryList({"PARAM.db.damaged-*"}, QDir::Files);
}

} // namespace

// Qt Test runs each private slot as a test, calling init() before and cleanup() after every slot
// and every data row.
class TestParamManager : public QObject {
    Q_OBJECT

private:
    // Owned raw pointer: created in init() and deleted in cleanup(), so each test and data row
    // gets its own folder.
    TestWorkDir *m_dir = nullptr;
    // Holds the store start() returns so only one store at a time has the folder's databases open.
    std::unique_ptr<ParameterManager> m_store;
    // A store of the test's own, loaded from the test's folder (the one before it is gone), as
    // in a fresh program: the serial table kept beside the record starts empty.
    ParameterManager *start()
    {
        // The previous store is destroyed first so its connections are closed before the new store
        // opens the same files.
        m_store.reset();
        // cameraSerial and detectionsPerCamera live outside the store, so values from an earlier
        // start() would otherwise carry over into the next load.
        std::memset(cameraSerial, 0, sizeof cameraSerial);
        // Set to 2 before every load; turntableRightMouldOnlyRunsMouldDetection expects the load
        // to change it to 4.
        detectionsPerCamera = 2;
        m_store = std::make_unique<ParameterManager>();
        // init() loads from this folder, so every file a test edited or removed before the call is
        // what the store sees.
        m_store->init(m_dir->path());
        return m_store.get();
    }

private slots:
    void init()
    {
        // Log mode with an empty record lets tests assert that a load ran no platform command at
        // all.
        PlatformCommands::instance().setMode(PlatformCommands::Mode::Log);
        PlatformCommands::instance().clearRecorded();
        m_dir = new TestWorkDir;
        QVERIFY(m_dir->isValid());
        // Tests below rely on this leaving PARAM.db, SN.db and paraGroup/default in the folder, as
        // they read, damage or remove those files.
        m_dir->installWorkingCopies();
    }
    void cleanup()
    {
        // The store is closed before the folder is deleted so no connection is left open on
        // removed files.
        m_store.reset();
        delete m_dir;
        m_dir = nullptr;
    }

    void factoryDatabaseIsComplete()
    {
        ParameterManager *pm = start();
        // Every key of the save order must have a row; count 0 marks keys whose value is not a
        // list of numbers, so only their presence is checked.
        for (const SysParamKey &k : ParameterManager::saveOrder()) {
            const QString value = m_dir->row("PARAM.db", k.name);
            QVERIFY2(!value.isNull(), k.name);
            if (k.count > 0)
                QCOMPARE(tokens(value).size(), k.count);
        }
        // These defaults are the values the factory table must load as; motionCorrection -1 is the
        // value the clamps rows show the load producing.
        const SysParam &p = *pm->activeParams;
        QCOMPARE(p.defectEnable, 1);
        QCOMPARE(p.cameraEnable[0], 1);
        QCOMPARE(p.cameraEnable[1], 1);
        QVERIFY(p.trigInDelay[0] > 0 && p.trigInDelay[1] > 0);
        QCOMPARE(p.motionCorrection, -1);
        // Saving what was loaded changes nothing in the table.
        QHash<QString, QString> before;
        for (const SysParamKey &k : ParameterManager::saveOrder())
            before[k.name] = m_dir->row("PARAM.db", k.name);
        pm->saveSysParams(p, pm->paramQuery);
        for (const SysParamKey &k : ParameterManager::saveOrder())
            QCOMPARE(m_dir->row("PARAM.db", k.name), before[k.name]);
    }

    // Every element of every key: stored value -> field -> saved value.
    void roundTripEveryElement_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("pos");
        // One data row per element of each key, named like "system2[12]", so a failure names the
        // exact element.
        for (const SysParamKey &k : ParameterManager::loadOrder())
            for (int i = 0; i < k.count; ++i)
                QTest::addRow("%s[%d]", k.name, i) << QString::fromLatin1(k.name) << i;
    }
    void roundTripEveryElement()
    {
        QFETCH(QString, key);
        QFETCH(int, pos);
        // Only the element under test is replaced; all others keep the factory values, which
        // survive the clamps as factoryDatabaseIsComplete shows.
        QStringList stored = tokens(m_dir->row("PARAM.db", key));
        const int value = validValue(key, pos);
        stored[pos] = QString::number(value);
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name=?",
                            {stored.join(' '), key}));

        ParameterManager *pm = start();
        SysParam &p = *pm->activeParams;
        // Reserved positions share one field: the last one read (system9) wins.
        const bool scratch = isScratch(key, pos);
        // E.g. system1[8] set to 7 reads back 0, because system9[8], read later with its factory
        // 0, overwrites the shared field; system9[8] set to 7 reads back 7.
        const int expected = scratch && !(key == "system9" && pos == 8) ? 0 : value;
        int32_t language = pm->language();
        // keyElements gives one pointer per element of key into p, so the field at pos is the one
        // that element loads into.
        QCOMPARE(*ParameterManager::keyElements(p, language, key, false).at(pos), expected);

        pm->saveSysParams(p, pm->paramQuery);
        const QStringList saved = tokens(m_dir->row("PARAM.db", key));
        // The save must write as many tokens as the row had, whatever the field mapping.
        QCOMPARE(saved.size(), stored.size());
        // At a reserved position the saved token comes from the shared field, e.g. system1[8]
        // saves 0 where 7 was stored, so only that token is checked; all other rows must come back
        // unchanged.
        if (scratch) {
            QCOMPARE(saved.at(pos).toInt(), expected);
        } else {
            QCOMPARE(saved, stored);
        }
    }

    void reservedScratchIsWrittenToEveryReservedPosition()
    {
        // Position 8 of system9 carries 5 and every other element 0.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='system9'",
                            {"0 0 0 0 0 0 0 0 5 0 0 0 0 0 0 0 0 0 0 0"}));
        ParameterManager *pm = start();
        // system9 is the last reserved key read, so its 5 reaches reservedScratch.
        QCOMPARE(pm->activeParams->reservedScratch, 5);
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        // One shared field is written to each reserved position, so the save puts 5 where the
        // other keys' factory values stood.
        QCOMPARE(tokens(m_dir->row("PARAM.db", "numFailDetect")).at(4), QString("5"));
        QCOMPARE(tokens(m_dir->row("PARAM.db", "system7")).at(18), QString("5"));
        QCOMPARE(tokens(m_dir->row("PARAM.db", "system1")).at(8), QString("5"));
    }

    // Clamps: stored value of one element, value after load, value the next save writes.
    void clamps_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("loaded");
        // E.g. exposeTime[1] stored as 10001 loads as 30 and the next save writes 30, not the
        // stored text.
        QTest::addRow("exposure high") << "exposeTime" << 1 << "10001" << 30;
        QTest::addRow("exposure negative") << "exposeTime" << 0 << "-1" << 30;
        QTest::addRow("gain") << "adjustPlus" << 2 << "20000" << 32;
        QTest::addRow("contrast cam5") << "system5" << 6 << "-5" << 50;
        QTest::addRow("gamma") << "numAllDetect" << 7 << "10001" << 70;
        QTest::addRow("tempRange") << "system10" << 17 << "3" << 1;
        QTest::addRow("detectCount low") << "system8" << 0 << "1" << 2;
        QTest::addRow("detectCount high") << "system8" << 0 << "9" << 2;
        QTest::addRow("machine type 5") << "numFailDetect" << 0 << "5" << 0;
        QTest::addRow("filterSize 0") << "system4" << 1 << "0" << 3;
        QTest::addRow("alarmArea") << "system4" << 2 << "100001" << 100;
        QTest::addRow("maxTemplates") << "system2" << 1 << "101" << 10;
        QTest::addRow("maxNgImages") << "system2" << 3 << "-1" << 0;
        QTest::addRow("motionCorrection 1") << "system1" << 3 << "1" << -1;
        QTest::addRow("angle") << "system5" << 9 << "181" << 0;
        QTest::addRow("amplify") << "system3" << 2 << "5" << 0;
        // 0 is not kept for offset: it becomes 8000, the value missingEverythingStillStarts sees
        // for an all-zero start.
        QTest::addRow("offset 0") << "system2" << 14 << "0" << 8000;
        // Together these three rows show screen-off time is not a plain range clamp: 0 stays 0, 10
        // becomes 600, 30 stays 30.
        QTest::addRow("screenOff 0 stays") << "system2" << 15 << "0" << 0;
        QTest::addRow("screenOff 10") << "system2" << 15 << "10" << 600;
        QTest::addRow("screenOff 30") << "system2" << 15 << "30" << 30;
        QTest::addRow("cameraSpeed") << "system2" << 16 << "101" << 12;
        QTest::addRow("inputTime") << "system2" << 17 << "-3" << 60;
        // Language 4 falls back to 0; ioNames and loadMessagesInEveryLanguage use languages 0 to
        // 3.
        QTest::addRow("language") << "system2" << 12 << "4" << 0;
        QTest::addRow("ioPort") << "system7" << 0 << "101" << 0;
        QTest::addRow("minSpot") << "system2" << 2 << "0" << 3;
        QTest::addRow("preCut") << "system1" << 5 << "10001" << 0;
        QTest::addRow("autoLogout") << "system3" << 8 << "10001" << 0;
        // Text that is not a 32-bit integer leaves the initial value, then the clamps apply.
        QTest::addRow("not a number") << "system4" << 1 << "abc" << 3;
        // Eleven digits do not fit a 32-bit integer, so the element is treated like other
        // unparsable text and keeps the initial 0.
        QTest::addRow("beyond 32 bits") << "system2" << 3 << "99999999999" << 0;
        // A token with trailing letters does not parse as a whole integer, so trigInDelay[1] keeps
        // its initial 0 instead of taking 12.
        QTest::addRow("mixed text") << "trigInDelay" << 1 << "12ab" << 0;
    }
    void clamps()
    {
        QFETCH(QString, key);
        QFETCH(int, pos);
        QFETCH(QString, stored);
        QFETCH(int, loaded);
        // The element is replaced by the raw text, so non-numeric tokens reach the loader
        // unchanged.
        QStringList row = tokens(m_dir->row("PARAM.db", key));
        row[pos] = stored;
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name=?", {row.join(' '), key}));
        ParameterManager *pm = start();
        int32_t language = pm->language();
        // The loaded value is checked first, then the saved token, so both the in-memory clamp and
        // what reaches the file are covered.
        QCOMPARE(*ParameterManager::keyElements(*pm->activeParams, language, key, false).at(pos), loaded);
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        QCOMPARE(tokens(m_dir->row("PARAM.db", key)).at(pos).toInt(), loaded);
    }

    void machineTypeSettingFollowsLoadedType()
    {
        // Machine type 5 lies outside the types 0 to 2 the deriveRunFlags rows use.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value='5 0 0 0 0 0 0 0' where name='numFailDetect'"));
        ParameterManager *pm = start();
        QCOMPARE(pm->activeParams->machineType, 0);
        // After the load, the settings-page copy of the type follows the clamped type, not the
        // stored 5.
        QCOMPARE(pm->activeParams->machineTypeSetting, 0);
        pm->activeParams->machineTypeSetting = 2;  // chosen on the settings page, not yet applied
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        // The save writes the settings-page choice into numFailDetect[0], while the running type
        // stays 0 until a later load picks the 2 up.
        QCOMPARE(tokens(m_dir->row("PARAM.db", "numFailDetect")).at(0), QString("2"));
        QCOMPARE(pm->activeParams->machineType, 0);
    }

    void shortRowAndWhitespace()
    {
        // Only three elements, separated by spaces, a tab and a newline.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='trigInDelay'",
                            {"  11\t12\n 13 "}));
        ParameterManager *pm = start();
        const SysParam &p = *pm->activeParams;
        QCOMPARE(p.trigInDelay[0], 11);
        QCOMPARE(p.trigInDelay[2], 13);
        QCOMPARE(p.trigInDelay[3], 0);  // missing elements keep their initial value
        pm->saveSysParams(p, pm->paramQuery);
        // The save writes all eight elements, single-spaced, with the missing ones as their
        // initial 0.
        QCOMPARE(m_dir->row("PARAM.db", "trigInDelay"), QString("11 12 13 0 0 0 0 0"));
    }

    void missingRowsAreInsertedWithInitialValues()
    {
        // Removes the keys the store is expected to insert again, plus every serialNB row.
        QVERIFY(m_dir->exec("PARAM.db", "delete from sysparam where name in ('system7','system8','system9',"
                                        "'system10','system11','system12','mirror','enable') or name like 'serialNB%'"));
        // system4 is removed separately: the store does not reinsert it, which the check below
        // shows.
        QVERIFY(m_dir->exec("PARAM.db", "delete from sysparam where name='system4'"));
        ParameterManager *pm = start();
        const SysParam &p = *pm->activeParams;
        // With their rows gone, outInitState and cameraEnable take the values the test expects,
        // all 1, not 0.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(p.outInitState[i], 1);
        for (int c = 0; c < 8; ++c)
            QCOMPARE(p.cameraEnable[c], 1);
        QCOMPARE(p.detectCount, 2);
        // The inserted rows carry fixed text, which need not match the record: system7 has 1 only
        // at position 6 here, while the saved row below has 1 at position 4.
        QCOMPARE(m_dir->row("PARAM.db", "system7"), QString("0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0"));
        QCOMPARE(m_dir->row("PARAM.db", "system12"), QString("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
        QCOMPARE(m_dir->row("PARAM.db", "mirror"), QString("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
        QCOMPARE(m_dir->row("PARAM.db", "enable"), QString("1 1 1 1 1 1 1 1"));
        QCOMPARE(m_dir->row("PARAM.db", "serialNB5"), QString("0"));
        QVERIFY(m_dir->row("PARAM.db", "system4").isNull());  // only the listed keys are inserted
        // The reinserted serialNB5 row "0" also lands in the global serial table.
        QCOMPARE(QString(cameraSerial[5]), QString("0"));
        // The next save fills the inserted rows from the record.
        pm->saveSysParams(p, pm->paramQuery);
        QCOMPARE(tokens(m_dir->row("PARAM.db", "system7")).at(4), QString("1"));
        QVERIFY(m_dir->row("PARAM.db", "system4").isNull());
    }

    void algorithmSwitchesAllOffTurnsDefectOn()
    {
        // Every algorithm switch in numFailDetect and system3 is 0 while system9 turns temperature
        // detection on.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value='0 0 0 0 0 0 0 0' where name='numFailDetect'"));
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value='0 0 1 0 0 1 0 0 300 0 0' where name='system3'"));
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='system9'",
                            {"0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0"}));  // temperature on
        ParameterManager *pm = start();
        // defectEnable is still forced to 1: temperature detection alone does not count as an
        // enabled switch.
        QCOMPARE(pm->activeParams->defectEnable, 1);
        QCOMPARE(pm->activeParams->temperatureEnable, 1);
    }

    void deriveRunFlags_data()
    {
        // Inputs are type, mold, prod and semi; expected outputs are the four detectEnable values,
        // both stepTrigger values and currentSide.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mold");
        QTest::addColumn<int>("prod");
        QTest::addColumn<int>("semi");
        QTest::addColumn<QList<int>>("enable");
        QTest::addColumn<int>("trig0");
        QTest::addColumn<int>("trig1");
        QTest::addColumn<int>("side");
        using L = QList<int>;
        QTest::addRow("standard") << 0 << 2 << 1 << 0 << L{1, 1, 0, 0} << 0 << 0 << -1;
        QTest::addRow("standard semi, no product") << 0 << 0 << 0 << 1 << L{0, 1, 0, 0} << 0 << 2 << -1;
        QTest::addRow("two-colour left") << 1 << 0 << 1 << 0 << L{1, 1, 0, 0} << 0 << 2 << 1;
        QTest::addRow("two-colour right") << 1 << 1 << 1 << 0 << L{0, 0, 1, 1} << 0 << 3 << 0;
        QTest::addRow("two-colour all") << 1 << 2 << 1 << 0 << L{1, 1, 1, 1} << 0 << 255 << -1;
        QTest::addRow("two-colour all (3)") << 1 << 3 << 0 << 0 << L{0, 1, 0, 1} << 0 << 255 << -1;
        QTest::addRow("turntable left") << 2 << 0 << 1 << 0 << L{1, 1, 0, 0} << 0 << 0 << 1;
        QTest::addRow("turntable left semi") << 2 << 0 << 1 << 1 << L{1, 1, 0, 0} << 0 << 2 << 1;
        QTest::addRow("turntable right, no product") << 2 << 1 << 0 << 0 << L{0, 0, 0, 1} << 3 << 3 << 0;
        // E.g. type 2, mold 1, prod 5, semi 1 enables elements 2 and 3 only, sets triggers 3 and 2
        // and side 0; prod 5 shows element 2 is compared as zero or nonzero.
        QTest::addRow("turntable right semi") << 2 << 1 << 5 << 1 << L{0, 0, 1, 1} << 3 << 2 << 0;
        QTest::addRow("turntable all") << 2 << 2 << 1 << 0 << L{1, 1, 1, 1} << 255 << 255 << -1;
        QTest::addRow("turntable all semi") << 2 << 2 << 1 << 1 << L{1, 1, 1, 1} << 255 << 2 << -1;
    }
    void deriveRunFlags()
    {
        QFETCH(int, type);
        QFETCH(int, mold);
        QFETCH(int, prod);
        QFETCH(int, semi);
        QFETCH(QList<int>, enable);
        QFETCH(int, trig0);
        QFETCH(int, trig1);
        QFETCH(int, side);
        // A store that was never init'ed: deriveRunFlags works on the record passed in, with no
        // database open.
        ParameterManager store;
        ParameterManager *pm = &store;
        // initialSysParam supplies the base record so only the four chosen inputs differ between
        // rows.
        SysParam p = initialSysParam();
        p.machineType = type;
        p.moldSelect = mold;
        p.prodDetectEnable = prod;
        p.semiAuto = semi;
        // Preset to -1 so rows expecting -1 show the derivation leaves or sets that value.
        pm->currentSide = -1;
        pm->deriveRunFlags(p);
        // On a standard machine detectEnable[0] must equal prod exactly; in the check below
        // elements 0 and 2 are only compared as zero or nonzero, elements 1 and 3 exactly.
        if (type == 0)
            QCOMPARE(p.detectEnable[0], prod);
        QCOMPARE((QList<int>{p.detectEnable[0] != 0, p.detectEnable[1], p.detectEnable[2] != 0,
                             p.detectEnable[3]}),
                 (QList<int>{enable[0] != 0, enable[1], enable[2] != 0, enable[3]}));
        QCOMPARE(p.stepTrigger[0], trig0);
        QCOMPARE(p.stepTrigger[1], trig1);
        QCOMPARE(pm->currentSide, side);
    }

    void turntableRightMouldOnlyRunsMouldDetection()
    {
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value='2 1 0 0 0 0 0 0' where name='numFailDetect'"));
        // Type 2, mold 1, with product detection off in system1.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value='0 0 0 -1 0 0 1 50 0' where name='system1'"));
        ParameterManager *pm = start();
        const SysParam &p = *pm->activeParams;
        QCOMPARE((QList<int>{p.detectEnable[0], p.detectEnable[1], p.detectEnable[2], p.detectEnable[3]}),
                 (QList<int>{0, 0, 0, 1}));
        // start() resets detectionsPerCamera to 2, so 4 shows the load derived it for a turntable
        // machine.
        QCOMPARE(detectionsPerCamera, 4);
    }

    void moldSelectOutOfRangeOnTwoColour()
    {
        // Mould 7 on a two-colour machine is out of range.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value='1 7 0 0 0 0 0 0' where name='numFailDetect'"));
        ParameterManager *pm = start();
        QCOMPARE(pm->activeParams->moldSelect, 0);
        // The clamped mould 0 gives stepTrigger[1] 2, the same as the "two-colour left" row of
        // deriveRunFlags.
        QCOMPARE(pm->activeParams->stepTrigger[1], 2);
    }

    void cameraSerials_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("taken");
        // The rows show only serials of 9 to 99 characters are taken; "0", 8 characters and 100
        // characters are not.
        QTest::addRow("none") << "0" << false;
        QTest::addRow("8 characters") << "ABCDEFGH" << false;
        QTest::addRow("9 characters") << "ABCDEFGHI" << true;
        QTest::addRow("99 characters") << QString(99, 'S') << true;
        QTest::addRow("100 characters") << QString(100, 'S') << false;
    }
    void cameraSerials()
    {
        QFETCH(QString, serial);
        QFETCH(bool, taken);
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='serialNB3'", {serial}));
        // serialNB0 always holds a 9-character serial, so the bound count is 1 plus one for an
        // accepted serialNB3.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value='DA1234567' where name='serialNB0'"));
        ParameterManager *pm = start();
        QCOMPARE(pm->activeParams->boundCameraCount, taken ? 2 : 1);
        QCOMPARE(QString(cameraSerial[0]), QString("DA1234567"));
        // A refused serial never reaches the global table.
        QCOMPARE(QString(cameraSerial[3]) == serial, taken);
    }

    void passwordRoundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addRow("digits") << "1234";
        // The apostrophe and SQL text check that the value is bound, not spliced into a statement:
        // the table must still hold all its rows.
        QTest::addRow("apostrophe") << "it's'; drop table sysparam; --";
        QTest::addRow("latin-1") << QString::fromUtf8("pässwörd");
    }
    void passwordRoundTrip()
    {
        QFETCH(QString, password);
        ParameterManager *pm = start();
        ParameterManager::setOperatorPassword(*pm->activeParams, password);
        // Setting the password stores a protected form in the record at once, before any save.
        QVERIFY(PasswordHash::isProtected(QString::fromLatin1(pm->activeParams->password)));
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        const QString stored = m_dir->row("PARAM.db", "password");
        QVERIFY(!stored.contains(password));  // never in clear text
        // A password save writes the existing row and adds none; 31 is the row count the factory
        // PARAM.db has.
        QCOMPARE(m_dir->rowCount("PARAM.db"), 31);

        // A new store reads the protected value from the file, so the check below covers what was
        // actually saved.
        pm = start();
        QVERIFY(ParameterManager::checkOperatorPassword(*pm->activeParams, password));
        // One extra character must fail the comparison.
        QVERIFY(!ParameterManager::checkOperatorPassword(*pm->activeParams, password + "x"));
    }

    void clearTextPasswordStillCompares()
    {
        // A clear-text password as found in the row, apostrophe included.
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='password'", {"o'neil"}));
        ParameterManager *pm = start();
        QVERIFY(ParameterManager::checkOperatorPassword(*pm->activeParams, "o'neil"));
        QVERIFY(!ParameterManager::checkOperatorPassword(*pm->activeParams, "oneil"));
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        // A save without a new password writes the clear text back unchanged; it is not converted
        // to a protected form.
        QCOMPARE(m_dir->row("PARAM.db", "password"), QString("o'neil"));
    }

    void overlongPasswordRowIsIgnoredAndKept()
    {
        const QString longValue(100, 'x');
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='password'", {longValue}));
        ParameterManager *pm = start();
        // A 100-character row does not fit the password field, so the field stays empty and no
        // password matches.
        QCOMPARE(pm->activeParams->password[0], '\0');
        QVERIFY(!ParameterManager::checkOperatorPassword(*pm->activeParams, longValue));
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        // The save keeps the row as found rather than writing the empty field over it.
        QCOMPARE(m_dir->row("PARAM.db", "password"), longValue);  // not lost
        // Only a new password set on the record replaces the overlong row.
        ParameterManager::setOperatorPassword(*pm->activeParams, "5678");
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        QVERIFY(PasswordHash::isProtected(m_dir->row("PARAM.db", "password")));
    }

    void sysaddFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("afterLoad");
        // Content of sysadd.txt, whether it exists, the index expected after the load and the
        // file's content after the load.
        QTest::addRow("value") << QByteArray("3\n") << true << 3 << QByteArray("3\n");
        // A missing file loads as index 0 and is created holding "0\n"; garbage also loads as 0
        // but is left as found.
        QTest::addRow("missing") << QByteArray() << false << 0 << QByteArray("0\n");
        QTest::addRow("garbage") << QByteArray("abc") << true << 0 << QByteArray("abc");
    }
    void sysaddFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QFETCH(int, index);
        QFETCH(QByteArray, afterLoad);
        if (present)
            m_dir->writeFile("sysadd.txt", content);
        ParameterManager *pm = start();
        QCOMPARE(pm->activeParams->paramGroupIndex, index);
        QCOMPARE(m_dir->readFile("sysadd.txt"), afterLoad);
        pm->activeParams->paramGroupIndex = 4;
        // The save writes the index as one line, whatever the file held before.
        pm->saveParamGroupIndex();
        QCOMPARE(m_dir->readFile("sysadd.txt"), QByteArray("4\n"));
    }

    void ioNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("input1");
        QTest::addColumn<QString>("output2");
        // Each row pairs a machine type and a language index with the expected name of input 1 and
        // output 2.
        QTest::addRow("standard en") << 0 << 1 << "Open" << "Thim";
        QTest::addRow("two-colour zh") << 1 << 0 << QString::fromUtf8("开模终") << QString::fromUtf8("转模");
        QTest::addRow("turntable en") << 2 << 1 << "Shift left" << "Thim";
        QTest::addRow("turntable zh") << 2 << 0 << QString::fromUtf8("移左止") << QString::fromUtf8("顶针");
    }
    void ioNames()
    {
        QFETCH(int, type);
        QFETCH(int, language);
        QFETCH(QString, input1);
        QFETCH(QString, output2);
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='numFailDetect'",
                            {QString("%1 0 0 0 0 0 0 0").arg(type)}));
        QVERIFY(m_dir->exec("PARAM.db", "update sysparam set value=? where name='system2'",
                            {QString("0 10 3 100 0 0 0 0 0 0 0 0 %1 0 50 0 12 60").arg(language)}));
        ParameterManager *pm = start();
        // Without name.txt the names come from the built-in tables for the type and language.
        QVERIFY(!pm->ioNames.fromFile);
        QCOMPARE(pm->ioNames.inputs[0], input1);
        QCOMPARE(pm->ioNames.outputs[1], output2);
    }

    void customNamesFromFile()
    {
        // name.txt holds three UTF-8 lines, one of them Chinese, to show the text is decoded as
        // UTF-8.
        m_dir->writeFile("name.txt", QString::fromUtf8("Mould open\n安全门\nEjector back\n").toUtf8());
        ParameterManager *pm = start();
        QVERIFY(pm->ioNames.fromFile);
        QCOMPARE(pm->ioNames.custom[0], QString("Mould open"));
        QCOMPARE(pm->ioNames.custom[1], QString::fromUtf8("安全门"));
        QCOMPARE(pm->ioNames.custom[2], QString("Ejector back"));
        // Entries beyond the lines of the file stay empty.
        QVERIFY(pm->ioNames.custom[3].isEmpty());
    }

    // The store reports the restart a factory copy calls for and goes on loading; it runs no
    // platform command itself (start-up decides).
    void missingParamDbUsesFactoryCopyAndAsksForARestart()
    {
        // Only the working file is removed; the factory copy in paraGroup/default stays.
        QFile::remove(m_dir->path("PARAM.db"));
        ParameterManager *pm = start();
        QVERIFY(QFile::exists(m_dir->path("PARAM.db")));
        QCOMPARE(pm->loadReport().state, ParamFileState::FactoryCopy);
        QCOMPARE(pm->loadReport().restart, ParamRestart::FactoryParamFile);
        // A factory copy produces no load message for the operator, only the restart request.
        QVERIFY(ParamTexts::message(pm->loadReport(), pm->language()).isEmpty());
        // The last good copy is made from the new file at once.
        QCOMPARE(dump(m_dir->path("PARAM.db.lastgood")), dump(m_dir->path("PARAM.db")));
        QCOMPARE(pm->activeParams->defectEnable, 1);
        QCOMPARE(m_dir->rowCount("PARAM.db"), 31);
        // The restart is only reported; the store runs no platform command itself.
        QVERIFY(PlatformCommands::instance().recorded().isEmpty());
    }

    void missingEverythingStillStarts()
    {
        // With no working file and no factory copy there is nothing to copy from.
        QFile::remove(m_dir->path("PARAM.db"));
        QFile::remove(m_dir->path("SN.db"));
        QFile::remove(m_dir->path("paraGroup/default/PARAM.db"));
        QFile::remove(m_dir->path("paraGroup/default/SN.db"));
        ParameterManager *pm = start();
        const SysParam &p = *pm->activeParams;
        QCOMPARE(p.defectEnable, 1);          // all switches off -> defect on
        // A start from nothing still yields values that survive the clamps, e.g. filterSize 3 and
        // offset 8000.
        QCOMPARE(p.filterSize, 3);            // clamps repair the initial zeros
        QCOMPARE(p.offset, 8000);
        QCOMPARE(p.cameraEnable[7], 1);
        // The enable and serial rows are written even though no database file was found.
        QCOMPARE(m_dir->row("PARAM.db", "enable"), QString("1 1 1 1 1 1 1 1"));
        QCOMPARE(m_dir->row("PARAM.db", "serialNB7"), QString("0"));
    }

    void missingSnDbIsCopiedFromFactory()
    {
        // Only the working SN.db goes; the factory copy is what the store opens instead.
        QFile::remove(m_dir->path("SN.db"));
        ParameterManager *pm = start();
        QVERIFY(pm->snDb.isOpen());
        QCOMPARE(m_dir->row("SN.db", "serialNB0"), QString("0"));
        // A missing SN.db, unlike a missing PARAM.db, asks for no restart.
        QCOMPARE(pm->loadReport().restart, ParamRestart::None);
        QVERIFY(PlatformCommands::instance().recordedKinds().isEmpty());
    }

    // A folder, a pipe or a link where SN.db belongs is never opened: it is moved aside and the
    // factory copy opened in its place, without a restart (a restart would find the folder again);
    // the system parameters load from PARAM.db as usual.
    void specialSnDbIsReplacedByTheFactoryCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("directory") << "directory";
        QTest::addRow("named pipe") << "fifo";
        QTest::addRow("dangling link") << "link";
    }
    void specialSnDbIsReplacedByTheFactoryCopy()
    {
        QFETCH(QString, kind);
        // The same path is replaced by a directory, a named pipe or a symlink, depending on the
        // row.
        const QString file = m_dir->path("SN.db");
        QFile::remove(file);
        if (kind == "directory")
            QVERIFY(QDir(m_dir->path()).mkdir("SN.db"));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(m_dir->path("nowhere/SN.db"), file));
        ParameterManager *pm = start();
        QVERIFY(pm->snDb.isOpen());
        // After the load the path holds a regular file, no longer the special entry or a link.
        QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        QCOMPARE(m_dir->row("SN.db", "serialNB0"), QString("0"));
        const QString movedTo = pm->loadReport().serialFileMovedTo;
        // The entry is moved to a name formed from its absolute path plus ".damaged-", so the
        // operator can find it.
        QVERIFY(movedTo.startsWith(QFileInfo(file).absoluteFilePath() + ".damaged-"));
        // A directory is moved as a directory; the other kinds are moved as they are.
        QCOMPARE(QFileInfo(movedTo).isDir(), kind == "directory");
        // The message in language 1 names the place the entry was moved to.
        QVERIFY(ParamTexts::serialFileMessage(pm->loadReport(), 1).contains(movedTo));
        QCOMPARE(pm->loadReport().restart, ParamRestart::None);
        QCOMPARE(pm->loadReport().state, ParamFileState::Loaded);
        QVERIFY(pm->paramDb.isOpen());
        QVERIFY(PlatformCommands::instance().recorded().isEmpty());
    }

    void groupNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addRow("plain") << "mould 17-B" << true;
        QTest::addRow("chinese") << QString::fromUtf8("模具一") << true;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("dot") << "." << false;
        QTest::addRow("dot dot") << ".." << false;
        // Names with either path separator, dots alone, control characters or 65 characters are
        // refused, so a group name cannot leave paraGroup.
        QTest::addRow("slash") << "../PARAM" << false;
        QTest::addRow("backslash") << "a\\b" << false;
        QTest::addRow("control") << QString("a\nb") << false;
        QTest::addRow("65 characters") << QString(65, 'x') << false;
    }
    void groupNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(ParamGroups::validName(name), valid);
    }

    // A backup copies PARAM.db and the template folders of every camera and step (four steps
    // on a turntable machine) into the group, each copy checked; an existing group of the same
    // name in another letter case is replaced only by a complete copy.
    void groupBackupCopiesTheConfiguration()
    {
        // Builds cammer11 to cammer24 (2 cameras by 4 steps); template0.bmp holds 100 copies of
        // 'a' + d, so cammer13 holds 'd', the value checked after restore.
        for (int c = 1; c <= 2; ++c)
            for (int d = 1; d <= 4; ++d) {
                QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("cammer%1%2/sub").arg(c).arg(d)));
                m_dir->writeFile(QStringLiteral("cammer%1%2/template0.bmp").arg(c).arg(d), QByteArray(100, char('a' + d)));
                m_dir->writeFile(QStringLiteral("cammer%1%2/sub/ignore.bmp").arg(c).arg(d), "I");
            }
        // A group named in another letter case, holding stale content that a complete backup must
        // replace.
        QVERIFY(QDir(m_dir->path()).mkpath("paraGroup/MOULDA/cammer99"));
        m_dir->writeFile("paraGroup/MOULDA/old.txt", "old");
        QString why;
        // Two cameras and four steps, so every folder built above is copied; why carries the
        // reason if the backup fails.
        QVERIFY2(ParamGroups::backup(m_dir->path(), "mouldA", 2, 4, &why), qPrintable(why));
        // Only the new spelling is listed, so the MOULDA folder was replaced, not kept beside it.
        QCOMPARE(ParamGroups::list(m_dir->path()), (QStringList{"default", "mouldA"}));
        QCOMPARE(m_dir->readFile("paraGroup/mouldA/PARAM.db"), m_dir->readFile("PARAM.db"));
        for (int c = 1; c <= 2; ++c)
            for (int d = 1; d <= 4; ++d) {
                const QString folder = QStringLiteral("cammer%1%2").arg(c).arg(d);
                QCOMPARE(m_dir->readFile("paraGroup/mouldA/" + folder + "/template0.bmp"),
                         m_dir->readFile(folder + "/template0.bmp"));
                // Subfolders of a template folder are copied too.
                QCOMPARE(m_dir->readFile("paraGroup/mouldA/" + folder + "/sub/ignore.bmp"), QByteArray("I"));
            }
        QVERIFY(!QFile::exists(m_dir->path("paraGroup/mouldA/old.txt")));
        QVERIFY(!QFile::exists(m_dir->path("paraGroup/mouldA/cammer99")));
        // Nothing left beside the groups.
        QCOMPARE(QDir(m_dir->path("paraGroup")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"default", "mouldA"}));
        // And it restores.
        QVERIFY(QDir(m_dir->path("cammer13")).removeRecursively());
        // cammer13 was removed, so its restored content can only come from the group.
        QVERIFY(ParamGroups::restore(m_dir->path(), "mouldA", 2, 4));
        QCOMPARE(m_dir->readFile("cammer13/template0.bmp"), QByteArray(100, 'd'));
    }

    // A backup that cannot be complete (a damaged working PARAM.db, a bad name) is refused
    // with its reason and leaves the group of that name exactly as it was.
    void groupBackupRefusedLeavesTheGroup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("damagedDb");
        QTest::addRow("damaged PARAM.db") << "mouldA" << true;
        QTest::addRow("name with a separator") << "../mouldA" << false;
        QTest::addRow("empty name") << "" << false;
    }
    void groupBackupRefusedLeavesTheGroup()
    {
        QFETCH(QString, name);
        QFETCH(bool, damagedDb);
        // The existing group holds a template and a PARAM.db that a refused backup must not touch.
        QVERIFY(QDir(m_dir->path()).mkpath("paraGroup/mouldA/cammer11"));
        m_dir->writeFile("paraGroup/mouldA/cammer11/template0.bmp", "kept");
        m_dir->writeFile("paraGroup/mouldA/PARAM.db", m_dir->readFile("PARAM.db"));
        QVERIFY(QDir(m_dir->path()).mkpath("cammer11"));
        m_dir->writeFile("cammer11/template0.bmp", "new");
        // The working file is damaged after the group was given its own PARAM.db, so the group's
        // copy stays intact.
        if (damagedDb)
            m_dir->writeFile("PARAM.db", "garbage, no database");
        const QByteArray groupDb = m_dir->readFile("paraGroup/mouldA/PARAM.db");
        QString why;
        // Every row is refused and must give a non-empty reason.
        QVERIFY(!ParamGroups::backup(m_dir->path(), name, 1, 2, &why));
        QVERIFY(!why.isEmpty());
        QCOMPARE(m_dir->readFile("paraGroup/mouldA/cammer11/template0.bmp"), QByteArray("kept"));
        QCOMPARE(m_dir->readFile("paraGroup/mouldA/PARAM.db"), groupDb);
        // No temporary or half-made group is left beside the existing ones.
        QCOMPARE(QDir(m_dir->path("paraGroup")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"default", "mouldA"}));
    }

    void groupRestoreCopiesOverTheWorkingFolder()
    {
        QDir(m_dir->path()).mkpath("paraGroup/mouldA/cammer11");
        m_dir->writeFile("paraGroup/mouldA/cammer11/template0.bmp", "T");
        m_dir->writeFile("paraGroup/mouldA/name.txt", "Open A\n");
        QDir(m_dir->path()).mkpath("cammer21");
        m_dir->writeFile("cammer21/template3.bmp", "old");
        QCOMPARE(ParamGroups::list(m_dir->path()), (QStringList{"default", "mouldA"}));
        // A name with a separator is refused even though it leads to an existing group.
        QVERIFY(!ParamGroups::restore(m_dir->path(), "../paraGroup/mouldA", 2, 2));
        QVERIFY(!ParamGroups::restore(m_dir->path(), "missing", 2, 2));
        // The refused restores changed nothing in the working folder.
        QVERIFY(QFile::exists(m_dir->path("cammer21/template3.bmp")));  // nothing touched
        QVERIFY(ParamGroups::restore(m_dir->path(), "mouldA", 2, 2));
        QCOMPARE(m_dir->readFile("cammer11/template0.bmp"), QByteArray("T"));
        QCOMPARE(m_dir->readFile("name.txt"), QByteArray("Open A\n"));
        // Restore removes working template folders the group does not hold: cammer21 falls within
        // 2 cameras and 2 steps.
        QVERIFY(!QFile::exists(m_dir->path("cammer21/template3.bmp")));  // old templates removed
    }

    // A damaged working PARAM.db never runs silently: with a good last copy that copy comes
    // back and the damaged file is kept aside; without one the file stays untouched and the
    // factory values run in memory.
    void damagedParamDb_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("copy");
        // Each kind of damage paired with the reason the load must report for it.
        const struct {
            const char *damage;
            ParamFileProblem reason;
        } kinds[] = {{"garbage", ParamFileProblem::Unreadable},
                     {"zero length", ParamFileProblem::Empty},
                     {"truncated to half", ParamFileProblem::CheckFailed},
                     {"no sysparam table", ParamFileProblem::NoTable},
                     {"other columns", ParamFileProblem::NoColumns},
                     {"empty sysparam", ParamFileProblem::NoRows}};
        // Six kinds by three copy states make 18 rows; the reason is stored as int and compared as
        // int.
        for (const auto &k : kinds)
            for (const char *copy : {"good", "none", "damaged"})
                QTest::addRow("%s, %s copy", k.damage, copy) << k.damage << int(k.reason) << copy;
    }
    void damagedParamDb()
    {
        QFETCH(QString, damage);
        QFETCH(int, reason);
        QFETCH(QString, copy);
        // Factory values come from a first start on the untouched folder, before the operator
        // settings below are made.
        const SysParam factory = [this] {
            ParameterManager *pm = start();
            return *pm->activeParams;
        }();
        // What the operator set up: a system2 value and a region row of camera 1.
        QVERIFY(m_dir->exec("PARAM.db", "insert into cammer0 values('marker', 'region')"));
        {
            ParameterManager *pm = start();
            QCOMPARE(pm->loadReport().state, ParamFileState::Loaded);
            pm->activeParams->maxTemplates = 42;
            pm->saveSysParams(*pm->activeParams, pm->paramQuery);
            // The store is closed before the files are damaged, so no open connection holds the
            // old content.
            m_store.reset();
        }
        const QString good = m_dir->row("PARAM.db", "system2");
        QCOMPARE(tokens(good).at(1), QString("42"));
        if (copy == "none")
            QVERIFY(QFile::remove(m_dir->path("PARAM.db.lastgood")));
        if (copy == "damaged")
            QVERIFY(damageFile(*m_dir, "truncated to half", "PARAM.db.lastgood"));
        QVERIFY(damageFile(*m_dir, damage, "PARAM.db"));
        // Bytes and time are taken before the load so the test can show nothing rewrote either
        // file.
        const QByteArray damagedBytes = m_dir->readFile("PARAM.db");
        const QByteArray copyBytes = m_dir->readFile("PARAM.db.lastgood");
        const QDateTime copyTime = QFileInfo(m_dir->path("PARAM.db.lastgood")).lastModified();

        // LogCapture records log lines written during the load, so the message can be checked in
        // the log.
        LogCapture log;
        ParameterManager *pm = start();
        const ParamLoadReport &r = pm->loadReport();
        QCOMPARE(int(r.reason), reason);
        // Settings from a copy wait for a setter's word, with the copy's time.
        QCOMPARE(r.unconfirmedCopy, copy == "good");
        QCOMPARE(QFileInfo::exists(m_dir->path(ParameterManager::kUnconfirmedFile)), copy == "good");
        if (copy == "good")
            QCOMPARE(r.copyTime.toString(Qt::ISODate), copyTime.toString(Qt::ISODate));
        QCOMPARE(r.file, QFileInfo(m_dir->path("PARAM.db")).absoluteFilePath());
        QCOMPARE(r.problem, Text(ParamTexts::problemText(r.reason)));
        QVERIFY(!r.detail.isEmpty());
        const QStringList aside = damagedFiles(*m_dir);
        if (copy == "good") {
            QCOMPARE(r.state, ParamFileState::RestoredFromCopy);
            QCOMPARE(aside.size(), 1);
            // The damaged file is kept under a name ending in a date and time: 8 digits, a dash, 6
            // digits.
            QVERIFY2(QRegularExpression("^PARAM\\.db\\.damaged-\\d{8}-\\d{6}$").match(aside[0]).hasMatch(),
                     qPrintable(aside[0]));
            QCOMPARE(r.movedTo, QFileInfo(m_dir->path(aside[0])).absoluteFilePath());
            // The damaged file is kept byte for byte.
            QCOMPARE(m_dir->readFile(aside[0]), damagedBytes);  // kept as found
            QCOMPARE(pm->activeParams->maxTemplates, 42);
            QCOMPARE(m_dir->row("PARAM.db", "system2"), good);
            // The detection tables come back too, through the connection the engine reads.
            QSqlQuery q(pm->paramDb);
            QVERIFY(q.exec("select value from cammer0 where name='marker'") && q.next());
            QCOMPARE(q.value(0).toString(), QString("region"));
            const QString text = ParamTexts::message(r, 1);
            QVERIFY(text.contains(r.file) && text.contains(r.movedTo) && text.contains(Text(ParamTexts::problemText(r.reason), 1)));
            QVERIFY(log.contains(text));
        } else {
            QCOMPARE(r.state, ParamFileState::DamagedNoCopy);
            QVERIFY(r.movedTo.isEmpty());
            QVERIFY(aside.isEmpty());
            // Without a usable copy the record in memory equals the factory record byte for byte.
            QCOMPARE(std::memcmp(pm->activeParams, &factory, sizeof factory), 0);
            // Nothing writes into the damaged file: not a save, not the connection the
            // detection sets use, not the last good copy.
            pm->activeParams->maxTemplates = 43;
            pm->saveSysParams(*pm->activeParams, pm->paramQuery);
            QVERIFY(log.contains("saving the system parameters refused"));
            QSqlQuery q(pm->paramDb);
            // The connection the detection sets use refuses writes to the damaged file.
            QVERIFY(!q.exec("create table probe(a)"));
            QVERIFY(!pm->updateLastGoodCopy());
            // After the refused save, the refused table and the refused copy, both files are
            // unchanged.
            QCOMPARE(m_dir->readFile("PARAM.db"), damagedBytes);
            QCOMPARE(m_dir->readFile("PARAM.db.lastgood"), copyBytes);
            const QString text = ParamTexts::message(r, 1);
            QVERIFY(text.contains(r.file) && text.contains(Text(ParamTexts::problemText(r.reason), 1)));
            QVERIFY(log.contains(text));
        }
    }

    // Only a folder that never had settings starts from the factory copy. A PARAM.db that is
    // gone, a link (wherever it points) or a special file, beside a last good copy, is restored
    // from the copy like a damaged one; without a usable copy it is a damaged file (factory
    // values in memory, nothing written, the copy left as it was).
    void missingOrSpecialParamDb_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("copy");  // good, damaged
        // Six kinds by two copy states make 12 rows.
        for (const char *kind : {"missing", "link out", "dangling link", "link in the folder", "fifo", "directory"})
            for (const char *copy : {"good", "damaged"})
                QTest::addRow("%s, %s copy", kind, copy) << kind << copy;
    }
    void missingOrSpecialParamDb()
    {
        QFETCH(QString, kind);
        QFETCH(QString, copy);
        const SysParam factory = [this] {
            ParameterManager *pm = start();
            return *pm->activeParams;
        }();
        QVERIFY(m_dir->exec("PARAM.db", "insert into cammer0 values('marker', 'region')"));
        {
            ParameterManager *pm = start();
            pm->activeParams->maxTemplates = 42;
            pm->saveSysParams(*pm->activeParams, pm->paramQuery);
            m_store.reset();
        }
        if (copy == "damaged")
            QVERIFY(damageFile(*m_dir, "truncated to half", "PARAM.db.lastgood"));
        const QByteArray copyBytes = m_dir->readFile("PARAM.db.lastgood");
        const QString file = m_dir->path("PARAM.db");
        QTemporaryDir outside;
        // A link out points to a temporary folder outside the working folder; the other kinds copy
        // to other.db inside it.
        const QString target = kind == "link out" ? outside.filePath("PARAM.db") : m_dir->path("other.db");
        // The target is a sound database, so only the kind of entry at the PARAM.db path is wrong.
        if (kind != "missing")
            QVERIFY(QFile::copy(file, target));  // a sound database, only not this file
        QVERIFY(QFile::remove(file));
        if (kind == "link out" || kind == "link in the folder")
            QVERIFY(QFile::link(target, file));
        else if (kind == "dangling link")
            QVERIFY(QFile::link(m_dir->path("gone.db"), file));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == "directory")
            QVERIFY(QDir().mkdir(file));

        LogCapture log;
        QElapsedTimer t;
        t.start();
        ParameterManager *pm = start();
        // The load must finish within 5 seconds: a named pipe at the path must not block it.
        QVERIFY(t.elapsed() < 5000);
        const ParamLoadReport &r = pm->loadReport();
        // A missing file has its own reason; every other kind is reported as not a regular file.
        QCOMPARE(int(r.reason), int(kind == "missing" ? ParamFileProblem::Missing : ParamFileProblem::NotRegular));
        QCOMPARE(r.restart, ParamRestart::None);  // never the factory copy, never a restart
        // Directories and special files are listed too, since a moved entry need not be a regular
        // file.
        const QStringList aside = QDir(m_dir->path()).entryList({"PARAM.db.damaged-*"}, QDir::AllEntries | QDir::System);
        const QString text = ParamTexts::message(r, 1);
        QVERIFY(log.contains(text));
        if (copy == "good") {
            QCOMPARE(r.state, ParamFileState::RestoredFromCopy);
            QCOMPARE(pm->activeParams->maxTemplates, 42);
            QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
            QSqlQuery q(pm->paramDb);
            QVERIFY(q.exec("select value from cammer0 where name='marker'") && q.next());
            QCOMPARE(tokens(m_dir->row("PARAM.db.lastgood", "system2")).at(1), QString("42"));
            // A missing file leaves nothing to move aside and gets its own message.
            if (kind == "missing") {
                QVERIFY(r.movedTo.isEmpty());
                QVERIFY(aside.isEmpty());
                QCOMPARE(text, Text(ParamTexts::RestoredMissing, 1).arg(r.file));
            } else {
                QCOMPARE(aside.size(), 1);
                QCOMPARE(r.movedTo, QFileInfo(m_dir->path(aside[0])).absoluteFilePath());
                QVERIFY(text.contains(r.movedTo) && text.contains(Text(ParamTexts::ProblemNotRegular, 1)));
            }
        } else {
            QCOMPARE(r.state, ParamFileState::DamagedNoCopy);
            QCOMPARE(std::memcmp(pm->activeParams, &factory, sizeof factory), 0);
            QCOMPARE(m_dir->readFile("PARAM.db.lastgood"), copyBytes);
            QVERIFY(aside.isEmpty());
            // Without a usable copy the entry at the path stays where it was; only a missing file
            // is still missing.
            QCOMPARE(QFileInfo::exists(file) || QFileInfo(file).isSymLink(), kind != "missing");
        }
        // The file a link pointed at keeps the 42 saved before, so nothing was written through the
        // link.
        if (kind == "link out" || kind == "link in the folder")  // what it pointed at is untouched
            QCOMPARE(tokens(m_dir->row(target, "system2")).at(1), QString("42"));
    }

    // A PARAM.db copied over the open one (a group restored for the next start) is not what the
    // connection reads: no last good copy is made from the connection any more.
    void noLastGoodCopyFromAReplacedFile()
    {
        ParameterManager *pm = start();
        // A first last good copy is made from the open connection.
        QVERIFY(pm->updateLastGoodCopy());
        pm->activeParams->maxTemplates = 42;
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        QCOMPARE(tokens(m_dir->row("PARAM.db.lastgood", "system2")).at(1), QString("42"));
        const QByteArray copyBytes = m_dir->readFile("PARAM.db.lastgood");
        QVERIFY(QFile::remove(m_dir->path("PARAM.db")));
        // The working file is replaced by another file while the store still has the old one open.
        QVERIFY(QFile::copy(m_dir->path("paraGroup/default/PARAM.db"), m_dir->path("PARAM.db")));
        LogCapture log;
        // The copy is refused because the file on disk is no longer the one the connection reads,
        // and the reason is logged.
        QVERIFY(!pm->updateLastGoodCopy());
        QVERIFY(log.contains("PARAM.db was replaced since it was opened"));
        // The existing last good copy is left as it was.
        QCOMPARE(m_dir->readFile("PARAM.db.lastgood"), copyBytes);
    }

    // Every language fills in every argument of the two messages.
    void loadMessagesInEveryLanguage()
    {
        ParamLoadReport r;
        // Fixed paths make it easy to check that each message quotes them.
        r.file = "/w/PARAM.db";
        r.movedTo = "/w/PARAM.db.damaged-1";
        r.reason = ParamFileProblem::NoTable;
        QSet<QString> seen;
        // Languages 0 to 3, each checked for the restored and the damaged message.
        for (int language = 0; language < 4; ++language) {
            const QString problem = Text(ParamTexts::ProblemNoTable, language);
            r.state = ParamFileState::RestoredFromCopy;
            const QString restored = ParamTexts::message(r, language);
            QVERIFY2(restored.contains(r.file) && restored.contains(problem) && restored.contains(r.movedTo),
                     qPrintable(restored));
            r.state = ParamFileState::DamagedNoCopy;
            const QString damaged = ParamTexts::message(r, language);
            // A '%' left in the damaged text would be an argument the translation did not fill.
            QVERIFY2(damaged.contains(r.file) && damaged.contains(problem) && !damaged.contains('%'),
                     qPrintable(damaged));
            seen << restored << damaged;
        }
        // Eight distinct texts show every language gives its own message for both states.
        QCOMPARE(seen.size(), 8);  // four different languages
        r.state = ParamFileState::Loaded;
        // A normal load gives no message.
        QVERIFY(ParamTexts::message(r, 1).isEmpty());
    }

    // The last good copy is a whole database equal to PARAM.db after a load and after a save.
    void lastGoodCopyFollowsLoadAndSave()
    {
        const QString copy = m_dir->path("PARAM.db.lastgood");
        // The folder starts without a last good copy, so the one checked below was made by the
        // load.
        QVERIFY(!QFile::exists(copy));
        ParameterManager *pm = start();
        QCOMPARE(ParameterManager::checkParamFile(copy), ParamFileProblem::None);
        QCOMPARE(dump(copy), dump(m_dir->path("PARAM.db")));
        // More than the 31 sysparam rows, so the detection tables are in the copy too.
        QVERIFY(dump(copy).size() > 31);  // the detection tables too

        pm->activeParams->maxTemplates = 55;
        pm->activeParams->trigInDelay[3] = 77;
        // The save updates the last good copy as well as PARAM.db.
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        QCOMPARE(tokens(m_dir->row("PARAM.db.lastgood", "system2")).at(1), QString("55"));
        QCOMPARE(m_dir->row("PARAM.db.lastgood", "trigInDelay"), m_dir->row("PARAM.db", "trigInDelay"));
        QCOMPARE(dump(copy), dump(m_dir->path("PARAM.db")));
        // No temporary file is left beside the copy after the save.
        QVERIFY(!QFile::exists(copy + ".tmp"));
    }

    // Restoring a group is the way out of a damaged PARAM.db without a copy; the damaged file
    // is kept aside.
    void groupRestoreOverDamagedParamDb()
    {
        // The group's own PARAM.db gets maxTemplates 33 so the restored value can be told apart.
        QVERIFY(m_dir->addGroupCopy("mouldA"));
        QStringList system2 = tokens(m_dir->row("paraGroup/mouldA/PARAM.db", "system2"));
        system2[1] = "33";
        QVERIFY(m_dir->exec("paraGroup/mouldA/PARAM.db", "update sysparam set value=? where name='system2'",
                            {system2.join(' ')}));
        QVERIFY(damageFile(*m_dir, "garbage", "PARAM.db"));
        const QByteArray damagedBytes = m_dir->readFile("PARAM.db");
        ParameterManager *pm = start();
        // The folder has no last good copy, so the damaged file leaves the store running the
        // factory values.
        QCOMPARE(pm->loadReport().state, ParamFileState::DamagedNoCopy);

        // The restore goes ahead over a damaged working file and moves that file aside.
        QVERIFY(ParamGroups::restore(m_dir->path(), "mouldA", 1, 2));
        const QStringList aside = damagedFiles(*m_dir);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(m_dir->readFile(aside[0]), damagedBytes);

        pm = start();
        QCOMPARE(pm->loadReport().state, ParamFileState::Loaded);
        QCOMPARE(pm->activeParams->maxTemplates, 33);
        // The next start loads the restored file and makes a last good copy equal to it.
        QCOMPARE(dump(m_dir->path("PARAM.db.lastgood")), dump(m_dir->path("PARAM.db")));
    }

    // After a group restore the previous mould's settings can never come back as the last good
    // copy, and a group whose own PARAM.db is damaged is not restored at all.
    void groupRestoreAndTheLastGoodCopy()
    {
        QVERIFY(m_dir->addGroupCopy("mouldA"));
        QVERIFY(m_dir->addGroupCopy("broken"));
        // A group whose own PARAM.db fails the check must not be restored.
        QVERIFY(damageFile(*m_dir, "truncated to half", "paraGroup/broken/PARAM.db"));
        ParameterManager *pm = start();
        pm->activeParams->maxTemplates = 42;  // the running mould
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        // Bytes of the working file with the running mould's 42, to show a refused restore leaves
        // it unchanged.
        const QByteArray running = m_dir->readFile("PARAM.db");

        QDir(m_dir->path()).mkpath("cammer11");
        m_dir->writeFile("cammer11/template0.bmp", "old");
        // The refused restore leaves both PARAM.db and the template folders as they were.
        QVERIFY(!ParamGroups::restore(m_dir->path(), "broken", 1, 2));
        QCOMPARE(m_dir->readFile("PARAM.db"), running);
        QCOMPARE(m_dir->readFile("cammer11/template0.bmp"), QByteArray("old"));

        QVERIFY(ParamGroups::restore(m_dir->path(), "mouldA", 1, 2));
        // The restore replaces the last good copy with the group's file, so the running 42 cannot
        // return from it.
        QCOMPARE(m_dir->readFile("PARAM.db.lastgood"), m_dir->readFile("paraGroup/mouldA/PARAM.db"));
        // A zero-length file makes the next start restore from the copy.
        QVERIFY(damageFile(*m_dir, "zero length", "PARAM.db"));  // damaged before the restart
        pm = start();
        QCOMPARE(pm->loadReport().state, ParamFileState::RestoredFromCopy);
        // The restored values are those of mouldA, not the running mould's 42.
        QVERIFY(pm->activeParams->maxTemplates != 42);
        QCOMPARE(m_dir->row("PARAM.db", "system2"), m_dir->row("paraGroup/mouldA/PARAM.db", "system2"));
    }

    void editRecordStartsWithInitialValues()
    {
        ParameterManager *pm = start();
        const SysParam init = initialSysParam();
        // The edit record equals initialSysParam byte for byte after a load, not the loaded
        // values.
        QCOMPARE(std::memcmp(pm->editParams, &init, sizeof init), 0);
    }

    // Readers on another thread always see a whole record, never a half-copied one.
    void snapshotIsConsistentWhileReplaced()
    {
        ParameterManager *pm = start();
        SysParam p = *pm->activeParams;
        // Writes one generation number to fields at the start, middle and end of the record, so a
        // half-copied record shows mixed values.
        auto setGeneration = [&p](int gen) {
            p.trigInDelay[0] = gen;
            for (int c = 0; c < 8; ++c)
                p.exposeTime[c] = gen;
            p.reservedA[15] = gen;
        };
        setGeneration(0);
        pm->replaceActive(p);
        QAtomicInt stop(0), torn(0), reads(0);
        // The reader compares every checked field of one snapshot with trigInDelay[0]; any
        // mismatch counts as torn.
        std::thread reader([&] {
            while (!stop.loadAcquire()) {
                // All fields are read from the one snapshot s, never from activeParams directly.
                auto s = pm->snapshot();
                const int first = s->trigInDelay[0];
                for (int c = 0; c < 8; ++c)
                    if (s->exposeTime[c] != first || s->reservedA[15] != first)
                        torn.ref();
                reads.ref();
            }
        });
        // 3000 replacements while the reader runs, each a whole new generation.
        for (int gen = 1; gen <= 3000; ++gen) {
            setGeneration(gen);
            pm->replaceActive(p);
        }
        // Waits, within QTRY_VERIFY's default timeout, until the reader has made more than 100
        // reads, so the check covers real overlap.
        QTRY_VERIFY(reads.loadAcquire() > 100);
        // Release store so the reader's acquire load sees the stop and its loop ends before join.
        stop.storeRelease(1);
        reader.join();
        QCOMPARE(torn.loadAcquire(), 0);
        // The last replacement is the one a later snapshot returns.
        QCOMPARE(pm->snapshot()->trigInDelay[0], 3000);
    }
};

// QTEST_GUILESS_MAIN runs the slots with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestParamManager)
#include "tst_parammanager.moc"
