#include "recordwriter.h"

#include "base/texts.h"

#include <QDir>
#include <QSaveFile>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <glog/logging.h>

const char *const RecordWriter::kCreateTable =
    "CREATE TABLE IF NOT EXISTS RECORD(recordtime     VARCHAR(255),recordpassword VARCHAR(255),"
    "remarks        VARCHAR(1024))";

namespace {
const QString kFileName = QStringLiteral("RECORD.db");
} // namespace

RecordWriter::RecordWriter(const QString &dir, const QString &connection) : m_dir(dir), m_connection(connection)
{
    start();
}

RecordWriter::~RecordWriter()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_work.wakeAll();
    }
    wait();
}

QString RecordWriter::databasePath() const { return QDir(m_dir).filePath(kFileName); }

QString RecordWriter::archiveDir() const { return QDir(m_dir).absoluteFilePath(QStringLiteral("RECORD")); }

void RecordWriter::setSleeper(std::function<void(int)> sleeper)
{
    QMutexLocker lock(&m_mutex);
    m_sleep = std::move(sleeper);
}

void RecordWriter::post(const Work &work)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(work);
    if (work.kind == Work::Insert) {
        ++m_queuedLines;
        // A record that cannot write keeps a bounded number of lines: the oldest go first
        // (the writer trims what it holds the same way when it puts it back). A record that
        // writes loses nothing: so many lines at once wake the writer now.
        if (m_queuedLines > kMaxPending && m_problem.isEmpty()) {
            m_work.wakeOne();
        } else if (m_queuedLines > kMaxPending) {
            for (int i = 0; i < m_queue.size(); ++i) {
                if (m_queue[i].kind == Work::Insert) {
                    m_queue.removeAt(i);
                    --m_queuedLines;
                    break;
                }
            }
            LOG(WARNING) << "record line dropped: more than " << kMaxPending << " lines kept";
        }
    }
    ++m_posted;
    lock.unlock();
    m_wake.schedule();
}

void RecordWriter::postLine(const Line &line)
{
    Work w;
    w.line = line;
    post(w);
}

void RecordWriter::postClear()
{
    Work w;
    w.kind = Work::Clear;
    post(w);
}

void RecordWriter::postRotation(const QString &archivedDay, const QString &newDay)
{
    Work w;
    w.kind = Work::Rotate;
    w.archivedDay = archivedDay;
    w.newDay = newDay;
    post(w);
}

void RecordWriter::postOpen()
{
    Work w;
    w.kind = Work::Open;
    post(w);
}

void RecordWriter::postClose()
{
    Work w;
    w.kind = Work::Close;
    post(w);
}

bool RecordWriter::flush()
{
    QMutexLocker lock(&m_mutex);
    // Woken here only for what has not been tried: a wake would hasten a retry.
    const quint64 target = m_posted;
    if (m_tried < target)
        m_work.wakeOne();
    while (m_tried < target && isRunning())
        m_settled.wait(&m_mutex);
    return m_queue.isEmpty() && m_linesInHand == 0;
}

QString RecordWriter::problem() const
{
    QMutexLocker lock(&m_mutex);
    return m_problem;
}

int RecordWriter::pendingLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_queuedLines + m_linesInHand;
}

QStringList RecordWriter::takeNotices()
{
    QMutexLocker lock(&m_mutex);
    QStringList notices;
    notices.swap(m_notices);
    return notices;
}

void RecordWriter::addNotice(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    m_notices << line;
}

void RecordWriter::setProblem(const QString &problem)
{
    QMutexLocker lock(&m_mutex);
    if (problem == m_problem)
        return;
    if (problem.isEmpty())
        LOG(INFO) << "the operation record is written again";
    else
        LOG(ERROR) << problem.toStdString();
    m_problem = problem;
}

void RecordWriter::createDatabase(const QString &path)
{
    // One name per thread: the start-up and a writer may make files at the same time.
    const QString name = QStringLiteral("recordCreate-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QLatin1String(kCreateTable));
            q.prepare(QStringLiteral("insert into RECORD values(?, ?, ?)"));
            q.addBindValue(QStringLiteral("00.00.00"));
            q.addBindValue(QStringLiteral("auto"));
            q.addBindValue(QStringLiteral("自动条目,生成新的数据库"));
            q.exec();
        } else {
            LOG(ERROR) << "RECORD.db cannot be created: " << db.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool RecordWriter::ensureOpen()
{
    if (!QSqlDatabase::contains(m_connection))
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // A file deleted under the running program would swallow every later line unseen.
    if (db.isOpen() && m_wasOpen && !QFileInfo::exists(databasePath())) {
        db.close();
        LOG(ERROR) << "RECORD.db deleted while running; a new one is started";
        m_deletedNotice = Text(Texts::RecordDeleted).arg(kFileName);
        addNotice(m_deletedNotice);
    }
    if (!db.isOpen()) {
        if (!QFileInfo::exists(databasePath()))
            createDatabase(databasePath());
        db.setDatabaseName(databasePath());
        m_wasOpen = db.open();
    }
    m_open.store(db.isOpen());
    return db.isOpen();
}

void RecordWriter::closeConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    m_open.store(false);
}

bool RecordWriter::writeLines(QList<Line> &lines)
{
    if (lines.isEmpty())
        return true;
    if (!ensureOpen()) {
        setProblem(Text(Texts::RecordCannotWrite)
                       .arg(kFileName, QSqlDatabase::database(m_connection, false).lastError().text()));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlError error;
    if (db.transaction()) {
        QSqlQuery q(db);
        bool ok = q.prepare(QStringLiteral("insert into RECORD values(?, ?, ?)"));
        auto insert = [&q, &ok](const Line &line) {
            if (!ok)
                return;
            q.bindValue(0, line.time);
            q.bindValue(1, line.level);
            q.bindValue(2, line.text);
            ok = q.exec();
        };
        // A new file after a deleted one starts with why it is new.
        if (!m_deletedNotice.isEmpty())
            insert(Line{lines.first().time, lines.first().level, m_deletedNotice});
        for (const Line &line : qAsConst(lines))
            insert(line);
        if (!ok)
            error = q.lastError();
        else if (!db.commit())
            error = db.lastError();
        else {
            m_deletedNotice.clear();
            return true;
        }
        db.rollback();
    } else {
        error = db.lastError();
    }
    setProblem(Text(Texts::RecordCannotWrite).arg(kFileName, error.text()));
    return false;
}

void RecordWriter::clearTable()
{
    if (!ensureOpen())
        return;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.exec(QStringLiteral("delete from RECORD"));
}

void RecordWriter::rotate(const QString &archivedDay, const QString &newDay)
{
    closeConnection();
    QDir().mkpath(archiveDir());
    const QString archived = QStringLiteral("%1/%2.db").arg(archiveDir(), archivedDay);
    // A day already archived (clock set back and forth) is kept; the current file then goes
    // under a unique name rather than being lost.
    QString target = archived;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1/%2_%3.db").arg(archiveDir(), archivedDay).arg(n);
    if (QFileInfo::exists(databasePath()) && !QFile::rename(databasePath(), target))
        LOG(ERROR) << "RECORD.db cannot be archived as " << target.toStdString();
    createDatabase(databasePath());
    std::function<void(int)> sleeper;
    {
        QMutexLocker lock(&m_mutex);
        sleeper = m_sleep;
    }
    if (sleeper)
        sleeper(kNewFilePauseMs);
    else
        QThread::msleep(kNewFilePauseMs);
    storeDay(m_dir, newDay);
}

void RecordWriter::storeDay(const QString &dir, const QString &day)
{
    // A new file renamed over the old one: whatever stood there (a pipe would wait for a
    // reader) is replaced, and a power cut leaves the old day or the new one.
    QSaveFile f(QDir(dir).filePath(QStringLiteral("time.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(day.toLatin1()) < 0 || !f.commit())
        LOG(ERROR) << "time.txt cannot be written: " << f.errorString().toStdString();
}

void RecordWriter::run()
{
    QMutexLocker lock(&m_mutex);
    bool retryLater = false;
    bool finalAttempt = false;
    for (;;) {
        if (m_stop) {
            // One last attempt at what is left, then the end.
            if (m_queue.isEmpty() || finalAttempt)
                break;
            finalAttempt = true;
        } else if (m_queue.isEmpty()) {
            m_work.wait(&m_mutex);
            continue;
        } else if (retryLater) {
            // Kept lines: tried again after a while, or at once when something new comes.
            retryLater = false;
            m_work.wait(&m_mutex, kRetryMs);
            continue;
        }

        // Everything handed over so far, in order, as one batch.
        QList<Work> batch;
        batch.swap(m_queue);
        m_linesInHand = m_queuedLines;
        m_queuedLines = 0;
        const quint64 end = m_posted;
        const bool recovering = !m_problem.isEmpty();
        lock.unlock();

        QList<Line> lines;  // taken, not yet written: after a failure, every later line too
        Line last;          // the newest line taken
        bool failed = false;
        int written = 0;
        auto writeHeld = [&] {
            if (failed || lines.isEmpty())
                return;
            if (writeLines(lines)) {
                written += lines.size();
                lines.clear();
            } else {
                failed = true;
            }
        };
        for (const Work &w : qAsConst(batch)) {
            switch (w.kind) {
            case Work::Insert:
                lines << w.line;
                last = w.line;
                break;
            case Work::Clear:
                writeHeld();
                clearTable();
                break;
            case Work::Rotate:
                writeHeld();
                rotate(w.archivedDay, w.newDay);
                break;
            case Work::Open:
                writeHeld();
                ensureOpen();
                break;
            case Work::Close:
                writeHeld();
                closeConnection();
                break;
            }
        }
        writeHeld();
        if (recovering && !failed && written > 0) {
            // Written again: the record says how many lines waited.
            setProblem(QString());
            const QString text = Text(Texts::RecordWritingAgain).arg(written);
            addNotice(text);
            lines << Line{last.time, last.level, text};
            writeHeld();
        }

        lock.relock();
        m_linesInHand = 0;
        if (!lines.isEmpty()) {
            // Kept for the next attempt, before anything handed over meanwhile.
            for (int i = lines.size() - 1; i >= 0; --i) {
                Work w;
                w.line = lines[i];
                m_queue.prepend(w);
            }
            m_queuedLines += lines.size();
            while (m_queuedLines > kMaxPending && m_queue.first().kind == Work::Insert) {
                m_queue.removeFirst();
                --m_queuedLines;
                LOG(WARNING) << "record line dropped: more than " << kMaxPending << " lines kept";
            }
            retryLater = true;
        }
        m_tried = end;
        m_settled.wakeAll();
    }
    m_tried = m_posted;
    m_settled.wakeAll();
    lock.unlock();
    closeConnection();
    QSqlDatabase::removeDatabase(m_connection);
}
