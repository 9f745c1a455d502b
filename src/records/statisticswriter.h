#pragma once

// The writer of ResStatistics.db: stores the hourly counters and the res_report rows on a thread
// of its own with a connection of its own, so that counting a verdict and queueing a row never
// run SQL on the caller's (GUI) thread. The caller hands over values under a short lock; the
// writer takes everything handed over so far as one batch and commits it in one transaction
// (rows first, then the counters' latest values), so the file always holds a prefix of what
// was handed over: a counter never counts a verdict whose row is missing.
//
// A batch that cannot be committed is kept (rows bounded as before) and tried again after a
// second; newer counter values replace older ones meanwhile. The day roll-over suspends the
// writer (everything handed over is written first, then the connection is closed) before it
// renames the file, and resumes it afterwards; the writer opens the new file at its next batch.
//
// The file is checked before every batch: a file deleted or replaced under the open connection
// is made anew (both tables, every counter row) and every counter known so far is written into
// it again; a file the database reports as damaged is moved aside ("<file>.damaged-<time>") and
// made anew the same way. Each such repair leaves a line for the operation record
// (takeNotices()); writeFailing() tells whether the last attempt failed.

#include "resultrecord.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>

class QSqlDatabase;
class QSqlError;

class StatisticsWriter : public QThread {
public:
    // The counters of one row of resstatistics: camera and detection 0..8 (8 = all).
    struct Counter {
        int camera = 0;
        int detection = 0;
        int32_t ok[24] = {};
        int32_t ng[24] = {};
    };
    // One res_report row as the caller knows it; the writer formats it.
    struct Row {
        ResultRecord record;
        QString description;
    };

    // The language of the notices (0 until the owner sets it). Any thread.
    void setLanguage(int language) { m_language.store(language); }

    // fileMutex: held while the file is checkpointed or renamed by others; the writer holds it
    // while it makes the file anew.
    explicit StatisticsWriter(const QString &databasePath, QMutex *fileMutex = nullptr);
    // Writes everything handed over (one last attempt), then ends the thread.
    ~StatisticsWriter() override;

    // Caller's side: hand over values (copied under the lock, nothing else).
    void postCounters(const Counter *counters, int count);
    void postRows(const QVector<Row> &rows);
    // Waits until every value handed over before the call has been tried (committed, or kept
    // after a failed commit). Returns whether nothing is left unwritten.
    bool flush();
    // Writes what was handed over, closes the connection and keeps the file closed until
    // resume(); values handed over meanwhile wait.
    void suspend();
    void resume();

    // Rows are filed by their own day: a row whose cycle started on another calendar day than
    // dayLabel ("yyyy-MM-dd", the day of the file at the path) goes into that day's archive
    // "<archiveFolder>/<day>.db" (made when missing, with both tables) instead. An empty label
    // files every row into the file at the path. Any thread; the roll-over sets it while the
    // writer is suspended.
    void setDayFiling(const QString &dayLabel, const QString &archiveFolder);
    // The day a row belongs to: the date of its cycle start (of its detection without one).
    static QString dayOf(const Row &row);

    // Counter values already in the file (loaded at start): written again only into a file
    // made anew.
    void setKnownCounters(const Counter *counters, int count);
    // The last attempt failed and what it held waits for the next one (any thread).
    bool writeFailing() const;
    // Lines telling what the writer repaired since the last call (any thread).
    QStringList takeNotices();

    int committedBatches() const;
    int failedBatches() const;

protected:
    void run() override;

private:
    static constexpr int kCounterRows = 81;  // 9 x 9
    static constexpr int kMaxKeptRows = 10000;

    bool hasWorkLocked() const;
    // Writes rows of other days into their archives first (those written leave rows), then
    // the rest with the counters into the file; false keeps what is left in rows for later.
    bool writeBatch(QVector<Row> &rows, QVector<Counter> &counters);
    // Writer thread: rows into the archive file of one day, in one transaction.
    bool writeDayFile(const QString &path, const QVector<Row> &rows);
    static bool insertRows(QSqlDatabase &db, const QVector<Row> &rows, QSqlError *error);
    bool openConnection();
    void closeConnection();
    // Writer thread: the file behind the open connection is still the one at the path.
    bool fileUnchanged() const;
    // Writer thread, file mutex held: opens and prepares the file; damage receives the
    // database's words when it calls the file damaged.
    bool openFileLocked(QString *damage);
    // Writer thread, file mutex held: moves a file the database called damaged aside.
    void moveDamagedFileAsideLocked(const QString &problem);
    static bool isDamage(const QSqlError &error);
    void addNotice(const QString &line);

    QString m_path;
    std::atomic<int> m_language{0};
    QString m_connection;
    QMutex *m_fileMutex;
    bool m_open = false;  // writer thread only
    bool m_freshFile = false;  // writer thread only: the open file was just made
    quint64 m_device = 0, m_inode = 0;  // writer thread only: the file the connection has open

    mutable QMutex m_mutex;
    QWaitCondition m_work;     // wakes the writer
    QWaitCondition m_settled;  // wakes flush() and suspend()
    QVector<Row> m_rows;
    Counter m_counters[kCounterRows];
    bool m_dirty[kCounterRows] = {};
    bool m_known[kCounterRows] = {};
    QStringList m_notices;
    QString m_dayLabel;       // the day of the file at the path (empty: no filing by day)
    QString m_archiveFolder;  // where the other days' files are
    quint64 m_posted = 0;   // hand-overs so far
    quint64 m_tried = 0;    // hand-overs whose batch has been tried
    bool m_failed = false;  // the last batch was kept
    bool m_suspendRequested = false;
    bool m_suspended = false;
    bool m_stop = false;
    bool m_waiting = false;  // the writer sleeps on m_work: a hand-over wakes it
    int m_committed = 0;
    int m_failures = 0;
};
