/*
 * Drives statistics over a TemperatureChartData history. Today's counts and filter recounts run at
 * once on the caller's thread, while a time-range search is started on the history's worker and
 * finishes through readResFinished. m_searching is set when a search starts and is cleared only by
 * searchFinished; until then showToday, setFilters and new searches are refused. Each change ends
 * in changed(), after which the getters read the history's current buckets.
 */
#include "statisticsviewmodel.h"

#include "records/datathread.h"
#include "records/temperaturechartdata.h"

StatisticsViewModel::StatisticsViewModel(TemperatureChartData *history, QObject *parent)
    : QObject(parent), m_history(history)
{
    // Queued, so searchFinished runs in this object's thread even though the worker emits from its
    // own run().
    if (m_history && m_history->worker())
        connect(m_history->worker(), &dataThread::readResFinished, this, &StatisticsViewModel::searchFinished,
                Qt::QueuedConnection);
}

void StatisticsViewModel::showToday()
{
    if (!m_history || m_searching)
        return;
    m_history->showDayStatistics();
    emit changed();
}

bool StatisticsViewModel::search(const QDateTime &from, const QDateTime &to)
{
    // Also refused while the worker is running for any other search, such as a temperature search,
    // since a running QThread cannot be started again.
    if (!m_history || !m_history->worker() || m_searching || !from.isValid() || !to.isValid() || to <= from ||
        m_history->worker()->isRunning())
        return false;
    m_history->searchParams.from = from;
    m_history->searchParams.to = to;
    m_history->resultSearchActive = true;
    m_searching = true;
    m_history->startSearch();
    return true;
}

void StatisticsViewModel::searchFinished()
{
    // A readResFinished from a search this model did not start is ignored.
    if (!m_searching)
        return;
    m_searching = false;
    emit changed();
}

void StatisticsViewModel::setFilters(int camera, int step, int region)
{
    if (!m_history || m_searching)
        return;
    m_history->recount(camera, step, region);
    emit changed();
}

const QVector<StatBucket> &StatisticsViewModel::buckets() const
{
    // A static empty vector keeps the returned reference valid when there is no history.
    static const QVector<StatBucket> none;
    return m_history ? m_history->buckets.buckets : none;
}

int StatisticsViewModel::total() const { return m_history ? m_history->buckets.totalCount : 0; }
int StatisticsViewModel::ng() const { return m_history ? m_history->buckets.totalNGCount : 0; }
QString StatisticsViewModel::ngRateText() const
{
    return m_history ? m_history->buckets.ngRateText() : QStringLiteral("0%");
}
