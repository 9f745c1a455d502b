/*
 * Runs the temperature search and then the result search on the worker thread, emitting each
 * finished signal only when its search returns true.
 */
#include "datathread.h"

#include <utility>

dataThread::dataThread(Search temperatureSearch, Search resultSearch)
    : m_temperatureSearch(std::move(temperatureSearch)), m_resultSearch(std::move(resultSearch))
{
}

void dataThread::run()
{
    if (m_temperatureSearch())
        emit readTempFinished();
    if (m_resultSearch())
        emit readResFinished();
}
