#include "operationrecord.h"

#include "base/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QThread>

#include <glog/logging.h>

const char *const OperationRecord::kCreateTable =
    "CREATE TABLE IF NOT EXISTS RECORD(recordtime     VARCHAR(255),recordpassword VARCHAR(255),"
    "remarks        VARCHAR(1024))";
const char *const OperationRecord::kConnection = "dbRecord";

OperationRecord::OperationRecord(const QString &dir, QObject *parent) : QObject(parent), m_dir(dir)
{
    connect(&m_dateTimer, &QTimer::timeout, this, &OperationRecord::SlotCheckDate);
    m_retryTimer.setInterval(kRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &OperationRecord::flushPending);
}

OperationRecord::~OperationRecord()
{
    closeConnection();
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

QString OperationRecord::archiveDir() const
{
    return QDir(m_dir).absoluteFilePath(QStringLiteral("RECORD"));
}

QString OperationRecord::databasePath() const
{
    return QDir(m_dir).filePath(QStringLiteral("RECORD.db"));
}

QString OperationRecord::levelText(int level)
{
    switch (level) {
    case 2:
        return Text(Texts::UserAdvanced);
    case 1:
        return Text(Texts::UserPrimary);
    default:
        return Text(Texts::UserUnlogged);
    }
}

void OperationRecord::createDatabase(const QString &path)
{
    const QString name = QStringLiteral("recordCreate");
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

bool OperationRecord::isOpen() const
{
    return QSqlDatabase::contains(QLatin1String(kConnection)) &&
           QSqlDatabase::database(QLatin1String(kConnection), false).isOpen();
}

bool OperationRecord::ensureOpen()
{
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kConnection))
                          ? QSqlDatabase::database(QLatin1String(kConnection), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    // A file deleted under the running program would swallow every later line unseen.
    if (db.isOpen() && m_wasOpen && !QFileInfo::exists(databasePath())) {
        db.close();
        LOG(ERROR) << "RECORD.db deleted while running; a new one is started";
        m_deletedNotice = Text(Texts::RecordDeleted).arg(QStringLiteral("RECORD.db"));
        m_notices << m_deletedNotice;
    }
    if (db.isOpen())
        return true;
    if (!QFileInfo::exists(databasePath()))
        createDatabase(databasePath());
    db.setDatabaseName(databasePath());
    m_wasOpen = db.open();
    return m_wasOpen;
}

bool OperationRecord::moveAsideIfDamaged()
{
    const QFileInfo info(databasePath());
    if (!info.exists() || !info.isFile())
        return false;
    QString problem;
    if (info.size() == 0) {
        problem = QStringLiteral("empty file");
    } else {
        const QString name = QStringLiteral("recordCheck");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(databasePath());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open()) {
                problem = db.lastError().text();
            } else {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
                    problem = q.lastError().text();
                else if (q.value(0).toString() != QLatin1String("ok"))
                    problem = q.value(0).toString();
                else if (!q.exec(QStringLiteral("select recordtime, recordpassword, remarks from RECORD limit 1")))
                    problem = q.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (problem.isEmpty())
        return false;
    QString aside = databasePath() + QStringLiteral(".damaged-") +
                    now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = databasePath() + QStringLiteral(".damaged-") + now().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                QStringLiteral("-%1").arg(n);
    if (!QFile::rename(databasePath(), aside)) {
        LOG(ERROR) << "RECORD.db is damaged (" << problem.toStdString() << ") and cannot be moved aside";
        return false;
    }
    LOG(ERROR) << "RECORD.db is damaged (" << problem.toStdString() << "): moved to " << aside.toStdString();
    m_notices << Text(Texts::RecordDamaged).arg(QStringLiteral("RECORD.db"), QFileInfo(aside).fileName());
    return true;
}

QStringList OperationRecord::takeNotices()
{
    QStringList notices;
    notices.swap(m_notices);
    return notices;
}

void OperationRecord::setProblem(const QString &problem)
{
    if (problem == m_problem)
        return;
    if (problem.isEmpty())
        LOG(INFO) << "the operation record is written again";
    else
        LOG(ERROR) << problem.toStdString();
    m_problem = problem;
}

bool OperationRecord::writeLine(const Line &line)
{
    if (!ensureOpen()) {
        setProblem(Text(Texts::RecordCannotWrite)
                       .arg(QStringLiteral("RECORD.db"),
                            QSqlDatabase::database(QLatin1String(kConnection), false).lastError().text()));
        return false;
    }
    if (!m_deletedNotice.isEmpty()) {
        // The new file starts with why it is new.
        const Line notice{line.time, line.level, m_deletedNotice};
        m_deletedNotice.clear();
        writeLine(notice);
    }
    QSqlQuery q(QSqlDatabase::database(QLatin1String(kConnection), false));
    q.prepare(QStringLiteral("insert into RECORD values(?, ?, ?)"));
    q.addBindValue(line.time);
    q.addBindValue(line.level);
    q.addBindValue(line.text);
    if (q.exec())
        return true;
    setProblem(Text(Texts::RecordCannotWrite).arg(QStringLiteral("RECORD.db"), q.lastError().text()));
    return false;
}

void OperationRecord::flushPending()
{
    const int kept = m_pending.size();
    while (!m_pending.isEmpty()) {
        if (!writeLine(m_pending.first())) {
            m_retryTimer.start();
            return;
        }
        m_pending.removeFirst();
    }
    m_retryTimer.stop();
    if (!m_problem.isEmpty()) {
        setProblem(QString());
        if (kept > 0)
            notice(Text(Texts::RecordWritingAgain).arg(kept));
    }
}

void OperationRecord::notice(const QString &text)
{
    m_notices << text;
    InsertRecord(text);
}

void OperationRecord::writeStoredDate()
{
    QFile f(QDir(m_dir).filePath(QStringLiteral("time.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write(m_storedDate.toLatin1());
}

void OperationRecord::open()
{
    const bool damaged = moveAsideIfDamaged();
    if (!QFileInfo::exists(databasePath()))
        createDatabase(databasePath());
    ensureOpen();
    QDir().mkpath(archiveDir());
    QFile f(QDir(m_dir).filePath(QStringLiteral("time.txt")));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString stored = QString::fromLatin1(f.readAll()).trimmed();
        // The day becomes a file name of the archive: only a date is taken.
        const QDate day = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) {
            m_storedDate = stored;
        } else {
            const QDateTime modified = QFileInfo(databasePath()).lastModified();
            m_storedDate = (modified.isValid() && !damaged ? modified : now()).date().toString(QStringLiteral("yyyy-MM-dd"));
            LOG(ERROR) << "time.txt does not hold a date; the record's day is taken as " << m_storedDate.toStdString();
            m_notices << Text(Texts::StoredDateInvalid).arg(stored.left(40), m_storedDate);
            writeStoredDate();
        }
    } else {
        m_storedDate = now().date().toString(QStringLiteral("yyyy-MM-dd"));
        writeStoredDate();
    }
    SlotCheckDate();
    m_dateTimer.start(60000);
    // What was said about the record's own files goes into the new record too.
    for (const QString &n : m_notices)
        InsertRecord(n);
}

void OperationRecord::InsertRecord(const QString &s)
{
    // Lines that cannot be written now are kept (the oldest go first when too many) and written
    // in order once the record can write again.
    Line line{now().time().toString(QStringLiteral("hh.mm.ss")), levelText(m_level ? m_level() : 0), s};
    if (!m_pending.isEmpty()) {
        m_pending << line;
        if (m_pending.size() > kMaxPending) {
            m_pending.removeFirst();
            LOG(WARNING) << "record line dropped: more than " << kMaxPending << " lines kept";
        }
        flushPending();
        return;
    }
    if (writeLine(line))
        return;
    m_pending << line;
    flushPending();
}

void OperationRecord::ClearRecord()
{
    if (!ensureOpen())
        return;
    QSqlQuery q(QSqlDatabase::database(QLatin1String(kConnection), false));
    q.exec(QStringLiteral("delete from RECORD"));
}

void OperationRecord::closeConnection()
{
    if (QSqlDatabase::contains(QLatin1String(kConnection))) {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        db.close();
    }
}

void OperationRecord::SlotCheckDate()
{
    const QString today = now().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (today == m_storedDate)
        return;
    closeConnection();
    QDir().mkpath(archiveDir());
    const QString archived = QStringLiteral("%1/%2.db").arg(archiveDir(), m_storedDate);
    // A day already archived (clock set back and forth) is kept; the current file then goes
    // under a unique name rather than being lost.
    QString target = archived;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1/%2_%3.db").arg(archiveDir(), m_storedDate).arg(n);
    if (QFileInfo::exists(databasePath()) && !QFile::rename(databasePath(), target))
        LOG(ERROR) << "RECORD.db cannot be archived as " << target.toStdString();
    createDatabase(databasePath());
    if (m_sleep)
        m_sleep(300);
    else
        QThread::msleep(300);
    m_storedDate = today;
    writeStoredDate();
}
