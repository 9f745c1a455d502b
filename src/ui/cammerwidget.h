#pragma once

#include "present/alarmblink.h"
#include "present/cameraviewpainter.h"
#include "present/viewzoom.h"
#include "present/windowsettings.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CameraPanelSource;
class CycleStatusModel;
class NgViewModel;
class RegionEditor;

// What the camera views of one box share: the cycle's state, the running settings, the zoom
// of the camera shown alone, the editor's picture source and which camera is shown alone.
// Owned by CameraWgtBox; the views read it when they paint and handle the pointer.
struct CameraPanelContext {
    CycleStatusModel *model = nullptr;
    NgViewModel *ngView = nullptr;  // the NG alarm view's frames (null: none drawn)
    WindowSettings settings;
    ViewZoom zoom;
    int pictureSource = CameraViewScene::SourceClosed;
    int shownIndex = -1;  // the camera shown alone, -1 when all are shown
    RegionEditor *editor = nullptr;  // the region editor (null: none); open while it edits
};

// The camera view of a panel: paints its source's latest frame with the regions and their
// verdicts through CameraViewPainter (the frame is a view over the station's capture buffer),
// blinks the NG spots once a second after an NG verdict, and handles the pointer outside
// editing: a press while all panels are shown asks for this camera alone; in the NG alarm view
// a press on the camera shown alone asks for all cameras again; elsewhere on the camera shown
// alone a press sets the zoom centre and a drag pans the zoomed picture. While the region
// editor draws on this camera's templates, the pointer draws and changes its regions instead.
class CammerWidget : public QWidget {
    Q_OBJECT
public:
    CammerWidget(int camera, CameraPanelContext *context, QWidget *parent = nullptr);

    int camera() const { return m_camera; }
    // What the view paints (null: the view stays dark). Its new frames repaint the view.
    void setSource(CameraPanelSource *source);
    CameraPanelSource *source() const { return m_source; }

    // The record picture the editor loaded (record sources).
    void setRecordPicture(const QImage &picture);
    // What the region editor adds to the scene (edited set, selection, shapes being drawn).
    void setSceneExtras(std::function<void(CameraViewScene &)> extras) { m_extras = std::move(extras); }

    // The scene of the next paint.
    CameraViewScene scene() const;
    // The frame's size (the view's own size before the first frame).
    QSize imageSize() const;
    // The size of the picture the view shows now (a loaded record picture, else the frame);
    // invalid before the first picture. The panel gives the view this picture's shape.
    QSize pictureSize() const;
    bool shownAlone() const;

    AlarmBlink *blink() const { return m_blink; }

signals:
    // A press on the image while all panels are shown: this camera alone.
    void sigChangeCameraLayout(int index);
    // The zoomed picture was panned (the zoom slider's reset count restarts).
    void sigPanned();
    // A two-finger pinch on the camera shown alone asks for this zoom (1.00 .. 5.00).
    void sigPinchZoom(double zoom);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    static constexpr int kWaitingTextPx = 24;  // "waiting for the first picture"

    void stateChanged();
    // The region editor draws on this view: it is open, on the templates, and edits this
    // camera shown alone.
    bool editing() const;
    QPoint imagePoint(const QPointF &viewPoint) const;
    void showCursor(int cursor);
    // What the editor adds to the scene (its copy, selection, shapes being drawn, pictures).
    void addEditor(CameraViewScene &s) const;
    // A pinch's start: the zoom and the distance of the two fingers (0: no pinch running).
    double m_pinchZoom = 1.0;
    qreal m_pinchDistance = 0;

    int m_camera;
    CameraPanelContext *m_context;
    CameraPanelSource *m_source = nullptr;
    QImage m_recordPicture;
    std::function<void(CameraViewScene &)> m_extras;
    CameraViewPainter m_painter;
    AlarmBlink *m_blink;
    // What restarts the blink: a verdict that finds this camera NG.
    struct VerdictKey {
        bool ok = true;
        qint32 ng = 0;
        bool ngView = false;
        bool operator==(const VerdictKey &o) const { return ok == o.ok && ng == o.ng && ngView == o.ngView; }
    } m_verdict;
};
