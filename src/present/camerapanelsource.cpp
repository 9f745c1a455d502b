/*
 * The getters keep no copies: each call reads through the station pointer, so it returns what the
 * station publishes at that moment. The only connection is the camera station's sigRepaint, passed
 * on as this object's own.
 */
#include "camerapanelsource.h"

#include "app/camerainspectionstation.h"
#include "camera/camerastation.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"

CameraPanelSource::CameraPanelSource(CameraInspectionStation *station, QObject *parent)
    : QObject(parent), m_station(station)
{
    // Signal to signal: each repaint of the camera station is emitted again unchanged, with no
    // slot in between.
    connect(m_station->cameraStation(), &CameraStation::sigRepaint, this, &CameraPanelSource::sigRepaint);
}

cv::Mat CameraPanelSource::frame() const
{
    // Until the camera's first frame the buffer holds a blank: nothing to show yet.
    if (!m_station->cameraStation()->frameCaptured)
        return cv::Mat();
    return m_station->capturedFrame();
}

std::shared_ptr<const DetectionSet> CameraPanelSource::detectionSet() const { return m_station->publishedSet(); }

std::shared_ptr<const DetectionEngine::Results> CameraPanelSource::results() const { return m_station->shownResults(); }

QSize CameraPanelSource::frameSize() const
{
    return QSize(m_station->engine()->width(), m_station->engine()->height());
}

bool CameraPanelSource::thermal() const { return m_station->cameraStation()->thermal; }

int CameraPanelSource::framesPerSecond() const { return m_station->cameraStation()->framesPerSecond; }

QVector<ResultTableModel::Row> CameraPanelSource::resultRows(int step) const
{
    // roiOK and roiValue are arrays indexed by step, so an out-of-range step returns no rows
    // before they are read. The results and the set are two separate reads of what the station
    // publishes.
    if (step < 0 || step >= DetectionSet::kSteps)
        return {};
    const std::shared_ptr<const DetectionEngine::Results> r = m_station->shownResults();
    const std::shared_ptr<const DetectionSet> set = m_station->publishedSet();
    return ResultTableModel::rowsFor(*set, step, r->roiOK[step], r->roiValue[step]);
}
