/*
 * The column of actions shown in the NG alarm view: three large buttons that forward to
 * CycleCommands (redetect, don't detect, add template), a grid of picture source buttons that
 * appears only once a RegionEditor is set, a feedback line and a hint. Redetect and don't detect
 * first save an open editor, then run the command from the save's callback. retranslate both sets
 * the fixed texts and marks the chosen picture source through the "choose" property. showTexts
 * later puts the window's own title, hint and feedback over those defaults.
 */
#include "ngactionspage.h"

#include "app/cyclecommands.h"
#include "look.h"
#include "present/cameraviewpainter.h"
#include "present/editortexts.h"
#include "present/regioneditor.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <QToolButton>
#include <QSizePolicy>
#include <QVBoxLayout>

NgActionsPage::NgActionsPage(CycleCommands *commands, QWidget *parent) : QWidget(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("_NgActions"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QWidget#_NgActions { background-color: #1B2126; }"
        "QLabel#_lab_ngtitle { color: #ffffff; background-color: #D32F2F; font-size: 24px; font-weight: bold;"
        " padding: 10px 0px; }"
        "QLabel#_lab_nghint { color: #ffffff; font-size: 16px; }"
        "QLabel#_lab_ngfeedback { color: #1B2126; background-color: #FFC107; font-size: 18px; font-weight: bold;"
        " border-radius: 6px; padding: 6px; }"
        "QToolButton { border: none; border-radius: 6px; background-color: #4F5963; color: #ffffff;"
        " font-size: 21px; font-weight: bold; padding: 6px 2px; }"
        "QToolButton#pBtnReCheck { background-color: #2687F2; }"
        "QToolButton:pressed { background-color: #FFC107; color: #1B2126; }"
        "QPushButton { border: none; border-radius: 6px; background-color: #4F5963; color: #ffffff;"
        " font-size: 14px; font-weight: bold; padding: 2px; min-height: 34px; min-width: 40px; }"
        "QPushButton[choose=\"true\"] { background-color: #00E5FF; color: #1B2126; }"
        "QPushButton:pressed { background-color: #FFC107; color: #1B2126; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("_lab_ngtitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    // Each call appends its button to the column, so the calls below fix the order on screen:
    // redetect, don't detect, add template.
    auto button = [this, col](const char *name, const char *icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(Look::icon(QLatin1String(icon)));
        b->setIconSize(QSize(kIconSize, kIconSize));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(kButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
        col->addWidget(b);
        return b;
    };
    m_redetect = button("pBtnReCheck", "retrain");
    m_dontDetect = button("pBtnNoCheck", "ng");
    m_addTemplate = button("pBtnAddTemp", "ok");
    // What the views show: the live picture, the templates, the latest NG pictures, the records.
    auto *sources = new QGridLayout;
    sources->setSpacing(6);
    auto source = [this, sources](const char *name, int row, int column) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumHeight(kSourceButtonHeight);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();  // until the editor is there
        sources->addWidget(b, row, column);
        return b;
    };
    // Two rows of two: live and templates above, latest NG and browse below.
    m_live = source("pBtnSourceLive", 0, 0);
    m_templates = source("pBtnSourceTemplates", 0, 1);
    m_latestNg = source("pBtnSourceLatestNg", 1, 0);
    m_browse = source("pBtnBrowse", 1, 1);
    col->addLayout(sources);
    m_feedback = new QLabel(this);
    m_feedback->setObjectName(QStringLiteral("_lab_ngfeedback"));
    m_feedback->setWordWrap(true);
    m_feedback->setAlignment(Qt::AlignCenter);
    m_feedback->hide();
    col->addWidget(m_feedback);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("_lab_nghint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Only the hint gets stretch, so it takes the column's spare height and the buttons keep their
    // fixed heights.
    col->addWidget(m_hint, 1);
    // Areas changed on the templates are saved (or thrown away) first: the step is judged again
    // with the regions as they run, and leaving the view would lose the changes.
    auto afterSave = [this](void (CycleCommands::*action)()) {
        // The save callback holds the commands pointer taken here; with no commands nothing runs,
        // not even a save.
        CycleCommands *commands = m_commands;
        if (!commands)
            return;
        // The callback runs the action whatever the save reports, since its bool argument is
        // ignored.
        if (m_editor && m_editor->isOpen())
            m_editor->save([commands, action](bool) { (commands->*action)(); });
        else
            (commands->*action)();
    };
    connect(m_redetect, &QToolButton::clicked, this, [afterSave] { afterSave(&CycleCommands::redetect); });
    connect(m_dontDetect, &QToolButton::clicked, this, [afterSave] { afterSave(&CycleCommands::dontDetect); });
    connect(m_addTemplate, &QToolButton::clicked, this, [this] {
        // A latest NG picture shown is the one taken; otherwise the live picture.
        if (m_editor && m_editor->isOpen() && m_editor->pictureSource() == CameraViewScene::SourceNgPictures)
            m_editor->addAsTemplate();
        else if (m_commands)
            m_commands->addAsTemplate();
    });
    // Each source button only asks the editor to switch; the highlight is redrawn only by
    // retranslate, which setEditor connects to the editor's changed signal.
    connect(m_live, &QPushButton::clicked, this, [this] {
        if (m_editor)
            m_editor->chooseSource(CameraViewScene::SourceLive);
    });
    connect(m_templates, &QPushButton::clicked, this, [this] {
        if (m_editor)
            m_editor->chooseSource(CameraViewScene::SourceTemplate);
    });
    connect(m_latestNg, &QPushButton::clicked, this, [this] {
        if (m_editor)
            m_editor->chooseSource(CameraViewScene::SourceNgPictures);
    });
    // Browse has no picture source of its own; it asks the owner to show the browser through
    // sigBrowse(true).
    connect(m_browse, &QPushButton::clicked, this, [this] { emit sigBrowse(true); });
    retranslate();
}

void NgActionsPage::setEditor(RegionEditor *editor)
{
    m_editor = editor;
    // The four source buttons are visible only while an editor is set; passing null hides them
    // again.
    for (QPushButton *b : {m_live, m_templates, m_latestNg, m_browse})
        b->setVisible(editor != nullptr);
    // The editor's changes rerun retranslate, which keeps the chosen source's highlight in step
    // with the editor.
    if (editor)
        connect(editor, &RegionEditor::changed, this, &NgActionsPage::retranslate);
    retranslate();
}

QPushButton *NgActionsPage::sourceButton(int source) const
{
    switch (source) {
    case CameraViewScene::SourceLive: return m_live;
    case CameraViewScene::SourceTemplate: return m_templates;
    case CameraViewScene::SourceNgPictures: return m_latestNg;
    // Any other value returns null; retranslate only asks for the three sources listed in its
    // loop.
    default: return nullptr;
    }
}

void NgActionsPage::retranslate()
{
    m_live->setText(Text(EditorTexts::SourceLive));
    m_templates->setText(Text(EditorTexts::SourceTemplates));
    m_latestNg->setText(Text(EditorTexts::SourceLatestNg));
    m_browse->setText(Text(EditorTexts::SourceRecords));
    // With no editor or a closed one, live counts as chosen; with the editor open on NG pictures,
    // only the latest NG button is marked.
    const int chosen = m_editor && m_editor->isOpen() ? m_editor->pictureSource() : CameraViewScene::SourceLive;
    for (int source : {CameraViewScene::SourceLive, CameraViewScene::SourceTemplate, CameraViewScene::SourceNgPictures}) {
        QPushButton *b = sourceButton(source);
        // The property is set and Look::restyle called only when a button's state flips, so the
        // style sheet's choose="true" rule is applied again just for the buttons that changed.
        if (b->property("choose").toBool() != (source == chosen)) {
            b->setProperty("choose", source == chosen);
            Look::restyle(b);
        }
    }
    // retranslate puts the title and hint back to these defaults, so texts from showTexts must be
    // shown again after it runs.
    m_title->setText(tr("NG报警"));
    m_redetect->setText(tr("重新检测"));
    m_dontDetect->setText(tr("不检测"));
    m_addTemplate->setText(tr("添加模板"));
    m_hint->setText(tr("开关安全门重新检测；\n先点相机图像选择报警相机，\n再点“不检测”或“添加模板”。"));
}

void NgActionsPage::showTexts(const QString &title, const QString &hint, const QString &feedback)
{
    // Each text is set only when it differs, so repeated calls with the same texts leave the
    // labels untouched.
    if (m_title->text() != title)
        m_title->setText(title);
    if (m_hint->text() != hint)
        m_hint->setText(hint);
    if (m_feedback->text() != feedback)
        m_feedback->setText(feedback);
    // An empty feedback hides the yellow line; any other text shows it.
    m_feedback->setVisible(!feedback.isEmpty());
}
