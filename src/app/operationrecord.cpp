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
    if (db.isOpen())
        return true;
    db.setDatabaseName(databasePath());
    return db.open();
}

void OperationRecord::writeStoredDate()
{
    QFile f(QDir(m_dir).filePath(QStringLiteral("time.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write(m_storedDate.toLatin1());
}

void OperationRecord::open()
{
    if (!QFileInfo::exists(databasePath()))
        createDatabase(databasePath());
    ensureOpen();
    QDir().mkpath(archiveDir());
    QFile f(QDir(m_dir).filePath(QStringLiteral("time.txt")));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_storedDate = QString::fromLatin1(f.readAll()).trimmed();
    } else {
        m_storedDate = now().date().toString(QStringLiteral("yyyy-MM-dd"));
        writeStoredDate();
    }
    SlotCheckDate();
    m_dateTimer.start(60000);
}

void OperationRecord::InsertRecord(const QString &s)
{
    if (!ensureOpen())
        return;
    QSqlQuery q(QSqlDatabase::database(QLatin1String(kConnection), false));
    q.prepare(QStringLiteral("insert into RECORD values(?, ?, ?)"));
    q.addBindValue(now().time().toString(QStringLiteral("hh.mm.ss")));
    q.addBindValue(levelText(m_level ? m_level() : 0));
    q.addBindValue(s);
    if (!q.exec())
        LOG(WARNING) << "record line dropped: " << q.lastError().text().toStdString();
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
