#pragma once

#include "app/machineio.h"
#include "app/verdictrules.h"

#include <QObject>

#include <cstdint>

struct SysParam;
class ControlPort;
class CycleClock;
class CycleTimer;

// The machine side of the inspection cycle: outputs cut, allowed and pulsed, the output-5
// delays, the status LEDs and the supervision of the IO link. Everything goes through the
// ControlPort, whose IO thread drives the board; nothing here waits. The cycle decides; this
// class carries it out and reports what the link did.
class MachineOutputs : public QObject {
    Q_OBJECT
public:
    // The output-5 delay timers, one per delay setting (first, second).
    static constexpr int kOut5Timers = 2;

    MachineOutputs(ControlPort *port, const SysParam *params, CycleClock *clock, QObject *parent = nullptr);

    void set(Output o, bool on);
    void cut(Output o) { set(o, true); }
    void allow(Output o) { set(o, false); }
    // Hands the wanted word to the IO thread; logs each change of the three machine outputs.
    void publish();
    // The IO link's own clamp cut at each mould opening (see ControlPort::setMouldOpenCut).
    void armMouldOpenCut(bool armed);
    // Every output at its idle level (clamping stays cut while held).
    void reset();
    // Clamping held cut until a mould verdict releases it.
    void holdClamp(bool hold);
    bool clampHeld() const;
    // Clamping held cut until a setter confirms settings restored from a copy: no verdict and no
    // stop of detection releases it. Released, clamping stays held until a mould verdict.
    void holdForSettings(bool hold);
    bool heldForSettings() const { return m_settingsHold; }
    void feedWatchdog();
    int outputWord() const;

    // Timed pulses, in tenths of a second. Each end is reported by its signal; the cycle
    // decides what ends.
    void startClampPulse(int tenths);
    void startEjectorPulse(int tenths);
    void startNgPulse(int tenths);
    // The alarm for a while (temperature alarm without a stop): off again by itself.
    void startAlarmPulse(int tenths);
    // Output 5 on after a delay (timer 0: first delay, 1: second delay); 0 tenths: at once.
    void startOut5Delay(int timer, int tenths);

    // A verdict's outputs, in two moments around what it does to detection (a restart resets
    // the outputs). First: output 5 off, the clamp hold released, its cuts and allows published,
    // the clamp pulse of the pulse mode. Last: the temperature alarm pulse, the ejector cut after
    // a good mould, the product NG pulse (the outputs of `ngChoices`), the clamp and ejector
    // pulses.
    void carryOutFirst(const VerdictRules::Verdict &v);
    void carryOutLast(const VerdictRules::Verdict &v, const QVector<int> &ngChoices);

    // The result LEDs: a good verdict (green), an NG (red), or both dark.
    enum class ResultLeds { Good, Ng, Dark };
    void showResult(ResultLeds leds);
    // The detection LEDs: green while detection runs, red when stopped.
    void showDetection(bool running);

    // What the link did since the last pass. A fault that began made the link drive clamping
    // cut and the alarm on by itself; clamping is now held cut here too and published.
    struct LinkReport {
        int newFaults = 0;            // IOThread::Fault kinds that began since the last pass
        int boardFaults = 0;          // Silent | NotApplying, as they stand
        bool boardFaultsChanged = false;
        bool clampHeld = false;
        bool degraded = false;        // replies late or garbled too often (no cut)
        bool degradedChanged = false;
    };
    LinkReport superviseLink();

signals:
    void clampPulseEnded();
    void ejectorPulseEnded();
    void ngPulseEnded();

private:
    CycleTimer *singleShot();

    ControlPort *m_port;
    const SysParam *m_params;
    CycleClock *m_clock;
    CycleTimer *m_clampTimer;
    CycleTimer *m_ejectorTimer;
    CycleTimer *m_ngPulseTimer;
    CycleTimer *m_alarmPulseTimer;
    CycleTimer *m_out5Timers[kOut5Timers] = {};
    int m_loggedOutputs = -1;
    uint32_t m_seenLinkEvents = 0;
    int m_shownBoardFaults = 0;
    bool m_shownDegraded = false;
    bool m_settingsHold = false;
};
