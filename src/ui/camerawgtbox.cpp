/*
 * Arranges one CameraWgt_DataWidget per camera in a grid of splitters and keeps it in step with
 * the cycle's model. attach deletes any earlier panels and builds new ones that all point at the
 * box's shared m_context (model, settings, zoom, shown camera, picture source). It then rebuilds
 * and equalises the grid, shows every camera and applies the current state. Panels ask for layout
 * changes through sigChangeCameraLayout. The model's changed signal reapplies the screen mode when
 * its layout class changes and repaints the visible views. Zoom goes through the slider when one
 * is attached, otherwise straight into m_context.zoom.
 */
#include "camerawgtbox.h"

#include "app/cyclecommands.h"
#include "camerawgt_datawidget.h"
#include "camerawgt_datawidget_title.h"
#include "cammerwidget.h"
#include "floatslider.h"
#include "iostatuswidget_2.h"
#include "messagebox.h"
#include "present/cameragrid.h"
#include "present/cyclestatusmodel.h"
#include "present/windowviews.h"

#include <QResizeEvent>
#include <QSplitter>

namespace {

// NG alarm gives 1, editing 2 and every other mode 0. stateChanged compares this class, not the
// mode, with m_appliedLayout.
int layoutClass(ScreenMode mode)
{
    switch (mode) {
    case ScreenMode::NgAlarm: return 1;
    case ScreenMode::Editing: return 2;
    default: return 0;
    }
}

} // namespace

CameraWgtBox::CameraWgtBox(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CameraWgtBox"));
    // Qt::Widget lets this QMainWindow sit inside another window instead of opening as a top-level
    // one.
    setWindowFlags(Qt::Widget);
    m_rows = new QSplitter(Qt::Vertical, this);
    m_rows->setObjectName(QStringLiteral("_splitter_rows"));
    m_rows->setHandleWidth(0);
    m_rows->setChildrenCollapsible(false);
    setCentralWidget(m_rows);
    m_message = new MessageBox(this);
}

CameraWgtBox::~CameraWgtBox() = default;

void CameraWgtBox::attach(const WindowViews &views)
{
    m_context.ngView = views.ngView();
    // The lamps are made once, on the first attach whose views have lamps; later attaches keep
    // them.
    if (!m_ngLamps && views.lamps()) {
        // Above the panels (not over them): the pictures and the NG actions stay uncovered.
        m_ngLamps = new IOStatusWidget_2(views.lamps(), this);
        m_ngLamps->setObjectName(QStringLiteral("IOStatusWidget_2_ngView"));
        m_ngLamps->setAttribute(Qt::WA_StyledBackground);
        m_ngLamps->setStyleSheet(m_ngLamps->styleSheet()
                                 + QStringLiteral("QWidget#IOStatusWidget_2_ngView { background-color: #1B2126; }"));
        setMenuWidget(m_ngLamps);
    }
    attach(views.status(), views.commands(), views.settings(), views.cameras());
    // With a null model stateChanged returns before applyScreenMode, so only this line hides the
    // lamps in that case. With a model it repeats what applyScreenMode set.
    if (m_ngLamps)
        m_ngLamps->setVisible(m_context.model && m_context.model->state().screen == ScreenMode::NgAlarm);
}

void CameraWgtBox::attach(CycleStatusModel *model, CycleCommands *commands, const WindowSettings &settings,
                          const QVector<CameraPanelSource *> &sources)
{
    // Old panels are deleted and the old model's connections to the box are cut, so a replaced
    // model no longer drives it.
    qDeleteAll(m_panels);
    m_panels.clear();
    if (m_context.model)
        disconnect(m_context.model, nullptr, this, nullptr);
    m_context.model = model;
    if (model)
        connect(model, &CycleStatusModel::changed, this, &CameraWgtBox::stateChanged);
    m_commands = commands;
    m_context.settings = settings;
    const int n = sources.size();
    for (int c = 0; c < n; ++c) {
        // Every panel holds a pointer to m_context, which lives as long as the box that parents
        // the panels.
        auto *p = new CameraWgt_DataWidget(c, &m_context, this);
        p->hide();
        p->setSource(sources[c]);
        // The selector asks this callback whether another camera may be chosen; a camera index
        // without a panel counts as off.
        p->setCameraCount(n, [this](int camera) {
            const CameraWgt_DataWidget *other = panel(camera);
            return other && other->isCameraEnabled();
        });
        connect(p, &CameraWgt_DataWidget::sigChangeCameraLayout, this, &CameraWgtBox::slotChangeCameraLayout);
        connect(p, &CameraWgt_DataWidget::sigMessage, this, &CameraWgtBox::showMessage);
        connect(p->view(), &CammerWidget::sigPanned, this, &CameraWgtBox::sigPanned);
        connect(p->view(), &CammerWidget::sigPinchZoom, this, [this](double zoom) {
            if (m_slider)
                m_slider->setValue(qRound(zoom * 100));  // the zoom follows through updateValue
            else
                MScale(float(zoom));
        });
        m_panels << p;
    }
    setPanelsEnabled(settings);
    // -1 matches no layout class, so the stateChanged call below always applies the screen mode to
    // the new panels.
    m_appliedLayout = -1;
    RebuildCameraGrid();
    EqualiseCameraGrid();
    slotChangeCameraLayout(-1);
    stateChanged();
}

QVector<QSplitter *> CameraWgtBox::rowSplitters() const
{
    QVector<QSplitter *> rows;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto *row = qobject_cast<QSplitter *>(m_rows->widget(i)))
            rows << row;
    return rows;
}

void CameraWgtBox::setPanelsEnabled(const WindowSettings &settings)
{
    for (CameraWgt_DataWidget *p : m_panels)
        p->setCameraEnabled(settings.cameraOn(p->camera()));
}

void CameraWgtBox::RebuildCameraGrid()
{
    // Every panel out of the splitters, hidden; the old rows go.
    for (CameraWgt_DataWidget *p : m_panels) {
        p->hide();
        // Panels are moved back to the box before the rows are deleted; otherwise deleting a row
        // splitter would delete the panels inside it.
        p->setParent(this);
    }
    qDeleteAll(rowSplitters());

    QVector<CameraWgt_DataWidget *> enabled;
    for (CameraWgt_DataWidget *p : m_panels)
        if (p->isCameraEnabled())
            enabled << p;
    const int n = enabled.size();
    const int length = CameraGrid::rowLength(n);
    QSplitter *row = nullptr;
    for (int i = 0; i < n; ++i) {
        // A new row starts at each multiple of the row length, so with a length of 3, five panels
        // give rows of 3 and 2. With no enabled panel the loop never runs, and the length is never
        // used as a divisor.
        if (i % length == 0) {
            row = new QSplitter(Qt::Horizontal, m_rows);
            row->setHandleWidth(0);
            row->setChildrenCollapsible(false);
            m_rows->addWidget(row);
        }
        CameraWgt_DataWidget *p = enabled[i];
        row->addWidget(p);
        p->setSideBySide(CameraGrid::sideBySide(n));
        p->show();
    }
}

void CameraWgtBox::EqualiseCameraGrid()
{
    const QVector<QSplitter *> rows = rowSplitters();
    if (rows.isEmpty())
        return;
    // Panels and rows hidden by a single-camera layout are shown again before their sizes are set.
    for (CameraWgt_DataWidget *p : m_panels)
        if (p->isCameraEnabled())
            p->show();
    for (QSplitter *row : rows)
        row->show();
    const int columns = rows.first()->count();
    // Column width comes from the first row. For a 1200 by 800 area with rows of 3 and 2, every
    // entry is 400 wide and each row 400 high. The row of 2 also gets equal entries, and the
    // splitter scales them to equal halves.
    const int width = m_rows->width() / std::max(1, columns);
    const int height = m_rows->height() / rows.size();
    for (QSplitter *row : rows)
        row->setSizes(QVector<int>(row->count(), width).toList());
    m_rows->setSizes(QVector<int>(rows.size(), height).toList());
}

void CameraWgtBox::slotChangeCameraLayout(int index)
{
    // A camera with no panel, or a disabled one, is refused.
    if (index >= 0) {
        const CameraWgt_DataWidget *p = panel(index);
        if (!p || !p->isCameraEnabled())
            return;  // the layout stays
    }
    m_context.shownIndex = index;
    for (CameraWgt_DataWidget *p : m_panels) {
        // Disabled panels are skipped and stay hidden, as RebuildCameraGrid left them.
        if (!p->isCameraEnabled())
            continue;
        p->setVisible(index == -1 || p->camera() == index);
        p->setSingleCamera(index != -1);
    }
    // A row without a visible panel gives its height to the others.
    for (QSplitter *row : rowSplitters()) {
        bool any = false;
        for (int i = 0; i < row->count(); ++i)
            any = any || !row->widget(i)->isHidden();
        row->setVisible(any);
    }
    if (index == -1)
        EqualiseCameraGrid();
    // Zoom and pan belong to the camera shown alone: a new layout starts at 1.00.
    MScaleSetToMin();
    if (m_commands)
        m_commands->showCamera(index == -1 ? m_panels.size() : index);
    repaintViews();
    emit sigLayoutChanged(index);
}

void CameraWgtBox::MScale(float zoom)
{
    m_context.zoom.zoomTo(double(zoom));
    if (CameraWgt_DataWidget *p = panel(m_context.shownIndex))
        p->view()->update();
}

void CameraWgtBox::MScaleSetToMin()
{
    if (m_slider)
        m_slider->setToMinimum();  // the zoom follows through updateValue
    else
        m_context.zoom.reset();
    if (CameraWgt_DataWidget *p = panel(m_context.shownIndex))
        p->view()->update();
}

void CameraWgtBox::setPictureSource(int source)
{
    // Only a change to the live source counts; choosing live while already live restarts no blink.
    const bool toLive = source == CameraViewScene::SourceLive && m_context.pictureSource != source;
    m_context.pictureSource = source;
    // Back on the live picture in the NG alarm view the NG spots blink from the plain picture
    // again, once a second for every camera still NG.
    if (toLive && m_context.model && m_context.model->state().screen == ScreenMode::NgAlarm) {
        for (int c = 0; c < m_panels.size(); ++c) {
            AlarmBlink *blink = m_panels[c]->view()->blink();
            blink->resetPhase();
            if (!m_context.model->cameraOk(c))
                blink->restart();
        }
    }
    repaintViews();
}

void CameraWgtBox::attachSlider(FloatSlider *slider)
{
    if (m_slider)
        disconnect(m_slider, nullptr, this, nullptr);
    m_slider = slider;
    connect(slider, &FloatSlider::updateValue, this, &CameraWgtBox::MScale);
    connect(this, &CameraWgtBox::sigPanned, slider, &FloatSlider::restartResetTimer);
}

void CameraWgtBox::refreshResults()
{
    // Without a model the tables are refreshed for step 0.
    const int step = m_context.model ? m_context.model->state().currentDetect : 0;
    for (CameraWgt_DataWidget *p : m_panels)
        p->refreshResults(step);
}

void CameraWgtBox::refreshNewResults()
{
    const int step = m_context.model ? m_context.model->state().currentDetect : 0;
    for (CameraWgt_DataWidget *p : m_panels)
        p->refreshResults(step, false);
}

void CameraWgtBox::updateStatus()
{
    for (CameraWgt_DataWidget *p : m_panels)
        if (p->isVisible())
            p->currentTitle()->updateStatus();
}

void CameraWgtBox::repaintViews()
{
    for (CameraWgt_DataWidget *p : m_panels)
        if (p->isVisible())
            p->view()->update();
}

void CameraWgtBox::applyScreenMode(ScreenMode mode)
{
    // The class is recorded first, so stateChanged skips any later mode of the same class.
    m_appliedLayout = layoutClass(mode);
    if (m_ngLamps)
        m_ngLamps->setVisible(mode == ScreenMode::NgAlarm);
    for (CameraWgt_DataWidget *p : m_panels)
        p->applyScreenMode(mode);
}

void CameraWgtBox::stateChanged()
{
    // The layout follows the NG view and the editor; monitoring and the verdict display share
    // one layout, so the operator's hidden table stays hidden from cycle to cycle.
    if (!m_context.model)
        return;
    const ScreenMode mode = m_context.model->state().screen;
    if (layoutClass(mode) != m_appliedLayout)
        applyScreenMode(mode);
    // A countdown step, a verdict, a new screen mode: the views paint the state again.
    repaintViews();
}

void CameraWgtBox::showMessage(const QString &text)
{
    if (m_message)
        m_message->showMessage(text);
}

void CameraWgtBox::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The first real size arrives after the grid was built: rows and columns even again.
    if (m_context.shownIndex < 0)
        EqualiseCameraGrid();
}
