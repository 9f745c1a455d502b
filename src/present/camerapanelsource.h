#pragma once

#include "engine/detectionengine.h"
#include "present/resulttablemodel.h"

#include <QObject>
#include <QSize>
#include <QVector>

#include <memory>

#include <opencv2/core.hpp>

class CameraInspectionStation;
class DetectionSet;

// What one camera panel shows of its station: the latest frame, the running detection set,
// the last run's results, the frame rate, the result table's rows; sigRepaint when a new frame
// is in the capture buffer. The frame is a matrix over the station's capture buffer: nothing
// is copied per frame. GUI thread only; the station (running on the cycle's thread) outlives
// the source, and what is read of it here is what it publishes for other threads: the newest
// frame, the results of its last run, its frame rate.
class CameraPanelSource : public QObject {
    Q_OBJECT
public:
    explicit CameraPanelSource(CameraInspectionStation *station, QObject *parent = nullptr);

    // The captured frame over the capture buffer (CV_8UC1 or CV_8UC4); empty before the first.
    cv::Mat frame() const;
    // The running set as the station published it (after its load and after every save of the
    // region editor): a copy the screens may hold while they paint.
    std::shared_ptr<const DetectionSet> detectionSet() const;
    // roiOK, roiValue and resultImage of the last run, as the station published them.
    std::shared_ptr<const DetectionEngine::Results> results() const;
    // The camera's frame size (fixed while the program runs) and whether it is a thermal camera.
    QSize frameSize() const;
    bool thermal() const;
    // Frames per second of the camera, counted each second.
    int framesPerSecond() const;
    // The regions of `step` of the running set with the last run's results (none for a step
    // out of range).
    QVector<ResultTableModel::Row> resultRows(int step) const;

signals:
    // A new frame is in the capture buffer: the views paint again.
    void sigRepaint();

private:
    CameraInspectionStation *m_station;
};
