/*
 * Drives the machine's outputs, the output-5 delays and the status LEDs through ControlPort, and
 * watches the IO link. set, cut and allow change ControlPort's outputs, and the change goes to the
 * IO thread on publish. Each timer is a single-shot CycleTimer from the CycleClock. When it ends,
 * it either emits a signal for the cycle (clamp, ejector and NG pulses) or acts here (alarm off,
 * output 5 on). A verdict is carried out as carryOutFirst, then carryOutLast, around what the
 * cycle does to detection. superviseLink keeps what it last reported so that it can report
 * changes.
 */
#include "machineoutputs.h"

#include "app/cycleclock.h"
#include "base/tenths.h"
#include "io/controlport.h"
#include "io/iothread.h"
#include "params/sysparam.h"
#include "platform/gpiolibrary.h"

#include <glog/logging.h>

namespace {

// The outputs an operator reads in the log: clamping, ejector, alarm.
constexpr int kLoggedOutputs = 3;
// A status LED is lit by writing 0.
constexpr int kLit = 0;
constexpr int kDark = 1;

void setLed(StatusLed led, int level) { SetStatusLed(int(led), level); }

} // namespace

MachineOutputs::MachineOutputs(ControlPort *port, const SysParam *params, CycleClock *clock, QObject *parent)
    : QObject(parent), m_port(port), m_params(params), m_clock(clock)
{
    m_clampTimer = singleShot();
    connect(m_clampTimer, &CycleTimer::timeout, this, &MachineOutputs::clampPulseEnded);
    m_ejectorTimer = singleShot();
    connect(m_ejectorTimer, &CycleTimer::timeout, this, &MachineOutputs::ejectorPulseEnded);
    m_ngPulseTimer = singleShot();
    connect(m_ngPulseTimer, &CycleTimer::timeout, this, &MachineOutputs::ngPulseEnded);
    m_alarmPulseTimer = singleShot();
    // The alarm pulse ends here rather than in the cycle: the alarm is allowed again and
    // published.
    connect(m_alarmPulseTimer, &CycleTimer::timeout, this, [this] {
        allow(Output::Alarm);
        publish();
    });
    // Both output-5 delay timers end the same way, with output 5 set on and published.
    for (CycleTimer *&t : m_out5Timers) {
        t = singleShot();
        connect(t, &CycleTimer::timeout, this, [this] {
            cut(Output::Out5);
            publish();
        });
    }
}

CycleTimer *MachineOutputs::singleShot()
{
    CycleTimer *t = m_clock->createTimer(this);
    t->setSingleShot(true);
    return t;
}

void MachineOutputs::set(Output o, bool on) { m_port->SetOutput(index(o), on); }

void MachineOutputs::publish()
{
    m_port->PublishOutputs();
    // One log line per change of the three machine outputs, as an operator reads them.
    int state = 0;
    for (int i = 0; i < kLoggedOutputs; ++i) {
        // An output counts as changed when its bit differs from its idle level in outInitState.
        // For example, idle 1 and bit 0 on output 2 set state bit 1, which is logged as "ejector
        // cut".
        const bool idle = m_params->outInitState[i] != 0;
        if (m_port->OutputBit(i) != idle)
            state |= 1 << i;
    }
    // m_loggedOutputs starts at -1, so the first publish always logs.
    if (state != m_loggedOutputs) {
        m_loggedOutputs = state;
        LOG(INFO) << "outputs: clamping " << (state & 1 ? "cut" : "allowed") << ", ejector "
                  << (state & 2 ? "cut" : "allowed") << ", alarm " << (state & 4 ? "on" : "off");
    }
}

void MachineOutputs::reset() { m_port->ResetOutputs(); }
// While the settings hold stands, clamping stays held whatever the caller passes, so a verdict's
// holdClamp(false) cannot release it.
void MachineOutputs::holdClamp(bool hold) { m_port->setClampHold(hold || m_settingsHold); }

void MachineOutputs::holdForSettings(bool hold)
{
    m_settingsHold = hold;
    // Releasing the settings hold changes no output: clamping stays held until a verdict calls
    // holdClamp(false).
    if (hold) {
        holdClamp(true);
        cut(Output::ClampCut);
        publish();
    }
}

bool MachineOutputs::clampHeld() const { return m_port->clampHeld(); }
void MachineOutputs::feedWatchdog() { m_port->FeedWatchdog(); }
int MachineOutputs::outputWord() const { return m_port->outputImage(); }

void MachineOutputs::startClampPulse(int tenths) { m_clampTimer->start(Tenths::toMs(tenths)); }
void MachineOutputs::startEjectorPulse(int tenths) { m_ejectorTimer->start(Tenths::toMs(tenths)); }
void MachineOutputs::startNgPulse(int tenths) { m_ngPulseTimer->start(Tenths::toMs(tenths)); }
void MachineOutputs::startAlarmPulse(int tenths) { m_alarmPulseTimer->start(Tenths::toMs(tenths)); }

void MachineOutputs::startOut5Delay(int timer, int tenths)
{
    // Zero or negative tenths, or a timer index outside 0..1, sets output 5 on at once. For
    // example, startOut5Delay(1, 15) starts the second timer for Tenths::toMs(15).
    if (tenths > 0 && timer >= 0 && timer < kOut5Timers) {
        m_out5Timers[timer]->start(Tenths::toMs(tenths));
        return;
    }
    cut(Output::Out5);
    publish();
}

void MachineOutputs::armMouldOpenCut(bool armed)
{
    if (m_port)
        m_port->setMouldOpenCut(armed);
}

void MachineOutputs::carryOutFirst(const VerdictRules::Verdict &v)
{
    using VerdictRules::Kind;
    if (v.out5Off) {
        allow(Output::Out5);
        publish();
    }
    if (v.releaseClampHold)
        holdClamp(false);
    for (const OutputChange &c : v.outputs)
        set(c.output, c.on);
    // A Stop verdict without output changes publishes nothing here; any other verdict publishes,
    // even with an empty list.
    if (v.kind != Kind::Stop || !v.outputs.isEmpty())
        publish();
    // In the pulse mode the clamp pulse starts here, together with the outputs; otherwise
    // carryOutLast starts it after detection was handled.
    if (v.kind == Kind::Pulses && v.clampPulse)
        startClampPulse(m_params->clampPulse);
}

void MachineOutputs::carryOutLast(const VerdictRules::Verdict &v, const QVector<int> &ngChoices)
{
    using VerdictRules::Kind;
    const SysParam &p = *m_params;
    if (v.temperaturePulse) {
        set(Output::Alarm, true);
        publish();
        startAlarmPulse(p.alarmDuration);
    }
    if (v.ejectorCutAfterGoodMould) {
        cut(Output::EjectorCut);
        publish();
    }
    if (v.productNgPulse) {
        // The outputs of the NG product regions, and the ejector pulse.
        for (const OutputChange &c : VerdictRules::productNgPulse(p, ngChoices))
            set(c.output, c.on);
        publish();
        // With ejectorPulse 0 the NG outputs are set and published, but no NG pulse runs and
        // ngPulseEnded is not emitted.
        if (p.ejectorPulse > 0)
            startNgPulse(p.ejectorPulse);
    }
    if (v.kind != Kind::Pulses && v.clampPulse)
        startClampPulse(p.clampPulse);
    if (v.ejectorPulse)
        startEjectorPulse(p.ejectorPulse);
}

void MachineOutputs::showResult(ResultLeds leds)
{
    // Good and Ng each light one LED; Dark leaves both unlit.
    setLed(StatusLed::ResultRed, leds == ResultLeds::Ng ? kLit : kDark);
    setLed(StatusLed::ResultGreen, leds == ResultLeds::Good ? kLit : kDark);
}

void MachineOutputs::showDetection(bool running)
{
    // Exactly one detection LED is lit: green while running, red when stopped.
    setLed(StatusLed::DetectRed, running ? kDark : kLit);
    setLed(StatusLed::DetectGreen, running ? kLit : kDark);
}

MachineOutputs::LinkReport MachineOutputs::superviseLink()
{
    LinkReport report;
    // A fault that began since the last pass: the link drives clamping cut and the alarm on its
    // own until this side holds clamping cut in its own word.
    const uint32_t events = m_port->linkFaultEvents();
    // A value different from the one last seen means at least one fault began. Clamping is then
    // held and cut here as well, and published, and the fault kinds are taken for the report.
    if (events != m_seenLinkEvents) {
        m_seenLinkEvents = events;
        report.newFaults = m_port->takeLinkFaultKinds();
        holdClamp(true);
        cut(Output::ClampCut);
        publish();
    }
    // Only Silent and NotApplying count as board faults. The change flags compare with what the
    // previous call reported.
    report.boardFaults = m_port->linkFaults() & (IOThread::Silent | IOThread::NotApplying);
    report.boardFaultsChanged = report.boardFaults != m_shownBoardFaults;
    m_shownBoardFaults = report.boardFaults;
    report.clampHeld = clampHeld();
    report.degraded = m_port->linkDegraded();
    report.degradedChanged = report.degraded != m_shownDegraded;
    m_shownDegraded = report.degraded;
    // The seen events are acknowledged only when no link fault stands at all.
    if (m_port->linkFaults() == 0)
        m_port->acknowledgeLinkFaults(m_seenLinkEvents);
    return report;
}
