#include "operationrecord.h"

#include "base/texts.h"
#include "base/boundedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <glog/logging.h>

const char *const OperationRecord::kCreateTable = RecordWriter::kCreateTable;
const char *const OperationRecord::kConnection = "dbRecord";

OperationRecord::OperationRecord(const QString &dir, QObject *parent)
    : QObject(parent),
      m_dir(dir),
      m_writer(std::make_unique<RecordWriter>(
          dir, QStringLiteral("%1-%2").arg(QLatin1String(kConnection)).arg(quintptr(this), 0, 16)))
{
    connect(&m_dateTimer, &QTimer::timeout, this, &OperationRecord::SlotCheckDate);
}

OperationRecord::~OperationRecord() = default;

QString OperationRecord::archiveDir() const { return m_writer->archiveDir(); }

QString OperationRecord::databasePath() const { return m_writer->databasePath(); }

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

void OperationRecord::setSleeper(std::function<void(int)> sleeper) { m_writer->setSleeper(std::move(sleeper)); }

bool OperationRecord::flush() { return m_writer->flush(); }

QString OperationRecord::writeProblem() const { return m_writer->problem(); }

int OperationRecord::pendingLines() const { return m_writer->pendingLines(); }

bool OperationRecord::isOpen() const { return m_writer->isOpen(); }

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
    return notices + m_writer->takeNotices();
}

void OperationRecord::open()
{
    // Start-up, before any line: the file is checked and made here, the writer opens it.
    const bool damaged = moveAsideIfDamaged();
    if (!QFileInfo::exists(databasePath()))
        RecordWriter::createDatabase(databasePath());
    QDir().mkpath(archiveDir());
    // Read bounded: a pipe or a link in its place never holds the start (it counts as no date).
    QByteArray dayText;
    QString refused;
    const bool read = readBoundedFile(QDir(m_dir).filePath(QStringLiteral("time.txt")), kMaxDayFileBytes, &dayText, &refused);
    if (read || !refused.isEmpty()) {
        const QString stored = read ? QString::fromLatin1(dayText).trimmed() : refused;
        // The day becomes a file name of the archive: only a date is taken.
        const QDate day = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) {
            m_storedDate = stored;
        } else {
            const QDateTime modified = QFileInfo(databasePath()).lastModified();
            m_storedDate = (modified.isValid() && !damaged ? modified : now()).date().toString(QStringLiteral("yyyy-MM-dd"));
            LOG(ERROR) << "time.txt does not hold a date; the record's day is taken as " << m_storedDate.toStdString();
            m_notices << Text(Texts::StoredDateInvalid).arg(stored.left(40), m_storedDate);
            RecordWriter::storeDay(m_dir, m_storedDate);
        }
    } else {
        m_storedDate = now().date().toString(QStringLiteral("yyyy-MM-dd"));
        RecordWriter::storeDay(m_dir, m_storedDate);
    }
    SlotCheckDate();
    m_writer->postOpen();
    m_dateTimer.start(60000);
    // What was said about the record's own files goes into the new record too.
    for (const QString &n : qAsConst(m_notices))
        InsertRecord(n);
    // The start waits until the file is open (or known not to open).
    m_writer->flush();
}

void OperationRecord::InsertRecord(const QString &s)
{
    // Stamped here, written by the writer in order; lines that cannot be written now are kept
    // there (the oldest go first when too many) and written once the record can write again.
    m_writer->postLine(RecordWriter::Line{now().time().toString(QStringLiteral("hh.mm.ss")),
                                          levelText(m_level ? m_level() : 0), s});
}

void OperationRecord::ClearRecord() { m_writer->postClear(); }

void OperationRecord::closeConnection()
{
    m_writer->postClose();
    m_writer->flush();
}

void OperationRecord::SlotCheckDate()
{
    // The day is decided here; the writer archives the file after the lines of the old day.
    const QString today = now().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (today == m_storedDate)
        return;
    m_writer->postRotation(m_storedDate, today);
    m_storedDate = today;
}
