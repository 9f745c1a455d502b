#pragma once

#include "base/systemlimits.h"

#include <QObject>
#include <QVector>

struct SysParam;
class CycleClock;
class CycleTimer;

// The cycle's step timers: one per step slot, each counting its capture delay down in ticks of
// 0.1 s (shown on the screen), then due. The delays chain: on an automatic Standard machine the
// mould delay counts from the end of the product delay.
class StepTimers : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimers = SystemLimits::kStepTimers;

    StepTimers(CycleClock *clock, QObject *parent = nullptr);

    bool active(int t) const;
    // Any of the first `count` timers runs.
    bool anyActive(int count) const;
    // Timer t counts `tenths` down (> 0), ticking every 0.1 s.
    void startCountdown(int t, int tenths);
    // One tick of timer t (or a step run at once): false while its countdown still runs; true
    // when it is over, and the timer stops.
    bool tickOver(int t);
    double secondsLeft(int t) const { return m_countdown[t]; }
    void clearCountdown(int t) { m_countdown[t] = 0; }
    void clearCountdowns();
    // Every running timer stops with its countdown cleared.
    void stopAll();
    // Seconds left of the first `count` timers; 0 for those not running.
    QVector<double> shown(int count) const;

    // The delay of timer t in tenths, chained to the delay of the timer started before it.
    int chainedDelay(const SysParam &p, int t);
    // A forced mould step starts a new chain.
    void resetChain() { m_chain = 0; }

signals:
    // Timer t ticked.
    void ticked(int t);

private:
    CycleTimer *m_timers[kTimers] = {};
    double m_countdown[kTimers] = {};  // seconds
    int m_chain = 0;                   // tenths
};
