#pragma once

#include "app/endsequence.h"
#include "base/sharedlocks.h"
#include "camera/cameraregistry.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

struct SysParam;
class CameraInspectionStation;
class CycleCommands;
class ParameterManager;
class ControlPort;
class CycleRecords;
class InspectionCycle;
class ModbusCommands;
class ModbusServer;
class OperationRecord;
class OperatorPanel;
class PanelRelay;
class QThread;
class RecordStores;
class ScreenPower;

// Everything the main window owns, without the window: the operation record, the IO link, the
// cameras with their stations, the Modbus server, the record stores and the inspection cycle,
// built in start-up order. The window (or the headless panel) answers through OperatorPanel.
//
// Threads. The inspection cycle runs on a thread of its own (the cycle thread), with what it
// drives pass by pass: the IO port and the camera stations, their timers included. Nothing there
// touches a widget or waits for the screen: the panel is reached through PanelRelay, and the
// window sends its commands through CycleCommands and reads the published CycleState, the
// stations' newest frames and their published results. The monitor itself, the Modbus server,
// the record, the screen's power and the panel stay on the thread that built them (the GUI
// thread). The record stores are made and fed on the cycle's thread (their databases belong to
// it). At the end (shutdown()) the cycle, the port and the stations come back to the GUI thread
// before clamping is cut, so the end runs as one thread again; the stores close on the cycle's
// thread when the monitor is destroyed.
class MonitorCore : public QObject {
    Q_OBJECT
public:
    MonitorCore(OperatorPanel *panel, const QString &dir = QStringLiteral("."), QObject *parent = nullptr);
    ~MonitorCore() override;

    // The main window's construction, then the IO thread. Then the start-up question the
    // cameras found call for (none found / another number than bound) goes to the panel; the
    // answer comes later. Yes clears the bound serials; for a changed count it also cuts
    // clamping, closes the databases and restarts the computer through the platform layer.
    void build();
    // The camera backends build() discovers with (tests); by default the real ones.
    void setCameraBackends(const QList<CameraRegistry::BackendFactory> &backends) { m_cameraBackends = backends; }

    // The cycle. It runs on cycleThread(): other threads call it through commands() or inCycle().
    InspectionCycle *cycle() const { return m_cycle.get(); }
    // The thread the cycle, the port, the stations and the record stores run on (null before
    // build()).
    QThread *cycleThread() const { return m_cycleThread.get(); }
    // Runs f on the thread the cycle lives on and waits for it (tests and tools, never the
    // window): at once when called there.
    void inCycle(const std::function<void()> &f);
    // The operator's commands and the cycle's published state: what a window uses.
    CycleCommands *commands() const { return m_cycleCommands.get(); }
    // The parameter store (running and edited records, the databases).
    ParameterManager *parameters() const;
    ControlPort *port() const { return m_port.get(); }
    ModbusServer *modbus() const { return m_modbus.get(); }
    ModbusCommands *modbusCommands() const { return m_commands.get(); }
    OperationRecord *record() const { return m_record.get(); }
    ScreenPower *screen() const { return m_screen.get(); }
    // The result pictures, statistics and temperature history.
    RecordStores *stores() const { return m_stores; }
    int cameraCount() const { return int(m_stations.size()); }
    CameraInspectionStation *station(int c) const { return m_stations[size_t(c)].get(); }
    bool simulated() const { return m_simulated; }
    // The camera backends, the serial binding and the start-up question (built in build()).
    CameraRegistry *cameras() const { return m_registry.get(); }

    // Closes the parameter and record databases (before an exit or restart).
    void FLushAll();

    // Orderly end (signal, exit, restart, power-off): clamping cut, and a bounded wait (about
    // 200 ms) for the board to report it. Returns whether the board did. Once only.
    bool shutdown();
    // The running settings saved at an orderly end (after shutdown()); a successful save
    // refreshes the last good copy of PARAM.db with everything saved since it was last made.
    void saveSettings();
    static constexpr int kExitEchoWaitMs = 200;
    // How long the end waits for the cycle's thread to hand its objects back (a pass in
    // progress finishes first; a pass takes milliseconds).
    static constexpr int kCycleHomeWaitMs = 2000;
    // The GUI thread's nice value once the monitor is built (0 is the default, 19 the lowest):
    // on two cores, painting gives way to detection.
    static constexpr int kScreenNice = 10;

    // Stops and closes every camera, side by side (bounded wait for their device threads).
    void closeCameras();

    // The power-off procedure (after the camera order was confirmed): "Be sure to turn off the
    // power?" -> clamping cut, the parameters saved, a record line, sync, then "Whether to
    // restart the system?" -> restart (yes) or power off (no), through the platform layer.
    // Both answers come later; returns at once.
    void offerPowerOff();

    // The end sequences' hooks, wired to this monitor (record, databases, cameras, clamping).
    EndHooks endHooks();

signals:
    // A restart of the program was asked for (parameter group switch).
    void sigQuitRequested();

private slots:
    void TimerFPS();
    void restartProgram();
    void watchStores();

private:
    // The cycle, the port and the stations to the cycle thread, and the cycle's start there.
    void startCycleThread(const std::function<void()> &startUp);
    // Brings them back to this thread (bounded wait). False when the cycle's thread did not
    // answer in time: its objects are then left where they are.
    bool bringCycleHome();
    // Lowers the calling (GUI) thread's priority to kScreenNice.
    static void yieldToTheCycle();
    // Ends the cycle's thread (after the stores closed there).
    void endCycleThread();
    QList<QObject *> cycleObjects() const;
    // Runs f on the cycle's thread and waits (at once when called there or without it).
    void onCycleThread(const std::function<void()> &f);

    // The start-up question the cameras found call for, asked through the panel, and what a
    // yes does: clear the bound serials; for a changed camera count also cut clamping, close
    // the databases and restart the computer.
    void askCameraQuestion(CameraRegistry::StartupQuestion question);
    void answerCameraQuestion(CameraRegistry::StartupQuestion question, bool yes);

    OperatorPanel *m_panel;
    QString m_dir;
    SysParam *m_params;
    SharedLocks m_locks;  // handed to the IO link and the picture store; outlives both
    std::unique_ptr<CameraRegistry> m_registry;
    QList<CameraRegistry::BackendFactory> m_cameraBackends = CameraRegistry::defaultBackends();
    std::unique_ptr<OperationRecord> m_record;
    std::unique_ptr<ControlPort> m_port;
    std::vector<std::unique_ptr<CameraInspectionStation>> m_stations;
    std::unique_ptr<ModbusServer> m_modbus;
    std::unique_ptr<ModbusCommands> m_commands;
    std::unique_ptr<ScreenPower> m_screen;
    std::unique_ptr<CycleRecords> m_records;
    RecordStores *m_stores = nullptr;  // m_records, as the stores they are
    std::unique_ptr<InspectionCycle> m_cycle;
    std::unique_ptr<CycleCommands> m_cycleCommands;
    std::unique_ptr<PanelRelay> m_relay;        // the panel as the cycle's thread reaches it
    std::unique_ptr<QThread> m_cycleThread;
    QObject *m_anchor = nullptr;                // lives on the cycle's thread: calls go there
    bool m_cycleStuck = false;                  // the cycle's thread did not come home
    QTimer m_fpsTimer;
    bool m_ledPhase = false;
    bool m_simulated = false;
    bool m_shutDown = false;
    QString m_shownStoreProblem;
};
