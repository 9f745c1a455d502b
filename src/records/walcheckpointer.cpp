/*
 * Runs a passive SQLite WAL checkpoint on the database file at a fixed interval from its own
 * thread, or at once through checkpoint(). Each checkpoint holds the shared file mutex, opens a
 * connection of its own and removes it afterwards; only successful checkpoints are counted.
 */
#include "walcheckpointer.h"

#include <glog/logging.h>

#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

WalCheckpointer::WalCheckpointer(const QString &databasePath, QMutex *fileMutex, int intervalMs)
    : m_path(databasePath),
      m_fileMutex(fileMutex),
      m_intervalMs(qMax(100, intervalMs)),
      m_connection(QStringLiteral("ResCheckpoint-%1").arg(quintptr(this), 0, 16))
{
}

WalCheckpointer::~WalCheckpointer()
{
    requestStop();
    wait();
}

void WalCheckpointer::run()
{
    while (!m_stop) {
        // Sleeping in 100 ms slices lets requestStop() end the loop within about one slice, so the
        // destructor's wait() returns quickly.
        for (int waited = 0; waited < m_intervalMs && !m_stop; waited += 100)
            QThread::msleep(100);
        if (!m_stop)
            checkpoint();
    }
}

bool WalCheckpointer::checkpoint()
{
    QMutexLocker lock(m_fileMutex);
    // A missing file gives false instead of being opened, since opening it with SQLite would
    // create an empty database.
    if (!QFileInfo::exists(m_path))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            if (!ok)
                LOG(WARNING) << "checkpoint failed: " << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    if (ok)
        ++m_count;
    return ok;
}
