#pragma once

// Folds the write-ahead log of ResStatistics.db into the file every few seconds on a thread of
// its own, so that the cycle's thread's commits never wait for a disk sync (its connections turn
// the automatic checkpoint off). It opens its own connection for each checkpoint and holds
// fileMutex while the file is open; the day roll-over takes the same mutex before it renames
// the file.

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class WalCheckpointer : public QThread {
public:
    WalCheckpointer(const QString &databasePath, QMutex *fileMutex, int intervalMs = 2000);
    ~WalCheckpointer() override;

    void requestStop() { m_stop = true; }
    // One checkpoint now (on the calling thread, with a connection of its own).
    bool checkpoint();
    int checkpoints() const { return m_count.load(); }

protected:
    void run() override;

private:
    QString m_path;
    QMutex *m_fileMutex;
    int m_intervalMs;
    QString m_connection;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
};
