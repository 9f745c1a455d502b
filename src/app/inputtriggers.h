#pragma once

#include "app/machineio.h"
#include "base/systemlimits.h"

#include <QObject>

class ControlPort;
class CycleClock;
class CycleTimer;

// The machine inputs as triggers of the cycle: an input edge seen by a pass counts at once, or,
// with a debounce time, only when the input is still active once that time is over. A trigger
// can also be asked for without an edge (continuous collection, external trigger, a forced
// mould step); one asked-for input at a time.
class InputTriggers : public QObject {
    Q_OBJECT
public:
    static constexpr int kInputs = SystemLimits::kInputs;
    static constexpr int kNone = -1;

    // The mould-open input (input 1): each of its edges is answered to the port once the cycle
    // has taken it (ControlPort::answerMouldOpen).
    static constexpr int kMouldOpen = index(Input::MouldOpen);

    InputTriggers(CycleClock *clock, ControlPort *port, QObject *parent = nullptr);

    // Reads the edges of every input (consumed even when `ignore` is set, e.g. while a
    // countdown runs).
    void scan(int debounceTenths, bool ignore);
    // The debounce time of input k is over: its edge counts when the input is still active.
    void confirm(int k, bool active);

    // Input k triggered by an edge.
    bool edge(int k) const { return m_triggered[k]; }
    // Input k triggered by an edge or asked for.
    bool wanted(int k) const { return m_triggered[k] || m_requested == k; }
    void consume(int k);
    void request(int k) { m_requested = k; }
    void clearRequest() { m_requested = kNone; }

signals:
    // Input k's debounce time is over; the owner answers with confirm(k, its level).
    void confirmDue(int k);

private:
    ControlPort *m_port;
    CycleTimer *m_confirm[kInputs] = {};
    bool m_triggered[kInputs] = {};
    int m_requested = kNone;
};
