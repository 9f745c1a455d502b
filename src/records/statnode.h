#pragma once

// One counter node of the result statistics: hourly OK and NG counts with shift sums.
// The root holds all cameras, a camera node its detections.

#include <QVector>

#include <cstdint>

struct StatNode {
    int32_t okByHour[24] = {};
    int32_t ngByHour[24] = {};
    int32_t dayNg = 0;     // hours 8..19
    int32_t dayOk = 0;
    int32_t nightNg = 0;   // hours 0..7 and 20..23
    int32_t nightOk = 0;
    int32_t ngTotal = 0;
    int32_t okTotal = 0;
    QVector<StatNode> children;

    // The shift and day sums from the hourly lists.
    void recomputeSums();
    void clearHours();
    // Adds the hourly lists of other into this node.
    void addHours(const StatNode &other);
    // "%1 " for each of the 24 values, as the table stores them.
    static QString hoursText(const int32_t (&hours)[24]);
    // Reads up to 24 integers; missing positions become 0.
    static void parseHours(const QString &text, int32_t (&hours)[24]);
};
