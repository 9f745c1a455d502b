#pragma once

#include <QWidget>

class CycleCommands;
class QLabel;
class QToolButton;

// The menu column once a re-sampling has taken its pictures: the new templates are there and
// clamping stays cut until the operator chooses — "Done" uses them and monitoring resumes,
// "Discard" brings back the templates of before. Opened for editing without a re-sampling,
// only "Done" is offered (back to monitoring).
class ResampleEndPage : public QWidget {
    Q_OBJECT
public:
    explicit ResampleEndPage(CycleCommands *commands, QWidget *parent = nullptr);

    QToolButton *doneButton() const { return m_done; }
    QToolButton *discardButton() const { return m_discard; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *hintLabel() const { return m_hint; }

    // Texts in the window's language; `resampled`: a re-sampling waits for the choice.
    void showChoice(bool resampled);

private:
    // Big targets for a gloved finger, as the NG actions.
    static constexpr int kButtonHeight = 112;

    CycleCommands *m_commands;
    QLabel *m_title;
    QLabel *m_hint;
    QToolButton *m_done;
    QToolButton *m_discard;
};
