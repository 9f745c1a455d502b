#pragma once

#include "app/productioncounters.h"
#include "app/writerwake.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>


// The writer of the counter file ("count.txt"): writes the production counters on a thread of
// its own, so that counting a cycle never waits for the disk on the caller's (the cycle's)
// thread. The caller hands the counters over under a short lock; the newest value wins. The
// writer is woken as soon as the thread that made it is back in its event loop (a wake inside
// the caller's work would let the writer take the caller's core on a busy machine), so a power
// cut a few ms after a count keeps it; it writes the file as ProductionCounters::CountWrite
// does (a temporary file, synced, renamed).
//
// A write that fails keeps the value and is tried again after kRetryMs, or sooner when a newer
// value comes. The destructor writes the newest value handed over (one last attempt) before the
// thread ends.
class CountWriter : public QThread {
public:
    // How long the writer waits after a failed write before it tries again.
    static constexpr int kRetryMs = 1000;

    explicit CountWriter(const QString &path);
    ~CountWriter() override;

    QString path() const { return m_path; }

    // Caller's side: hands the counters over (copied under the lock, nothing else).
    void post(const ProductionCounters &counters);
    // Waits until every value handed over before the call has been tried. True when the newest
    // one is on disk. For tests and the program's end, never the cycle's thread in running.
    bool flush();
    // The last write failed and its value waits for the next attempt (any thread).
    bool writeFailing() const;
    // Files written so far (any thread).
    int filesWritten() const;

protected:
    void run() override;

private:
    QString m_path;
    mutable QMutex m_mutex;
    QWaitCondition m_work;     // wakes the writer
    WriterWake m_wake{this, &m_mutex, &m_work};  // the deferred wake of a hand-over
    QWaitCondition m_settled;  // wakes flush()
    ProductionCounters m_value;
    bool m_dirty = false;   // m_value waits to be written
    quint64 m_posted = 0;   // hand-overs so far
    quint64 m_tried = 0;    // hand-overs whose value has been tried
    bool m_failed = false;
    bool m_stop = false;
    int m_written = 0;
};
