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

    // Texts again (after a change of language).
    void retranslate();

private:
    CycleCommands *m_commands;
    QLabel *m_title;
    QLabel *m_hint;
    QToolButton *m_redetect;
    QToolButton *m_dontDetect;
    QToolButton *m_addTemplate;
};
