#pragma once

#include <QString>

// The tables of ResStatistics.db: res_report (one row per executed detection step) and
// resstatistics (hourly OK/NG counters, one row per node "C<camera>_D<detection>", 8 for "all").
// The statistics store and its writer thread both create them; this is their one definition.
class StatisticsSchema {
public:
    // Cameras and detections of the counter rows, each with the extra index 8 for "all".
    static constexpr int kCounterIndexes = 9;

    // The statement that creates res_report in a new file.
    static QString createReportStatement();
    // The statement that creates resstatistics in a new file.
    static QString createCountersStatement();
    // Creates resstatistics and every missing counter row (zeros) in an open database.
    static bool ensureCounterRows(const QString &connectionName);
    // Row name of a counter node: "C%1_D%2" with 8 for "all".
    static QString rowName(int camera, int detection);
};
