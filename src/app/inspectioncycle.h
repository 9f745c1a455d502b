#pragma once

#include "app/cycleclock.h"
#include "app/cyclecounting.h"
#include "app/cycleregisters.h"
#include "app/cycletriggers.h"
#include "app/cyclestate.h"
#include "app/inputtriggers.h"
#include "app/inspectionstation.h"
#include "app/machineholds.h"
#include "app/machineoutputs.h"
#include "app/ngstop.h"
#include "app/stoplog.h"
#include "app/operatoractions.h"
#include "app/picturebook.h"
#include "app/steprunner.h"
#include "app/steptimers.h"
#include "app/templateupkeep.h"
#include "app/verdictrules.h"
#include "base/systemlimits.h"

#include <QDateTime>
#include <QObject>
#include <QVector>

#include <atomic>

#include <functional>

struct SysParam;
class ControlPort;
class CycleRecords;
class InspectionStation;
class ModbusServer;
class OperationRecord;
class OperatorPanel;
class OperatorSession;
class ScreenPower;

// The inspection cycle: machine signals -> timed detection steps on every camera -> verdict ->
// outputs, alarm, counters, records. It orchestrates its named parts and owns the state:
//   MachineOutputs   outputs, pulses, output-5 delays, LEDs, supervision of the IO link
//   MachineHolds     what holds the machine: recorded, shown, in the status register
//   TriggerScan      which input edge starts a cycle, a mould restart, a step timer (pure)
//   CycleTriggers    the input edges applied: cycle starts, mould restarts, step timers, the
//                    door's and the operator's steps, the side; the round under way (CycleRound)
//   VerdictRules     what a judged step cuts, shows, counts and stops (pure)
//   OperatorSession  login level and the log-in / confirm / re-check / act of every action
//   OperatorActions  when an operator's action is allowed, its questions, what it asks done
//   NgStop           the NG stop: its step, its record line, its register, its file
//   PictureBook      the result pictures of the cycle and what a verdict does with them
//   StepTimers       the capture delays counting down, chained
//   StepRunner       a step run on a set of cameras, side by side, and what it yields
//   InputTriggers    input edges (debounced) and triggers asked for without an edge
//   TemplateUpkeep   re-sampling, the automatic update and the reloads of the templates
//   NgAlarmRules     what the operator's actions in the NG alarm view may do (pure)
//   CycleRegisters   the Modbus read registers (ModbusRegisterMap)
// Everything runs on the cycle's thread, driven by its timers and by the IO thread's input
// changes; a pass never blocks.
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

    // The settings could not be read (PARAM.db damaged, no good copy): detection stays stopped
    // with clamping cut and the alarm on until the operator starts it.
    void stopForDamagedSettings();

    // Settings restored from a copy at this start or an earlier one and not yet confirmed:
    // clamping held cut (no verdict releases it), recorded, shown, register 3 bit 5, until a
    // setter confirms them (SlotConfirmRestoredSettings). copyTime: when the copy was written
    // (invalid: not known).
    void holdForRestoredSettings(const QDateTime &copyTime);

    // Modbus register 3 (MonitorStatus bits): sets or clears bits.
    void setStatusBits(int bits, bool on);
    int statusBits() const { return m_holds.statusBits(); }

    // The cycle as the screens see it; sigStateChanged publishes every change.
    CycleState state() const;

    const ProductionCounters &counters() const { return m_counting.counters(); }

    int stepCount() const { return m_parts.stepCount; }
    int cameraCount() const { return m_parts.stations.size(); }
    bool stepTimerActive(int t) const { return m_stepTimers->active(t); }
    bool watchdogActive() const { return m_inCheck->isActive(); }
    bool showTimerActive() const { return m_showTimer->isActive(); }
    CycleTimer *passTimer() { return m_passTimer; }
    // Test support: the clock used for cycle times.
    void setClock(std::function<qint64()> msecs) { m_msecs = std::move(msecs); }

public slots:
    void Run();
    // Input k still active after the debounce time: its edge counts.
    void TimerCheckInput(int k);
    void TimerUp(int value);
    void StartDetect();
    void StopDetect();
    void SetStopDetect();
    void ResetRun();
    void SlotStartStop();
    void SlotReCheck();
    // The NG alarm view's re-detect button (the stop's log says the operator cleared it).
    void redetectByOperator();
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
    // After a re-sampling the new templates are taken.
    void SlotReturn();
    // After a re-sampling (the editing screen it opened): the new templates are thrown away,
    // the ones of before come back, and detection resumes as after the editor's return.
    void SlotDiscardResample();
    // The region editor's save (editing screen or NG alarm view): each camera's edited set
    // becomes its running set, is saved and its steps retrained; the change records go to the
    // operation record. Returns what each camera's save did.
    QVector<RegionSave::Saved> SlotSaveData(const QVector<std::shared_ptr<const RegionSave::Request>> &requests);
    // The region editor's pictures (copies for the window's thread) and template operations,
    // while the editor is open (editing screen or NG alarm view); each deletion is recorded.
    InspectionStation::Picture editorTemplate(int c, int step, int slot) const;
    InspectionStation::Picture editorNgPicture(int c, int step, int place) const;
    bool SlotTempDeleteCur(int c, int step, int slot);
    bool SlotTempDeleteAll();
    // The NG alarm view's picture source: source 0 (the templates) needs the login first
    // (`then` runs after it, on the caller's side); any source but the live picture switches
    // the alarm output off.
    void SlotNgViewSource(int source, std::function<void()> then);
    // "Add As Temp" on a latest NG picture in the editing screen (login, question, record).
    void addNgPictureAsTemplate(int c, int step, int place);
    // The Modbus commands: clear the counters; switch to parameter group g.
    void SlotClearCount();
    void SlotChangeParamGroup(int g);
    // The banner's confirmation of restored settings: login, a question naming the copy's time,
    // then clamping follows the verdicts again.
    void SlotConfirmRestoredSettings();
    void TimerLogout();
    // The window's camera selector: camera c alone, or all cameras (c == cameraCount()).
    void showCamera(int c);
    // The screen's pages opened or closed (CycleState::pagesOpen); an NG stop closes them.
    void setPagesOpen(bool open);

    // The password box: sets the login level from the entered text; false when wrong.
    bool acceptPassword(const QString &entered);
    // The login level; any thread (the record stamps every line with it).
    int loginLevel() const { return m_sharedLevel.load(); }

signals:
    // Counters were published (registers and count.txt are already written).
    void sigCountersChanged();
    // A parameter group switch asks for the program to restart.
    void sigRestartRequested();
    // A setter confirmed the settings restored from a copy (the note of the restore can go).
    void sigRestoredSettingsConfirmed();
    // The cycle's state changed (published at the end of the pass or command that changed it).
    void sigStateChanged(const CycleState &state);

private:
    // The region editor's picture sources the NG alarm view treats apart.
    static constexpr int kTemplateSource = 0;
    static constexpr int kLiveSource = 1;
    const SysParam &P() const { return *m_parts.params; }
    bool multiSide() const;
    bool stepEnabled(int step) const;
    static int sideOf(int detect) { return detect & 1; }
    qint64 now() const { return m_msecs ? m_msecs() : m_clock->msecs(); }
    void apply(const OutputChanges &changes);
    void endPass();
    void recordLine(const QString &text);
    // Publishes the state when it changed since the last time; see StateScope.
    void notifyState();
    // `f` run later (an operator's answer) publishes the state it changed.
    std::function<void()> inScope(std::function<void()> f);
    struct StateScope {
        explicit StateScope(InspectionCycle *c) : cycle(c) { ++cycle->m_stateDepth; }
        ~StateScope()
        {
            if (--cycle->m_stateDepth == 0)
                cycle->notifyState();
        }
        InspectionCycle *cycle;
    };

    // The NG alarm view: the screen shows it from the published state.
    void enterNgView();

    // The pass, in its branches.
    bool camerasConnected();
    void cameraLost();
    void ngViewPass();
    void recheckPass();
    // A trigger's event (CycleTriggers): a step due, a cycle started, a countdown started.
    void onTrigger(const TriggerEvent &event);
    CycleRound &round() { return m_triggering.round(); }
    const CycleRound &round() const { return m_triggering.round(); }

    // Runs a step on a set of cameras (StepRunner) and takes its outcome.
    StepRunner::Outcome runCameras(const QVector<int> &cameras, int detect);
    void resampled();
    QVector<int> enabledCameras() const;
    QVector<bool> enabledSteps() const;
    QVector<bool> cameraVerdicts() const;

    // The verdict.
    void logVerdict(bool anyNg, bool isClearNG) const;
    void carryOut(const VerdictRules::Verdict &v);
    void resumeAfterGoodStep(VerdictRules::Resume resume, bool queueMouldStep);
    void stopOnNg();
    void showResult(bool ledsNg);
    void endPulse(VerdictRules::Pulse pulse);

    void stopByOperator();
    // StartDetect, and the clamp cut that waits for the clamp pulse of a good mould.
    void startAfresh();
    void startByOperator();
    void resample();
    void restoreNgStop(const NgStopFile::Stop &stop);
    // An operator's action, allowed and answered (OperatorActions), carried out.
    void perform(const OperatorAct &act);
    void addTemplate(int camera, int step);
    // The restored copy's time as the texts name it.
    QString restoredCopyText() const;

    // --- cycle state -------------------------------------------------------------------
    DetectionState detectState = DetectionState::Running;
    ScreenMode screenMode = ScreenMode::Monitoring;
    int currentDetect = 0;
    bool recheckActive = false;
    DisplayPhase displayPhase = DisplayPhase::Waiting;
    int keepAliveCount = 0;

    // --- verdict state -----------------------------------------------------------------
    bool ngShown = false;
    int shownStep = 0;
    int shownCamera = 0;
    bool verdictsSuspended = false;

    // --- parts -------------------------------------------------------------------------
    Parts m_parts;
    CycleClock *m_clock;
    MachineOutputs *m_outputs;
    OperatorSession *m_session;
    OperatorActions m_actions;
    CycleRegisters m_registers;
    CycleCounting m_counting;
    MachineHolds m_holds;
    NgStop m_ngStop;
    StopLog m_stopLog;
    StopLog::Clear m_clearBy = StopLog::Clear::Input;  // what re-detects the NG stop now
    PictureBook m_pictures;
    TemplateUpkeep m_templates;
    StepRunner m_runner;
    StepTimers *m_stepTimers;
    InputTriggers *m_triggers;
    CycleTriggers m_triggering;
    CycleTimer *m_passTimer;
    CycleTimer *m_inCheck;
    CycleTimer *m_showTimer;
    std::function<qint64()> m_msecs;
    int m_stateDepth = 0;
    CycleState m_published;
    bool m_publishedOnce = false;
    bool m_pagesOpen = false;          // the screen's pages are open (setPagesOpen)
    QString m_restoredCopyTime;        // the restored copy's time while it waits for a setter
    std::atomic<int> m_sharedLevel{0}; // the session's level, for readers on other threads
};
