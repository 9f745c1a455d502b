/*
 * Builds the region editor's side panel and keeps each button's text, highlight and enabled state
 * in step with the RegionEditor. The constructor lays out a title and info line, camera and step
 * grids, two tabs over a stack of two pages (area tools; picture sources and templates), a busy
 * banner and the end buttons, and wires most buttons straight to editor slots. refresh rereads the
 * editor and reapplies every text and state. It runs on the editor's changed signal and after each
 * local choice, so texts are set there rather than at creation.
 */
#include "drawroiwidget.h"

#include "app/cyclecommands.h"
#include "look.h"
#include "present/cameraviewpainter.h"
#include "present/editortexts.h"
#include "present/presenttexts.h"
#include "present/regioneditor.h"
#include "uitexts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace {
// The camera buttons per row, and the page indexes of the two button groups.
constexpr int kCamerasPerRow = 3;
// These are m_groups page indexes and must follow the order in which the pages are added below:
// areas first, pictures second, so the stack starts on the areas.
constexpr int kAreasGroup = 0;
constexpr int kPicturesGroup = 1;
} // namespace

DrawROIWidget::DrawROIWidget(RegionEditor *editor, CycleCommands *commands, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_commands(commands)
{
    setObjectName(QStringLiteral("DrawROIWidget"));
    setAttribute(Qt::WA_StyledBackground);
    // The choose property and the checked state of the two toggle buttons (browse, try) share one
    // cyan highlight; refresh sets choose to mark the chosen button of every other group.
    setStyleSheet(QStringLiteral(
        "QWidget#DrawROIWidget { background-color: #1B2126; }"
        "QLabel#_lab_editortitle { color: #1B2126; background-color: #00E5FF; font-size: 19px; font-weight: bold;"
        " padding: 4px 2px; }"
        "QLabel#_lab_editorinfo { color: #ffffff; font-size: 17px; }"
        "QLabel#_lab_editorbusy { color: #1B2126; background-color: #FFC107; font-size: 18px; font-weight: bold;"
        " padding: 8px; border-radius: 6px; }"
        "QPushButton { border: none; border-radius: 6px; background-color: #4F5963; color: #ffffff;"
        " font-size: 17px; font-weight: bold; padding: 2px 4px; min-height: 44px; min-width: 40px; }"
        "QPushButton[choose=\"true\"] { background-color: #00E5FF; color: #1B2126; }"
        "QPushButton:checked { background-color: #00E5FF; color: #1B2126; }"
        "QPushButton:disabled { background-color: #2C343A; color: #7A868F; }"
        "QPushButton#pBtnSave, QPushButton#pCButtonReturn, QPushButton#pBtnReCheck { background-color: #2687F2; }"
        "QPushButton#pBtnDiscard { background-color: #D32F2F; }"
        "QPushButton:pressed { background-color: #FFC107; color: #1B2126; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("_lab_editortitle"));
    // One line each: a wrapped label asks for the height of its narrowest layout.
    m_title->setAlignment(Qt::AlignCenter);
    col->addWidget(m_title);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("_lab_editorinfo"));
    m_info->setAlignment(Qt::AlignCenter);
    col->addWidget(m_info);

    // The camera and step grids start empty; setCameras and setSteps fill them and replace their
    // buttons on each call.
    m_cameraGrid = new QGridLayout;
    m_cameraGrid->setSpacing(6);
    col->addLayout(m_cameraGrid);
    m_stepGrid = new QGridLayout;
    m_stepGrid->setSpacing(6);
    col->addLayout(m_stepGrid);

    // The two groups of buttons.
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(6);
    // The tabs sit on the panel itself, outside the stack, so both stay visible whichever group is
    // shown.
    m_areasTab = button(this, "pBtnGroupAreas");
    m_picturesTab = button(this, "pBtnGroupPictures");
    tabs->addWidget(m_areasTab);
    tabs->addWidget(m_picturesTab);
    col->addLayout(tabs);
    m_groups = new QStackedWidget(this);
    col->addWidget(m_groups, 1);

    auto *areas = new QWidget(m_groups);
    auto *areaGrid = new QGridLayout(areas);
    areaGrid->setContentsMargins(0, 0, 0, 0);
    areaGrid->setSpacing(6);
    m_rectangle = button(areas, "pBtnDrawRect");
    m_circle = button(areas, "pBtnDrawCircle");
    m_polygon = button(areas, "pBtnDrawPolygon");
    m_freeHand = button(areas, "pBtnDrawHand");
    m_copy = button(areas, "pBtnCopyArea");
    m_delete = button(areas, "pBtnDeleteROI");
    m_deleteAll = button(areas, "pBtnDeleteAllROI");
    m_undo = button(areas, "pBtnUndo");
    m_redo = button(areas, "pBtnRedo");
    // The buttons are laid out row by row: button i goes to row i / kColumns and column i %
    // kColumns, so with three columns the undo button, index 7, lands at row 2, column 1.
    const QVector<QPushButton *> areaButtons{m_rectangle, m_circle, m_polygon, m_freeHand, m_copy,
                                             m_delete,    m_deleteAll, m_undo, m_redo};
    for (int i = 0; i < areaButtons.size(); ++i)
        areaGrid->addWidget(areaButtons[i], i / kColumns, i % kColumns);
    growButtons(areas);
    m_groups->addWidget(areas);

    auto *pictures = new QWidget(m_groups);
    auto *pictureGrid = new QGridLayout(pictures);
    pictureGrid->setContentsMargins(0, 0, 0, 0);
    pictureGrid->setSpacing(6);
    // Sources and the browser in two rows; browsing and deleting the templates; adding one.
    for (int source = 0; source < kSources; ++source) {
        // The loop index is the source number. It is passed to chooseSource, and refresh marks the
        // button at index pictureSource(), so the buttons must follow the source numbering. With
        // three columns, source 3 sits at row 1, column 0, which leaves row 1, column 2 for the
        // browser.
        QPushButton *b = button(pictures, "pBtnSource");
        b->setProperty("source", source);
        m_sourceButtons << b;
        pictureGrid->addWidget(b, source / kColumns, source % kColumns);
        connect(b, &QPushButton::clicked, this, [this, source] {
            m_editor->chooseSource(source);
            // The records are chosen file by file in the browser.
            if (source == CameraViewScene::SourceOkRecord || source == CameraViewScene::SourceNgRecord)
                emit sigBrowse(true);
        });
    }
    m_browse = button(pictures, "pBtnBrowse");
    // Browse and try are toggles whose toggled signal passes the checked state on, so sigBrowse
    // and sigTry carry true on check and false on uncheck.
    m_browse->setCheckable(true);
    pictureGrid->addWidget(m_browse, 1, 2);
    m_previous = button(pictures, "pBtnTempLast");
    m_next = button(pictures, "pBtnTempNext");
    m_deleteTemplate = button(pictures, "pBtnTempDeleteCur");
    m_deleteAllTemplates = button(pictures, "pBtnTempDeleteAll");
    m_addTemplate = button(pictures, "pBtnAddTemp");
    pictureGrid->addWidget(m_previous, 2, 0);
    pictureGrid->addWidget(m_next, 2, 1);
    pictureGrid->addWidget(m_deleteTemplate, 2, 2);
    pictureGrid->addWidget(m_deleteAllTemplates, 3, 0, 1, 2);
    pictureGrid->addWidget(m_addTemplate, 3, 2);
    // The edited areas tried on the step's record, in a window beside the page.
    m_try = button(pictures, "pBtnTryRecord");
    m_try->setCheckable(true);
    pictureGrid->addWidget(m_try, 4, 0, 1, kColumns);
    growButtons(pictures);
    m_groups->addWidget(pictures);

    // The busy banner stays hidden until refresh finds the editor busy.
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("_lab_editorbusy"));
    m_busy->setAlignment(Qt::AlignCenter);
    m_busy->hide();
    col->addWidget(m_busy);

    auto *end = new QHBoxLayout;
    end->setSpacing(6);
    m_save = button(this, "pBtnSave");
    m_recheck = button(this, "pBtnReCheck");
    m_return = button(this, "pCButtonReturn");
    m_discard = button(this, "pBtnDiscard");
    end->addWidget(m_save);
    end->addWidget(m_recheck);
    end->addWidget(m_discard);
    end->addWidget(m_return);
    col->addLayout(end);

    // Only the group shown asks for room (the page fits 768 px).
    auto showGroup = [this](int group) {
        m_groups->setCurrentIndex(group);
        // Pages not shown get an Ignored vertical policy, so the stack's height follows only the
        // shown page rather than the taller of the two.
        for (int i = 0; i < m_groups->count(); ++i)
            m_groups->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                               i == group ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        // refresh then moves the tab highlight to the group now shown.
        refresh();
    };
    connect(m_areasTab, &QPushButton::clicked, this, [showGroup] { showGroup(kAreasGroup); });
    connect(m_picturesTab, &QPushButton::clicked, this, [showGroup] { showGroup(kPicturesGroup); });
    // The pictures page is not shown at first, so it starts ignored to match; the areas page keeps
    // its Preferred default.
    pictures->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The area and template buttons call the editor directly; the panel follows through the
    // editor's changed signal connected below.
    connect(m_rectangle, &QPushButton::clicked, m_editor, &RegionEditor::drawRectangle);
    connect(m_circle, &QPushButton::clicked, m_editor, &RegionEditor::drawCircle);
    connect(m_polygon, &QPushButton::clicked, m_editor, &RegionEditor::drawPolygon);
    connect(m_freeHand, &QPushButton::clicked, m_editor, &RegionEditor::drawFreeHand);
    connect(m_copy, &QPushButton::clicked, m_editor, &RegionEditor::copyArea);
    connect(m_delete, &QPushButton::clicked, m_editor, &RegionEditor::deleteArea);
    connect(m_deleteAll, &QPushButton::clicked, m_editor, &RegionEditor::deleteAllAreas);
    connect(m_undo, &QPushButton::clicked, m_editor, &RegionEditor::undo);
    connect(m_redo, &QPushButton::clicked, m_editor, &RegionEditor::redo);
    connect(m_previous, &QPushButton::clicked, m_editor, &RegionEditor::templatePrevious);
    connect(m_next, &QPushButton::clicked, m_editor, &RegionEditor::templateNext);
    connect(m_deleteTemplate, &QPushButton::clicked, m_editor, &RegionEditor::deleteTemplate);
    connect(m_deleteAllTemplates, &QPushButton::clicked, m_editor, &RegionEditor::deleteAllTemplates);
    connect(m_addTemplate, &QPushButton::clicked, m_editor, &RegionEditor::addAsTemplate);
    connect(m_browse, &QPushButton::toggled, this, &DrawROIWidget::sigBrowse);
    connect(m_try, &QPushButton::toggled, this, &DrawROIWidget::sigTry);
    // A plain save passes an empty follow-up; the follow-ups below ignore the bool the editor
    // hands them.
    connect(m_save, &QPushButton::clicked, this, [this] { m_editor->save({}); });
    // In the NG alarm view: save (the question when something changed), then the stopped step
    // is judged again on every camera with the regions as they now run.
    connect(m_recheck, &QPushButton::clicked, this, [this] {
        // The follow-up holds the commands pointer by value rather than this, and redetects
        // whatever bool the save reports, or does nothing without commands.
        CycleCommands *commands = m_commands;
        m_editor->save([commands](bool) {
            if (commands)
                commands->redetect();
        });
    });
    // Return saves first (the question when something changed). It then leaves the editing
    // screen (after a re-sampling that takes the new templates); in the NG alarm view it goes
    // back to the live picture and the alarm's actions.
    connect(m_return, &QPushButton::clicked, this, [this] {
        CycleCommands *commands = m_commands;
        RegionEditor *editor = m_editor;
        // Whether the editor is in the NG alarm view is read at the press, before saving. Inside
        // the follow-up the editor is checked again to be still open and in that view before the
        // live picture is chosen.
        const bool ngView = editor->ngView();
        editor->save([commands, editor, ngView](bool) {
            if (ngView) {
                if (editor->isOpen() && editor->ngView())
                    editor->chooseSource(CameraViewScene::SourceLive);
            } else if (commands) {
                commands->closeRegionEditor();
            }
        });
    });
    connect(m_discard, &QPushButton::clicked, this, [this] {
        // The editor discards first, then the commands discard the re-sampling; without commands
        // only the editor's part happens.
        m_editor->discard();
        if (m_commands)
            m_commands->discardResample();
    });
    // Any change the editor reports reruns refresh, and the constructor runs it once so every text
    // is set before the panel is first shown.
    connect(m_editor, &RegionEditor::changed, this, &DrawROIWidget::refresh);
    refresh();
}

// Every button gets a fixed height of at least kButtonHeight, stretches across its cell and takes
// no focus, so a tap leaves no focus frame.
QPushButton *DrawROIWidget::button(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(kButtonHeight);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void DrawROIWidget::growButtons(QWidget *group)
{
    // A taller panel gives the group's buttons its room, up to a height still easy to aim at;
    // what is left stays below them.
    for (QPushButton *b : group->findChildren<QPushButton *>()) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setMaximumHeight(kButtonMaxHeight);
    }
    group->layout()->setAlignment(Qt::AlignTop);
}

// Marks at most one button of the group: the chosen one if it belongs to the group, and none when
// chosen is null.
void DrawROIWidget::choose(QPushButton *chosen, const QVector<QPushButton *> &group)
{
    for (QPushButton *b : group) {
        const bool on = b == chosen;
        // Only buttons whose flag changes are restyled, since style rules on a dynamic property
        // are not reapplied by setting it.
        if (b->property("choose").toBool() != on) {
            b->setProperty("choose", on);
            Look::restyle(b);
        }
    }
}

// Rebuilds the camera buttons: one per camera and a last one for all cameras, whose index c ==
// count is passed to chooseCamera as it is. A count of 3 gives four buttons, the fourth at row 1,
// column 0.
void DrawROIWidget::setCameras(int count)
{
    // Deleting the old buttons also takes them out of the grid.
    qDeleteAll(m_cameraButtons);
    m_cameraButtons.clear();
    // One camera needs no choice.
    if (count <= 1)
        return;
    for (int c = 0; c <= count; ++c) {
        QPushButton *b = button(this, c < count ? "camera_btn" : "camera_btn_all");
        m_cameraButtons << b;
        m_cameraGrid->addWidget(b, c / kCamerasPerRow, c % kCamerasPerRow);
        connect(b, &QPushButton::clicked, this, [this, c] {
            m_editor->chooseCamera(c);
            refresh();  // a refused choice shows the camera edited again
        });
    }
    refresh();
}

// Rebuilds the step buttons two to a row, so step 3 goes to row 1, column 1. The machine type is
// kept for the step names refresh shows.
void DrawROIWidget::setSteps(int count, int machineType)
{
    qDeleteAll(m_stepButtons);
    m_stepButtons.clear();
    m_machineType = machineType;
    for (int s = 0; s < count; ++s) {
        QPushButton *b = button(this, "detect_btn");
        m_stepButtons << b;
        m_stepGrid->addWidget(b, s / 2, s % 2);
        connect(b, &QPushButton::clicked, this, [this, s] {
            m_editor->chooseStep(s);
            refresh();
        });
    }
    refresh();
}

// Ignores a repeated value, so refresh runs only when the re-sampled state flips.
void DrawROIWidget::showResampleChoice(bool resampled)
{
    if (m_resampled == resampled)
        return;
    m_resampled = resampled;
    refresh();
}

void DrawROIWidget::refresh()
{
    const bool busy = m_editor->busy();
    const bool open = m_editor->isOpen();
    // The editor's camera may equal cameraCount, which means all cameras. The title then names all
    // cameras instead of a number, and the camera grid marks its last button.
    const int camera = m_editor->camera();
    // After a re-sampling the page says first that the new templates wait for a choice.
    m_title->setText(m_resampled ? Text(UiTexts::ResampleEndTitle)
                                 : Text(EditorTexts::EditorTitle)
                                       .arg(camera < m_editor->cameraCount() ? QString::number(camera + 1)
                                                                             : Text(EditorTexts::AllCameras))
                                       .arg(PresentTexts::stepName(m_editor->step(), m_machineType)));
    m_info->setText(m_editor->pictureInfo(camera));
    // The info line is hidden when empty so it takes no room.
    m_info->setVisible(!m_info->text().isEmpty());
    // The banner is shown exactly while the editor is busy; busy also disables most of the buttons
    // below.
    m_busy->setText(Text(EditorTexts::Saving));
    m_busy->setVisible(busy);

    // Every camera button but the last gets c + 1 in the camera text; the last reads all cameras,
    // so with three cameras the labels carry 1, 2, 3, then all.
    for (int c = 0; c < m_cameraButtons.size(); ++c)
        m_cameraButtons[c]->setText(c < m_cameraButtons.size() - 1 ? Text(EditorTexts::CameraButton).arg(c + 1)
                                                                   : Text(EditorTexts::AllCameras));
    // QVector::value gives null for an index outside the buttons, as with a single camera and no
    // buttons, so nothing is marked.
    choose(m_cameraButtons.value(camera), m_cameraButtons);
    for (int s = 0; s < m_stepButtons.size(); ++s)
        m_stepButtons[s]->setText(PresentTexts::stepName(s, m_machineType));
    choose(m_stepButtons.value(m_editor->step()), m_stepButtons);

    m_areasTab->setText(Text(EditorTexts::GroupAreas));
    m_picturesTab->setText(Text(EditorTexts::GroupPictures));
    choose(m_groups->currentIndex() == kAreasGroup ? m_areasTab : m_picturesTab, {m_areasTab, m_picturesTab});

    // The table is indexed by source number, in the order of the source buttons, and must hold
    // kSources entries.
    const LangText *sourceTexts[kSources] = {&EditorTexts::SourceTemplates, &EditorTexts::SourceLive,
                                             &EditorTexts::SourceLatestNg, &EditorTexts::SourceOkRecord,
                                             &EditorTexts::SourceNgRecord};
    for (int s = 0; s < kSources; ++s)
        m_sourceButtons[s]->setText(Text(*sourceTexts[s]));
    choose(m_sourceButtons.value(m_editor->pictureSource()), m_sourceButtons);

    m_rectangle->setText(Text(EditorTexts::DrawRectangle));
    m_circle->setText(Text(EditorTexts::DrawCircle));
    m_polygon->setText(m_editor->polygonButtonText());
    m_freeHand->setText(Text(EditorTexts::DrawFreeHand));
    m_copy->setText(Text(EditorTexts::CopyArea));
    m_delete->setText(Text(EditorTexts::DeleteArea));
    m_deleteAll->setText(Text(EditorTexts::DeleteAllAreas));
    m_undo->setText(Text(EditorTexts::Undo));
    m_redo->setText(Text(EditorTexts::Redo));
    m_previous->setText(Text(EditorTexts::TemplatePrevious));
    m_next->setText(Text(EditorTexts::TemplateNext));
    m_deleteTemplate->setText(Text(EditorTexts::DeleteTemplate));
    m_deleteAllTemplates->setText(Text(EditorTexts::DeleteAllTemplates));
    m_addTemplate->setText(Text(EditorTexts::AddAsTemplate));
    m_browse->setText(Text(EditorTexts::Browse));
    m_try->setText(Text(EditorTexts::TryOnRecord));
    m_save->setText(Text(EditorTexts::Save));
    m_recheck->setText(Text(EditorTexts::Recheck));
    m_return->setText(m_resampled ? Text(UiTexts::ResampleDone) : Text(EditorTexts::Return));
    m_discard->setText(Text(UiTexts::ResampleDiscard));

    // The tool chosen stays marked until it is used.
    const RegionTools &tools = m_editor->tools();
    // Free hand is a polygon with the freeHand flag, so it is tested before plain polygon. A
    // pending copy is marked only when no drawing mode is set.
    choose(tools.mode == RegionTools::Rectangle                     ? m_rectangle
           : tools.mode == RegionTools::Circle                      ? m_circle
           : tools.mode == RegionTools::Polygon && tools.freeHand   ? m_freeHand
           : tools.mode == RegionTools::Polygon                     ? m_polygon
           : tools.copyPending                                      ? m_copy
                                                                    : nullptr,
           {m_rectangle, m_circle, m_polygon, m_freeHand, m_copy});

    // Drawing, copying and deleting areas, undo and redo, and deleting templates all need the
    // editor open and able to draw.
    const bool draw = open && m_editor->canDraw();
    for (QPushButton *b : {m_rectangle, m_circle, m_polygon, m_freeHand, m_copy, m_delete, m_deleteAll})
        b->setEnabled(draw);
    m_undo->setEnabled(draw && m_editor->canUndo());
    m_redo->setEnabled(draw && m_editor->canRedo());
    const int source = m_editor->pictureSource();
    // Browsing needs an open, idle editor with a current item and a template or NG-picture source.
    // Adding a template is allowed only while browsing NG pictures.
    const bool browse = open && !busy && m_editor->current() &&
                        (source == CameraViewScene::SourceTemplate || source == CameraViewScene::SourceNgPictures);
    m_previous->setEnabled(browse);
    m_next->setEnabled(browse);
    m_deleteTemplate->setEnabled(draw);
    m_deleteAllTemplates->setEnabled(draw);
    m_addTemplate->setEnabled(browse && source == CameraViewScene::SourceNgPictures);
    // Source, camera and step choices all wait while the editor is busy.
    for (QPushButton *b : m_sourceButtons)
        b->setEnabled(open && !busy);
    // In the NG alarm view the camera panels choose the camera (a tap on one).
    const bool ngView = m_editor->ngView();
    for (QPushButton *b : m_cameraButtons) {
        b->setEnabled(open && !busy);
        b->setVisible(!ngView);
    }
    for (QPushButton *b : m_stepButtons)
        b->setEnabled(open && !busy);
    // The trial needs only the editor open, not idle.
    m_try->setEnabled(open);
    m_try->setVisible(!ngView);  // the trial judges the record while the machine is held for editing
    m_save->setEnabled(open && !busy);
    m_return->setEnabled(open && !busy);
    // Recheck shows only in the NG alarm view, and Discard only after a re-sampling. Discard stays
    // enabled while the editor is idle, even if it is not open.
    m_recheck->setVisible(ngView);
    m_recheck->setEnabled(open && !busy);
    m_discard->setVisible(m_resampled);
    m_discard->setEnabled(!busy);
}
