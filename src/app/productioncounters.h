#pragma once

#include "base/systemlimits.h"

#include <QString>

#include <cstdint>

// Production counters: per camera and for the machine, total and NG cycles, kept in
// "count.txt" as 18 blank-separated integers (camera 1 total, camera 1 NG, ..., machine total,
// machine NG), each followed by one blank.
struct ProductionCounters {
    int32_t cameraTotal[SystemLimits::kCameras] = {};
    int32_t cameraNg[SystemLimits::kCameras] = {};
    int32_t total = 0;
    int32_t ng = 0;

    // The most a counter file holds (18 numbers); a longer file reads as 0.
    static constexpr qint64 kMaxFileBytes = 4096;

    // Reads the file; a value above 100 000 000 or negative reads as 0; a missing file, or one
    // that is not a regular file of at most kMaxFileBytes, gives 0.
    void CountRead(const QString &path = QStringLiteral("count.txt"));
    bool CountWrite(const QString &path = QStringLiteral("count.txt")) const;
    void clear();
    QString text() const;
};
