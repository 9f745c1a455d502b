#pragma once

#include <QWidget>

class EditBox;
class QLabel;
class QPushButton;
class QSpinBox;
class RegionEditor;
class TouchSlider;

// The parameter panel of the selected area while regions are edited (in place of the dock):
// the function button; the three sliders A, B and C, each with its value in a field that opens
// the numeric keypad (a finger seldom hits a value to the unit on a slider); "param Switch" for
// the packed halves; "ROI Switch"; the part button with the four nudge buttons; the four move
// buttons with the move mode; the output selector of a product area when the ejector pulses on
// product NG. It shows what RegionEditor::panel() says and forwards every touch to the editor.
class RoiParamPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoiParamPanel(RegionEditor *editor, QWidget *parent = nullptr);

    QPushButton *functionButton() const { return m_function; }
    TouchSlider *slider(int which) const { return m_sliders[which]; }
    EditBox *valueBox(int which) const { return m_values[which]; }
    QLabel *sliderLabel(int which) const { return m_labels[which]; }
    QPushButton *halfButton() const { return m_half; }
    QPushButton *nextAreaButton() const { return m_nextArea; }
    QPushButton *partButton() const { return m_part; }
    QPushButton *nudgeButton(int code) const { return m_nudges[code]; }
    QPushButton *moveButton(int direction) const { return m_moves[direction]; }  // up, down, left, right
    QPushButton *moveModeButton() const { return m_moveMode; }
    QSpinBox *outputBox() const { return m_output; }

    // Shows the editor's panel again (selection, values, texts).
    void refresh();
    // At least the height of the controls of a selected area (also while none is selected).
    QSize sizeHint() const override;

private:
    // Three rows under the picture that leave it its room at 768 px, each still a gloved
    // finger's target.
    static constexpr int kRowHeight = 44;
    static constexpr int kLabelWidth = 80;
    static constexpr int kSmallButtonWidth = 64;
    static constexpr int kSliders = 3;
    static constexpr int kNudges = 4;
    static constexpr int kMoves = 4;
    static constexpr int kValueWidth = 100;

    RegionEditor *m_editor;
    int m_fullHeight = 0;
    bool m_showing = false;  // refresh() sets the controls: their signals are not the operator's
    QWidget *m_body;
    QLabel *m_empty;
    QPushButton *m_function;
    QLabel *m_labels[kSliders];
    TouchSlider *m_sliders[kSliders];
    EditBox *m_values[kSliders];
    QPushButton *m_half;
    QPushButton *m_nextArea;
    QPushButton *m_part;
    QPushButton *m_nudges[kNudges];
    QPushButton *m_moves[kMoves];
    QPushButton *m_moveMode;
    QLabel *m_outputLabel;
    QSpinBox *m_output;
};
