#include "inputtriggers.h"

#include "app/cycleclock.h"
#include "base/tenths.h"
#include "io/controlport.h"

InputTriggers::InputTriggers(CycleClock *clock, QObject *parent) : QObject(parent)
{
    for (int k = 0; k < kInputs; ++k) {
        m_confirm[k] = clock->createTimer(this);
        connect(m_confirm[k], &CycleTimer::timeout, this, [this, k] { emit confirmDue(k); });
    }
}

void InputTriggers::scan(ControlPort *port, int debounceTenths, bool ignore)
{
    for (int k = 0; k < kInputs; ++k) {
        if (port->CheckInputEdge(k) && !ignore) {
            if (debounceTenths > 0)
                m_confirm[k]->start(Tenths::toMs(debounceTenths));
            else
                m_triggered[k] = true;
        }
    }
}

void InputTriggers::confirm(int k, bool active)
{
    m_confirm[k]->stop();
    m_triggered[k] = active;
}
