/*
 * Builds the column shown at the end of a re-sampling in the region editor: a title, a done
 * button, a discard button and a hint below them. Done asks the cycle commands to close the region
 * editor, and discard asks them to discard the re-sampling; without a commands object both taps
 * are ignored. showChoice() switches between the re-sampling texts with both buttons and the plain
 * editing title with only done. The constructor starts the page in the re-sampling state.
 */
#include "resampleendpage.h"

#include "app/cyclecommands.h"
#include "look.h"
#include "uitexts.h"

#include <QLabel>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

ResampleEndPage::ResampleEndPage(CycleCommands *commands, QWidget *parent) : QWidget(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("_ResampleEnd"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QWidget#_ResampleEnd { background-color: #1B2126; }"
        "QLabel#_lab_resampletitle { color: #1B2126; background-color: #00E5FF; font-size: 22px; font-weight: bold;"
        " padding: 10px 2px; }"
        "QLabel#_lab_resamplehint { color: #ffffff; font-size: 17px; }"
        "QToolButton { border: none; border-radius: 6px; background-color: #4F5963; color: #ffffff;"
        " font-size: 21px; font-weight: bold; padding: 6px 2px; }"
        "QToolButton#pBtnResampleDone { background-color: #2687F2; }"
        "QToolButton:pressed { background-color: #FFC107; color: #1B2126; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(6, 10, 6, 10);
    col->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("_lab_resampletitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    // One helper gives both buttons the same touch setup: a 48 px icon with the text under it,
    // full width, a fixed height of kButtonHeight, and no focus, so a tap leaves the keyboard
    // focus where it was.
    auto button = [this, col](const char *name, const char *icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(Look::icon(QLatin1String(icon)));
        b->setIconSize(QSize(48, 48));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(kButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
        col->addWidget(b);
        return b;
    };
    m_done = button("pBtnResampleDone", "ok");
    m_discard = button("pBtnResampleDiscard", "ng");
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("_lab_resamplehint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Stretch factor 1 gives the hint the rest of the column's height, and its top alignment keeps
    // it just under the buttons.
    col->addWidget(m_hint, 1);
    // The cycle checks again that a re-sampling waits (a second tap, or one after the other
    // choice, changes nothing).
    connect(m_done, &QToolButton::clicked, this, [this] {
        // A page built without commands ignores the tap.
        if (m_commands)
            m_commands->closeRegionEditor();
    });
    connect(m_discard, &QToolButton::clicked, this, [this] {
        if (m_commands)
            m_commands->discardResample();
    });
    showChoice(true);
}

void ResampleEndPage::showChoice(bool resampled)
{
    // Without a re-sampling the page shows the editing title, no hint and only the done button.
    m_title->setText(Text(resampled ? UiTexts::ResampleEndTitle : UiTexts::EditingTitle));
    m_hint->setText(resampled ? Text(UiTexts::ResampleEndHint) : QString());
    m_done->setText(Text(UiTexts::ResampleDone));
    m_discard->setText(Text(UiTexts::ResampleDiscard));
    // The discard button shows only for a re-sampling.
    m_discard->setVisible(resampled);
}
