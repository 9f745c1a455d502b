#pragma once

// Plain value types shared by the result statistics store and the history recorder.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstdint>

// One (time, temperature) point of a temperature series.
struct TemperaturePoint {
    double time = 0;   // detection start, seconds since the epoch
    double value = 0;  // degrees Celsius
};

// The content of one executed detection step of one camera.
struct ResultRecord {
    int32_t camera = 0;        // 0-based
    int32_t detection = 0;     // 0-based step
    QDateTime roundStart;      // start of the moulding cycle
    QDateTime detectStart;     // start of this detection step
    int32_t result = 1;        // 1 OK, 0 NG
    QVector<QVector<int32_t>> roiDetail;  // one statistics entry per evaluated region
    QVector<int32_t> roiResult;           // 1 OK, 0 NG per evaluated region
};

// One region's verdict inside a result map.
struct ResultEntry {
    int32_t result = 1;
    QDateTime detectStart;
    QDateTime roundStart;
};

// Filters (-1 = all) and the time range of a search or an export.
struct SearchParams {
    int32_t cameraFilter = -1;
    int32_t detectionFilter = -1;
    int32_t regionFilter = -1;
    QDateTime from;
    QDateTime to;
};

namespace RecordKeys {

// The time format of every stored time and of the result keys.
inline QString timeFormat() { return QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"); }

// "C:%1_D:%2_F:%3"
inline QString seriesKey(int camera, int detection, int region)
{
    return QStringLiteral("C:%1_D:%2_F:%3").arg(camera).arg(detection).arg(region);
}

// "T:%1_C:%2_D:%3_F:%4", the time written with timeFormat().
inline QString resultKey(const QString &timeText, int camera, int detection, int region)
{
    return QStringLiteral("T:%1_C:%2_D:%3_F:%4").arg(timeText).arg(camera).arg(detection).arg(region);
}

} // namespace RecordKeys

Q_DECLARE_METATYPE(ResultRecord)
