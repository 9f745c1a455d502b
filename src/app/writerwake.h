#pragma once

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

// The wake of a writer thread by whoever hands it work: deferred until the handing thread is
// back in its event loop (the thread `context` lives in), so that a woken writer never takes
// that thread's core during its work on a busy machine; many hand-overs meanwhile make one wake.
// The writer waits on `condition` under `mutex`.
class WriterWake {
public:
    WriterWake(QObject *context, QMutex *mutex, QWaitCondition *condition)
        : m_context(context), m_mutex(mutex), m_condition(condition)
    {
    }

    // Any thread.
    void schedule()
    {
        if (m_scheduled.exchange(true))
            return;
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                m_scheduled.store(false);
                QMutexLocker lock(m_mutex);
                m_condition->wakeOne();
            },
            Qt::QueuedConnection);
    }

private:
    QObject *m_context;
    QMutex *m_mutex;
    QWaitCondition *m_condition;
    std::atomic<bool> m_scheduled{false};
};
