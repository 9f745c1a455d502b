// The history recorder on real day files in a temporary folder: day maps from added results,
// the start-up load, searches over several day files on the worker, the range queries, the
// regular recording and the export through the stand-in exporter.

#include "records/resultstatistics.h"
#include "records/statisticsschema.h"
#include "records/temperaturechartdata.h"
#include "recordstestutil.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses local time in the form "yyyy-MM-dd hh:mm:ss"; any other text, such as one with
// milliseconds, gives an invalid QDateTime. Fixture times that need fractions of a second are
// therefore inserted by hand, as in rangeQueryKeepsTheLastSecondOfTheRange.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A day file with res_report rows: (roundstart, camera, detection, roi_detail, roi_result, description).
struct Row {
    // Cycle start as text for at(). writeDayFile stores it in the recorder's time format in both
    // roundstart and detectstart.
    QString round;
    int camera;
    int detection;
    // Region list in the stored text form. A region whose first number is 9 yields a temperature
    // point whose value is the second number; a region starting with 0 yields only a result.
    QString detail;
    QString results;
    // Rows written with five values store an empty description. Only rows that carry "Regular
    // recording" pass the mode 2 export filter.
    QString description = QString("");
};

// Creates the parent folders, creates the report table through the schema's statement, and inserts
// every row with result fixed to 1. A failing QVERIFY returns only from this helper; the failure
// is still recorded against the calling test.
void writeDayFile(const QString &path, const QVector<Row> &rows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(StatisticsSchema::createReportStatement()));
        for (const Row &r : rows) {
            q.prepare("insert into res_report(roundstart, detectstart, idx_camera, idx_detect, roi_detail, roi_result, "
                      "result, description) values(?, ?, ?, ?, ?, ?, 1, ?)");
            // Converts to the recorder's text format, so queries that compare roundstart as text
            // match. For example, "2024-05-07 23:30:00" is found later under the key text
            // "2024-05-07 23:30:00.000".
            const QString round = at(r.round).toString(RecordKeys::timeFormat());
            for (const QVariant &v : QVariantList{round, round, r.camera, r.detection, r.detail, r.results, r.description})
                q.addBindValue(v);
            QVERIFY(q.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

} // namespace

// Each test builds its own recorder over a temporary folder. The date-sensitive tests inject m_now
// as the clock, so "today" is fixed and does not depend on when the tests run.
class TemperatureChartDataTest : public QObject {
    Q_OBJECT

    QDateTime m_now;

private slots:
    // One step for camera 2, detection 1, with three regions. Series keys are built from camera,
    // detection and region index, and there is one result per region.
    void functions909GiveTwoSeriesAndThreeResults()
    {
        QTemporaryDir dir;
        TemperatureChartData recorder(dir.path());
        recorder.stageCycleStart(at("2024-05-01 10:00:00"));
        recorder.stageCamera(2);
        recorder.stageDetection(1, at("2024-05-01 10:00:03"));
        // Trace: regions 0 and 2 start with 9 and become series F:0 (250) and F:2 (310). Region 1
        // starts with 0 and adds no series. The point time is the detection time, 10:00:03, in
        // epoch seconds. Region results are taken from the last list, so region 0 gets 1 and
        // region 1 gets 0.
        recorder.completeRecord(0, {{9, 250, 200, 300}, {0, 5, 10}, {9, 310, 200, 300}}, {1, 0, 0});

        const TemperatureSeries day = recorder.dayTemperatures();
        QCOMPARE(day.keys(), (QStringList{"C:2_D:1_F:0", "C:2_D:1_F:2"}));
        QCOMPARE(day["C:2_D:1_F:2"].size(), 1);
        QCOMPARE(day["C:2_D:1_F:2"][0].value, 310.0);
        QCOMPARE(day["C:2_D:1_F:2"][0].time, double(at("2024-05-01 10:00:03").toSecsSinceEpoch()));
        const ResultMap results = recorder.dayResults();
        QCOMPARE(results.size(), 3);
        // Result keys use the cycle start (10:00:00), not the detection time, in the time format
        // with milliseconds.
        const QString t = "2024-05-01 10:00:00.000";
        QCOMPARE(results.value(RecordKeys::resultKey(t, 2, 1, 1)).result, 0);
        QCOMPARE(results.value(RecordKeys::resultKey(t, 2, 1, 0)).result, 1);
        QVERIFY(results.contains(RecordKeys::resultKey(t, 2, 1, 2)));

        // The chart takes the new points once; the day keeps them.
        QCOMPARE(recorder.takeNewTemperatures().size(), 2);
        // A second take returns nothing, because the new points were handed over once.
        QVERIFY(recorder.takeNewTemperatures().isEmpty());
        // clearDay empties both the temperature map and the result map.
        recorder.clearDay();
        QVERIFY(recorder.dayTemperatures().isEmpty());
        QVERIFY(recorder.dayResults().isEmpty());

        // A step that evaluated no region adds nothing.
        recorder.completeRecord(1, {}, {});
        QVERIFY(recorder.dayResults().isEmpty());
    }

    // The same cycle, camera and detection are recorded twice, with region results 0 and then 1.
    // In memory the first result stays and both temperature points are kept. Both rows also reach
    // the file, and reloading it lets the later row replace the earlier result.
    void sameStepTwiceKeepsFirstUntilRestartLoadsLast()
    {
        QTemporaryDir dir;
        const QDateTime round = QDateTime::currentDateTime();
        {
            TemperatureChartData recorder(dir.path());
            ResultStatistics statistics(dir.path(), 1, 2);
            statistics.setRecorder(&recorder);
            // The store and the recorder are wired in both directions before openStatistics, so
            // that completed steps reach the file.
            recorder.setStatistics(&statistics);
            QVERIFY(statistics.openStatistics());
            // As the program does at start: before 08:00 the day found is yesterday's, and
            // today's rows go to the file only once the day has rolled over.
            statistics.rollDayIfNeeded();
            recorder.openHistory();
            // Blocks until the start-up load on the worker finishes, so historyLoaded is read
            // after the load ends and not while it runs.
            recorder.waitForHistoryLoaded();
            QVERIFY(recorder.historyLoaded());
            recorder.stageCycleStart(round);
            recorder.stageCamera(0);
            for (int ok : {0, 1}) {
                recorder.stageDetection(1, QDateTime::currentDateTime());
                // ok = 0 records {9,200} with result 0; ok = 1 records {9,201} with result 1. Both
                // use the same result key.
                recorder.completeRecord(ok, {{9, 200 + ok}}, {ok});
            }
            const ResultMap results = recorder.dayResults();
            QCOMPARE(results.size(), 1);
            QCOMPARE(results.first().result, 0);
            QCOMPARE(recorder.dayTemperatures().value("C:0_D:1_F:0").size(), 2);
        }
        // A fresh recorder on the same folder sees only the file. The result therefore comes out
        // as 1 from the last row, and the points come out as 200 then 201.
        TemperatureChartData restarted(dir.path());
        restarted.openHistory();
        restarted.waitForHistoryLoaded();
        const ResultMap results = restarted.dayResults();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().result, 1);
        QCOMPARE(results.first().roundStart.toString(RecordKeys::timeFormat()), round.toString(RecordKeys::timeFormat()));
        const auto points = restarted.dayTemperatures().value("C:0_D:1_F:0");
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[1].value, 201.0);
    }

    void historyStaysUnloadedWhenFileCannotBeOpened()
    {
        QTemporaryDir dir;
        // A folder named like the day file makes the database open fail. The load still ends, so
        // the wait returns, but historyLoaded stays false.
        QVERIFY(QDir(dir.path()).mkdir("ResStatistics.db"));
        TemperatureChartData recorder(dir.path());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        QVERIFY(!recorder.historyLoaded());
    }

    // The range 05-07 23:00 to 05-09 01:00 spans three days. The file for 05-08 does not exist and
    // is skipped. Past days are read from ResStatistics/<date>.db.
    void searchOverThreeDaysSkipsMissingMiddleFile()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-10 12:00:00");
        writeDayFile(dir.filePath("ResStatistics/2024-05-07.db"),
                     {{"2024-05-07 22:59:59", 0, 0, "[[9,100]]", "[1]"},
                      {"2024-05-07 23:30:00", 0, 0, "[[9,101],[0,1,2]]", "[1,0]"}});
        writeDayFile(dir.filePath("ResStatistics/2024-05-09.db"),
                     {{"2024-05-09 00:30:00", 0, 0, "[[9,103]]", "[1]"},
                      {"2024-05-09 00:45:00", 1, 0, "[[9,104]]", "[0]"},
                      {"2024-05-09 01:00:01", 0, 0, "[[9,105]]", "[1]"}});
        TemperatureChartData recorder(dir.path());
        // The clock is set to 05-10, so none of these files is today's file.
        recorder.setClock([this] { return m_now; });
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        recorder.searchParams.from = at("2024-05-07 23:00:00");
        recorder.searchParams.to = at("2024-05-09 01:00:00");
        recorder.displayMode = 2;
        // With resultSearchActive set, the worker emits readResFinished as well as
        // readTempFinished. Both spies below rely on this.
        recorder.resultSearchActive = true;
        QSignalSpy temps(recorder.worker(), &dataThread::readTempFinished);
        QSignalSpy results(recorder.worker(), &dataThread::readResFinished);
        recorder.startSearch();
        // wait returns false if the signal fired before wait started; the count check covers that
        // case.
        QVERIFY(results.wait(10000) || results.count() == 1);
        QCOMPARE(temps.count(), 1);
        // Joins the worker before the found maps are read, so reading them does not race with the
        // search.
        recorder.worker()->wait();

        // Trace: 22:59:59 and 01:00:01 fall outside the range. Camera 0 keeps 23:30 (101) and
        // 00:30 (103); camera 1 keeps 00:45 (104). Results: 23:30 has two regions, plus one each
        // at 00:30 and 00:45, giving 4.
        const auto series = recorder.foundTemperatures.value("C:0_D:0_F:0");
        QCOMPARE(series.size(), 2);
        QCOMPARE(series[0].value, 101.0);
        QCOMPARE(series[1].value, 103.0);
        QCOMPARE(recorder.foundTemperatures.value("C:1_D:0_F:0").size(), 1);
        QCOMPARE(recorder.foundResults.size(), 4);
        QVERIFY(recorder.foundResults.contains(RecordKeys::resultKey("2024-05-07 23:30:00.000", 0, 0, 1)));
        // 26 hours: 24 buckets; three inspections, two of them anomalies.
        QCOMPARE(recorder.buckets.buckets.size(), 24);
        QCOMPARE(recorder.buckets.totalCount, 3);
        QCOMPARE(recorder.buckets.totalNGCount, 2);
    }

    // Uses the in-memory day only, with no file. Counts are per cycle start: four steps in two
    // cycles give a total of 2. The NG cycle is 09:00, where camera 0 region 1 failed.
    void dialogCountsTheDayThenRecountsWithFilters()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-10 12:00:00");
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        // Two cycles: camera 0 fails region 1 in the first; camera 1 is fine in both.
        for (const auto &[time, results0] : {std::make_pair(QString("2024-05-10 09:00:00"), QVector<int32_t>{1, 0}),
                                             std::make_pair(QString("2024-05-10 10:30:00"), QVector<int32_t>{1, 1})}) {
            recorder.stageCycleStart(at(time));
            recorder.stageCamera(0);
            recorder.stageDetection(1, at(time));
            // The step result is 0 when any region failed, so {1,0} records 0 and {1,1} records 1.
            recorder.completeRecord(results0.contains(0) ? 0 : 1, {{0, 1, 2}, {0, 3, 4}}, results0);
            recorder.stageCamera(1);
            recorder.stageDetection(1, at(time));
            recorder.completeRecord(1, {{0, 1, 2}}, {1});
        }
        recorder.searchParams.cameraFilter = 1;
        // Opening the day statistics resets the camera filter to -1, so the earlier value 1 is not
        // applied. Buckets are indexed by hour: 09:00 falls into bucket 9 and 10:30 into bucket
        // 10.
        recorder.showDayStatistics();
        QCOMPARE(recorder.searchParams.cameraFilter, -1);
        QCOMPARE(recorder.buckets.buckets.size(), 24);
        QCOMPARE(recorder.buckets.totalCount, 2);
        QCOMPARE(recorder.buckets.totalNGCount, 1);
        QCOMPARE(recorder.buckets.buckets[9].anomaly, 1);
        QCOMPARE(recorder.buckets.buckets[10].qualified, 1);
        // These traces read the three arguments as camera, detection and region filters. Camera 1
        // never failed, so NG is 0. Camera 0, detection 1, region 0 passed both times, so NG is 0.
        // Region 1 failed once, so NG is 1. The total stays at 2 cycles.
        recorder.recount(1, -1, -1);
        QCOMPARE(recorder.buckets.totalNGCount, 0);
        QCOMPARE(recorder.buckets.totalCount, 2);
        recorder.recount(0, 1, 0);
        QCOMPARE(recorder.buckets.totalNGCount, 0);
        recorder.recount(-1, -1, 1);
        QCOMPARE(recorder.buckets.totalNGCount, 1);
    }

    // Region indexes count every region, including those that start with 0. The row's series are
    // therefore F:0 (100), F:1 (200) and F:3 (300), and the region filter 1 keeps only 200.
    void regionFilterLimitsTemperatureSeries()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-10 12:00:00");
        // With the clock on 05-10, this row's date is today, so it is also read by the start-up
        // load.
        writeDayFile(dir.filePath("ResStatistics.db"),
                     {{"2024-05-10 09:00:00", 0, 1, "[[9,100],[9,200],[0,5,6],[9,300]]", "[1,1,1,1]"}});
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        recorder.searchParams.from = at("2024-05-10 00:00:00");
        recorder.searchParams.to = at("2024-05-10 23:59:59");
        recorder.searchParams.regionFilter = 1;
        recorder.displayMode = 2;
        QSignalSpy temps(recorder.worker(), &dataThread::readTempFinished);
        recorder.startSearch();
        QVERIFY(temps.wait(10000) || temps.count() == 1);
        recorder.worker()->wait();
        QCOMPARE(recorder.foundTemperatures.keys(), QStringList{"C:0_D:1_F:1"});
        QCOMPARE(recorder.foundTemperatures.first().first().value, 200.0);
        // The start-up load of today's file saw all three series.
        QCOMPARE(recorder.dayTemperatures().size(), 3);
    }

    // -1 means no filter. When both filters are set, the detection clause comes before the camera
    // clause, and the binds follow the same order.
    void rangeQueryFollowsFilters_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<int>("detection");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("binds");
        const QString base = "select * from res_report where roundstart between ? and ?";
        const QString a = "2024-05-01 00:00:00.000", b = "2024-05-01 23:59:59.999";
        QTest::newRow("all") << -1 << -1 << base << QVariantList{a, b};
        QTest::newRow("detection") << -1 << 1 << base + " and idx_detect = ?" << QVariantList{a, b, 1};
        QTest::newRow("camera") << 2 << -1 << base + " and idx_camera = ?" << QVariantList{a, b, 2};
        QTest::newRow("both") << 2 << 1 << base + " and idx_detect = ? and idx_camera = ?" << QVariantList{a, b, 1, 2};
    }
    void rangeQueryFollowsFilters()
    {
        QFETCH(int, camera);
        QFETCH(int, detection);
        QFETCH(QString, sql);
        QFETCH(QVariantList, binds);
        // buildRangeQuery only builds text and binds, so the folder is never opened here.
        TemperatureChartData recorder(QDir::tempPath());
        recorder.searchParams.cameraFilter = camera;
        recorder.searchParams.detectionFilter = detection;
        // The upper bound keeps its 999 milliseconds in the bind ("23:59:59.999").
        const RangeQuery q = recorder.buildRangeQuery(at("2024-05-01 00:00:00"),
                                                      QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 999)));
        QCOMPARE(q.sql, sql);
        QCOMPARE(q.binds, binds);
    }

    void rangeQueryKeepsTheLastSecondOfTheRange()
    {
        QTemporaryDir dir;
        m_now = at("2024-05-10 12:00:00");
        // With no rows, the helper only creates the table in today's file.
        writeDayFile(dir.filePath("ResStatistics.db"), {});
        TemperatureChartData recorder(dir.path());
        recorder.setClock([this] { return m_now; });
        const QString late = "2024-05-10 23:59:59.500";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "late");
            db.setDatabaseName(dir.filePath("ResStatistics.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Inserted by hand, because at() cannot produce the .500 fraction. A bound ending in
            // 23:59:59.000 would compare below this text and drop the row.
            q.prepare("insert into res_report(roundstart, detectstart, idx_camera, idx_detect, roi_detail, roi_result, result) "
                      "values(?, ?, 0, 0, '[[9,77]]', '[1]', 1)");
            q.addBindValue(late);
            q.addBindValue(late);
            QVERIFY(q.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase("late");
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        // The start-up load of today keeps the row, so its bound covers fractions of the last
        // second.
        QCOMPARE(recorder.dayResults().size(), 1);
    }

    // Only the first step after the interval is set, and the first step after each timeout,
    // carries "Regular recording"; later steps store an empty description.
    void regularRecordingMarksFirstRowAfterEachTimeout()
    {
        QTemporaryDir dir;
        // Program order: the recorder opens (and creates) the file before the statistics store.
        TemperatureChartData recorder(dir.path());
        recorder.openHistory();
        recorder.waitForHistoryLoaded();
        ResultStatistics statistics(dir.path(), 1, 2);
        statistics.setRecorder(&recorder);
        recorder.setStatistics(&statistics);
        QVERIFY(statistics.openStatistics());
        statistics.rollDayIfNeeded();  // as the program does at start (see above)
        recorder.setRecordInterval(30);
        // The interval is given in minutes: 30 becomes 30 * 60000 = 1,800,000 ms.
        QCOMPARE(recorder.regularTimer.interval(), 30 * 60000);
        QVERIFY(recorder.regularTimer.isActive());

        auto step = [&] {
            recorder.stageCycleStart(QDateTime::currentDateTime());
            recorder.stageDetection(0, QDateTime::currentDateTime());
            recorder.completeRecord(1, {{0, 1, 2}}, {1});
        };
        step();
        step();
        // Emits the timer's timeout directly, so connected slots run before the call returns and
        // no 30-minute wait is needed.
        QVERIFY(QMetaObject::invokeMethod(&recorder.regularTimer, "timeout", Qt::DirectConnection));
        step();
        step();
        // Waits for the statistics store's pending writes before the file is read.
        QVERIFY(statistics.waitForWrites());
        const auto rows = queryRows(dir.filePath("ResStatistics.db"), "select description from res_report order by idx");
        QCOMPARE(rows.size(), 4);
        QStringList descriptions;
        for (const auto &r : rows)
            descriptions << r[0].toString();
        QCOMPARE(descriptions, (QStringList{"Regular recording", "", "Regular recording", ""}));
    }

    // Both rows check the fixed argument order. Mode 2 adds the "-detail" filter.
    void exportArguments_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("camera");
        QTest::addColumn<bool>("detail");
        QTest::newRow("mode 1, all cameras") << 1 << -1 << false;
        QTest::newRow("mode 2, camera 1") << 2 << 1 << true;
    }
    void exportArguments()
    {
        QFETCH(int, mode);
        QFETCH(int, camera);
        QFETCH(bool, detail);
        QTemporaryDir dir;
        TemperatureChartData recorder(dir.path());
        recorder.searchParams.from = QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0, 5));
        recorder.searchParams.to = QDateTime(QDate(2024, 5, 2), QTime(9, 30, 0, 0));
        recorder.searchParams.cameraFilter = camera;
        recorder.searchParams.detectionFilter = -1;
        recorder.searchParams.regionFilter = 3;  // never passed
        // Times keep their milliseconds (08:00:00.005). The output folder and the working folder
        // each get a trailing slash, and the working folder is made absolute.
        QStringList expected{"-t", "2024-05-01 08:00:00.005", "2024-05-02 09:30:00.000", "-c", QString::number(camera),
                             "-d", "-1", "-dir", "/out/x/", "-w", QDir(dir.path()).absolutePath() + "/"};
        if (detail)
            expected << "-detail" << "Regular recording";
        QCOMPARE(recorder.exportArguments(mode, "/out/x"), expected);
    }

    void exportRunsTheExporterOnceAtATime()
    {
        QTemporaryDir dir;
        QTemporaryDir target;
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        writeDayFile(dir.filePath("ResStatistics.db"),
                     {{today + " 00:10:00", 0, 0, "[[9,100]]", "[1]", "Regular recording"},
                      {today + " 00:20:00", 1, 0, "[[9,101]]", "[0]"},
                      {today + " 00:30:00", 0, 1, "[[0,1,2]]", "[1]"}});
        TemperatureChartData recorder(dir.path());
        const QString exporter = QString::fromLocal8Bit(qgetenv("MM_BIN_DIR"))
                                 + "/cnt_net/export_temperature/temperature_export.exe";
        QVERIFY2(QFile::exists(exporter), "the stand-in exporter is built into $MM_BIN_DIR");
        recorder.setExporterProgram(exporter);
        recorder.searchParams.from = QDateTime(QDate::currentDate(), QTime(0, 0));
        recorder.searchParams.to = QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999));
        recorder.searchParams.cameraFilter = 0;
        QSignalSpy finished(&recorder, &TemperatureChartData::exportFinish);
        recorder.exportHistory(1, target.filePath("exports/nested"));
        QVERIFY(recorder.exportRunning());
        const QString folder = recorder.lastExportFolder();
        // While an export runs, a second request is dropped, so the folder stays the same and
        // exportFinish fires once.
        recorder.exportHistory(2, target.filePath("exports/nested"));  // ignored while running
        QCOMPARE(recorder.lastExportFolder(), folder);
        QVERIFY(finished.wait(20000));
        QVERIFY(!recorder.exportRunning());
        QCOMPARE(finished.count(), 1);
        // Each run writes into a new folder whose name ends in "_result", created under the nested
        // target path even though that path did not exist.
        QVERIFY(QFileInfo(folder).fileName().endsWith("_result"));
        QCOMPARE(QDir(target.filePath("exports/nested")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        QFile csv(folder + "/result.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 3);  // header and the two rows of camera 0
        // Accepts the detail text with or without CSV quotes.
        QVERIFY(lines[1].contains("\"[[9,100]]\"") || lines[1].contains("[[9,100]]"));

        // Mode 2 passes the regular-recording filter.
        recorder.searchParams.cameraFilter = -1;
        recorder.exportHistory(2, target.path());
        QVERIFY(finished.wait(20000));
        QFile regular(recorder.lastExportFolder() + "/result.csv");
        QVERIFY(regular.open(QIODevice::ReadOnly));
        // Mode 2 with all cameras keeps only the "Regular recording" row, so the file holds the
        // header plus one line.
        QCOMPARE(regular.readAll().trimmed().split('\n').size(), 2);
    }

    void exporterThatCannotStartStillEnds()
    {
        QTemporaryDir dir;
        TemperatureChartData recorder(dir.path());
        recorder.searchParams.from = QDateTime::currentDateTime();
        recorder.searchParams.to = recorder.searchParams.from;
        QSignalSpy finished(&recorder, &TemperatureChartData::exportFinish);
        // The working folder has no exporter. A start failure must still emit exportFinish once
        // and clear the running flag.
        recorder.exportHistory(1, dir.path());  // no exporter under cnt_net in this folder
        // QTRY_COMPARE keeps processing events until the count matches or 10 seconds pass.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(!recorder.exportRunning());
    }
};

// Runs without a GUI. The signal waits and QTRY macros still spin this application's event loop.
QTEST_GUILESS_MAIN(TemperatureChartDataTest)
#include "tst_temperaturechartdata.moc"
