#pragma once

#include "records/statisticsbuckets.h"

#include <QDateTime>
#include <QObject>

class TemperatureChartData;

// The statistics dialog's view of the result history: today's counts at opening, a search
// over a time range run by the history recorder's worker (never on the GUI thread), filters
// recounted without a new query. The dialog shows buckets() and the totals after changed().
class StatisticsViewModel : public QObject {
    Q_OBJECT
public:
    explicit StatisticsViewModel(TemperatureChartData *history, QObject *parent = nullptr);

    // Today's results in memory, all filters.
    void showToday();
    // Searches the stored results of [from, to]; false when refused (an empty range, or a
    // search still running). Returns at once.
    bool search(const QDateTime &from, const QDateTime &to);
    bool searching() const { return m_searching; }
    // Camera, step and region filters (-1 = all), recounted on what is shown.
    void setFilters(int camera, int step, int region);

    const QVector<StatBucket> &buckets() const;
    int total() const;
    int ng() const;
    QString ngRateText() const;

signals:
    void changed();

private:
    void searchFinished();

    TemperatureChartData *m_history;
    bool m_searching = false;
};
