/*
 * Turns port input edges into latched triggers, one flag per input, with a confirm timer per input
 * from the cycle clock for debouncing. scan starts that timer on an edge, confirm latches the
 * input's level when it fires, and consume clears the latch. The mould-open edge is answered to
 * the port whenever it is dropped or taken.
 */
#include "inputtriggers.h"

#include "app/cycleclock.h"
#include "base/tenths.h"
#include "io/controlport.h"

InputTriggers::InputTriggers(CycleClock *clock, ControlPort *port, QObject *parent) : QObject(parent), m_port(port)
{
    for (int k = 0; k < kInputs; ++k) {
        m_confirm[k] = clock->createTimer(this);
        // k is captured by value, so each timer reports its own input; the owner answers with
        // confirm.
        connect(m_confirm[k], &CycleTimer::timeout, this, [this, k] { emit confirmDue(k); });
    }
}

void InputTriggers::scan(int debounceTenths, bool ignore)
{
    for (int k = 0; k < kInputs; ++k) {
        if (!m_port->CheckInputEdge(k))
            continue;
        if (ignore) {
            if (k == kMouldOpen)
                m_port->answerMouldOpen();
        } else if (debounceTenths > 0) {
            m_confirm[k]->start(Tenths::toMs(debounceTenths));
        } else {
            m_triggered[k] = true;
        }
    }
}

void InputTriggers::confirm(int k, bool active)
{
    m_confirm[k]->stop();
    // An inactive level also clears a latch set earlier.
    m_triggered[k] = active;
    if (k == kMouldOpen && !active)
        m_port->answerMouldOpen();  // too short: no opening
}

void InputTriggers::consume(int k)
{
    if (k == kMouldOpen && m_triggered[k])
        m_port->answerMouldOpen();
    m_triggered[k] = false;
}
