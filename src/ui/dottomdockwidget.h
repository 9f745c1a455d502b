#pragma once

#include <QWidget>

class CycleCommands;
class CycleStatusModel;
class DottomDock_Describe;
class IOStatusWidget_2;
class IoLampsModel;
class QPushButton;
class WindowViews;

// The bottom dock of the main window: the IO lamps, a stretch, the clock with the cycle time,
// and the two big buttons: re-sample the templates, and start or stop detection. The buttons
// call the cycle's commands; the start/stop button's look follows the published state
// (running: red "stop", stopped: blue "start").
class DottomDockWidget : public QWidget {
    Q_OBJECT
public:
    // The buttons call `commands` (may be null); the look follows `model`; the lamps show
    // `lamps`. None is owned.
    DottomDockWidget(CycleCommands *commands, CycleStatusModel *model, IoLampsModel *lamps,
                     QWidget *parent = nullptr);
    // The same on the window's views.
    explicit DottomDockWidget(const WindowViews &views, QWidget *parent = nullptr);

    CycleStatusModel *model() const { return m_model; }
    IOStatusWidget_2 *lamps() const { return m_lamps; }
    DottomDock_Describe *describe() const { return m_describe; }
    QPushButton *repickButton() const { return m_repick; }
    QPushButton *startStopButton() const { return m_startStop; }

public slots:
    void SlotReTrain();
    void SlotStartStop();

private:
    // The start/stop button's text, colour and icon from the shown state.
    void showStartStopLook();

    CycleCommands *m_commands;
    CycleStatusModel *m_model;
    IOStatusWidget_2 *m_lamps;
    DottomDock_Describe *m_describe;
    QPushButton *m_repick;
    QPushButton *m_startStop;
};
