/*
 * Builds the touch panel for the selected region and keeps it a pure view of RegionEditor. Every
 * control forwards its touch to an editor call, and the editor's changed signal runs refresh(),
 * which rewrites all controls from RegionEditor::panel(). Because refresh() itself sets slider,
 * field and spin box values, m_showing is raised around it so the value signals it causes are not
 * sent back to the editor as edits. The outer row holds two views, a hint label and the controls
 * body, and refresh() shows exactly one of them. sizeHint() reserves the body's full height even
 * while only the hint is shown.
 */
#include "roiparampanel.h"

#include "editbox.h"
#include "touchslider.h"
#include "present/cameraviewpainter.h"
#include "present/editortexts.h"
#include "present/regioneditor.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// NoFocus keeps a tap on a button from taking keyboard focus away from a value field. Auto-repeat
// starts off, so only the nudge and move buttons, which turn it on, fire repeatedly while held.
QPushButton *bigButton(QWidget *parent, const char *name, int height)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(height);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(false);
    return b;
}

} // namespace

RoiParamPanel::RoiParamPanel(RegionEditor *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("RoiParamPanel"));
    setAttribute(Qt::WA_StyledBackground);
    // The rules are keyed by object name: the function button and the hint label get their own
    // look, and every button changes colour while pressed.
    setStyleSheet(QStringLiteral(
        "QWidget#RoiParamPanel { background-color: #1B2126; }"
        "QLabel { color: #ffffff; font-size: 16px; }"
        "QLabel#_lab_noarea { color: #B0BEC5; font-size: 20px; }"
        "QPushButton { border: none; border-radius: 6px; background-color: #4F5963; color: #ffffff;"
        " font-size: 16px; font-weight: bold; padding: 2px 6px; min-height: 36px; min-width: 40px; }"
        "QPushButton#pBtnFunc { background-color: #2687F2; font-size: 17px; }"
        "QPushButton:pressed { background-color: #FFC107; color: #1B2126; }"
        "QSpinBox { font-size: 18px; min-height: 36px; }"
        "QLineEdit { min-height: 36px; font-size: 18px; }"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 2, 8, 2);
    // The hint label and the body each take stretch 1 in the outer row, and refresh() shows only
    // one of them, so the visible one gets the whole width.
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("_lab_noarea"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    outer->addWidget(m_empty, 1);
    m_body = new QWidget(this);
    outer->addWidget(m_body, 1);
    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // Function, the half switch and the next area under the last press.
    auto *first = new QVBoxLayout;
    first->setSpacing(4);
    m_function = bigButton(m_body, "pBtnFunc", kRowHeight);
    m_half = bigButton(m_body, "pBtnParamSwitch", kRowHeight);
    m_nextArea = bigButton(m_body, "pBtnRoiSwitch", kRowHeight);
    first->addWidget(m_function);
    first->addWidget(m_half);
    first->addWidget(m_nextArea);
    row->addLayout(first);

    // The three parameters.
    auto *sliders = new QGridLayout;
    sliders->setVerticalSpacing(4);
    // Each parameter gets a label, a slider and a value field in one grid row. The slider and the
    // field forward to the same editor index, so either way of entering a value reaches
    // setSlider(which, v).
    for (int which = 0; which < kSliders; ++which) {
        m_labels[which] = new QLabel(m_body);
        m_labels[which]->setMinimumWidth(kLabelWidth);
        m_sliders[which] = new TouchSlider(m_body);
        m_sliders[which]->valueLabel()->hide();  // the field beside it shows the value
        // Three rows that leave the picture its room on 800 px.
        m_sliders[which]->slider()->setMinimumHeight(kRowHeight);
        m_sliders[which]->minusButton()->setFixedSize(kRowHeight, kRowHeight);
        m_sliders[which]->plusButton()->setFixedSize(kRowHeight, kRowHeight);
        m_values[which] = new EditBox(m_body);
        m_values[which]->minusButton()->hide();
        m_values[which]->plusButton()->hide();
        m_values[which]->setFixedWidth(kValueWidth);
        m_values[which]->field()->setObjectName(QStringLiteral("_edit_param%1").arg(which));
        m_values[which]->field()->setMinimumHeight(kRowHeight);
        // Only a tap gives the field the focus (and the keypad): never a box that closes.
        m_values[which]->field()->setFocusPolicy(Qt::ClickFocus);
        sliders->addWidget(m_labels[which], which, 0);
        sliders->addWidget(m_sliders[which], which, 1);
        sliders->addWidget(m_values[which], which, 2);
        connect(m_sliders[which], &TouchSlider::valueChanged, this, [this, which](int v) {
            // Skipped while refresh() writes the editor's values into the controls; without this
            // guard every refresh would send the current values back as operator edits.
            if (!m_showing)
                m_editor->setSlider(which, v);
        });
        // Pressing and releasing the handle tell the editor where a drag starts and ends; the
        // values in between still arrive one by one through valueChanged.
        connect(m_sliders[which]->slider(), &QSlider::sliderPressed, this, [this] { m_editor->beginGesture(); });
        connect(m_sliders[which]->slider(), &QSlider::sliderReleased, this, [this] { m_editor->endGesture(); });
        connect(m_values[which], &EditBox::valueChanged, this, [this, which](int v) {
            if (!m_showing)
                m_editor->setSlider(which, v);
        });
    }
    row->addLayout(sliders, 1);

    // The part and its nudges.
    auto *parts = new QGridLayout;
    parts->setSpacing(4);
    m_part = bigButton(m_body, "pBtnPart", kRowHeight);
    parts->addWidget(m_part, 0, 0, 1, 2);
    // The part button spans the top row and the four nudges fill a 2 x 2 block below it: code 0 at
    // (1, 0), code 1 at (1, 1), code 2 at (2, 0) and code 3 at (2, 1).
    for (int code = 0; code < kNudges; ++code) {
        m_nudges[code] = bigButton(m_body, "pBtnNudge", kRowHeight);
        m_nudges[code]->setAutoRepeat(true);
        m_nudges[code]->setMinimumWidth(kSmallButtonWidth);
        parts->addWidget(m_nudges[code], 1 + code / 2, code % 2);
        // Clicks come only from the operator, because refresh() changes texts and not clicks, so
        // the nudges and moves need no m_showing guard.
        connect(m_nudges[code], &QPushButton::clicked, this, [this, code] { m_editor->nudge(code); });
    }
    row->addLayout(parts);

    // The move buttons and the move mode.
    auto *moves = new QGridLayout;
    moves->setSpacing(4);
    // Index d runs up, down, left, right. For example, d = 1 (down) sends moveArea(0, 1) and sits
    // at cell (2, 1), below the mode button in the centre cell (1, 1), so the buttons form a
    // cross.
    const int dx[kMoves] = {0, 0, -1, 1};
    const int dy[kMoves] = {-1, 1, 0, 0};
    const int cellRow[kMoves] = {0, 2, 1, 1};
    const int cellColumn[kMoves] = {1, 1, 0, 2};
    for (int d = 0; d < kMoves; ++d) {
        m_moves[d] = bigButton(m_body, "pBtnMove", kRowHeight);
        m_moves[d]->setAutoRepeat(true);
        m_moves[d]->setMinimumWidth(kSmallButtonWidth);
        moves->addWidget(m_moves[d], cellRow[d], cellColumn[d]);
        // dx and dy are arrays captured by value, so each lambda keeps its own copies after the
        // constructor's locals are gone.
        connect(m_moves[d], &QPushButton::clicked, this, [this, d, dx, dy] { m_editor->moveArea(dx[d], dy[d]); });
    }
    m_moveMode = bigButton(m_body, "pBtnMoveAll", kRowHeight);
    moves->addWidget(m_moveMode, 1, 1);
    row->addLayout(moves);

    // The output of a product area.
    auto *output = new QVBoxLayout;
    m_outputLabel = new QLabel(m_body);
    m_output = new QSpinBox(m_body);
    m_output->setObjectName(QStringLiteral("_spin_output"));
    // The spin box clamps to 0..8, so a value outside that range written by refresh() shows as the
    // nearest end.
    m_output->setRange(0, 8);
    m_output->setMinimumWidth(kValueWidth);
    output->addWidget(m_outputLabel);
    output->addWidget(m_output);
    output->addStretch(1);
    row->addLayout(output);

    connect(m_function, &QPushButton::clicked, this, [this] { m_editor->changeFunction(); });
    connect(m_half, &QPushButton::clicked, this, [this] { m_editor->switchHalf(); });
    connect(m_nextArea, &QPushButton::clicked, this, [this] { m_editor->nextArea(); });
    connect(m_part, &QPushButton::clicked, this, [this] { m_editor->changePart(); });
    connect(m_moveMode, &QPushButton::clicked, this, [this] { m_editor->cycleMoveMode(); });
    // qOverload picks the int overload of QSpinBox::valueChanged; like the slider values, the
    // write is guarded by m_showing.
    connect(m_output, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (!m_showing)
            m_editor->setOutput(v);
    });
    connect(m_editor, &RegionEditor::changed, this, &RoiParamPanel::refresh);
    // The panel asks for the height of its controls with no area selected too, so that the
    // picture above does not jump when an area is drawn or tapped; a window without that room
    // still gets the short hint.
    m_fullHeight = m_body->sizeHint().height() + outer->contentsMargins().top() + outer->contentsMargins().bottom();
    // Runs only after m_fullHeight has been taken from the body with all its rows. From here on
    // the controls show the editor's current state.
    refresh();
}

QSize RoiParamPanel::sizeHint() const
{
    // Returns the ordinary hint with its height raised to m_fullHeight. For example, if only the
    // hint label asks for 60 px and the stored full height is 154, the result is 154, so the
    // picture above keeps its size when an area is selected.
    const QSize hint = QWidget::sizeHint();
    return QSize(hint.width(), std::max(hint.height(), m_fullHeight));
}

void RoiParamPanel::refresh()
{
    const RegionEditor::Panel p = m_editor->panel();
    // Stays raised for the whole refresh, because every setValue below can emit valueChanged and
    // the constructor's lambdas ignore those while it is true.
    m_showing = true;
    // The no-area hint depends on the picture source: template pictures get NoAreaHint, and any
    // other source gets NoDrawingHint.
    m_empty->setText(Text(m_editor->pictureSource() == CameraViewScene::SourceTemplate ? EditorTexts::NoAreaHint
                                                                                         : EditorTexts::NoDrawingHint));
    m_empty->setVisible(!p.moveModeShown);
    m_body->setVisible(p.moveModeShown);
    // In the move modes only the move buttons and the mode stay.
    const bool full = p.shown;
    m_function->setVisible(full);
    // The half switch needs both the full view and p.halves.
    m_half->setVisible(full && p.halves);
    m_nextArea->setVisible(full);
    m_part->setVisible(full);
    for (QPushButton *b : m_nudges)
        b->setVisible(full);
    m_function->setText(Text(EditorTexts::FunctionButton) + QStringLiteral(": ") + p.function);
    m_half->setText(Text(EditorTexts::ParamSwitch));
    m_nextArea->setText(Text(EditorTexts::RoiSwitch));
    for (int which = 0; which < kSliders; ++which) {
        const RegionEditor::Slider &s = p.sliders[which];
        m_labels[which]->setVisible(full);
        m_sliders[which]->setVisible(full);
        m_values[which]->setVisible(full);
        m_labels[which]->setText(s.label);
        // The range is set before the value so the value is not clamped to the previous range.
        // With an old range of 0..100, a new range of 0..255 and a value of 200, the other order
        // would end at 100.
        m_sliders[which]->setRange(s.min, s.max);
        // The step is reset to 1 on every refresh, so − and + always move by one unit.
        m_sliders[which]->setStep(1);
        m_sliders[which]->setValue(s.value);
        m_values[which]->setRange(s.min, s.max);
        m_values[which]->setValue(s.value);
    }
    m_part->setText(p.part);
    for (int code = 0; code < kNudges; ++code)
        m_nudges[code]->setText(p.nudges[code]);
    // The move texts are looked up on each refresh in the same up, down, left, right order as the
    // constructor's dx and dy, so a change of language shows on the next refresh.
    const LangText *moveTexts[kMoves] = {&EditorTexts::MoveUp, &EditorTexts::MoveDown, &EditorTexts::MoveLeft,
                                         &EditorTexts::MoveRight};
    for (int d = 0; d < kMoves; ++d)
        m_moves[d]->setText(Text(*moveTexts[d]));
    m_moveMode->setText(p.moveMode);
    m_outputLabel->setText(Text(EditorTexts::OutputNumber));
    // The output selector needs both the full view and p.outputShown.
    m_outputLabel->setVisible(full && p.outputShown);
    m_output->setVisible(full && p.outputShown);
    m_output->setValue(p.output);
    // Lowered only after the last setValue, so the signals from the whole refresh are ignored.
    m_showing = false;
}
