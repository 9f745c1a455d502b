#include "countwriter.h"

#include <QMutexLocker>

#include <glog/logging.h>

CountWriter::CountWriter(const QString &path) : m_path(path)
{
    start();
}

CountWriter::~CountWriter()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_work.wakeAll();
    }
    wait();
}

void CountWriter::post(const ProductionCounters &counters)
{
    {
        QMutexLocker lock(&m_mutex);
        m_value = counters;
        m_dirty = true;
        ++m_posted;
    }
    m_wake.schedule();
}

bool CountWriter::flush()
{
    QMutexLocker lock(&m_mutex);
    // Woken here only for what has not been tried: a wake would hasten a retry.
    const quint64 target = m_posted;
    if (m_tried < target)
        m_work.wakeOne();
    while (m_tried < target && isRunning())
        m_settled.wait(&m_mutex);
    return !m_failed && !m_dirty;
}

bool CountWriter::writeFailing() const
{
    QMutexLocker lock(&m_mutex);
    return m_failed;
}

int CountWriter::filesWritten() const
{
    QMutexLocker lock(&m_mutex);
    return m_written;
}

void CountWriter::run()
{
    QMutexLocker lock(&m_mutex);
    bool retryLater = false;
    bool finalAttempt = false;
    for (;;) {
        if (m_stop) {
            // One last attempt at the newest value, then the end.
            if (!m_dirty || finalAttempt)
                break;
            finalAttempt = true;
        } else if (!m_dirty) {
            m_work.wait(&m_mutex);
            continue;
        } else if (retryLater) {
            // After a failed write: wait, or less when a newer value comes.
            retryLater = false;
            m_work.wait(&m_mutex, kRetryMs);
            continue;
        }

        const ProductionCounters value = m_value;
        const quint64 end = m_posted;
        m_dirty = false;
        lock.unlock();
        const bool ok = value.CountWrite(m_path);
        lock.relock();
        if (ok) {
            ++m_written;
            if (m_failed)
                LOG(INFO) << m_path.toStdString() << " is written again";
            m_failed = false;
        } else {
            if (!m_failed)
                LOG(ERROR) << m_path.toStdString() << " cannot be written; the counters are kept and tried again";
            m_failed = true;
            retryLater = true;
            // Kept unless a newer value came meanwhile (that one is written instead).
            m_dirty = true;
        }
        m_tried = end;
        m_settled.wakeAll();
    }
    m_tried = m_posted;
    m_settled.wakeAll();
}
