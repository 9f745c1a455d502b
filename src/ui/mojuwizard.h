#pragma once

#include "app/cyclestate.h"
#include "present/screendialogs.h"
#include "present/screenpanel.h"

#include <QWidget>

class CameraWgtBox;
class CycleCommands;
class CycleStatusModel;
class DottomDockWidget;
class FloatSlider;
class KeypadHost;
class MenuBtnWidget;
class MessageBox;
class DrawROIWidget;
class ImagePickForm;
class RecordTrialForm;
class RecordTrialRun;
class NgActionsPage;
class RegionEditor;
class RoiParamPanel;
class StopsPage;
class PasswordBox;
class QLabel;
class QPushButton;
class QuestionBox;
class QTimer;
class WindowViews;

// The main window: at the top the detection state and the banner of what holds the machine;
// the camera panels (CameraWgtBox) with the menu column at their right (in the NG alarm view and
// while regions are edited: the alarm's actions); the bottom dock with the IO lamps, the clock,
// the cycle time and the two big buttons; the shared message, question and password boxes
// through which the cycle asks the operator (panel()). It follows the published CycleState of
// its views (screen mode, the camera the NG view opens on, open pages) and calls
// CycleCommands; it decides nothing itself.
class MoJuWizard : public QWidget, public ScreenDialogs {
    Q_OBJECT
public:
    explicit MoJuWizard(QWidget *parent = nullptr);
    ~MoJuWizard() override;

    // What the cycle asks of this window (hand it to MonitorCore before the window is attached).
    ScreenPanel *panel() { return &m_panel; }

    // The views to show and command (built by the program after MonitorCore::build(); they
    // outlive the window): the camera panels, the menu and the dock on them, their state from
    // now on. Once.
    void attach(WindowViews *views);

    // --- ScreenDialogs ---------------------------------------------------------------------
    void showMessage(const QString &text) override;
    void hideMessage() override;
    void ask(const QString &text, Answer answer) override;
    void askPassword(PasswordAnswer answer, const QString &notice) override;

    // What is on screen (tests and the screenshots read these); before attach() the default.
    const CycleState &shownState() const;
    QLabel *stateLabel() const { return m_stateLabel; }
    QLabel *safetyBanner() const { return m_safety; }
    // Under the banner: what to do now (hidden when nothing is to be done).
    QLabel *nextStepLine() const { return m_nextStep; }
    // Beside the banner while settings restored from a copy wait for a setter.
    QPushButton *confirmSettingsButton() const { return m_confirmSettings; }
    // Beside the banner in the NG alarm view: the day's stops.
    QPushButton *stopsButton() const { return m_stopsButton; }
    // The dock's start/stop button (null before attach()).
    QPushButton *startStopButton() const;
    CameraWgtBox *cameraBox() const { return m_box; }
    MenuBtnWidget *menu() const { return m_menu; }
    DottomDockWidget *dock() const { return m_dock; }
    NgActionsPage *ngActions() const { return m_ngActions; }
    // The region editor, its page in the menu column and its parameter panel (null before
    // attach()).
    RegionEditor *regionEditor() const { return m_editor; }
    DrawROIWidget *regionPage() const { return m_regionPage; }
    RoiParamPanel *paramPanel() const { return m_paramPanel; }
    // The image browser beside the editor's page (hidden until asked for).
    ImagePickForm *imageBrowser() const { return m_browser; }
    // "Try on the record" beside the editor's page (hidden until asked for), and its run.
    RecordTrialForm *recordTrialForm() const { return m_trialForm; }
    RecordTrialRun *recordTrialRun() const { return m_trialRun; }
    StopsPage *stopsPage() const { return m_stops; }
    FloatSlider *zoomSlider() const { return m_slider; }
    MessageBox *messageBox() const { return m_message; }
    QuestionBox *questionBox() const { return m_question; }
    PasswordBox *passwordBox() const { return m_password; }
    KeypadHost *keypads() const { return m_keypads; }

    // The views' status model (null before attach()).
    CycleStatusModel *model() const { return m_model; }

public slots:
    // Shows this state (also the texts again, after a change of language); attached only.
    void showState(const CycleState &state);
    // The shown camera again (all panels, or the one shown alone), the zoom slider shown for
    // a camera shown alone (not on the templates being drawn on), zoom back to 1.00.
    void ChangeCammer();
    // The 100 ms task: status texts of the visible panels.
    void SlotLoopShowTask();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The banner's least height (one line of its text), and the width below which the window is
    // not laid out yet.
    static constexpr int kBannerMinHeight = 64;
    static constexpr int kBannerMinWidth = 300;
    static constexpr int kStopsButtonWidth = 170;
    static constexpr int kBannerSlack = 4;
    // Two lines of the full-size text at most: the cameras keep their room (and a width met
    // while the window is being resized never makes it grow).
    static constexpr int kBannerMaxHeight = 120;
    static constexpr int kUnbounded = 100000;  // a height no banner text reaches, to measure it in
    // The menu column's pages: the main menu, the NG alarm's actions, the end of an editing.
    static constexpr int kMainPage = 0;
    static constexpr int kNgActionsPage = 1;
    static constexpr int kEditingPage = 2;

    void refresh();
    void fitBanner();
    // The NG alarm view's title, hint and feedback from the views' NG view model.
    void showNgTexts();
    // The zoom slider over the camera shown alone (hidden when all are shown).
    void placeSlider();
    static constexpr int kSliderGap = 12;     // between the slider and the picture's edges
    static constexpr int kSliderWidth = 640;  // the zoom slider at most
    static constexpr int kBoxMargin = 8;      // between a question box and the window's edges
    // Returns true when the layout changed (the shown camera was then taken from the state).
    bool layoutFor(ScreenMode mode);
    // Opens the editor when the editing screen begins and closes it when it ends.
    void followEditing(const CycleState &s);
    // The views follow the editor: its picture source, the camera it edits.
    void editorChanged();

    ScreenPanel m_panel{this};
    WindowViews *m_views = nullptr;
    CycleStatusModel *m_model = nullptr;
    QLabel *m_safety;
    QLabel *m_nextStep;
    QPushButton *m_confirmSettings;
    QPushButton *m_stopsButton;
    QLabel *m_stateLabel;
    QWidget *m_middle;
    CameraWgtBox *m_box = nullptr;
    MenuBtnWidget *m_menu = nullptr;
    NgActionsPage *m_ngActions = nullptr;
    RegionEditor *m_editor = nullptr;
    DrawROIWidget *m_regionPage = nullptr;
    RoiParamPanel *m_paramPanel = nullptr;
    ImagePickForm *m_browser = nullptr;
    int m_editorStop = -1;  // the NG stop the editor was opened on in the NG alarm view
    // Shows the browser beside the page (its choices drive the editor), or hides it.
    void showBrowser(bool show);
    static constexpr int kBrowserMargin = 60;  // the browser is this much shorter than the window
    RecordTrialRun *m_trialRun = nullptr;
    RecordTrialForm *m_trialForm = nullptr;
    // Shows the record trial beside the page (the browser goes), or hides it.
    void showTrial(bool show);
    // A window beside the editor's page, where the browser stands.
    void placeBeside(QWidget *window, int width);
    StopsPage *m_stops = nullptr;
    DottomDockWidget *m_dock = nullptr;
    FloatSlider *m_slider = nullptr;
    int m_layoutMode = -1;
    bool m_bannerFitQueued = false;
    int m_ngStopShown = -1;  // the NG stop (CycleState::ngStops) the NG view was opened for
    MessageBox *m_message;
    QuestionBox *m_question;
    PasswordBox *m_password;
    KeypadHost *m_keypads;
    QTimer *m_task;
};
