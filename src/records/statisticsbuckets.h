#pragma once

// The counting behind the statistics dialog, free of widgets: the time range cut into buckets,
// and the result entries of a map counted as inspections (one moulding cycle) that are either
// qualified or anomalies, per bucket and in total. The dialog only displays what this holds.

#include "resultrecord.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>

struct StatBucket {
    QDateTime start;
    QDateTime end;
    QString label;      // "MM-dd hh:mm:ss\n-\nMM-dd hh:mm:ss" as the bar chart shows it
    int qualified = 0;
    int anomaly = 0;
};

class StatisticsBuckets {
public:
    // n = ceil(range in hours) buckets of one hour, at most 24; a range over 24 hours gives 24
    // buckets of range / 24. The last bucket ends at the range end. Clears the counts.
    void build(const QDateTime &from, const QDateTime &to);
    // Counts the entries of map (walked in key order) that pass the filters (-1 = all).
    void count(const QMap<QString, ResultEntry> &map, int cameraFilter, int detectionFilter,
               int regionFilter);

    // NG count x 100 / total with 4 significant digits and "%"; "0%" without inspections.
    QString ngRateText() const;

    // Camera, detection and region number of a result key "T:..._C:c_D:d_F:f".
    static bool parseKey(const QString &key, int &camera, int &detection, int &region);

    QDateTime from;
    QDateTime to;
    qint64 bucketMs = 3600 * 1000;
    QVector<StatBucket> buckets;
    int totalCount = 0;
    int totalNGCount = 0;
};
