/*
 * Writes detection rows and hourly counters to the statistics SQLite file on its own thread.
 * Producers hand work over under m_mutex with postRows() and postCounters(), and each call raises
 * the m_posted sequence. run() takes everything pending as one batch and writes it through
 * writeBatch() in one transaction, outside the lock. It then advances m_tried so that flush()
 * callers waiting on m_settled can return. A failed batch is put back and retried after a second,
 * and suspend() closes the file until resume(). Counters sit in slots indexed camera * 9 +
 * detection, where a newer value replaces an older one not yet written; rows of another day go to
 * that day's archive file.
 */
#include "statisticswriter.h"

#include "params/parammanager.h"
#include "recordstexts.h"
#include "statisticsschema.h"
#include "statnode.h"

#include <glog/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>

#include <sys/stat.h>

namespace {

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

StatisticsWriter::StatisticsWriter(const QString &databasePath, QMutex *fileMutex)
    : m_path(databasePath),
      m_connection(QStringLiteral("ResStatisticsWriter-%1").arg(quintptr(this), 0, 16)),
      m_fileMutex(fileMutex)
{
    start();
}

StatisticsWriter::~StatisticsWriter()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        // A pending suspend is dropped so that run() goes straight to its last attempt and ends.
        m_suspendRequested = false;
        m_work.wakeAll();
    }
    wait();
}

void StatisticsWriter::postCounters(const Counter *counters, int count)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < count; ++i) {
        const Counter &c = counters[i];
        // Cameras and detections outside 0..8 are dropped; the call still counts as one posting.
        if (c.camera < 0 || c.camera > 8 || c.detection < 0 || c.detection > 8)
            continue;
        const int index = c.camera * 9 + c.detection;
        // Last value wins: posting slot 21 (camera 2, detection 3) twice before run() takes it
        // writes only the second value.
        m_counters[index] = c;
        m_dirty[index] = true;
        m_known[index] = true;
    }
    ++m_posted;
    // The writer is woken only when idle; during a write it finds the new work on its next loop.
    if (m_waiting)
        m_work.wakeOne();
}

void StatisticsWriter::postRows(const QVector<Row> &rows)
{
    // An empty list is not a posting, so flush() never waits for it.
    if (rows.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_rows += rows;
    ++m_posted;
    if (m_waiting)
        m_work.wakeOne();
}

bool StatisticsWriter::flush()
{
    QMutexLocker lock(&m_mutex);
    // Waits for every posting made up to this call, and the wake also cuts a retry pause short.
    // Returns false after a failed last attempt, or while anything is still pending, including
    // work posted after target.
    const quint64 target = m_posted;
    m_work.wakeOne();
    while (m_tried < target && isRunning())
        m_settled.wait(&m_mutex);
    return !m_failed && !hasWorkLocked();
}

void StatisticsWriter::suspend()
{
    QMutexLocker lock(&m_mutex);
    m_suspendRequested = true;
    m_work.wakeOne();
    // Returns once run() has closed the file, or when the thread has stopped.
    while (!m_suspended && isRunning())
        m_settled.wait(&m_mutex);
}

void StatisticsWriter::resume()
{
    QMutexLocker lock(&m_mutex);
    m_suspendRequested = false;
    // run() clears m_suspended itself, at the top of its loop, once it sees the request gone.
    m_work.wakeOne();
}

void StatisticsWriter::setDayFiling(const QString &dayLabel, const QString &archiveFolder)
{
    QMutexLocker lock(&m_mutex);
    m_dayLabel = dayLabel;
    m_archiveFolder = archiveFolder;
}

QString StatisticsWriter::dayOf(const Row &row)
{
    // roundStart decides, or detectStart when roundStart is invalid; with neither valid, the empty
    // day keeps the row in the current file.
    const QDateTime &t = row.record.roundStart.isValid() ? row.record.roundStart : row.record.detectStart;
    return t.isValid() ? t.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Records values already in the file without marking them dirty or counting a posting; they only
// serve to refill a file made anew.
void StatisticsWriter::setKnownCounters(const Counter *counters, int count)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < count; ++i) {
        const Counter &c = counters[i];
        if (c.camera < 0 || c.camera > 8 || c.detection < 0 || c.detection > 8)
            continue;
        const int index = c.camera * 9 + c.detection;
        if (m_dirty[index])
            continue;  // a newer value waits to be written
        m_counters[index] = c;
        m_known[index] = true;
    }
}

bool StatisticsWriter::writeFailing() const
{
    QMutexLocker lock(&m_mutex);
    return m_failed;
}

QStringList StatisticsWriter::takeNotices()
{
    QMutexLocker lock(&m_mutex);
    QStringList lines;
    lines.swap(m_notices);
    return lines;
}

void StatisticsWriter::addNotice(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    m_notices << line;
}

int StatisticsWriter::committedBatches() const
{
    QMutexLocker lock(&m_mutex);
    return m_committed;
}

int StatisticsWriter::failedBatches() const
{
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

// The caller holds m_mutex; work is pending when rows are queued or any counter slot is dirty.
bool StatisticsWriter::hasWorkLocked() const
{
    if (!m_rows.isEmpty())
        return true;
    for (bool d : m_dirty) {
        if (d)
            return true;
    }
    return false;
}

void StatisticsWriter::run()
{
    QVector<Row> rows;
    QVector<Counter> counters;
    QMutexLocker lock(&m_mutex);
    bool retryLater = false;
    bool finalAttempt = false;
    for (;;) {
        // A resume() since the last suspension takes effect here.
        if (m_suspended && !m_suspendRequested)
            m_suspended = false;
        // Suspend once everything handed over has been tried: the file is closed and stays so
        // until resume() (or the end).
        if (m_suspendRequested && !m_suspended && (!hasWorkLocked() || retryLater)) {
            // The file is closed outside the lock so posting threads are not held up. With
            // retryLater set, a failing file does not hold the suspend back, and the pending work
            // stays queued.
            lock.unlock();
            closeConnection();
            lock.relock();
            m_suspended = true;
            retryLater = false;
            // Everything posted counts as tried, so flush() callers return even though the work
            // stays queued.
            m_tried = m_posted;
            m_settled.wakeAll();
            continue;
        }
        if (m_stop) {
            // One last attempt at what is left, then the end.
            if (!hasWorkLocked() || finalAttempt)
                break;
            // If the final attempt fails, the next pass leaves the loop with the work unwritten.
            finalAttempt = true;
        } else if (m_suspended || !hasWorkLocked()) {
            m_waiting = true;
            m_work.wait(&m_mutex);
            m_waiting = false;
            continue;
        } else if (retryLater) {
            // After a failed commit: wait a second, or less when new values come.
            m_waiting = true;
            m_work.wait(&m_mutex, 1000);
            m_waiting = false;
            retryLater = false;
            continue;
        }

        // Take everything handed over so far as one batch.
        const quint64 batchEnd = m_posted;
        rows.swap(m_rows);
        counters.clear();
        for (int i = 0; i < kCounterRows; ++i) {
            if (m_dirty[i]) {
                counters.append(m_counters[i]);
                m_dirty[i] = false;
            }
        }
        lock.unlock();
        // Written without the lock, so producers can keep posting during the database work.
        const bool ok = writeBatch(rows, counters);
        lock.relock();
        if (ok) {
            ++m_committed;
            m_failed = false;
        } else {
            ++m_failures;
            m_failed = true;
            retryLater = true;
            // Kept for the next attempt, before anything handed over meanwhile; newer counter
            // values win. Rows are bounded so a broken file cannot eat the memory.
            rows += m_rows;
            m_rows.swap(rows);
            // The oldest rows go first: with the cap exceeded by 10, the first 10 rows are
            // dropped.
            if (m_rows.size() > kMaxKeptRows)
                m_rows.remove(0, m_rows.size() - kMaxKeptRows);
            for (const Counter &c : qAsConst(counters)) {
                const int index = c.camera * 9 + c.detection;
                // A slot dirtied again during the write keeps its newer value, and the failed one
                // is discarded.
                if (!m_dirty[index]) {
                    m_counters[index] = c;
                    m_dirty[index] = true;
                }
            }
        }
        rows.clear();
        m_tried = qMax(m_tried, batchEnd);
        m_settled.wakeAll();
    }
    lock.unlock();
    closeConnection();
    lock.relock();
    // After the loop every posting counts as tried, which releases every flush() waiter.
    m_tried = m_posted;
    m_settled.wakeAll();
}

bool StatisticsWriter::fileUnchanged() const
{
    struct stat st;
    const QByteArray path = QFile::encodeName(m_path);
    // False when the path no longer exists, or when it now names a different file than the one
    // opened, compared by device and inode.
    return ::stat(path.constData(), &st) == 0 && quint64(st.st_dev) == m_device && quint64(st.st_ino) == m_inode;
}

bool StatisticsWriter::openConnection()
{
    if (m_open) {
        // Deleted or replaced under the open connection: its writes would go nowhere.
        if (fileUnchanged())
            return true;
        LOG(WARNING) << "statistics file deleted or replaced while running: " << m_path.toStdString();
        closeConnection();
    }
    // The file mutex is held while opening and while moving aside, serialising this with other
    // holders of the same mutex.
    QMutexLocker fileLock(m_fileMutex);
    // A file the database calls damaged is moved aside and a new one made in its place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString damage;
        if (openFileLocked(&damage))
            return true;
        // A failure not reported as damage is given up on; damage moves the file aside, and the
        // second pass makes a new one.
        if (damage.isEmpty())
            return false;
        moveDamagedFileAsideLocked(damage);
    }
    return false;
}

bool StatisticsWriter::isDamage(const QSqlError &error)
{
    // The low byte of an extended SQLite result code is its primary code, so extended variants of
    // these two codes count as well.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 11 || code == 26;  // SQLITE_CORRUPT, SQLITE_NOTADB
}

bool StatisticsWriter::openFileLocked(QString *damage)
{
    if (!QFileInfo::exists(m_path)) {
        // Journal files without their database belong to a file that is gone.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(m_path + QLatin1String(suffix));
    }
    bool ready = false;
    bool fresh = false;
    {
        // The QSqlDatabase handle lives only in this block, so it is gone before closeConnection()
        // removes the connection.
        QSqlDatabase db = QSqlDatabase::contains(m_connection)
                              ? QSqlDatabase::database(m_connection, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        if (!db.open()) {
            LOG(WARNING) << "statistics writer cannot open the file: " << db.lastError().text().toStdString();
        } else {
            int rowsBefore = 0;
            QSqlQuery q(db);
            // A missing table makes this query fail, leaving rowsBefore at 0 so the file is
            // treated as fresh.
            if (q.exec(QStringLiteral("select count(*) from resstatistics")) && q.next())
                rowsBefore = q.value(0).toInt();
            q.finish();
            // As every connection of the file: write-ahead log, normal syncing, checkpoints on
            // the checkpointer's thread only.
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
            ready = true;
            if (rowsBefore < kCounterRows) {
                // A file made afresh (here, or by a reader that opened a missing file): both
                // tables, every counter row, and every counter known so far goes into it again.
                fresh = true;
                ready = q.exec(StatisticsSchema::createReportStatement())
                        && StatisticsSchema::ensureCounterRows(m_connection);
                if (!ready) {
                    LOG(WARNING) << "statistics file cannot be prepared: " << q.lastError().text().toStdString();
                    // Only this preparation path reports damage; a failed open never does.
                    if (isDamage(q.lastError()))
                        *damage = q.lastError().databaseText();
                }
            }
        }
    }
    if (!ready) {
        closeConnection();
        return false;
    }
    if (fresh) {
        m_freshFile = true;
        addNotice(Text(RecordsTexts::StoreRecreated, m_language.load()).arg(QFileInfo(m_path).absoluteFilePath()));
        LOG(WARNING) << "statistics file made anew: " << m_path.toStdString();
    }
    struct stat st;
    // Device and inode of the opened file, which fileUnchanged() compares on every later open.
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_device = quint64(st.st_dev);
        m_inode = quint64(st.st_ino);
    }
    m_open = true;
    return true;
}

void StatisticsWriter::moveDamagedFileAsideLocked(const QString &problem)
{
    closeConnection();
    const QString target = ParameterManager::moveAside(m_path);
    // An empty target means the move did not happen, and no notice is added.
    if (target.isEmpty())
        return;
    LOG(ERROR) << "statistics file damaged (" << problem.toStdString() << "), moved to " << target.toStdString();
    addNotice(Text(RecordsTexts::StoreFileMovedAside, m_language.load())
                  .arg(QFileInfo(m_path).fileName(), problem, QFileInfo(target).fileName()));
}

void StatisticsWriter::closeConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

bool StatisticsWriter::insertRows(QSqlDatabase &db, const QVector<Row> &rows, QSqlError *error)
{
    QSqlQuery q(db);
    // One prepared statement is reused for every row. The first failing row stops the loop and
    // hands its error back, leaving the earlier rows to the caller's rollback.
    q.prepare(QStringLiteral("INSERT INTO res_report (roundstart, detectstart, idx_camera, "
                             "idx_detect, roi_detail, roi_result, result, description)"
                             "values(?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const Row &row : rows) {
        const ResultRecord &r = row.record;
        QJsonArray detail;
        // roiDetail becomes a nested array such as [[1,2],[3]], and roiResult a flat one.
        for (const QVector<int32_t> &entry : r.roiDetail) {
            QJsonArray numbers;
            for (int32_t v : entry)
                numbers.append(int(v));
            detail.append(numbers);
        }
        QJsonArray results;
        for (int32_t v : r.roiResult)
            results.append(int(v));
        q.addBindValue(r.roundStart.toString(RecordKeys::timeFormat()));
        q.addBindValue(r.detectStart.toString(RecordKeys::timeFormat()));
        q.addBindValue(int(r.camera));
        q.addBindValue(int(r.detection));
        q.addBindValue(compactJson(detail));
        q.addBindValue(compactJson(results));
        q.addBindValue(int(r.result));
        q.addBindValue(row.description);
        if (!q.exec()) {
            LOG(WARNING) << "res_report row not written: " << q.lastError().text().toStdString();
            *error = q.lastError();
            return false;
        }
    }
    return true;
}

bool StatisticsWriter::writeDayFile(const QString &path, const QVector<Row> &rows)
{
    // A connection of its own, removed at the end, so the main connection stays on the current
    // file.
    const QString name = m_connection + QStringLiteral("-day");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            // A day without a file yet gets both tables, as every archived day has them; the
            // file keeps a plain journal, so it stays one self-contained file.
            QSqlQuery q(db);
            QSqlError error;
            // Tables and counter rows are made before the row transaction begins, so a rollback
            // keeps them.
            ok = q.exec(StatisticsSchema::createReportStatement()) && StatisticsSchema::ensureCounterRows(name)
                 && db.transaction();
            ok = ok && insertRows(db, rows, &error) && db.commit();
            if (!ok) {
                LOG(WARNING) << "rows of another day not written to " << path.toStdString() << ": "
                             << (error.isValid() ? error : db.lastError()).text().toStdString();
                db.rollback();
            }
        } else {
            LOG(WARNING) << "archive of another day cannot be opened: " << path.toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool StatisticsWriter::writeBatch(QVector<Row> &rows, QVector<Counter> &counters)
{
    // Each row goes to the file of its own day: rows of another day than the file's (a clock
    // set back or forward, a cycle begun before midnight) into that day's archive.
    QString label, folder;
    {
        // Copied under the lock because setDayFiling() may change them from another thread.
        QMutexLocker lock(&m_mutex);
        label = m_dayLabel;
        folder = m_archiveFolder;
    }
    if (!label.isEmpty() && !folder.isEmpty()) {
        QMap<QString, QVector<Row>> otherDays;
        QVector<Row> own;
        for (const Row &row : qAsConst(rows)) {
            const QString day = dayOf(row);
            if (day.isEmpty() || day == label)
                own.append(row);
            else
                otherDays[day].append(row);
        }
        if (!otherDays.isEmpty()) {
            QDir().mkpath(folder);
            QVector<Row> left;
            // Days are written in key order; a day that fails keeps its rows.
            for (auto it = otherDays.cbegin(); it != otherDays.cend(); ++it) {
                if (!writeDayFile(QStringLiteral("%1/%2.db").arg(folder, it.key()), it.value()))
                    left += it.value();
            }
            // Example: two rows of the previous day whose archive fails, plus three of the label
            // day, leave rows as those two followed by the three, all to be tried again; days that
            // were written drop out.
            rows = left + own;
            if (!left.isEmpty())
                return false;  // written ones are gone from rows; the rest is tried again
        }
    }
    if (!openConnection())
        return false;
    if (m_freshFile) {
        // A file made anew gets every counter known so far with this batch; values handed over
        // after the batch began follow with the next one.
        m_freshFile = false;
        bool listed[kCounterRows] = {};
        for (const Counter &c : qAsConst(counters))
            listed[c.camera * 9 + c.detection] = true;
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < kCounterRows; ++i) {
            // Dirty slots are left out, as run() hands them over in a later batch. If this batch
            // fails, run() marks the added counters dirty again, so they still reach the file.
            if (m_known[i] && !listed[i] && !m_dirty[i])
                counters.append(m_counters[i]);
        }
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    bool ok = db.transaction();
    QSqlError error = ok ? QSqlError() : db.lastError();
    if (ok && !rows.isEmpty())
        ok = insertRows(db, rows, &error);
    if (ok && !counters.isEmpty()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update resstatistics set value1 = ?,value2 = ? where name =?"));
        for (const Counter &c : counters) {
            q.addBindValue(StatNode::hoursText(c.ok));
            q.addBindValue(StatNode::hoursText(c.ng));
            q.addBindValue(StatisticsSchema::rowName(c.camera, c.detection));
            if (!q.exec()) {
                LOG(WARNING) << "statistics counters not stored: " << q.lastError().text().toStdString();
                error = q.lastError();
                ok = false;
                break;
            }
        }
    }
    if (ok && db.commit())
        return true;
    if (ok)
        error = db.lastError();
    db.rollback();
    // A broken connection is opened afresh for the next attempt; a file the database calls
    // damaged (SQLITE_CORRUPT, SQLITE_NOTADB) is moved aside first, so the next attempt makes
    // a new one instead of failing for ever.
    closeConnection();
    if (isDamage(error)) {
        QMutexLocker fileLock(m_fileMutex);
        moveDamagedFileAsideLocked(error.databaseText());
    }
    return false;
}
