/*
 * Builds one camera's panel: a stack of two title pages above a content area that holds the camera
 * view, inside a dark room, and the result table, arranged by setSideBySide(). fitView() keeps the
 * view centred in its room at the picture's aspect ratio. The event filter triggers it when the
 * room is resized and when a paint shows a picture whose size differs from the last one fitted.
 * The hide button floats over the view's right edge and is placed again on panel resizes, view
 * moves and resizes, and model changes. The model and NG view signals drive stateChanged(), which
 * also sets the editing page's information text.
 */
#include "camerawgt_datawidget.h"

#include "camerareportform.h"
#include "camerawgt_datawidget_title_normal.h"
#include "camerawgt_datawidget_title_setroi.h"
#include "cammerwidget.h"
#include "multiplebtngroup.h"
#include "present/camerapanelsource.h"
#include "present/cyclestatusmodel.h"
#include "present/ngviewmodel.h"
#include "present/presenttexts.h"
#include "present/regioneditor.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

CameraWgt_DataWidget::CameraWgt_DataWidget(int camera, CameraPanelContext *context, QWidget *parent)
    : QWidget(parent), m_camera(camera), m_context(context)
{
    setObjectName(QStringLiteral("CameraWgt_DataWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    m_titles = new QStackedWidget(this);
    m_titles->setFixedHeight(CameraWgt_DataWidget_Title::kHeight);
    m_normal = new CameraWgt_DataWidget_Title_Normal(camera, context, m_titles);
    m_setRoi = new CameraWgt_DataWidget_Title_SetROI(camera, context, m_titles);
    m_titles->addWidget(m_normal);
    m_titles->addWidget(m_setRoi);
    col->addWidget(m_titles);

    m_content = new QWidget(this);
    col->addWidget(m_content, 1);
    // The picture keeps its shape (a round pin stays round): the view is fitted into this room.
    m_viewRoom = new QWidget(m_content);
    m_viewRoom->setObjectName(QStringLiteral("_viewRoom"));
    m_viewRoom->setAttribute(Qt::WA_StyledBackground);
    m_viewRoom->setStyleSheet(QStringLiteral("QWidget#_viewRoom { background-color: #11161A; }"));
    m_viewRoom->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_viewRoom->setMinimumSize(160, 90);
    // The room is watched so that its resizes refit the view, and the view so that its moves,
    // resizes and paints re-place the button and catch a new picture shape.
    m_viewRoom->installEventFilter(this);
    m_view = new CammerWidget(camera, context, m_viewRoom);
    m_view->installEventFilter(this);
    m_table = new CameraReportForm(m_content);
    // m_contentLayout is still null here, so setSideBySide always builds this first layout.
    setSideBySide(false);

    // The button's parent is the panel itself rather than m_content, so no layout takes it and it
    // can be moved over the view freely.
    m_hide = new QPushButton(QStringLiteral("◀"), this);
    m_hide->setObjectName(QStringLiteral("btn_hide"));
    m_hide->setFixedSize(kHideWidth, kHideHeight);
    m_hide->setFocusPolicy(Qt::NoFocus);
    m_hide->setStyleSheet(QStringLiteral(
        "QPushButton#btn_hide{min-width:0;min-height:0;padding:0;border:none;border-radius:6px;font-size:28px;"
        "color:white;background-color:rgba(112,112,112,200);}"
        "QPushButton#btn_hide:hover{background-color:rgba(38,135,242,220);}"
        "QPushButton#btn_hide:pressed{background-color:#FFC107;color:#2687F2;}"));
    connect(m_hide, &QPushButton::clicked, this, [this] {
        // Toggles the table. The arrow points left while the table shows and right while it is
        // hidden.
        m_table->setVisible(m_table->isHidden());
        m_hide->setText(m_table->isHidden() ? QStringLiteral("▶") : QStringLiteral("◀"));
    });

    connect(m_view, &CammerWidget::sigChangeCameraLayout, this, &CameraWgt_DataWidget::sigChangeCameraLayout);
    for (CameraWgt_DataWidget_Title *t : {static_cast<CameraWgt_DataWidget_Title *>(m_normal),
                                          static_cast<CameraWgt_DataWidget_Title *>(m_setRoi)})
        connect(t->selector(), &MultipleBtnGroup::sigClicked, this, &CameraWgt_DataWidget::selectorClicked);
    // The camera box of the NG alarm view: this camera alone, or all cameras again.
    connect(m_setRoi, &CameraWgt_DataWidget_Title_SetROI::sigCameraLabelPressed, this, [this] {
        // Only in the NG alarm screen: pressing the label of the panel already shown alone asks
        // for -1 (all cameras), otherwise for this camera alone.
        if (m_context->model && m_context->model->state().screen == ScreenMode::NgAlarm)
            emit sigChangeCameraLayout(m_context->shownIndex == m_camera ? -1 : m_camera);
    });
    // Without a model or NG view nothing calls stateChanged later; the direct call below still
    // places the button once to match the current state.
    if (m_context->model)
        connect(m_context->model, &CycleStatusModel::changed, this, &CameraWgt_DataWidget::stateChanged);
    if (m_context->ngView)
        connect(m_context->ngView, &NgViewModel::changed, this, &CameraWgt_DataWidget::stateChanged);
    stateChanged();
}

void CameraWgt_DataWidget::setSource(CameraPanelSource *source)
{
    m_source = source;
    m_view->setSource(source);
    m_normal->setSource(source);
    m_setRoi->setSource(source);
}

void CameraWgt_DataWidget::setCameraCount(int count, std::function<bool(int)> isEnabled)
{
    m_isEnabled = std::move(isEnabled);
    m_normal->setCameraCount(count);
    m_setRoi->setCameraCount(count);
}

CameraWgt_DataWidget_Title *CameraWgt_DataWidget::currentTitle() const
{
    return static_cast<CameraWgt_DataWidget_Title *>(m_titles->currentWidget());
}

void CameraWgt_DataWidget::setSideBySide(bool sideBySide)
{
    if (m_contentLayout && sideBySide == m_sideBySide)
        return;
    m_sideBySide = sideBySide;
    // m_content can carry only one layout, so the old one is deleted before the new one is
    // installed on it. The view room and the table stay children of m_content, and the new layout
    // takes them again.
    delete m_contentLayout;
    if (sideBySide) {
        auto *row = new QHBoxLayout(m_content);
        row->addWidget(m_viewRoom, 2);
        // The table takes the row's height, which is the image's: it grows and shrinks with it.
        row->addWidget(m_table, 1);
        m_contentLayout = row;
        // Side by side, the table's height follows the row, so the 200-pixel minimum is dropped;
        // stacked below the image, the table gets the minimum back.
        m_table->setMinimumHeight(0);
    } else {
        auto *col = new QVBoxLayout(m_content);
        col->addWidget(m_viewRoom, 1);
        col->addWidget(m_table);
        m_contentLayout = col;
        m_table->setMinimumHeight(CameraReportForm::kMinimumHeight);
    }
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(1);
}

void CameraWgt_DataWidget::setSingleCamera(bool single)
{
    currentTitle()->setSingleCamera(single);
}

void CameraWgt_DataWidget::applyScreenMode(ScreenMode mode)
{
    const bool monitoring = mode == ScreenMode::Monitoring || mode == ScreenMode::ResultShown;
    m_titles->setCurrentIndex(monitoring ? PageNormal : PageSetRoi);
    m_table->setVisible(monitoring);
    // Resets the arrow to the shown state, since the table was just shown or hidden directly
    // rather than through the button.
    m_hide->setText(QStringLiteral("◀"));
    // A non-negative shownIndex means one camera is shown alone; -1, as the label handler asks
    // for, means all cameras.
    setSingleCamera(m_context->shownIndex >= 0);
    placeHideButton();
}

void CameraWgt_DataWidget::setInfo(const QString &text)
{
    m_setRoi->setInfo(text);
    m_titles->setCurrentIndex(PageSetRoi);
    setSingleCamera(m_context->shownIndex >= 0);
}

void CameraWgt_DataWidget::refreshResults(int step, bool force)
{
    // The results compare by shared pointer identity. For example, the same pointer, step 2 and
    // force false return at once, while a new pointer or a new step rebuilds the rows. Without a
    // source the pointer stays null.
    std::shared_ptr<const void> results;
    if (m_source)
        results = m_source->results();
    if (!force && results == m_tableResults && step == m_tableStep)
        return;
    m_tableResults = std::move(results);
    m_tableStep = step;
    m_table->setRows(m_source ? m_source->resultRows(step) : QVector<ResultTableModel::Row>());
}

void CameraWgt_DataWidget::selectorClicked(int id)
{
    // kAllCameras is never refused, and without an isEnabled callback every camera is accepted.
    if (id != MultipleBtnGroup::kAllCameras && m_isEnabled && !m_isEnabled(id)) {
        emit sigMessage(tr("此相机未启用！"));
        return;
    }
    emit sigChangeCameraLayout(id);
}

void CameraWgt_DataWidget::stateChanged()
{
    // The branches below are tried in order, so an active NG view wins over retraining, which wins
    // over an open editor. When none applies, the info text is left as it was.
    placeHideButton();
    // The NG alarm view names each panel's picture: the stop's NG picture, OK, or cleared.
    if (m_context->ngView && m_context->ngView->active())
        m_setRoi->setInfo(m_context->ngView->panelInfo(m_camera));
    // After a re-sampling the pictures shown are the new templates.
    else if (m_context->model && m_context->model->state().screen == ScreenMode::Editing &&
             m_context->model->state().detection == DetectionState::Retraining)
        m_setRoi->setInfo(Text(PresentTexts::PanelNewTemplate));
    // While regions are edited: which template or NG picture the view shows.
    else if (m_context->editor && m_context->editor->isOpen())
        m_setRoi->setInfo(m_context->editor->pictureInfo(m_camera));
}

void CameraWgt_DataWidget::placeHideButton()
{
    // Without a model the panel counts as monitoring, so the button shows.
    const ScreenMode mode = m_context->model ? m_context->model->state().screen : ScreenMode::Monitoring;
    const bool monitoring = mode == ScreenMode::Monitoring || mode == ScreenMode::ResultShown;
    // At the right edge of the image, vertically centred, above it.
    const QRect v(m_view->mapTo(this, QPoint(0, 0)), m_view->size());
    // For example, a view at (10, 30) of 400 x 300 with a 56 x 96 button gives x = 409 + 1 − 56 =
    // 354 and y = 30 + (300 − 96) / 2 = 132.
    m_hide->move(v.right() + 1 - m_hide->width(), v.top() + (v.height() - m_hide->height()) / 2);
    // Visibility is changed only when it differs. raise() keeps the button stacked above the
    // content area that holds the view.
    if (m_hide->isHidden() == monitoring)
        m_hide->setVisible(monitoring);
    m_hide->raise();
}

void CameraWgt_DataWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHideButton();
}

void CameraWgt_DataWidget::fitView()
{
    const QSize room = m_viewRoom->size();
    const QSize picture = m_view->pictureSize();
    // Recorded before the validity check, so an invalid or empty picture also counts as fitted and
    // does not queue another fit on every paint.
    m_fittedPicture = picture;
    QRect target(QPoint(0, 0), room);
    if (picture.isValid() && !picture.isEmpty() && !room.isEmpty()) {
        // For example, a room of 800 x 600 and a picture of 1920 x 1080 give 800 x 450, placed at
        // (0, 75).
        const QSize fitted = picture.scaled(room, Qt::KeepAspectRatio);
        target = QRect(QPoint((room.width() - fitted.width()) / 2, (room.height() - fitted.height()) / 2), fitted);
    }
    if (m_view->geometry() != target)
        m_view->setGeometry(target);
}

bool CameraWgt_DataWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewRoom && event->type() == QEvent::Resize)
        fitView();
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeHideButton();
    }
    // A picture of another shape (the first one, another camera mode, a record picture): the
    // view takes its shape after this paint.
    if (watched == m_view && event->type() == QEvent::Paint && m_view->pictureSize() != m_fittedPicture)
        QMetaObject::invokeMethod(this, &CameraWgt_DataWidget::fitView, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
