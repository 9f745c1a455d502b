#pragma once

#include "app/cyclestate.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

class CycleCommands;

// What the main window shows of the cycle, made from the published state: per camera the
// state line ("Camera 1 Mould Waiting 1.50"), the cycle time, the start/stop button's look, the
// counters, and the banner of what holds the machine. The window only displays these.
class CycleStatusModel : public QObject {
    Q_OBJECT
public:
    // Reads the state from `commands` and follows its changes (null: set by setState only).
    explicit CycleStatusModel(CycleCommands *commands = nullptr, QObject *parent = nullptr);

    void setState(const CycleState &state);
    const CycleState &state() const { return m_state; }

    // The state text and its colour: re-sampling cyan, stopped red, else green by the phase.
    QString stateText() const;
    QColor stateColor() const;
    // The name of step `step` on this machine (two-colour / turntable: four steps).
    QString stepName(int step, bool multiSide) const;
    // The countdown of the first running step timer, with three significant digits, or empty.
    QString countdownText() const;
    // "Camera %1 %2 %3" with the camera number, step name and state text (and the countdown).
    QString cameraLine(int camera, bool multiSide) const;
    // "Cycle %1 s" with one decimal (the cycle time is counted in 0.1 s); "--" before the first
    // whole cycle.
    QString cycleTimeText() const;
    // The start/stop button: its text and whether it reads as "running" (stop).
    QString startStopText() const;
    bool startStopRunning() const { return m_state.running(); }
    // Per camera: "OK" / "NG" of the last judged step.
    bool cameraOk(int camera) const { return m_state.cameraOk.value(camera, true); }
    // The camera's result badge: its last verdict while detection runs, none while it is
    // stopped or re-sampling (it judges nothing then: no green OK).
    // A step the operator cleared ("Don't Detect") reads as cleared, neither OK nor NG.
    enum class Badge { Ok, Ng, Idle, Cleared };
    Badge cameraBadge(int camera) const;
    // The badge's text ("OK", "NG", a dash when idle, the cleared text).
    static QString badgeText(Badge badge);
    // Detection is stopped and nothing judges the mould (an NG stop, also stopped, shows its
    // verdict instead).
    bool detectionOff() const { return !m_state.running() && m_state.screen != ScreenMode::NgAlarm; }
    QString countersText(int camera) const;
    // One line for each condition that holds the machine, most urgent first; empty when none.
    QStringList banner() const;
    // True when a banner line is a fault (red), false when only clamping waits for a verdict.
    bool bannerIsFault() const;
    // What the operator does now, for the most urgent thing shown (an NG stop, damaged or
    // restored settings, a silent board, a lost camera, a re-sampling, detection stopped, no
    // machine signal, clamping held); empty while production runs protected.
    QString nextStep() const;
    // The banner's button for settings restored from a copy: shown while they wait for a setter.
    bool confirmSettingsShown() const { return m_state.settingsToConfirm; }
    QString confirmSettingsText() const;

signals:
    void changed();

private:
    CycleState m_state;
};
