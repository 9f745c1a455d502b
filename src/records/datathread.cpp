#include "datathread.h"

#include "temperaturechartdata.h"

dataThread::dataThread(TemperatureChartData *owner) : m_owner(owner) {}

void dataThread::run()
{
    if (m_owner->displayMode == 2) {
        m_owner->temperatureSearch();
        emit readTempFinished();
    }
    if (m_owner->resultSearchActive) {
        m_owner->resultSearch();
        emit readResFinished();
    }
}
