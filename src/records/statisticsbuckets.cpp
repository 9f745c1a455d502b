/*
 * Cuts a time range into at most 24 buckets and counts result entries into them as inspections.
 * build() must run first: count() does nothing without buckets, and ngRateText() reads the totals
 * that count() leaves.
 */
#include "statisticsbuckets.h"

#include <cmath>

void StatisticsBuckets::build(const QDateTime &rangeFrom, const QDateTime &rangeTo)
{
    from = rangeFrom;
    to = rangeTo;
    buckets.clear();
    totalCount = totalNGCount = 0;
    const qint64 rangeMs = from.msecsTo(to);
    if (rangeMs <= 0)
        return;
    // Example: 5.5 hours gives six one-hour buckets, the last ending at the range end; 48 hours
    // gives 24 buckets of two hours.
    int n = int(std::ceil(double(rangeMs) / 3600000.0));
    bucketMs = 3600 * 1000;
    if (n > 24) {
        n = 24;
        // Integer division drops up to 23 ms, which the last bucket takes up by ending at to.
        bucketMs = rangeMs / 24;
    }
    const QString format = QStringLiteral("MM-dd hh:mm:ss");
    for (int i = 0; i < n; ++i) {
        StatBucket b;
        b.start = from.addMSecs(bucketMs * i);
        b.end = i == n - 1 ? to : from.addMSecs(bucketMs * (i + 1));
        b.label = QStringLiteral("%1\n-\n%2").arg(b.start.toString(format), b.end.toString(format));
        buckets.append(b);
    }
}

bool StatisticsBuckets::parseKey(const QString &key, int &camera, int &detection, int &region)
{
    const int c = key.lastIndexOf(QLatin1String("_C:"));
    const int d = key.lastIndexOf(QLatin1String("_D:"));
    const int f = key.lastIndexOf(QLatin1String("_F:"));
    // The markers must appear in the order C, D, F; "T:x_C:2_D:5_F:13" gives 2, 5 and 13.
    if (c < 0 || d < c || f < d)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    camera = key.mid(c + 3, d - c - 3).toInt(&ok1);
    detection = key.mid(d + 3, f - d - 3).toInt(&ok2);
    region = key.mid(f + 3).toInt(&ok3);
    return ok1 && ok2 && ok3;
}

void StatisticsBuckets::count(const QMap<QString, ResultEntry> &map, int cameraFilter,
                              int detectionFilter, int regionFilter)
{
    totalCount = totalNGCount = 0;
    for (StatBucket &b : buckets)
        b.qualified = b.anomaly = 0;
    if (buckets.isEmpty())
        return;

    // Only consecutive entries with the same roundStart form one inspection, counted once in the
    // bucket of its first entry. A later NG entry moves it from qualified to anomaly, at most
    // once.
    bool havePrevious = false;
    QDateTime previousRound;
    int inspectionBucket = -1;
    bool inspectionNg = false;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        int camera, detection, region;
        if (!parseKey(it.key(), camera, detection, region))
            continue;
        if ((cameraFilter >= 0 && camera != cameraFilter)
            || (detectionFilter >= 0 && detection != detectionFilter)
            || (regionFilter >= 0 && region != regionFilter))
            continue;
        const ResultEntry &e = it.value();
        const qint64 offset = from.msecsTo(e.roundStart);
        if (offset < 0)
            continue;
        // With two-hour buckets, an entry five hours after from lands in bucket 2.
        const qint64 index = offset / bucketMs;
        if (index >= buckets.size())
            continue;
        // result 0 counts as NG.
        const bool ng = e.result == 0;
        if (!havePrevious || e.roundStart != previousRound) {
            havePrevious = true;
            previousRound = e.roundStart;
            inspectionBucket = int(index);
            inspectionNg = ng;
            ++totalCount;
            if (ng) {
                ++totalNGCount;
                ++buckets[inspectionBucket].anomaly;
            } else {
                ++buckets[inspectionBucket].qualified;
            }
        } else if (ng && !inspectionNg) {
            inspectionNg = true;
            ++totalNGCount;
            --buckets[inspectionBucket].qualified;
            ++buckets[inspectionBucket].anomaly;
        }
    }
}

QString StatisticsBuckets::ngRateText() const
{
    if (totalCount == 0)
        return QStringLiteral("0%");
    // One NG in three inspections gives "33.33%".
    return QString::number(totalNGCount * 100.0 / totalCount, 'g', 4) + QLatin1Char('%');
}
