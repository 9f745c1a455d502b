#pragma once

#include "app/cycleclock.h"
#include "app/cyclestate.h"
#include "app/productioncounters.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QVector>

#include <functional>

struct SysParam;
class ControlPort;
class CycleRecords;
class InspectionStation;
class ModbusServer;
class OperationRecord;
class OperatorPanel;
class ScreenPower;

// The inspection cycle: machine signals -> timed detection steps on every camera -> verdict ->
// outputs, alarm, counters, records. Everything runs on the GUI thread, driven by Qt timers and
// by the IO thread's input changes; a pass never blocks.
//
// Outputs by index: 0 on = clamping cut, 1 on = ejector cut, 2 = alarm, 4 = delayed output 5.
class InspectionCycle : public QObject {
    Q_OBJECT
public:
    struct Parts {
        SysParam *params = nullptr;            // the running parameters (activeParams)
        ControlPort *port = nullptr;
        QVector<InspectionStation *> stations; // camera order
        OperatorPanel *panel = nullptr;
        OperationRecord *record = nullptr;     // may be null
        ModbusServer *modbus = nullptr;        // may be null
        CycleRecords *records = nullptr;       // may be null
        ScreenPower *screen = nullptr;         // may be null
        int stepCount = 2;                     // 2 (Standard) or 4
        QString workDir = QStringLiteral(".");
        QString advancedPasswordHash;          // salted hash from the installation settings
        bool parallel = true;                  // cameras of one step detect side by side
        CycleClock *clock = nullptr;           // timers and cycle times; null: the system's
    };

    explicit InspectionCycle(const Parts &parts, QObject *parent = nullptr);
    ~InspectionCycle() override;

    // Start-up: StartDetect, the clamp cut of the fixed-time mode, counters from count.txt,
    // Modbus registers, an NG stop that was on when the program ended, first pass in 5 ms.
    void start();

    // The file that keeps an NG stop across restarts ("ngstop.txt": step and NG cameras).
    static const char *const kNgStopFile;

    // The settings could not be read (PARAM.db damaged, no good copy): detection stays stopped
    // with clamping cut and the alarm on until the operator starts it.
    void stopForDamagedSettings();

    // Modbus register 3 (MonitorStatus bits): sets or clears bits.
    void setStatusBits(int bits, bool on);
    int statusBits() const { return m_status; }

    // The cycle as the screens see it; sigStateChanged publishes every change.
    CycleState state() const;

    ProductionCounters counters;

    int stepCount() const { return m_parts.stepCount; }
    int cameraCount() const { return m_parts.stations.size(); }
    bool stepTimerActive(int t) const { return m_stepTimers[t]->isActive(); }
    bool watchdogActive() const { return m_inCheck->isActive(); }
    bool showTimerActive() const { return m_showTimer->isActive(); }
    CycleTimer *passTimer() { return m_passTimer; }
    // Test support: the clock used for cycle times.
    void setClock(std::function<qint64()> msecs) { m_msecs = std::move(msecs); }

    // Output-number table: region output choice 0..9 -> output index.
    static int regionOutputIndex(int choice);

public slots:
    void Run();
    void TimerCheckInput0();
    void TimerCheckInput1();
    void TimerCheckInput2();
    void TimerCheckInput3();
    void TimerCheckInput4();
    void TimerCheckInput5();
    void TimerCheckInput6();
    void TimerCheckInput7();
    void TimerUp(int value);
    void RunAlgorithm(int camera, int detect);
    void StartDetect();
    void StopDetect();
    void SetStopDetect();
    void ResetRun();
    void SlotStartStop();
    void ReCheck();
    void SlotReCheck();
    void SlotManualTrig(int step);
    void SlotReTrain();
    void InCheck();
    void CheckNG(bool isClearNG = false);
    void TimerShow();
    void BackTrain();
    void OutTimerOutNG();
    void OutTimerNotAllowClose();
    void OutTimerNotAllowThimble();
    void SlotNoCheckCur();
    // NG alarm view: the live frame of the shown NG camera becomes a template of the step that
    // stopped the machine (login, confirmation), then the step is re-detected.
    void SlotAddTemp();
    // The menu's settings button: an advanced login drops to the operator's level (0 without
    // password protection), then the login; `open` shows the settings unless the NG alarm view
    // is up by then.
    void SlotSystemPara(std::function<void()> open);
    // The menu's region button: after the login the editor opens (`open`), screen mode Editing.
    void SlotAdjustArea(std::function<void()> open);
    // The editor closes: back to monitoring; opened for editing, detection resumes (BackTrain).
    void SlotReturn();
    // The Modbus commands: clear the counters; switch to parameter group g.
    void SlotClearCount();
    void SlotChangeParamGroup(int g);
    void TimerLogout();
    // The window's camera selector: camera c alone, or all cameras (c == cameraCount()).
    void showCamera(int c);
    // The screen's pages opened or closed (CycleState::pagesOpen); an NG stop closes them.
    void setPagesOpen(bool open);

    // The password box: sets the login level from the entered text; false when wrong.
    bool acceptPassword(const QString &entered);
    // Runs `then` once the operator is logged in: at once when no password is needed, else
    // after the password box was answered with a password that logs in. A cancelled box runs
    // nothing. Returns at once either way: the box is answered later.
    void RequireLogin(std::function<void()> then);
    // Shows the password box (again after a wrong password) until a login results or it is
    // cancelled, then runs `then` on a login.
    void askLogin(std::function<void()> then);
    int loginLevel() const { return m_loginLevel; }

signals:
    // Counters were published (registers and count.txt are already written).
    void sigCountersChanged();
    // A parameter group switch asks for the program to restart.
    void sigRestartRequested();
    // The cycle's state changed (published at the end of the pass or command that changed it).
    void sigStateChanged(const CycleState &state);

private:
    const SysParam &P() const { return *m_parts.params; }
    bool multiSide() const;       // Two-color or Turntable
    bool turntable() const;
    bool twoColor() const;
    bool stepEnabled(int step) const;
    int sideOf(int detect) const; // the re-detection budget / result side of a step
    void cut(int output, bool on = true);
    void publish();
    void endPass();
    void inputConfirmed(int k);
    void markAllDontDetect(bool value);
    void publishVerdictRegisters(bool anyNg, bool anyImageNg, bool anyTempNg);
    void publishCounters();
    void resultImages(int side);
    void imageHandOff();
    void recordLine(const QString &text);
    qint64 now() const { return m_msecs ? m_msecs() : m_clock->msecs(); }
    void setStatusLed(int led, int on);
    void leaveNgView();
    // Publishes the state when it changed since the last time; see StateScope.
    void notifyState();
    // An operator's answer arriving later runs only while the cycle still exists.
    std::function<void(bool)> guarded(std::function<void(bool)> f);
    struct StateScope {
        explicit StateScope(InspectionCycle *c) : cycle(c) { ++cycle->m_stateDepth; }
        ~StateScope()
        {
            if (--cycle->m_stateDepth == 0)
                cycle->notifyState();
        }
        InspectionCycle *cycle;
    };
    void stopByOperator();
    void resample();
    void openEditorAfterResample();
    // Faults of the IO link: recorded and shown once, clamping held cut (every pass).
    void superviseLink();
    void saveNgStop(int cameraMask);
    void clearNgStop();
    bool readNgStop(int &step, int &mask) const;
    void restoreNgStop(int step, int mask);
    QString ngStopFile() const;
    QString ngCamerasText(int cameraMask) const;
    // RunAlgorithm in two halves around the station's run; runCameras runs a set of cameras,
    // side by side when allowed, and applies the NG rules in camera order.
    bool beginRun(int camera, int detect);
    void finishRun(int camera, int detect);
    void runCameras(const QVector<int> &cameras, int detect);

    // --- cycle state -------------------------------------------------------------------
    DetectionState detectState = DetectionState::Running;
    ScreenMode screenMode = ScreenMode::Monitoring;
    int currentDetect = 0;
    int side = 1;
    bool inputTriggered[8] = {};
    int pendingTrigger = -1;
    int forcedStep = -1;
    int manualStep = 0;
    int pendingCameras[2] = {};
    int recheckBudget[2] = {};
    bool recheckActive = false;
    double countdown[8] = {};
    int cumulativeDelay = 0;
    DisplayPhase displayPhase = DisplayPhase::Waiting;
    bool manualRun = false;
    bool doorTriggered = false;
    bool saveTestImages = false;
    qint64 cycleTime = 0;
    bool noInputShown = false;
    bool camerasOk = true;
    int newFrameMask = 0;
    int keepAliveCount = 0;

    // --- verdict state -----------------------------------------------------------------
    bool ngShown = false;
    int shownStep = 0;
    bool cycleNg[8] = {};
    bool ngOutputs[10] = {};
    int imageState[8][8] = {};
    int shownCamera = 0;
    bool verdictsSuspended = false;
    int m_loginLevel = 0;



    Parts m_parts;
    CycleClock *m_clock;
    CycleTimer *m_passTimer;
    CycleTimer *m_inputConfirm[8] = {};
    CycleTimer *m_stepTimers[8] = {};
    CycleTimer *m_inCheck;
    CycleTimer *m_showTimer;
    CycleTimer *m_clampTimer;
    CycleTimer *m_ejectorTimer;
    CycleTimer *m_ngPulseTimer;
    CycleTimer *m_alarmPulseTimer;
    CycleTimer *m_out5Timers[8] = {};
    std::function<qint64()> m_msecs;
    qint64 m_cycleStart = 0;
    bool m_reloadAllAfterShow = false;
    bool m_reloadStep1AfterShow = false;
    QVector<double> m_measured;
    QThreadPool m_pool;
    int m_loggedOutputs = -1;
    int m_publishedMeasured = 0;  // temperature registers written by the last step
    int m_stopStep = 0;           // the step that stopped the machine (NG alarm view)
    int m_status = 0;             // Modbus register 3
    int m_publishedStatus = -1;
    uint32_t m_seenLinkEvents = 0;
    int m_shownLinkFaults = 0;
    int m_stateDepth = 0;
    CycleState m_published;
    bool m_publishedOnce = false;
    bool m_editorLoginPending = false; // every template re-sampled, the password box is up
    int m_ngStopSerial = 0;            // counts NG stops: an answer belongs to one of them
    bool m_pagesOpen = false;          // the screen's pages are open (setPagesOpen)
};
