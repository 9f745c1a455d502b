#pragma once

#include <QWidget>

class CycleCommands;
class QLabel;
class QPushButton;
class QToolButton;
class RegionEditor;

// The menu column in the NG alarm view: what the operator can do about the alarm, in big
// buttons — detect the step again, don't detect it this time, add the picture as a template —
// and which camera to act on (the camera shown alone, chosen on the panels). Each button calls
// the cycle's command, which asks for the login and the confirmation itself.
class NgActionsPage : public QWidget {
    Q_OBJECT
public:
    explicit NgActionsPage(CycleCommands *commands, QWidget *parent = nullptr);

    // The pictures the views show in the NG alarm view (live, templates, latest NG pictures,
    // the records through the browser) go through the region editor; "Add As Temp" takes a
    // latest NG picture when one is shown, else the live picture.
    void setEditor(RegionEditor *editor);
    QPushButton *sourceButton(int source) const;
    QPushButton *browseButton() const { return m_browse; }

    QToolButton *redetectButton() const { return m_redetect; }
    QToolButton *dontDetectButton() const { return m_dontDetect; }
    QToolButton *addTemplateButton() const { return m_addTemplate; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *hintLabel() const { return m_hint; }
    // What the operator's last action did (door open, still NG, template added).
    QLabel *feedbackLabel() const { return m_feedback; }

    // Texts again (after a change of language), and the chosen source.
    void retranslate();

signals:
    // The image browser is wanted beside the column.
    void sigBrowse(bool show);

public:
    // The view's title (which cameras are NG), what to do now, and what the last action did.
    void showTexts(const QString &title, const QString &hint, const QString &feedback);

private:
    // The action buttons: big targets for a gloved finger that leave the picture sources and
    // the hint room at 768 px.
    static constexpr int kButtonHeight = 100;
    static constexpr int kSourceButtonHeight = 40;
    static constexpr int kIconSize = 40;

    CycleCommands *m_commands;
    QLabel *m_title;
    QLabel *m_hint;
    QLabel *m_feedback;
    QToolButton *m_redetect;
    QToolButton *m_dontDetect;
    QToolButton *m_addTemplate;
    RegionEditor *m_editor = nullptr;
    QPushButton *m_live;
    QPushButton *m_templates;
    QPushButton *m_latestNg;
    QPushButton *m_browse;
};
