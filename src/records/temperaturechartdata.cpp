/*
 * Keeps the current day's temperature points and region results for the charts, and runs searches
 * and exports over the per-day result databases. openHistory points the insert connection at
 * ResStatistics.db and creates the search thread. It then loads today's rows on a pool thread into
 * the day maps, which historyMutex guards. The stage calls build currentRecord step by step, and
 * completeRecord adds it to the day maps, to the queue of new points for the chart and to the
 * statistics sink. Searches read one file per day of the range on the worker thread, and exports
 * start an external program with the search range.
 */
#include "temperaturechartdata.h"

#include "resultrowsink.h"

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Points kept per series for a chart that has not taken them; the chart rebuilds the whole day
// from the day map anyway when it opens.
const int kMaxNewPointsPerSeries = 20000;

const char *kLoadConnection = "ResLoadDB";  // never the worker's "ResDB", even if a search came early
const char *kSearchConnection = "ResDB";

// Fills out only for valid JSON whose top level is an array; on a parse error or any other
// top-level value it returns false and leaves out untouched.
bool parseArray(const QString &text, QJsonArray &out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    out = doc.array();
    return true;
}

// One res_report row as read back.
struct StoredRow {
    int camera = 0;
    int detection = 0;
    QString roundText, detectText;
    QDateTime roundStart, detectStart;
    QJsonArray detail, results;
    bool valid = false;
};

// Columns are looked up by name on every call. A row is valid only when both roi_detail and
// roi_result parse as arrays, while its times can still be invalid when their text does not match
// timeFormat.
StoredRow readRow(const QSqlQuery &q)
{
    StoredRow r;
    const QSqlRecord rec = q.record();
    r.camera = q.value(rec.indexOf(QStringLiteral("idx_camera"))).toInt();
    r.detection = q.value(rec.indexOf(QStringLiteral("idx_detect"))).toInt();
    r.roundText = q.value(rec.indexOf(QStringLiteral("roundstart"))).toString();
    r.detectText = q.value(rec.indexOf(QStringLiteral("detectstart"))).toString();
    r.roundStart = QDateTime::fromString(r.roundText, RecordKeys::timeFormat());
    r.detectStart = QDateTime::fromString(r.detectText, RecordKeys::timeFormat());
    r.valid = parseArray(q.value(rec.indexOf(QStringLiteral("roi_detail"))).toString(), r.detail)
              && parseArray(q.value(rec.indexOf(QStringLiteral("roi_result"))).toString(), r.results);
    return r;
}

// Second number of a temperature entry (first number 9); false for anything else.
bool temperatureOf(const QJsonValue &entry, double &value)
{
    // For example, [9, 36.5] gives 36.5, while [3, 1] or [9] gives false.
    const QJsonArray numbers = entry.toArray();
    if (numbers.size() < 2 || numbers.at(0).toInt() != 9)
        return false;
    value = numbers.at(1).toDouble();
    return true;
}

} // namespace

TemperatureChartData::TemperatureChartData(const QString &dir, QObject *parent)
    : QObject(parent), m_dir(dir), m_clock([] { return QDateTime::currentDateTime(); })
{
    qRegisterMetaType<ResultRecord>();
    // Only the interval is set here, from the default m_recordInterval; the timer is started only
    // by setRecordInterval.
    regularTimer.setInterval(m_recordInterval * 60000);
}

TemperatureChartData::~TemperatureChartData()
{
    // Waits for the pool load and then the worker thread to finish before deleting the worker and
    // closing the insert connection, so neither is still using this object's maps.
    if (m_load.isRunning())
        m_load.waitForFinished();
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    if (QSqlDatabase::contains(insertConnectionName())) {
        QSqlDatabase::database(insertConnectionName(), false).close();
        QSqlDatabase::removeDatabase(insertConnectionName());
    }
}

QString TemperatureChartData::exporterProgram() const
{
    if (!m_exporter.isEmpty())
        return m_exporter;
    return QDir(m_dir).absoluteFilePath(QStringLiteral("cnt_net/export_temperature/temperature_export.exe"));
}

void TemperatureChartData::openHistory()
{
    // A file that could not be opened leaves the history unopened: a later call (after the
    // statistics store put a new file in its place) tries again.
    if (m_opened)
        return;
    const QString file = QDir(m_dir).filePath(QStringLiteral("ResStatistics.db"));
    {
        // An existing connection of that name is reused rather than added again, so a repeated
        // call after a failed open only points it at the file once more.
        QSqlDatabase insert = QSqlDatabase::contains(insertConnectionName())
                                  ? QSqlDatabase::database(insertConnectionName(), false)
                                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), insertConnectionName());
        insert.setDatabaseName(file);
    }
    // The worker is made once, with two callbacks. The first runs the temperature search only in
    // display mode 2, the second runs the result search only while a result search is active, and
    // each returns whether it ran.
    if (!m_worker)
        m_worker = new dataThread(
            [this] {
                if (displayMode != 2)
                    return false;
                temperatureSearch();
                return true;
            },
            [this] {
                if (!resultSearchActive)
                    return false;
                resultSearch();
                return true;
            });

    // Can the file be opened at all? The load itself runs on a pool thread with a connection
    // of its own, since a connection never crosses threads.
    bool canOpen = false;
    {
        // The probe handle lives only inside this block, so removeDatabase below runs after no
        // QSqlDatabase refers to the connection any more.
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ResDBProbe"));
        probe.setDatabaseName(file);
        canOpen = probe.open();
        probe.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ResDBProbe"));
    if (!canOpen) {
        LOG(ERROR) << "history cannot be loaded: ResStatistics.db cannot be opened";
        return;
    }
    // Set only after a successful probe, so the load and the timer connection happen at most once.
    m_opened = true;
    const QDate today = now().date();
    searchParams.from = QDateTime(today, QTime(0, 0, 0, 0));
    searchParams.to = QDateTime(today, QTime(23, 59, 59, 999));
    // Today's buckets cover 00:00:00.000 to 23:59:59.999 before any row is loaded.
    buckets.build(searchParams.from, searchParams.to);
    // m_historyLoaded is set on the pool thread after loadToday returns; waitForHistoryLoaded
    // blocks on this same future.
    m_load = QtConcurrent::run(QThreadPool::globalInstance(), [this] {
        loadToday();
        m_historyLoaded = true;
    });
    // The timer only raises regularFlag; whoever reads the flag does the recording.
    connect(&regularTimer, &QTimer::timeout, this, [this] { regularFlag = true; });
}

void TemperatureChartData::waitForHistoryLoaded()
{
    m_load.waitForFinished();
}

void TemperatureChartData::setRecordInterval(int minutes)
{
    m_recordInterval = minutes;
    // qMax keeps the timer at least one minute apart: 0 or a negative value runs it every 60000
    // ms, while m_recordInterval keeps the value as given.
    regularTimer.start(qMax(1, minutes) * 60000);
}

void TemperatureChartData::loadToday()
{
    const QDate today = now().date();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kLoadConnection));
        db.setDatabaseName(QDir(m_dir).filePath(QStringLiteral("ResStatistics.db")));
        // A first start has no results yet (the statistics store creates the table).
        if (db.open() && db.tables().contains(QStringLiteral("res_report"))) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select * from res_report where roundstart between ? and ?"));
            q.addBindValue(QDateTime(today, QTime(0, 0, 0, 0)).toString(RecordKeys::timeFormat()));
            q.addBindValue(QDateTime(today, QTime(23, 59, 59, 999)).toString(RecordKeys::timeFormat()));
            if (q.exec()) {
                while (q.next()) {
                    const StoredRow r = readRow(q);
                    if (!r.valid)
                        continue;
                    // The lock is taken per row, so readers of the day maps can interleave with a
                    // long load.
                    QMutexLocker lock(&historyMutex);
                    for (int j = 0; j < r.detail.size(); ++j) {
                        double t;
                        // j is the region's position in the detail array; only temperature entries
                        // make points, stamped with the detection start in seconds.
                        if (temperatureOf(r.detail.at(j), t))
                            m_dayTemperatures[RecordKeys::seriesKey(r.camera, r.detection, j)].append(
                                {r.detectStart.toMSecsSinceEpoch() / 1000.0, t});
                    }
                    // insert replaces an existing key, so a key that occurs twice keeps the later
                    // row's value.
                    for (int j = 0; j < r.results.size(); ++j)
                        m_dayResults.insert(RecordKeys::resultKey(r.roundText, r.camera, r.detection, j),
                                            {r.results.at(j).toInt(), r.detectStart, r.roundStart});
                }
            } else {
                LOG(WARNING) << "history load failed: " << q.lastError().text().toStdString();
            }
            LOG(INFO) << "finish read";
        }
        // The connection is closed inside the block so db leaves scope before removeDatabase is
        // called.
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kLoadConnection));
}

void TemperatureChartData::stageCycleStart(const QDateTime &roundStart)
{
    // Each stage call copies the whole record, edits it and stores it back; stageDetection also
    // clears the previous step's region lists, so they never join the next row.
    ResultRecord r = currentRecord;
    r.roundStart = roundStart;
    currentRecord = r;
}

void TemperatureChartData::stageCamera(int camera)
{
    ResultRecord r = currentRecord;
    r.camera = camera;
    currentRecord = r;
}

void TemperatureChartData::stageDetection(int step, const QDateTime &detectStart)
{
    ResultRecord r = currentRecord;
    r.detection = step;
    r.detectStart = detectStart;
    r.roiDetail.clear();
    r.roiResult.clear();
    currentRecord = r;
}

void TemperatureChartData::completeRecord(int result, const QVector<QVector<int32_t>> &roiDetail,
                                          const QVector<int32_t> &roiResult)
{
    // A detection with no region results stores nothing and leaves the rest of currentRecord as
    // staged.
    if (roiResult.isEmpty())
        return;
    // A detection without a cycle start before it (the re-detection of an NG stop restored
    // after a restart) starts its own round: a row needs a round start to be stored, and the
    // detections that follow until the next cycle belong to the same round.
    if (!currentRecord.roundStart.isValid())
        currentRecord.roundStart = currentRecord.detectStart;
    currentRecord.result = result;
    currentRecord.roiDetail = roiDetail;
    currentRecord.roiResult = roiResult;
    addResult();
}

void TemperatureChartData::addResult()
{
    const ResultRecord &r = currentRecord;
    // Every step of a cycle has the same start: its text is made once per cycle.
    if (r.roundStart != m_roundTextOf || m_roundText.isEmpty()) {
        m_roundTextOf = r.roundStart;
        m_roundText = r.roundStart.toString(RecordKeys::timeFormat());
    }
    const QString &roundText = m_roundText;
    // The time of a temperature point (a conversion from local time: only when needed).
    double t = 0;
    bool haveTime = false;
    // resultKey(roundText, camera, detection, j) for every j: the common part once.
    const QString keyPrefix = RecordKeys::resultKey(roundText, r.camera, r.detection, 0).chopped(1);
    {
        QMutexLocker lock(&historyMutex);
        // The loop runs over the longer of the two lists, and each list is read only up to its own
        // size.
        const int regions = qMax(r.roiDetail.size(), r.roiResult.size());
        for (int j = 0; j < regions; ++j) {
            if (j < r.roiDetail.size() && r.roiDetail[j].size() >= 2 && r.roiDetail[j][0] == 9) {
                const QString key = RecordKeys::seriesKey(r.camera, r.detection, j);
                if (!haveTime) {
                    // The time is converted at the first temperature region and reused for the
                    // rest of the row.
                    t = r.detectStart.toMSecsSinceEpoch() / 1000.0;
                    haveTime = true;
                }
                const TemperaturePoint p{t, double(r.roiDetail[j][1])};
                m_dayTemperatures[key].append(p);
                QVector<TemperaturePoint> &fresh = m_newTemperatures[key];
                fresh.append(p);
                // For example, at 20001 waiting points the oldest one is removed, keeping the
                // newest 20000 for a chart that has not called takeNewTemperatures.
                if (fresh.size() > kMaxNewPointsPerSeries)
                    fresh.remove(0, fresh.size() - kMaxNewPointsPerSeries);
            }
            if (j < r.roiResult.size()) {
                const QString key = keyPrefix + QString::number(j);
                // lowerBound plus the key check inserts only a key not yet present, so the first
                // result of a round, camera, detection and region is kept; the found position is
                // passed as the insert hint.
                auto at = m_dayResults.lowerBound(key);
                if (at == m_dayResults.end() || at.key() != key)
                    m_dayResults.insert(at, key, {r.roiResult[j], r.detectStart, r.roundStart});
            }
        }
    }
    // The row goes to the statistics sink outside the lock, and only when a sink is set.
    if (m_statistics)
        m_statistics->queueResultRow(r);
}

void TemperatureChartData::clearDay()
{
    QMutexLocker lock(&historyMutex);
    m_dayTemperatures.clear();
    m_dayResults.clear();
}

TemperatureSeries TemperatureChartData::takeNewTemperatures()
{
    QMutexLocker lock(&historyMutex);
    TemperatureSeries taken;
    // Swapping hands the caller every new point and leaves an empty map, so each point is taken
    // once.
    taken.swap(m_newTemperatures);
    return taken;
}

TemperatureSeries TemperatureChartData::dayTemperatures() const
{
    QMutexLocker lock(&historyMutex);
    // The caller gets a copy made under the lock.
    return m_dayTemperatures;
}

ResultMap TemperatureChartData::dayResults() const
{
    QMutexLocker lock(&historyMutex);
    return m_dayResults;
}

void TemperatureChartData::startSearch()
{
    // Nothing happens before openHistory has made the worker or while a search runs; otherwise the
    // found maps are emptied before the thread starts.
    if (!m_worker || m_worker->isRunning())
        return;
    foundTemperatures.clear();
    foundResults.clear();
    m_worker->start();
}

void TemperatureChartData::showDayStatistics()
{
    const QDate today = now().date();
    searchParams.cameraFilter = searchParams.detectionFilter = searchParams.regionFilter = -1;
    searchParams.from = QDateTime(today, QTime(0, 0, 0, 0));
    searchParams.to = QDateTime(today, QTime(23, 59, 59, 999));
    // Returning to the day view ends result-search mode, so recount then counts the day map.
    resultSearchActive = false;
    buckets.build(searchParams.from, searchParams.to);
    buckets.count(dayResults(), -1, -1, -1);
}

void TemperatureChartData::recount(int cameraFilter, int detectionFilter, int regionFilter)
{
    searchParams.cameraFilter = cameraFilter;
    searchParams.detectionFilter = detectionFilter;
    searchParams.regionFilter = regionFilter;
    // The filters are stored either way, so a later search and export use them.
    if (resultSearchActive)
        buckets.count(foundResults, cameraFilter, detectionFilter, regionFilter);
    else
        buckets.count(dayResults(), cameraFilter, detectionFilter, regionFilter);
}

RangeQuery TemperatureChartData::buildRangeQuery(const QDateTime &start, const QDateTime &end) const
{
    RangeQuery q;
    // The stored times are text in a sortable format; comparing the texts keeps the
    // milliseconds of the last second of a range.
    q.sql = QStringLiteral("select * from res_report where roundstart between ? and ?");
    q.binds << start.toString(RecordKeys::timeFormat()) << end.toString(RecordKeys::timeFormat());
    // A negative filter means all and adds no condition; the region filter is never part of the
    // SQL.
    if (searchParams.detectionFilter >= 0) {
        q.sql += QStringLiteral(" and idx_detect = ?");
        q.binds << searchParams.detectionFilter;
    }
    if (searchParams.cameraFilter >= 0) {
        q.sql += QStringLiteral(" and idx_camera = ?");
        q.binds << searchParams.cameraFilter;
    }
    return q;
}

QString TemperatureChartData::dayFile(const QDate &day) const
{
    // Today's rows are in ResStatistics.db, and any other day's rows are in
    // ResStatistics/yyyy-MM-dd.db under m_dir.
    if (day == now().date())
        return QDir(m_dir).filePath(QStringLiteral("ResStatistics.db"));
    return QDir(m_dir).filePath(QStringLiteral("ResStatistics/%1.db").arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
}

template <typename RowFn>
void TemperatureChartData::searchDays(const char *connection, RowFn rowFn)
{
    const QDateTime from = searchParams.from;
    const QDateTime to = searchParams.to;
    // An invalid or reversed range reads nothing, and the named connection is not even added.
    if (!from.isValid() || !to.isValid() || from > to)
        return;
    {
        // Not read-only: today's file is in write-ahead-log mode, which a read-only connection
        // cannot always join.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connection));
        // One connection is reused for every day file. For example, a range from 14:00 on day 1 to
        // 09:00 on day 3 queries day 1 from 14:00 to 23:59:59.999, all of day 2, and day 3 from
        // 00:00 to 09:00.
        for (QDate day = from.date(); day <= to.date(); day = day.addDays(1)) {
            const QDateTime partFrom = day == from.date() ? from : QDateTime(day, QTime(0, 0, 0, 0));
            const QDateTime partTo = day == to.date() ? to : QDateTime(day, QTime(23, 59, 59, 999));
            const QString file = dayFile(day);
            // A missing day file is skipped, but a file that fails to open ends the whole search.
            if (!QFileInfo::exists(file))
                continue;
            db.setDatabaseName(file);
            if (!db.open()) {
                LOG(WARNING) << "search ended: " << file.toStdString() << " cannot be opened";
                break;
            }
            {
                const RangeQuery rq = buildRangeQuery(partFrom, partTo);
                // The query has its own scope, so it is destroyed before db.close().
                QSqlQuery q(db);
                q.prepare(rq.sql);
                for (const QVariant &v : rq.binds)
                    q.addBindValue(v);
                if (q.exec()) {
                    while (q.next())
                        rowFn(q);
                }
            }
            db.close();
        }
    }
    // removeDatabase runs only after db has left its scope.
    QSqlDatabase::removeDatabase(QLatin1String(connection));
}

void TemperatureChartData::temperatureSearch()
{
    // The region filter is applied per detail entry here, since the query filters only by camera
    // and detection.
    const int regionFilter = searchParams.regionFilter;
    searchDays(kSearchConnection, [&](const QSqlQuery &q) {
        const StoredRow r = readRow(q);
        if (!r.valid)
            return;
        const double t = r.detectStart.toMSecsSinceEpoch() / 1000.0;
        for (int j = 0; j < r.detail.size(); ++j) {
            double value;
            if ((regionFilter == -1 || regionFilter == j) && temperatureOf(r.detail.at(j), value))
                foundTemperatures[RecordKeys::seriesKey(r.camera, r.detection, j)].append({t, value});
        }
    });
}

void TemperatureChartData::resultSearch()
{
    searchDays(kSearchConnection, [&](const QSqlQuery &q) {
        const StoredRow r = readRow(q);
        if (!r.valid)
            return;
        for (int j = 0; j < r.results.size(); ++j)
            foundResults.insert(RecordKeys::resultKey(r.detectText, r.camera, r.detection, j),
                                {r.results.at(j).toInt(), r.detectStart, r.roundStart});
    });
    // The buckets are rebuilt over the search range and counted with all three filters.
    buckets.build(searchParams.from, searchParams.to);
    buckets.count(foundResults, searchParams.cameraFilter, searchParams.detectionFilter,
                  searchParams.regionFilter);
}

QStringList TemperatureChartData::exportArguments(int mode, const QString &folder) const
{
    QStringList args;
    args << QStringLiteral("-t") << searchParams.from.toString(RecordKeys::timeFormat())
         << searchParams.to.toString(RecordKeys::timeFormat())
         << QStringLiteral("-c") << QString::number(searchParams.cameraFilter)
         << QStringLiteral("-d") << QString::number(searchParams.detectionFilter)
         << QStringLiteral("-dir") << folder + QLatin1Char('/')
         << QStringLiteral("-w") << QDir(m_dir).absolutePath() + QLatin1Char('/');
    // Only mode 2 adds the -detail option; the folder and working directory arguments each end
    // with a slash.
    if (mode == 2)
        args << QStringLiteral("-detail") << QStringLiteral("Regular recording");
    return args;
}

void TemperatureChartData::exportHistory(int mode, const QString &directory)
{
    // Only one export runs at a time; m_exportRunning is cleared by the finished handler, or by
    // the error handler when the program fails to start.
    if (m_exportRunning)
        return;
    // Each export gets a fresh folder named after the current time to the millisecond plus
    // "_result".
    const QString name = now().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss.zzz")) + QStringLiteral("_result");
    QDir base(directory);
    base.mkpath(name);
    const QString folder = base.absoluteFilePath(name);
    m_lastExportFolder = folder;
    m_lastExportArguments = exportArguments(mode, folder);
    LOG(INFO) << "export: " << exporterProgram().toStdString() << " "
              << m_lastExportArguments.join(QLatin1Char(' ')).toStdString();

    // The process is parented to this object, and either end handler schedules its deletion.
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(m_dir);
    connect(process, &QProcess::readyRead, this, [process] {
        const QByteArray out = process->readAll();
        LOG(INFO) << out.toStdString();
        // Each chunk of output is logged, followed by whether it contains the exporter's "export
        // finished" line.
        LOG(INFO) << (out.contains("export finished\r\n") ? "true" : "false");
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this, process] {
        m_exportRunning = false;
        emit exportFinish();
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which ends the export there.
        if (error != QProcess::FailedToStart)
            return;
        // A program that never started never ends: report the end here.
        LOG(ERROR) << "exporter cannot be started: " << process->program().toStdString();
        m_exportRunning = false;
        emit exportFinish();
        process->deleteLater();
    });
    // The flag is set before start, so a reset by the error handler is never overwritten
    // afterwards.
    m_exportRunning = true;
    process->start(exporterProgram(), m_lastExportArguments);
}
