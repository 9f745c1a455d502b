#include "resultstatistics.h"

#include "base/boundedfile.h"
#include "params/parammanager.h"
#include "recordstexts.h"
#include "statisticsschema.h"
#include "statisticswriter.h"
#include "temperaturechartdata.h"
#include "walcheckpointer.h"

#include <glog/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <cstring>

namespace {

const char *kCounterConnection = "dbResStatistics";
const char *kCreateConnection = "createResDB";
const char *kArchiveConnection = "viewResStatistics";

// Write-ahead log with normal syncing: a commit costs no disk sync (the log is synced at
// checkpoints), a killed process loses nothing committed, and a power cut can lose the last
// commits but never damages the file. Archived days are switched back to a plain journal
// before the rename, so an archive is always one self-contained file.
void tuneConnection(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Checkpoints (the only disk syncs) run on the checkpointer's thread.
    q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
}

} // namespace

ResultStatistics::ResultStatistics(const QString &dir, int cameraCount, int detections)
    : m_dir(dir),
      m_cameras(qBound(1, cameraCount, 8)),
      m_detections(qBound(1, detections, 8)),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_sleep([](int ms) { QThread::msleep(ms); })
{
    m_writer = std::make_unique<StatisticsWriter>(databasePath(), &m_fileMutex);
    m_tree.children.resize(8);
    for (StatNode &camera : m_tree.children)
        camera.children.resize(8);
    viewTree = m_tree;
}

ResultStatistics::~ResultStatistics()
{
    // Everything handed over is written before the writer ends.
    m_writer.reset();
    m_checkpointer.reset();
    for (const char *name : {kCounterConnection, kCreateConnection, kArchiveConnection}) {
        if (QSqlDatabase::contains(QLatin1String(name))) {
            QSqlDatabase::database(QLatin1String(name), false).close();
            QSqlDatabase::removeDatabase(QLatin1String(name));
        }
    }
}

QString ResultStatistics::databasePath() const { return QDir(m_dir).filePath(QStringLiteral("ResStatistics.db")); }
QString ResultStatistics::archiveFolder() const { return QDir(m_dir).absoluteFilePath(QStringLiteral("ResStatistics")); }
QString ResultStatistics::dayStartFile() const { return QDir(m_dir).filePath(QStringLiteral("restime.txt")); }

const StatNode &ResultStatistics::node(int camera, int detection) const
{
    camera = qBound(0, camera, 8);
    detection = qBound(0, detection, 8);
    if (camera == 8)
        return m_tree;
    if (camera == 8 || detection == 8)
        return m_tree.children[camera];
    return m_tree.children[camera].children[detection];
}

bool ResultStatistics::createFileIfMissing()
{
    if (QFileInfo::exists(databasePath()))
        return true;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kCreateConnection))
                              ? QSqlDatabase::database(QLatin1String(kCreateConnection), false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kCreateConnection));
        db.setDatabaseName(databasePath());
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(StatisticsSchema::createReportStatement());
            if (!ok)
                LOG(ERROR) << "res_report cannot be created: " << q.lastError().text().toStdString();
            ok = StatisticsSchema::ensureCounterRows(QLatin1String(kCreateConnection)) && ok;
        }
        db.close();
    }
    return ok;
}

bool ResultStatistics::openCounterConnection()
{
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kCounterConnection))
                          ? QSqlDatabase::database(QLatin1String(kCounterConnection), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kCounterConnection));
    if (db.isOpen())
        return true;
    db.setDatabaseName(databasePath());
    if (!db.open())
        return false;
    // A file that is not a database opens all the same; reading the schema tells.
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            probe.finish();
            db.close();
            return false;
        }
    }
    tuneConnection(db);
    return true;
}

QString ResultStatistics::checkDatabaseFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (!info.isFile())
        return QStringLiteral("not a file");
    QString problem;
    const QString name = QStringLiteral("ResCheck-%1").arg(quintptr(&problem), 0, 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            problem = db.lastError().databaseText();
        } else {
            // The whole file is read: a truncated file or a damaged page shows here, not only
            // a damaged header.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA quick_check")))
                problem = q.lastError().databaseText();
            else if (!q.next())
                problem = QStringLiteral("no answer to the check");
            else if (q.value(0).toString() != QLatin1String("ok"))
                problem = q.value(0).toString().left(200);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (problem.isEmpty() && !QFileInfo(path).isReadable())
        problem = QStringLiteral("not readable");
    return problem;
}

void ResultStatistics::recoverDamagedFile()
{
    const QString problem = checkDatabaseFile(databasePath());
    if (problem.isEmpty())
        return;
    LOG(ERROR) << "ResStatistics.db is damaged: " << problem.toStdString();
    QMutexLocker fileLock(&m_fileMutex);
    const QString target = ParameterManager::moveAside(databasePath());
    if (target.isEmpty())
        return;  // left in place: opening it fails below and the store says it cannot write
    const QString line = Text(RecordsTexts::StoreFileMovedAside, m_language)
                             .arg(QStringLiteral("ResStatistics.db"), problem, QFileInfo(target).fileName());
    LOG(WARNING) << line.toStdString();
    QMutexLocker lock(&m_noticeMutex);
    m_notices << line;
    m_recovered = true;
}

bool ResultStatistics::openStatistics()
{
    QDir(m_dir).mkpath(QStringLiteral("ResStatistics"));
    // A damaged file would lose every row and counter of the run: it is kept aside under a
    // name with the time and a new one is started.
    recoverDamagedFile();
    createFileIfMissing();
    if (!m_checkpointer) {
        m_checkpointer = std::make_unique<WalCheckpointer>(databasePath(), &m_fileMutex);
        m_checkpointer->start();
    }
    if (!openCounterConnection()) {
        // The folder cannot be written (or the file not replaced): the counters go on in
        // memory, the writer keeps trying with everything it was given, and the store says
        // it cannot write until a write succeeds. Restarting the computer would not mend a
        // folder and would stop production on every start.
        LOG(ERROR) << "ResStatistics.db cannot be opened";
        if (m_message)
            m_message(Text(RecordsTexts::StatisticsFileError, m_language));
        readDayStart();
        m_writer->setDayFiling(m_dayLabel, archiveFolder());
        viewTree = m_tree;
        postAllCounters();
        m_writer->flush();
        return false;
    }
    // The history recorder may have opened (and so created) an empty file first, and files of
    // earlier versions lack the counter table or some of its rows.
    {
        QSqlQuery q(QSqlDatabase::database(QLatin1String(kCounterConnection), false));
        q.exec(StatisticsSchema::createReportStatement());
    }
    StatisticsSchema::ensureCounterRows(QLatin1String(kCounterConnection));

    for (StatNode &camera : m_tree.children) {
        camera.clearHours();
        for (StatNode &det : camera.children)
            det.clearHours();
    }
    loadTree(QLatin1String(kCounterConnection), m_tree);
    QSqlDatabase::database(QLatin1String(kCounterConnection), false).close();
    // What the file holds now is what a file made anew while running must get again.
    {
        StatisticsWriter::Counter counters[kCounterRowCount];
        const int n = collectCounters(counters, -1, -1);
        m_writer->setKnownCounters(counters, n);
    }

    readDayStart();
    m_writer->setDayFiling(m_dayLabel, archiveFolder());
    viewTree = m_tree;
    // The history could not be loaded from the damaged file; it loads from the new one.
    if (m_recovered && m_recorder && !m_recorder->historyLoaded())
        m_recorder->openHistory();
    return true;
}

void ResultStatistics::postAllCounters()
{
    StatisticsWriter::Counter counters[kCounterRowCount];
    const int n = collectCounters(counters, -1, -1);
    m_writer->postCounters(counters, n);
}

QString ResultStatistics::writeProblem() const
{
    if (!m_writer->writeFailing())
        return QString();
    return Text(RecordsTexts::StatisticsCannotWrite, m_language).arg(QFileInfo(databasePath()).absoluteFilePath());
}

QStringList ResultStatistics::takeNotices()
{
    QStringList lines;
    {
        QMutexLocker lock(&m_noticeMutex);
        lines.swap(m_notices);
    }
    return lines + m_writer->takeNotices();
}

void ResultStatistics::loadTree(const QString &connectionName, StatNode &tree) const
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select value1 ,value2 from resstatistics where name=?"));
    auto load = [&q](const QString &name, StatNode &node) {
        q.addBindValue(name);
        if (q.exec() && q.next()) {
            StatNode::parseHours(q.value(0).toString(), node.okByHour);
            StatNode::parseHours(q.value(1).toString(), node.ngByHour);
        }
        node.recomputeSums();
    };
    for (int c = 0; c < m_cameras; ++c) {
        for (int d = 0; d < m_detections; ++d)
            load(StatisticsSchema::rowName(c, d), tree.children[c].children[d]);
        load(StatisticsSchema::rowName(c, 8), tree.children[c]);
    }
    // Per-detection sums over the cameras have no node of their own in the tree; the root holds
    // all cameras.
    load(StatisticsSchema::rowName(8, 8), tree);
}

void ResultStatistics::recomputeAggregates(StatNode &tree) const
{
    tree.clearHours();
    for (int c = 0; c < 8; ++c) {
        StatNode &camera = tree.children[c];
        camera.clearHours();
        for (int d = 0; d < 8; ++d) {
            camera.children[d].recomputeSums();
            camera.addHours(camera.children[d]);
        }
        camera.recomputeSums();
        tree.addHours(camera);
    }
    tree.recomputeSums();
}

void ResultStatistics::readDayStart()
{
    // Read bounded: a pipe or a link in its place never holds the start (no day start then).
    QByteArray text;
    QString refused;
    bool ok = false;
    qint64 value = 0;
    if (readBoundedFile(dayStartFile(), kMaxDayStartBytes, &text, &refused))
        value = QString::fromLatin1(text).trimmed().toLongLong(&ok);
    else if (!refused.isEmpty())
        LOG(ERROR) << "day start file refused: " << refused.toStdString();
    if (!ok || value <= 0) {
        QDateTime t = now();
        if (t.time().hour() < 8)
            t = t.addDays(-1);
        m_dayStart = QDateTime(t.date(), QTime(8, 0, 0)).toSecsSinceEpoch();
        writeDayStart();
    } else {
        m_dayStart = value;
    }
    m_dayLabel = QDateTime::fromSecsSinceEpoch(m_dayStart).date().toString(QStringLiteral("yyyy-MM-dd"));
}

void ResultStatistics::writeDayStart()
{
    // Replaced as a whole (written aside, then put in place): a kill never leaves half a
    // number or no file.
    QSaveFile f(dayStartFile());
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(m_dayStart)) < 0 || !f.commit())
        LOG(WARNING) << "restime.txt cannot be written";
}

QDate ResultStatistics::today()
{
    if (!m_systemClock)
        return now().date();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms < m_todayFrom || ms >= m_todayUntil || !m_today.isValid()) {
        m_today = QDateTime::fromMSecsSinceEpoch(ms).date();
        m_todayFrom = QDateTime(m_today, QTime(0, 0)).toMSecsSinceEpoch();
        m_todayUntil = QDateTime(m_today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    }
    return m_today;
}

int ResultStatistics::currentHour()
{
    if (!m_systemClock)
        return now().time().hour();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms < m_hourFrom || ms >= m_hourUntil || m_hour < 0) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
        m_hour = local.time().hour();
        // The hour lasts until the next full hour of local time; a change of the offset (daylight
        // saving) happens on a full hour too.
        const QTime t = local.time();
        m_hourFrom = ms - (qint64(t.minute()) * 60000 + t.second() * 1000 + t.msec());
        m_hourUntil = m_hourFrom + 3600000;
    }
    return m_hour;
}

QDate ResultStatistics::dayStartDate()
{
    if (m_dayStart != m_dayStartSeen) {
        m_dayStartDate = QDateTime::fromSecsSinceEpoch(m_dayStart).date();
        m_dayStartSeen = m_dayStart;
    }
    return m_dayStartDate;
}

bool ResultStatistics::rollDayIfNeeded()
{
    const QDate today = this->today();
    const QDate startDate = dayStartDate();
    if (m_dayStart > 0 && startDate == today)
        return false;

    bool archived = false;
    // What was handed over belongs to the day that ends: the writer writes it and closes the
    // file before the rename, and opens the new file afterwards.
    m_writer->suspend();
    struct Resume {
        StatisticsWriter *w;
        ~Resume() { w->resume(); }
    } resumeWriter{m_writer.get()};
    QMutexLocker fileLock(&m_fileMutex);
    // Fold the write-ahead log into the file and leave it with a plain journal; this fails
    // while another connection (a running search) still has the file open, and then the file
    // is not renamed this time.
    if (QSqlDatabase::contains(TemperatureChartData::insertConnectionName()))
        QSqlDatabase::database(TemperatureChartData::insertConnectionName(), false).close();
    bool plainJournal = false;
    if (QFileInfo::exists(databasePath()) && openCounterConnection()) {
        QSqlQuery q(QSqlDatabase::database(QLatin1String(kCounterConnection), false));
        plainJournal = q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next()
                       && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
    }
    QDir(m_dir).mkpath(QStringLiteral("ResStatistics"));
    const QString target = QStringLiteral("%1/%2.db").arg(archiveFolder(), m_dayLabel);
    // The day may have an archive already (the clock was set back to it, or its rows came
    // after it was archived): the file's rows join it instead of the file being refused.
    bool filed = false;
    if (plainJournal && !m_dayLabel.isEmpty()) {
        if (QFileInfo::exists(target)) {
            filed = mergeIntoArchive(target);
        } else {
            if (QSqlDatabase::contains(QLatin1String(kCounterConnection)))
                QSqlDatabase::database(QLatin1String(kCounterConnection), false).close();
            filed = QFile::rename(databasePath(), target);
        }
    }
    if (QSqlDatabase::contains(QLatin1String(kCounterConnection)))
        QSqlDatabase::database(QLatin1String(kCounterConnection), false).close();
    if (filed) {
        LOG(INFO) << QStringLiteral("rename %1.db success").arg(m_dayLabel).toStdString();
        createFileIfMissing();
        m_allRowsDirty = true;
        if (m_recorder)
            m_recorder->clearDay();
        // The new file holds the rows from today on, also after days without a cycle.
        m_dayLabel = today.toString(QStringLiteral("yyyy-MM-dd"));
        archived = true;
        m_sleep(200);
    } else {
        // The file keeps its day (and its label); rows of today are filed into today's archive
        // meanwhile, and the next roll-over archives the file under its own day.
        LOG(WARNING) << "fail rename";
    }
    m_writer->setDayFiling(m_dayLabel, archiveFolder());
    m_dayStart = QDateTime(today, QTime(8, 0, 0)).toSecsSinceEpoch();
    writeDayStart();
    m_sleep(10);
    return archived;
}

bool ResultStatistics::mergeIntoArchive(const QString &target)
{
    // The counter connection has the file open with a plain journal; the writer is suspended.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kCounterConnection), false);
    const QString columns = QStringLiteral(
        "roundstart, detectstart, idx_camera, idx_detect, roi_detail, roi_result, result, description");
    bool ok = false;
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS archived"));
        q.addBindValue(target);
        if (!q.exec()) {
            LOG(WARNING) << "archive " << target.toStdString()
                         << " cannot be opened: " << q.lastError().text().toStdString();
            return false;
        }
        // Its rows join the day's rows; the counters are the newer ones (they run on across
        // days).
        ok = db.transaction()
             && q.exec(QStringLiteral("INSERT INTO archived.res_report (%1) SELECT %1 FROM main.res_report ORDER BY idx")
                           .arg(columns))
             && q.exec(QStringLiteral("DELETE FROM archived.resstatistics"))
             && q.exec(QStringLiteral(
                 "INSERT INTO archived.resstatistics (name, value1, value2) SELECT name, value1, value2 FROM main.resstatistics"));
        if (ok)
            ok = db.commit();
        if (!ok) {
            LOG(WARNING) << "rows not added to " << target.toStdString() << ": "
                         << (q.lastError().isValid() ? q.lastError() : db.lastError()).text().toStdString();
            db.rollback();
        }
        q.exec(QStringLiteral("DETACH DATABASE archived"));
    }
    db.close();
    if (!ok)
        return false;
    // Everything is in the archive now; the file goes.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(databasePath() + QLatin1String(suffix));
    if (!QFile::remove(databasePath())) {
        LOG(ERROR) << "ResStatistics.db added to its day's archive but cannot be removed";
        return false;
    }
    return true;
}

void ResultStatistics::recordVerdict(int hour, int ok, int camera, int detection)
{
    rollDayIfNeeded();
    if (hour < 0 || hour > 23 || camera < 0 || camera >= 8 || detection < 0 || detection >= 8)
        return;
    StatNode &leaf = m_tree.children[camera].children[detection];
    (ok ? leaf.okByHour : leaf.ngByHour)[hour] += 1;
    recomputeAggregates(m_tree);

    // A verdict changes four rows: its own, its camera's, its detection's and the total. All
    // rows are written after a roll-over (the new file starts at zero while the counters go
    // on). The writer keeps what it could not commit and tries again.
    StatisticsWriter::Counter counters[kCounterRowCount];
    const int n = m_allRowsDirty ? collectCounters(counters, -1, -1) : collectCounters(counters, camera, detection);
    m_allRowsDirty = false;
    m_writer->postCounters(counters, n);
}

int ResultStatistics::collectCounters(StatisticsWriter::Counter *counters, int camera, int detection) const
{
    int n = 0;
    auto add = [&counters, &n](int c, int d, const StatNode &node) {
        StatisticsWriter::Counter &out = counters[n++];
        out.camera = c;
        out.detection = d;
        std::memcpy(out.ok, node.okByHour, sizeof out.ok);
        std::memcpy(out.ng, node.ngByHour, sizeof out.ng);
    };
    auto addDetectionSum = [&](int d) {
        StatisticsWriter::Counter &out = counters[n++];
        out.camera = 8;
        out.detection = d;
        std::memset(out.ok, 0, sizeof out.ok);
        std::memset(out.ng, 0, sizeof out.ng);
        for (int c = 0; c < 8; ++c) {
            const StatNode &node = m_tree.children[c].children[d];
            for (int h = 0; h < 24; ++h) {
                out.ok[h] += node.okByHour[h];
                out.ng[h] += node.ngByHour[h];
            }
        }
    };
    if (camera < 0) {
        for (int c = 0; c < m_cameras; ++c) {
            for (int d = 0; d < m_detections; ++d)
                add(c, d, m_tree.children[c].children[d]);
            add(c, 8, m_tree.children[c]);
        }
        for (int d = 0; d < m_detections; ++d)
            addDetectionSum(d);
    } else {
        add(camera, detection, m_tree.children[camera].children[detection]);
        add(camera, 8, m_tree.children[camera]);
        addDetectionSum(detection);
    }
    add(8, 8, m_tree);
    return n;
}

void ResultStatistics::queueResultRow(const ResultRecord &row)
{
    StatisticsWriter::Row p;
    p.record = row;
    // The stored description is the fixed English text the exporter filters on.
    p.description = (m_recorder && m_recorder->regularFlag) ? QStringLiteral("Regular recording")
                                                            : QStringLiteral("");
    m_pending.append(p);
    if (m_recorder && m_recorder->historyLoaded())
        flushRows();
}

void ResultStatistics::flushRows()
{
    // Formatting and inserting happen on the writer thread.
    m_writer->postRows(m_pending);
    m_pending.clear();
    m_recorder->regularFlag = false;
}

bool ResultStatistics::waitForWrites() { return m_writer->flush(); }

StatNode ResultStatistics::detectionSum(int detection) const
{
    StatNode sum;
    for (int c = 0; c < 8; ++c)
        sum.addHours(m_tree.children[c].children[qBound(0, detection, 7)]);
    sum.recomputeSums();
    return sum;
}

void ResultStatistics::showCurrentDay() { viewTree = m_tree; }

QStringList ResultStatistics::archivedDays() const
{
    QStringList labels;
    const QStringList files = QDir(archiveFolder()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &f : files) {
        const QString label = f.left(f.size() - 3);
        if (QDate::fromString(label, QStringLiteral("yyyy-MM-dd")).isValid())
            labels << label;
    }
    return labels;
}

bool ResultStatistics::loadArchivedDay(const QString &label)
{
    // Only real day labels become file names.
    if (!QDate::fromString(label, QStringLiteral("yyyy-MM-dd")).isValid())
        return false;
    const QString path = QStringLiteral("%1/%2.db").arg(archiveFolder(), label);
    if (!QFileInfo::exists(path))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kArchiveConnection))
                              ? QSqlDatabase::database(QLatin1String(kArchiveConnection), false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kArchiveConnection));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            StatNode tree;
            tree.children.resize(8);
            for (StatNode &camera : tree.children)
                camera.children.resize(8);
            loadTree(QLatin1String(kArchiveConnection), tree);
            recomputeAggregates(tree);
            viewTree = tree;
            ok = true;
        }
        db.close();
    }
    return ok;
}
