/*
 * Provides the program's real cycle clock. Each CycleTimer is a QTimer forwarding its timeout, and
 * msecs reads a QElapsedTimer started when the clock is built. qtTimers returns one function-local
 * static clock, created on first use.
 */
#include "cycleclock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtCycleTimer : public CycleTimer {
public:
    explicit QtCycleTimer(QObject *parent) : CycleTimer(parent)
    {
        m_timer.setParent(this);  // moves with the cycle to the thread that runs it
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { emit timeout(); });
    }
    void start(int ms) override
    {
        m_interval = ms;
        // The single-shot setting is applied at every start, so setSingleShot takes effect from
        // the next start.
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemCycleClock : public CycleClock {
public:
    SystemCycleClock() { m_elapsed.start(); }
    CycleTimer *createTimer(QObject *parent) override { return new QtCycleTimer(parent); }
    qint64 msecs() const override { return m_elapsed.elapsed(); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

CycleClock *CycleClock::qtTimers()
{
    static SystemCycleClock clock;
    return &clock;
}
