/*
 * Paints one camera's picture and turns pointer and touch input into zoom, pan, layout changes and
 * region editing. Each paint builds a CameraViewScene from the shared panel context (model state,
 * settings, zoom, picture source, NG view, region editor) and this view's source, then hands it to
 * m_painter. Input is routed by state: the editor takes it while editing() holds. Otherwise a
 * press in the grid asks for this camera alone, and on the camera shown alone presses and drags
 * move the zoom centre and pan.
 */
#include "cammerwidget.h"

#include "present/camerapanelsource.h"
#include "present/cyclestatusmodel.h"
#include "present/ngviewmodel.h"
#include "present/presenttexts.h"
#include "present/regioneditor.h"

#include <QLineF>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QPainter>

CammerWidget::CammerWidget(int camera, CameraPanelContext *context, QWidget *parent)
    : QWidget(parent), m_camera(camera), m_context(context)
{
    setObjectName(QStringLiteral("CammerWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(160, 90);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);  // a two-finger pinch zooms the camera shown alone
    setMouseTracking(true);  // the region editor's cursors follow the pointer over the areas
    // The blink is given a test that is true while there is no model or this camera is OK.
    m_blink = new AlarmBlink([this] { return !m_context->model || m_context->model->cameraOk(m_camera); }, this);
    connect(m_blink, &AlarmBlink::sigRepaint, this, qOverload<>(&QWidget::update));
    // The model and NG view are read from the context only here, so one set into the context after
    // this view is built is not followed.
    if (m_context->model)
        connect(m_context->model, &CycleStatusModel::changed, this, &CammerWidget::stateChanged);
    if (m_context->ngView)
        connect(m_context->ngView, &NgViewModel::changed, this, qOverload<>(&QWidget::update));
}

void CammerWidget::setSource(CameraPanelSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &CameraPanelSource::sigRepaint, this, qOverload<>(&QWidget::update));
    update();
}

void CammerWidget::setRecordPicture(const QImage &picture)
{
    m_recordPicture = picture;
    update();
}

bool CammerWidget::shownAlone() const
{
    return m_context->shownIndex == m_camera;
}

QSize CammerWidget::imageSize() const
{
    // The size is taken from the current frame, then the camera's frame size, and last the
    // widget's own size.
    if (m_source) {
        const cv::Mat frame = m_source->frame();
        if (!frame.empty())
            return QSize(frame.cols, frame.rows);
        // Before the first capture (the editor's templates are already shown): the camera's
        // frame size, never the view's, or a region would be drawn off the pointer.
        if (m_source->frameSize().isValid())
            return m_source->frameSize();
    }
    return size();
}

QSize CammerWidget::pictureSize() const
{
    const int source = m_context->pictureSource;
    const bool record = source == CameraViewScene::SourceOkRecord || source == CameraViewScene::SourceNgRecord;
    // Record sources use the open editor's record picture, or else the one given to
    // setRecordPicture. A missing picture yields an invalid QSize, and imagePoint then falls back
    // to imageSize.
    if (record) {
        const RegionEditor *editor = m_context->editor;
        const QImage picture = editor && editor->isOpen() ? editor->recordPicture(m_camera) : m_recordPicture;
        return picture.isNull() ? QSize() : picture.size();
    }
    if (m_source) {
        const cv::Mat frame = m_source->frame();
        if (!frame.empty())
            return QSize(frame.cols, frame.rows);
    }
    return QSize();
}

CameraViewScene CammerWidget::scene() const
{
    CameraViewScene s;
    s.pictureSource = m_context->pictureSource;
    if (m_context->model) {
        const CycleState &state = m_context->model->state();
        s.screenMode = state.screen;
        s.currentDetect = state.currentDetect;
        s.cameraOk = m_context->model->cameraOk(m_camera);
    }
    s.setSystemValues(m_context->settings);
    s.shownCamera = shownAlone();
    // Zoom applies only to the camera shown alone; grid panels keep the scene's default.
    if (s.shownCamera)
        s.setZoom(m_context->zoom);
    if (m_source) {
        s.frame = m_source->frame();  // shares the capture buffer
        s.heldRunning = m_source->detectionSet();
        // heldRunning and heldResults keep the shared objects alive as long as the scene, so the
        // raw running and results pointers stay valid while painting.
        s.running = s.heldRunning.get();
        s.heldResults = m_source->results();
        s.results = s.heldResults.get();
    }
    if (m_context->ngView) {
        switch (m_context->ngView->frame(m_camera)) {
        case NgViewModel::Frame::Ng:
            s.panelFrame = CameraViewScene::FrameNg;
            break;
        case NgViewModel::Frame::Cleared:
            s.panelFrame = CameraViewScene::FrameCleared;
            s.frameText = m_context->ngView->panelInfo(m_camera);
            break;
        case NgViewModel::Frame::None:
            break;
        }
    }
    s.recordPicture = m_recordPicture;
    s.blinkPhase = m_blink->blinkPhase();
    // The editor runs after the source fields so it can replace the picture source, frame and
    // results; m_extras runs last and sees the finished scene.
    addEditor(s);
    if (m_extras)
        m_extras(s);
    return s;
}

bool CammerWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        const QList<QTouchEvent::TouchPoint> &points = touch->touchPoints();
        // Only two fingers on the camera shown alone pinch. Ending or cancelling the touch clears
        // the base distance, so the next pinch starts fresh.
        if (!shownAlone() || points.size() != 2 || event->type() == QEvent::TouchEnd
            || event->type() == QEvent::TouchCancel) {
            m_pinchDistance = 0;
            // One finger: the pointer events Qt makes of it (tap, pan) do the rest.
            return QWidget::event(event);
        }
        const qreal distance = QLineF(points[0].pos(), points[1].pos()).length();
        // The first two-finger event stores the base distance and zoom factor and makes the
        // midpoint the zoom centre. Later events scale the stored factor, so 1.0 with fingers
        // moving from 200 to 300 px apart gives 1.5, clamped to ViewZoom's range. The value is
        // only emitted; the box applies it.
        if (m_pinchDistance <= 0) {
            m_pinchDistance = distance;
            m_pinchZoom = m_context->zoom.factor();
            const QPointF centre = (points[0].pos() + points[1].pos()) / 2;
            m_context->zoom.press(centre, size(), imageSize());
        } else if (distance > 0) {
            emit sigPinchZoom(qBound(ViewZoom::kMin, m_pinchZoom * distance / m_pinchDistance, ViewZoom::kMax));
        }
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void CammerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With WA_OpaquePaintEvent Qt does not clear the background, so the whole rect is filled
    // first.
    painter.fillRect(rect(), QColor(0x11, 0x16, 0x1A));
    const CameraViewScene sc = scene();
    const bool live = sc.pictureSource == CameraViewScene::SourceClosed || sc.pictureSource == CameraViewScene::SourceLive;
    if (m_source && live && sc.frame.empty()) {
        // Before the first capture: say so rather than show a black panel.
        painter.setPen(QColor(0xB0, 0xBE, 0xC5));
        QFont f = font();
        f.setPixelSize(kWaitingTextPx);
        painter.setFont(f);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, Text(PresentTexts::WaitingForPicture));
        return;
    }
    m_painter.paint(painter, size(), sc);
}

void CammerWidget::addEditor(CameraViewScene &s) const
{
    const RegionEditor *editor = m_context->editor;
    if (!editor || !editor->isOpen())
        return;
    s.pictureSource = editor->pictureSource();
    const bool templates = s.pictureSource == CameraViewScene::SourceTemplate;
    // The fetched picture replaces the live frame, and the live results are dropped so they are
    // not drawn over it.
    if (templates || s.pictureSource == CameraViewScene::SourceNgPictures) {
        // The fetched copy (template or NG picture); until it arrives the view stays dark.
        s.frame = editor->picture(m_camera);
        s.heldResults.reset();
        s.results = nullptr;
    }
    if (s.pictureSource == CameraViewScene::SourceOkRecord || s.pictureSource == CameraViewScene::SourceNgRecord)
        s.recordPicture = editor->recordPicture(m_camera);
    // Edited regions, selection and preview belong only to the template source.
    if (!templates)
        return;
    const RegionEditSession *session = editor->session(m_camera);
    if (!session)
        return;
    s.edited = &session->edited();
    s.editedStep = editor->step();
    // Only the editor's own camera gets the selection, preview results and the pointer's shape in
    // progress.
    if (m_camera != editor->camera())
        return;
    s.selectedRoi = session->selected();
    if (std::shared_ptr<const DetectionEngine::Results> preview = editor->preview(m_camera)) {
        s.heldResults = preview;
        s.results = preview.get();
        s.previewMarked = true;
    }
    s.moveMode = editor->moveMode();
    s.newShape = editor->pointer().newShape();
    s.polygon = editor->pointer().vertices();
}

bool CammerWidget::editing() const
{
    const RegionEditor *editor = m_context->editor;
    // Editing needs all three: an editor that can draw, this camera as its camera, and this camera
    // shown alone.
    return editor && editor->canDraw() && editor->camera() == m_camera && shownAlone();
}

QPoint CammerWidget::imagePoint(const QPointF &viewPoint) const
{
    // The shown picture's size is used when known, so a point maps into the record or frame
    // actually drawn.
    const QSize image = pictureSize().isValid() ? pictureSize() : imageSize();
    return m_context->zoom.toImage(viewPoint, size(), image);
}

void CammerWidget::showCursor(int cursor)
{
    switch (RegionPointer::Cursor(cursor)) {
    case RegionPointer::Cursor::Cross: setCursor(Qt::CrossCursor); break;
    case RegionPointer::Cursor::Move: setCursor(Qt::SizeAllCursor); break;
    case RegionPointer::Cursor::SizeFDiag: setCursor(Qt::SizeFDiagCursor); break;
    case RegionPointer::Cursor::SizeBDiag: setCursor(Qt::SizeBDiagCursor); break;
    case RegionPointer::Cursor::SizeHor: setCursor(Qt::SizeHorCursor); break;
    case RegionPointer::Cursor::SizeVer: setCursor(Qt::SizeVerCursor); break;
    case RegionPointer::Cursor::Arrow: setCursor(Qt::ArrowCursor); break;
    }
}

void CammerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && editing())
        showCursor(int(m_context->editor->release(imagePoint(event->localPos()))));
}

void CammerWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (editing()) {
        showCursor(int(m_context->editor->press(imagePoint(event->localPos()))));
        return;
    }
    // Another picture source of the editor: the arrow.
    if (m_context->editor && m_context->editor->isOpen() && m_context->shownIndex >= 0)
        setCursor(Qt::ArrowCursor);
    const CycleState *state = m_context->model ? &m_context->model->state() : nullptr;
    // Drawing regions on the template is the editor's: no layout change there.
    const bool drawing = state && state->screen == ScreenMode::Editing &&
                         m_context->pictureSource == CameraViewScene::SourceTemplate;
    // In the grid, any left press asks for this camera alone, except while drawing on the
    // template.
    if (m_context->shownIndex < 0) {
        if (!drawing)
            emit sigChangeCameraLayout(m_camera);
        return;
    }
    // The NG alarm view: a second tap on the camera shown alone brings all cameras back
    // (zoomed in, a press pans instead; the camera box still brings all back).
    if (state && state->screen == ScreenMode::NgAlarm && shownAlone() && m_context->zoom.factor() <= ViewZoom::kMin) {
        emit sigChangeCameraLayout(-1);
        return;
    }
    // The press point goes to the zoom so that a following drag can pan from it.
    if (shownAlone())
        m_context->zoom.press(event->localPos(), size(), imageSize());
}

void CammerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (editing()) {
        showCursor(int(m_context->editor->move(imagePoint(event->localPos()), event->buttons() & Qt::LeftButton)));
        return;
    }
    if (!shownAlone() || !(event->buttons() & Qt::LeftButton))
        return;
    // The template source keeps the picture still for drawing; elsewhere a drag pans the
    // zoomed picture (nothing moves at 1.00).
    if (m_context->pictureSource != CameraViewScene::SourceTemplate && m_context->zoom.drag(event->localPos())) {
        update();
        emit sigPanned();
    }
    // The zoom centre follows every left drag on the camera shown alone, the template source
    // included.
    m_context->zoom.moveCentre(event->localPos(), size(), imageSize());
}

void CammerWidget::stateChanged()
{
    // The slot is connected only when a model existed, so the model is never null here.
    const CycleState &state = m_context->model->state();
    VerdictKey key;
    // The key holds the OK state, this camera's NG count (0 outside cameras 0 to 7) and whether
    // the NG view is open. A changed signal that leaves all three alone does nothing.
    key.ok = m_context->model->cameraOk(m_camera);
    key.ng = m_camera >= 0 && m_camera < 8 ? state.counters.cameraNg[m_camera] : 0;
    key.ngView = state.screen == ScreenMode::NgAlarm;
    if (key == m_verdict)
        return;
    m_verdict = key;
    // A verdict that found this camera NG (or the NG view opening on it) starts the blink.
    if (!key.ok)
        m_blink->restart();
    update();
}
