#pragma once

// What the detection run hands outwards: the result record of a step (for the result
// statistics store) and lines for the operation record. The application implements this
// interface; the engine knows nothing of the stores behind it.

#include <QDateTime>
#include <QString>
#include <QVector>

struct DetectionRecord {
    int camera = 0;                 // 0-based
    int step = 0;                   // 0-based
    QDateTime cycleStart;           // start of the moulding cycle
    QDateTime detectStart;          // start of this detection
    QVector<QVector<int>> entries;  // per evaluated region: its statistics entry
    QVector<int> roiOK;             // per evaluated region: 1 OK, 0 NG
    int stepOK = 1;
};

class DetectionRecorder {
public:
    virtual ~DetectionRecorder() = default;
    // A step evaluated at least one region.
    virtual void recordDetection(const DetectionRecord &record) = 0;
    // One line for the operation record (for example "REG RUN ERROR = 0, 1, 255").
    virtual void insertRecord(const QString &line) = 0;
};
