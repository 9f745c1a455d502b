#pragma once

#include "app/writerwake.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// The writer of the operation record ("RECORD.db" in a folder): runs the record's SQL on a
// thread of its own with a connection of its own, so that adding a line never waits for the
// disk on the caller's (the cycle's) thread. The caller hands over lines already stamped with
// time and user level, and the record's other work (emptying the table, the day's archiving,
// closing the file), under a short lock; the writer does everything in the order it was
// handed over, taking what has come so far as one batch and writing its lines in one
// transaction. The writer is woken as soon as the thread that made it is back in its event loop
// (a wake inside the caller's work would let the writer take the caller's core on a busy
// machine); flush() and the end wake it at once.
//
// Lines that cannot be written are kept (at most kMaxPending, the oldest go first) and
// written in order once the file can be written again: at the next hand-over, or after
// kRetryMs. Meanwhile problem() tells why, and the first batch written again is followed by a
// line (and a notice) saying how many lines were kept. A file deleted under the open
// connection is made anew; its first line says so (a notice too).
class RecordWriter : public QThread {
public:
    struct Line {
        QString time, level, text;
    };
    static constexpr int kMaxPending = 1000;
    static constexpr int kRetryMs = 5000;
    // The pause after a new day's file is made, before the writer goes on.
    static constexpr int kNewFilePauseMs = 300;

    // dir: the working folder (RECORD.db, RECORD/, time.txt); connection: the name of the
    // writer's own database connection.
    RecordWriter(const QString &dir, const QString &connection);
    // Writes everything handed over (one last attempt), then ends the thread.
    ~RecordWriter() override;

    // The wait after a new day's file (tests replace it). Any thread.
    void setSleeper(std::function<void(int)> sleeper);

    // Caller's side: hand-overs, copied under the lock, nothing else.
    void postLine(const Line &line);
    // Every line of the file goes (lines still waiting stay).
    void postClear();
    // The current file becomes the archive of archivedDay, a new one starts and time.txt
    // holds newDay.
    void postRotation(const QString &archivedDay, const QString &newDay);
    // The connection is opened (made anew when missing).
    void postOpen();
    // The connection is closed; the next line opens it again.
    void postClose();
    // Waits until everything handed over before the call has been tried (written, or kept
    // after a failed attempt). True when nothing is left unwritten. For tests and the
    // program's end, never the cycle's thread in running.
    bool flush();

    // Any thread.
    QString problem() const;
    int pendingLines() const;
    QStringList takeNotices();
    bool isOpen() const { return m_open.load(); }
    QString databasePath() const;
    QString archiveDir() const;

    // Makes a record database at path with its first line (any thread).
    static void createDatabase(const QString &path);
    // Writes day ("yyyy-MM-dd") into "<dir>/time.txt", the day of the current file.
    static void storeDay(const QString &dir, const QString &day);
    static const char *const kCreateTable;

protected:
    void run() override;

private:
    struct Work {
        enum Kind { Insert, Clear, Rotate, Open, Close } kind = Insert;
        Line line;
        QString archivedDay, newDay;
    };
    void post(const Work &work);
    // Writer thread: lines in one transaction; false leaves them all in lines.
    bool writeLines(QList<Line> &lines);
    bool ensureOpen();
    void closeConnection();
    void rotate(const QString &archivedDay, const QString &newDay);
    void clearTable();
    void setProblem(const QString &problem);
    void addNotice(const QString &line);

    QString m_dir;
    QString m_connection;
    std::atomic<bool> m_open{false};
    bool m_wasOpen = false;       // writer thread only
    QString m_deletedNotice;      // writer thread only: the next file's first line

    mutable QMutex m_mutex;
    QWaitCondition m_work;     // wakes the writer
    WriterWake m_wake{this, &m_mutex, &m_work};  // the deferred wake of a hand-over
    QWaitCondition m_settled;  // wakes flush()
    QList<Work> m_queue;       // handed over, not yet taken (kept lines first)
    int m_queuedLines = 0;     // lines in m_queue
    int m_linesInHand = 0;     // lines the writer is writing now
    QString m_problem;
    QStringList m_notices;
    std::function<void(int)> m_sleep;
    quint64 m_posted = 0;  // hand-overs so far
    quint64 m_tried = 0;   // hand-overs tried
    bool m_stop = false;
};
