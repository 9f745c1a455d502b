#pragma once

#include <QWidget>

class CycleCommands;
class QLabel;
class QToolButton;

// The menu column in the NG alarm view: what the operator can do about the alarm, in big
// buttons — detect the step again, don't detect it this time, add the picture as a template —
// and which camera to act on (the camera shown alone, chosen on the panels). Each button calls
// the cycle's command, which asks for the login and the confirmation itself.
class NgActionsPage : public QWidget {
    Q_OBJECT
public:
    explicit NgActionsPage(CycleCommands *commands, QWidget *parent = nullptr);

    QToolButton *redetectButton() const { return m_redetect; }
    QToolButton *dontDetectButton() const { return m_dontDetect; }
    QToolButton *addTemplateButton() const { return m_addTemplate; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *hintLabel() const { return m_hint; }
    // What the operator's last action did (door open, still NG, template added).
    QLabel *feedbackLabel() const { return m_feedback; }

    // Texts again (after a change of language).
    void retranslate();
    // The view's title (which cameras are NG), what to do now, and what the last action did.
    void showTexts(const QString &title, const QString &hint, const QString &feedback);

private:
    // The action buttons: big targets for a gloved finger that leave the hint room at 768 px.
    static constexpr int kButtonHeight = 112;

    CycleCommands *m_commands;
    QLabel *m_title;
    QLabel *m_hint;
    QLabel *m_feedback;
    QToolButton *m_redetect;
    QToolButton *m_dontDetect;
    QToolButton *m_addTemplate;
};
