#pragma once

#include <QWidget>

#include <functional>

class CycleCommands;
class HelpPage;
class Main_MenuBtnWidget;
class NotYetPage;
class QStackedWidget;
class QToolButton;

// The menu column at the right of the main window: page 0 the main menu, page 1 the NG alarm's
// actions, page 2 what ends a re-sampling (the window fills pages 1 and 2). The settings and area buttons go through the
// cycle's commands (which check pages, the NG alarm view and the login) and then open their
// page; the snapshot buttons run the mould or product step at once; help opens the help page.
// Pages not built yet are stood in for by a page that says so.
class MenuBtnWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 160;
    // The region editor's page needs room for three buttons side by side.
    static constexpr int kEditorWidth = 360;
    static constexpr int kEditorPage = 2;
    // The NG alarm's actions with the picture sources under them.
    static constexpr int kNgWidth = 240;
    static constexpr int kNgPage = 1;

    explicit MenuBtnWidget(CycleCommands *commands, QWidget *parent = nullptr);

    Main_MenuBtnWidget *mainPage() const { return m_main; }
    QWidget *editorPage() const { return m_editor; }
    QStackedWidget *stack() const { return m_stack; }
    // 0 the main menu, 1 the NG alarm's actions, 2 the end of a re-sampling (pages the window
    // adds to the stack); any other: the main menu.
    void showPage(int page);

    // The pages over the window (created with the first use, over this widget's window).
    HelpPage *helpPage();
    NotYetPage *notYetPage();
    // A settings or region page (or its stand-in) covers the window: the cycle's commands that
    // must wait for it (start/stop, snapshots, ...) are refused meanwhile.
    bool pageShown() const;

public slots:
    void SlotSystemPara();
    void SlotAdjustArea();
    void SlotShowStatisticsWidget();
    void SlotTemperatureChart();
    void SlotManualTrig(int step);
    void SlotHelp();

private:
    void openNotYet(const QToolButton *button, const QString &text, bool blocks, std::function<void()> onBack = {});

    CycleCommands *m_commands;
    QStackedWidget *m_stack;
    Main_MenuBtnWidget *m_main;
    QWidget *m_editor;
    HelpPage *m_help = nullptr;
    NotYetPage *m_notYet = nullptr;
    bool m_notYetBlocks = false;  // the shown page stands for the settings or the region editor
    bool m_pageTaken = false;  // the cycle has published the shown page as open
};
