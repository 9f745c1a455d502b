/*
 * Owns a fixed bank of cycle timers that each tick every tenth of a second and emit ticked(t). A
 * countdown in seconds is set by startCountdown() and counted down by tickOver(), which stops the
 * timer once the last tick is reached. shown() reports the countdowns of the running timers.
 * chainedDelay() feeds each result of TriggerScan::timerDelay into the next call.
 */
#include "steptimers.h"

#include "app/cycleclock.h"
#include "app/triggerscan.h"
#include "base/tenths.h"

namespace {
constexpr double kTickSeconds = 1.0 / Tenths::kTenthsPerSecond;
// A countdown above this still has a tick to go (rounding of the 0.1 s steps).
constexpr double kLastTickSeconds = 0.11;
} // namespace

StepTimers::StepTimers(CycleClock *clock, QObject *parent) : QObject(parent)
{
    for (int t = 0; t < kTimers; ++t) {
        m_timers[t] = clock->createTimer(this);
        m_timers[t]->setInterval(Tenths::kMsPerTenth);
        connect(m_timers[t], &CycleTimer::timeout, this, [this, t] { emit ticked(t); });
    }
}

bool StepTimers::active(int t) const { return m_timers[t]->isActive(); }

bool StepTimers::anyActive(int count) const
{
    for (int t = 0; t < count && t < kTimers; ++t)
        if (m_timers[t]->isActive())
            return true;
    return false;
}

void StepTimers::startCountdown(int t, int tenths)
{
    m_countdown[t] = Tenths::toSeconds(tenths);
    m_timers[t]->start(Tenths::kMsPerTenth);
}

bool StepTimers::tickOver(int t)
{
    // The 0.11 margin absorbs floating-point drift from repeated subtraction; for example, 0.3 s
    // ends on the third tick: 0.3, about 0.2, about 0.1, then stop.
    if (m_countdown[t] > kLastTickSeconds) {
        m_countdown[t] -= kTickSeconds;
        return false;
    }
    // The countdown is left as it is; the true result tells the caller the time is up.
    m_timers[t]->stop();
    return true;
}

void StepTimers::clearCountdowns()
{
    for (double &c : m_countdown)
        c = 0;
}

void StepTimers::stopAll()
{
    for (int t = 0; t < kTimers; ++t) {
        // Only running timers are zeroed; shown() reports 0 for stopped ones anyway.
        if (m_timers[t]->isActive()) {
            m_timers[t]->stop();
            m_countdown[t] = 0;
        }
    }
}

QVector<double> StepTimers::shown(int count) const
{
    QVector<double> seconds;
    for (int t = 0; t < count && t < kTimers; ++t)
        seconds << (m_timers[t]->isActive() ? m_countdown[t] : 0.0);
    return seconds;
}

int StepTimers::chainedDelay(const SysParam &p, int t)
{
    // m_chain carries the previous result into each call.
    m_chain = TriggerScan::timerDelay(p, t, m_chain);
    return m_chain;
}
