#include "mojuwizard.h"

#include "camerawgt_datawidget.h"
#include "camerawgtbox.h"
#include "cammerwidget.h"
#include "dottomdockwidget.h"
#include "drawroiwidget.h"
#include "recordtrialform.h"
#include "floatslider.h"
#include "imagepickform.h"
#include "keypadhost.h"
#include "menubtnwidget.h"
#include "ngactionspage.h"
#include "notyetpage.h"
#include "look.h"
#include "messagebox.h"
#include "passwordbox.h"
#include "app/cyclecommands.h"
#include "present/cyclestatusmodel.h"
#include "present/imagepicklist.h"
#include "present/ngviewmodel.h"
#include "present/presenttexts.h"
#include "present/recordtrialrun.h"
#include "present/regioneditor.h"
#include "present/windowviews.h"
#include "questionbox.h"
#include "roiparampanel.h"
#include "stopspage.h"
#include "uitexts.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

MoJuWizard::MoJuWizard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MoJuWizard"));
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Top: the detection state at a glance, and what holds the machine.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("_lab_state"));
    m_stateLabel->setMinimumWidth(220);
    m_stateLabel->setAlignment(Qt::AlignCenter);
    m_safety = new QLabel(this);
    m_safety->setObjectName(QStringLiteral("_lab_safety"));
    m_safety->setAlignment(Qt::AlignCenter);
    m_safety->setWordWrap(true);
    m_safety->setMinimumHeight(kBannerMinHeight);
    m_safety->installEventFilter(this);  // its text fits the room it gets (fitBanner)
    // Settings restored from a copy wait for a setter: the button beside the banner that says so.
    m_confirmSettings = new QPushButton(this);
    m_confirmSettings->setObjectName(QStringLiteral("_btn_confirm_settings"));
    m_confirmSettings->setMinimumSize(200, 64);
    m_confirmSettings->hide();
    // In the NG alarm view: the day's stops, one tap away.
    m_stopsButton = new QPushButton(this);
    m_stopsButton->setObjectName(QStringLiteral("_btn_stops"));
    m_stopsButton->setMinimumSize(kStopsButtonWidth, kBannerMinHeight);
    m_stopsButton->setFocusPolicy(Qt::NoFocus);
    m_stopsButton->hide();
    top->addWidget(m_stateLabel);
    top->addWidget(m_safety, 1);
    top->addWidget(m_confirmSettings);
    top->addWidget(m_stopsButton);
    col->addLayout(top);
    // Under the banner: what to do now (hidden while production runs protected).
    m_nextStep = new QLabel(this);
    m_nextStep->setObjectName(QStringLiteral("_lab_nextstep"));
    m_nextStep->setAlignment(Qt::AlignCenter);
    m_nextStep->setWordWrap(true);
    m_nextStep->hide();
    col->addWidget(m_nextStep);

    // Middle: the camera panels and the menu column (built by attach()).
    m_middle = new QWidget(this);
    auto *row = new QHBoxLayout(m_middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    col->addWidget(m_middle, 1);

    m_message = new MessageBox(this);
    m_question = new QuestionBox(this);
    m_password = new PasswordBox(this);
    m_keypads = new KeypadHost(this);
    // The boxes keep to the corner of the menu column and the dock, off the middle of the
    // camera pictures (where the regions and their NG spots are).
    for (OverlayBox *box : {static_cast<OverlayBox *>(m_message), static_cast<OverlayBox *>(m_question),
                            static_cast<OverlayBox *>(m_password)})
        box->setPlace([this] { return rect().adjusted(0, 0, -kBoxMargin, -kBoxMargin); });

    m_task = new QTimer(this);
    m_task->setInterval(100);
    connect(m_task, &QTimer::timeout, this, &MoJuWizard::SlotLoopShowTask);
    m_task->start();
    refresh();
}

MoJuWizard::~MoJuWizard()
{
    // The boxes answer what is still open (no, cancelled) before the window goes.
    m_question->withdraw();
    m_password->withdraw();
}

void MoJuWizard::attach(WindowViews *views)
{
    if (m_views)
        return;
    m_views = views;
    m_model = views->status();
    auto *row = static_cast<QHBoxLayout *>(m_middle->layout());
    m_box = new CameraWgtBox(m_middle);
    m_box->setMessageBox(m_message);
    m_slider = new FloatSlider(this);
    m_slider->hide();
    m_box->attachSlider(m_slider);
    m_box->attach(*views);
    connect(m_box, &CameraWgtBox::sigLayoutChanged, this, &MoJuWizard::placeSlider);
    m_box->installEventFilter(this);  // the slider follows the box's size
    m_menu = new MenuBtnWidget(views->commands(), m_middle);
    m_ngActions = new NgActionsPage(views->commands(), m_menu->editorPage());
    auto *page = new QVBoxLayout(m_menu->editorPage());
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_ngActions);
    m_editor = new RegionEditor(*views, this, this);
    m_box->context()->editor = m_editor;
    m_regionPage = new DrawROIWidget(m_editor, views->commands(), m_menu->stack());
    m_regionPage->setCameras(views->cameraCount());
    m_regionPage->setSteps(m_editor->stepsPerCamera(), m_editor->machineType());
    m_menu->stack()->addWidget(m_regionPage);
    connect(m_editor, &RegionEditor::changed, this, &MoJuWizard::editorChanged);
    // The image browser drives the editor as its own selectors do; a refused choice puts the
    // browser back on the editor's.
    m_browser = new ImagePickForm(views->cameraCount(), m_editor->machineType(), QDir::currentPath(), this);
    m_browser->hide();
    connect(m_regionPage, &DrawROIWidget::sigBrowse, this, &MoJuWizard::showBrowser);
    // The record trial stands where the browser stands; one of the two at a time.
    m_trialRun = new RecordTrialRun(m_editor, views->commands(), QDir::currentPath(), this);
    m_trialForm = new RecordTrialForm(m_trialRun, this);
    m_trialForm->hide();
    connect(m_regionPage, &DrawROIWidget::sigTry, this, &MoJuWizard::showTrial);
    m_ngActions->setEditor(m_editor);
    m_menu->showPage(m_menu->stack()->currentIndex());  // the pages added ask for no room while hidden
    connect(m_ngActions, &NgActionsPage::sigBrowse, this, &MoJuWizard::showBrowser);
    connect(m_browser, &ImagePickForm::sourceChange, this, [this](int source) {
        if (m_editor->isOpen() && m_editor->pictureSource() != source)
            m_editor->chooseSource(source);
    });
    connect(m_browser, &ImagePickForm::cameraChange, this, [this](int camera) {
        if (!m_editor->isOpen() || m_editor->camera() == camera)
            return;
        if (!m_editor->chooseCamera(camera))
            m_browser->selectCamera(m_editor->camera());
    });
    connect(m_browser, &ImagePickForm::detectChange, this, [this](int step) {
        if (!m_editor->isOpen() || m_editor->step() == step)
            return;
        if (!m_editor->chooseStep(step) || m_editor->step() != step)
            m_browser->selectDetection(m_editor->step());
    });
    connect(m_browser, &ImagePickForm::imagePicked, this, [this](int, const QString &path) {
        if (!m_editor->showFile(path))
            m_browser->refresh();  // the folder as it is now
    });
    row->addWidget(m_box, 1);
    row->addWidget(m_menu);
    m_dock = new DottomDockWidget(*views, this);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_dock);
    // While regions are edited the parameter panel stands where the dock was.
    m_paramPanel = new RoiParamPanel(m_editor, this);
    m_paramPanel->hide();
    static_cast<QVBoxLayout *>(layout())->addWidget(m_paramPanel);
    connect(m_model, &CycleStatusModel::changed, this, &MoJuWizard::refresh);
    connect(views->ngView(), &NgViewModel::changed, this, &MoJuWizard::showNgTexts);
    connect(m_ngActions->addTemplateButton(), &QToolButton::clicked, this,
            [this] { m_views->ngView()->noteAddTemplate(m_box->shownIndex()); });
    m_stops = new StopsPage(this);
    connect(m_stopsButton, &QPushButton::clicked, this,
            [this] { m_stops->open(m_views->ngView()->todaysStops(QDateTime::currentMSecsSinceEpoch())); });
    CycleCommands *commands = views->commands();
    connect(m_confirmSettings, &QPushButton::clicked, this, [commands] { commands->confirmRestoredSettings(); });
    refresh();
}

// --- what the operator sees ---------------------------------------------------------------

const CycleState &MoJuWizard::shownState() const
{
    static const CycleState none;
    return m_model ? m_model->state() : none;
}

QPushButton *MoJuWizard::startStopButton() const
{
    return m_dock ? m_dock->startStopButton() : nullptr;
}

void MoJuWizard::showState(const CycleState &state)
{
    if (!m_model)
        return;
    m_model->setState(state);
    refresh();  // also when the state is the same: the language may have changed
}

void MoJuWizard::refresh()
{
    if (!m_model)
        return;
    const CycleState &s = m_model->state();

    m_stateLabel->setText(m_model->stateText());
    // A style sheet is costly to apply: only when the colour changes.
    const QString colour = QStringLiteral("color:%1;").arg(m_model->stateColor().name());
    if (m_stateLabel->styleSheet() != colour)
        m_stateLabel->setStyleSheet(colour);

    const QStringList lines = m_model->banner();
    const QString level = m_model->bannerIsFault() ? QStringLiteral("alarm")
                          : lines.isEmpty()        ? QStringLiteral("ok")
                                                   : QStringLiteral("hold");
    const QString banner = lines.isEmpty() ? Text(UiTexts::MachineSafe)
                                           : QStringLiteral("⚠  ") + lines.join(QStringLiteral("   ·   "));
    if (banner != m_safety->text()) {
        m_safety->setText(banner);
        if (m_safety->property("dense").toBool()) {
            m_safety->setProperty("dense", false);
            Look::restyle(m_safety);
        }
    }
    if (m_safety->property("level").toString() != level) {
        m_safety->setProperty("level", level);
        Look::restyle(m_safety);
    }
    const QString next = m_model->nextStep();
    if (m_nextStep->text() != next)
        m_nextStep->setText(next);
    m_nextStep->setVisible(!next.isEmpty());
    m_confirmSettings->setText(m_model->confirmSettingsText());
    m_stopsButton->setText(Text(PresentTexts::StopsButton));
    m_stopsButton->setVisible(s.screen == ScreenMode::NgAlarm);
    m_confirmSettings->setVisible(m_model->confirmSettingsShown());
    fitBanner();
    // A new NG stop opens the NG view on the camera the cycle shows (all of them, or the only one).
    const bool newNgStop = s.screen == ScreenMode::NgAlarm && s.ngStops != m_ngStopShown;
    if (s.screen == ScreenMode::NgAlarm)
        m_ngStopShown = s.ngStops;
    if (!layoutFor(s.screen) && newNgStop)
        ChangeCammer();
    showNgTexts();
    if (m_stops && m_stops->isVisible())
        m_stops->update(m_views->ngView()->todaysStops(QDateTime::currentMSecsSinceEpoch()));
    followEditing(s);
    if (m_regionPage) {
        m_regionPage->showResampleChoice(s.detection == DetectionState::Retraining);
        m_regionPage->refresh();  // the language may have changed
    }
    if (m_paramPanel && m_paramPanel->isVisible())
        m_paramPanel->refresh();

    // The result tables follow every published state: the results a state arrives with are
    // those of the step it judged (a camera publishes its results before the cycle its state),
    // so the table never lags behind the verdict it stands under.
    if (m_box)
        m_box->refreshNewResults();
}

bool MoJuWizard::eventFilter(QObject *watched, QEvent *event)
{
    // Later, once the layout has settled: a height set inside its resize would lay it out again
    // from within.
    if (watched == m_safety && event->type() == QEvent::Resize && !m_bannerFitQueued) {
        m_bannerFitQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_bannerFitQueued = false;
            fitBanner();
        }, Qt::QueuedConnection);
    }
    if (watched == m_box && event->type() == QEvent::Resize)
        placeSlider();
    return QWidget::eventFilter(watched, event);
}

void MoJuWizard::fitBanner()
{
    // The row's layout gives the word-wrapped banner the height of its hint, not the height its
    // width calls for. A text that needs more lines than that room is set smaller (also when it
    // would only just fit), and stays so until the text changes; then the row's least height
    // follows what the lines need at this width, so that none is cut. Before the window is laid
    // out the width means nothing yet.
    if (!m_safety->isVisible() || m_safety->width() < kBannerMinWidth)
        return;
    const QRect room = m_safety->contentsRect();
    auto needed = [this, &room] {
        return m_safety->fontMetrics()
            .boundingRect(QRect(0, 0, room.width(), kUnbounded), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop,
                          m_safety->text())
            .height();
    };
    if (!m_safety->property("dense").toBool() && needed() > room.height() - kBannerSlack) {
        m_safety->setProperty("dense", true);
        Look::restyle(m_safety);
    }
    const int frame = m_safety->height() - room.height();  // the style's padding
    const int height = qBound(kBannerMinHeight, needed() + frame, kBannerMaxHeight);
    if (m_safety->minimumHeight() != height)
        m_safety->setMinimumHeight(height);
}

bool MoJuWizard::layoutFor(ScreenMode mode)
{
    // A verdict shown keeps the monitoring layout: only the NG alarm view and editing change it.
    const int layoutClass = mode == ScreenMode::ResultShown ? int(ScreenMode::Monitoring) : int(mode);
    if (layoutClass == m_layoutMode)
        return false;
    const bool first = m_layoutMode < 0;
    m_layoutMode = layoutClass;
    const bool alarmOrEditing = mode == ScreenMode::NgAlarm || mode == ScreenMode::Editing;
    // The dock goes in the NG alarm view and while regions are edited; the menu column then
    // shows the alarm's actions, or what ends the editing (after a re-sampling: take or
    // discard the new templates) — never the alarm's actions outside an NG stop.
    if (m_dock)
        m_dock->setVisible(!alarmOrEditing);
    if (m_paramPanel)
        m_paramPanel->setVisible(mode == ScreenMode::Editing);
    if (m_menu)
        m_menu->showPage(mode == ScreenMode::NgAlarm ? kNgActionsPage : mode == ScreenMode::Editing ? kEditingPage : kMainPage);
    if (m_box) {
        m_box->setPictureSource(mode == ScreenMode::NgAlarm ? 1 : -1);
        m_box->applyScreenMode(mode);
    }
    // The window opens on every camera (the box told the cycle so when it was attached; the
    // state read here may not carry that yet); later layouts follow the cycle's shown camera.
    if (first && mode != ScreenMode::NgAlarm && mode != ScreenMode::Editing && m_box) {
        m_box->slotChangeCameraLayout(-1);
        placeSlider();
    } else {
        ChangeCammer();
    }
    return true;
}

void MoJuWizard::followEditing(const CycleState &s)
{
    if (!m_editor || !m_views)
        return;
    const bool editing = s.screen == ScreenMode::Editing;
    const bool ngView = s.screen == ScreenMode::NgAlarm;
    CycleCommands *commands = m_views->commands();
    // The NG alarm view has the editor open on the alarm (a new stop opens it anew).
    const bool wanted = editing || ngView;
    if (wanted == m_editor->isOpen() && (!ngView || (m_editor->ngView() && s.ngStops == m_editorStop))) {
        // The NG alarm view's camera is the one its panels show.
        if (ngView && m_editor->camera() != s.shownCamera)
            m_editor->chooseCamera(s.shownCamera);
        return;
    }
    if (m_editor->isOpen()) {
        const bool wasEditing = !m_editor->ngView();
        m_editor->close();
        if (wasEditing && commands) {
            commands->setPagesOpen(false);
            // Monitoring again on every camera, as before the editor chose one.
            if (!ngView) {
                m_box->slotChangeCameraLayout(-1);
                commands->showCamera(s.cameraCount);
            }
        }
    }
    if (!wanted)
        return;
    QVector<bool> enabled;
    for (int c = 0; c < m_views->cameraCount(); ++c)
        enabled << (m_box->panel(c) && m_box->panel(c)->isEnabled());
    if (ngView) {
        m_editorStop = s.ngStops;
        m_editor->openFor(*m_views, s, enabled, true);
        return;
    }
    m_editor->openFor(*m_views, s, enabled);
    if (commands)
        commands->setPagesOpen(true);
    editorChanged();
}

void MoJuWizard::showBrowser(bool show)
{
    if (!m_browser || !m_editor)
        return;
    if (!show || !m_editor->isOpen()) {
        m_browser->hide();
        return;
    }
    if (m_regionPage && m_regionPage->tryButton()->isChecked())
        m_regionPage->tryButton()->setChecked(false);  // hides the record trial
    if (m_trialForm)
        m_trialForm->hide();
    // Beside the page, on the editor's choice.
    placeBeside(m_browser, ImagePickForm::kWidth);
    if (m_browser->source() != m_editor->pictureSource())
        m_browser->selectSource(m_editor->pictureSource());
    if (m_browser->camera() != m_editor->camera())
        m_browser->selectCamera(m_editor->camera());
    if (m_browser->detection() != m_editor->step())
        m_browser->selectDetection(m_editor->step());
    m_browser->refresh();
    m_browser->show();
    m_browser->raise();
}

void MoJuWizard::placeBeside(QWidget *window, int width)
{
    window->setFixedHeight(qMax(0, height() - kBrowserMargin));
    const QPoint pageLeft = m_menu->mapToGlobal(QPoint(0, 0));
    window->move(pageLeft.x() - width, mapToGlobal(QPoint(0, kBrowserMargin / 2)).y());
}

void MoJuWizard::showTrial(bool show)
{
    if (!m_trialForm || !m_editor)
        return;
    if (!show || !m_editor->isOpen()) {
        m_trialForm->hide();
        return;
    }
    if (m_regionPage && m_regionPage->browseButton()->isChecked())
        m_regionPage->browseButton()->setChecked(false);  // hides the browser
    if (m_browser)
        m_browser->hide();
    placeBeside(m_trialForm, RecordTrialForm::kWidth);
    m_trialForm->show();
    m_trialForm->raise();
}

void MoJuWizard::editorChanged()
{
    if (m_browser && m_browser->isVisible() && !(m_editor && m_editor->isOpen()))
        m_browser->hide();
    // Closing the editor ends the record trial (its run cancels itself) and hides its window.
    if (m_trialForm && !(m_editor && m_editor->isOpen())) {
        m_trialForm->hide();
        if (m_regionPage && m_regionPage->tryButton()->isChecked())
            m_regionPage->tryButton()->setChecked(false);
    }
    if (!m_box || !m_editor || !m_editor->isOpen())
        return;
    if (m_browser && m_browser->isVisible() && m_browser->source() != m_editor->pictureSource())
        m_browser->selectSource(m_editor->pictureSource());
    if (m_box->context()->pictureSource != m_editor->pictureSource())
        m_box->setPictureSource(m_editor->pictureSource());
    // In the NG alarm view the editor's page and the parameter panel stand in the alarm's
    // actions' place while the templates of the camera shown are drawn on.
    if (m_editor->ngView() && m_menu && m_paramPanel) {
        const bool drawing = m_editor->current() && m_editor->pictureSource() == CameraViewScene::SourceTemplate;
        const int page = drawing ? kEditingPage : kNgActionsPage;
        if (m_menu->stack()->currentIndex() != page)
            m_menu->showPage(page);
        m_paramPanel->setVisible(drawing);
    }
    const int camera = m_editor->camera() < m_editor->cameraCount() ? m_editor->camera() : -1;
    // In the NG alarm view the panels choose the camera (a tap), the editor follows them.
    if (!m_editor->ngView() && m_box->shownIndex() != camera) {
        m_box->slotChangeCameraLayout(camera);
        if (m_views && m_views->commands())
            m_views->commands()->showCamera(camera < 0 ? m_editor->cameraCount() : camera);
    }
    placeSlider();
    // Each panel names the template or NG picture it shows (the NG alarm view names its own).
    if (!m_editor->ngView())
        for (int c = 0; c < m_box->panels().size(); ++c)
            m_box->panels()[c]->setInfo(m_editor->pictureInfo(c));
    m_box->repaintViews();
}

void MoJuWizard::ChangeCammer()
{
    if (!m_box || !m_model)
        return;
    const CycleState &s = m_model->state();
    m_box->slotChangeCameraLayout(s.shownCamera >= s.cameraCount ? -1 : s.shownCamera);
    placeSlider();
    m_box->MScaleSetToMin();
}

void MoJuWizard::placeSlider()
{
    if (!m_slider || !m_box)
        return;
    // Zoom and pan belong to a camera shown alone, on any picture but the templates being drawn on.
    const bool alone = m_box->shownIndex() >= 0;
    m_slider->setVisible(alone && m_box->context()->pictureSource != CameraViewScene::SourceTemplate);
    if (!m_slider->isVisible())
        return;
    // Across the lower part of the picture shown alone (not over its result table).
    const CameraWgt_DataWidget *panel = m_box->panel(m_box->shownIndex());
    const QWidget *picture = panel ? static_cast<const QWidget *>(panel->view()) : m_box;
    const QRect area(picture->mapTo(this, QPoint(0, 0)), picture->size());
    m_slider->resize(qMin(kSliderWidth, area.width() - 2 * kSliderGap), m_slider->sizeHint().height());
    m_slider->move(area.left() + (area.width() - m_slider->width()) / 2, area.bottom() - kSliderGap - m_slider->height());
    m_slider->raise();
}

void MoJuWizard::SlotLoopShowTask()
{
    if (m_box)
        m_box->updateStatus();
    if (m_views)
        m_views->ngView()->poll();  // a re-detection that is still NG publishes no new state
}

void MoJuWizard::showNgTexts()
{
    if (!m_views || !m_ngActions || !m_box)
        return;
    const NgViewModel *ng = m_views->ngView();
    if (!ng->active())
        return;
    m_ngActions->showTexts(ng->title(), ng->hint(m_box->shownIndex()), ng->feedback());
}

// --- ScreenDialogs ------------------------------------------------------------------------

void MoJuWizard::showMessage(const QString &text)
{
    m_message->showMessage(text);
}

void MoJuWizard::hideMessage()
{
    m_message->hideMessage();
}

void MoJuWizard::ask(const QString &text, Answer answer)
{
    m_question->ask(text, std::move(answer));
}

void MoJuWizard::askPassword(PasswordAnswer answer, const QString &notice)
{
    m_password->askPassword(std::move(answer), notice);
}
