#pragma once

// A clock for the inspection cycle that moves only when the test advances it: the cycle's timers
// fire in due order (ties in the order they were started, as Qt's timers do) during advance(),
// on the test's thread, so the cycle's own delays take no wall time. Everything else (the IO
// thread, the board) keeps running in real time.
#include "app/cycleclock.h"

#include <QList>

#include <algorithm>
#include <functional>

class VirtualCycleClock : public CycleClock {
public:
    CycleTimer *createTimer(QObject *parent) override { return new Timer(this, parent); }
    qint64 msecs() const override { return m_now; }

    // Moves the clock on by ms, firing every timer that falls due on the way.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        while (Timer *t = nextDue(target)) {
            m_now = t->m_due;
            if (t->isSingleShot()) {
                t->m_active = false;
            } else {
                t->m_due = m_now + std::max(1, t->interval());
                t->m_order = ++m_started;
            }
            emit t->timeout();
        }
        m_now = target;
    }

    // Advances in steps of stepMs until done() holds or maxMs have passed; whether it held.
    bool advanceUntil(const std::function<bool()> &done, qint64 maxMs, qint64 stepMs = 10)
    {
        for (qint64 waited = 0; !done(); waited += stepMs) {
            if (waited >= maxMs)
                return false;
            advance(stepMs);
        }
        return true;
    }

private:
    class Timer : public CycleTimer {
    public:
        Timer(VirtualCycleClock *clock, QObject *parent) : CycleTimer(parent), m_clock(clock)
        {
            clock->m_timers << this;
        }
        ~Timer() override { m_clock->m_timers.removeOne(this); }
        void start(int ms) override
        {
            m_interval = ms;
            m_due = m_clock->m_now + std::max(0, ms);
            m_order = ++m_clock->m_started;
            m_active = true;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }

        VirtualCycleClock *m_clock;
        bool m_active = false;
        qint64 m_due = 0;
        quint64 m_order = 0;
    };

    Timer *nextDue(qint64 target) const
    {
        Timer *next = nullptr;
        for (Timer *t : m_timers) {
            if (!t->m_active || t->m_due > target)
                continue;
            if (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_order < next->m_order))
                next = t;
        }
        return next;
    }

    QList<Timer *> m_timers;
    qint64 m_now = 0;
    quint64 m_started = 0;
};
