#pragma once

#include <QObject>

// The time source of the inspection cycle: its timers (pass, input confirmation, step
// countdowns, watchdog, result display, output pulses) and the clock of its cycle times. The
// program runs them as Qt timers on the monotonic clock (CycleClock::qtTimers()); a test may give
// the cycle a clock of its own that it advances by hand, so that delays take no wall time.

// One timer of the cycle, with the part of QTimer's behaviour the cycle uses: start(ms) sets the
// interval and (re)starts; a single-shot timer is inactive once it has fired, a periodic one
// fires every interval until stopped.
class CycleTimer : public QObject {
    Q_OBJECT
public:
    explicit CycleTimer(QObject *parent = nullptr) : QObject(parent) {}

    virtual void start(int ms) = 0;
    void start() { start(m_interval); }
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setSingleShot(bool on) { m_singleShot = on; }
    bool isSingleShot() const { return m_singleShot; }
    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }

signals:
    void timeout();

protected:
    bool m_singleShot = false;
    int m_interval = 0;
};

class CycleClock {
public:
    virtual ~CycleClock() = default;

    // A new timer owned by parent.
    virtual CycleTimer *createTimer(QObject *parent) = 0;
    // Milliseconds on a monotonic clock (only differences count).
    virtual qint64 msecs() const = 0;

    // Qt timers and the monotonic clock; one for the whole process.
    static CycleClock *qtTimers();
};
