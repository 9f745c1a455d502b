#include "inspectioncycle.h"

#include "app/cyclerecords.h"
#include "app/inspectionstation.h"
#include "app/login.h"
#include "app/monitorstatus.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "app/screenpower.h"
#include "base/texts.h"
#include "engine/enginetexts.h"
#include "io/controlport.h"
#include "io/iothread.h"
#include "io/modbusserver.h"
#include "params/parammanager.h"
#include "params/paramgroups.h"
#include "platform/gpiolibrary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <glog/logging.h>

#include <cmath>

namespace {

const int kOutputIndex[10] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 0};

// Status LEDs.
enum Led { Led3Green = 0, Led3Red = 1, Led2Green = 2, Led2Red = 3 };

// The main window's texts, translated in the window's context (the translator file's).
QString trWindow(const char *chinese)
{
    return QCoreApplication::translate("MoJuWizard", chinese);
}

} // namespace

const char *const InspectionCycle::kNgStopFile = "ngstop.txt";

int InspectionCycle::regionOutputIndex(int choice)
{
    return choice >= 0 && choice < 10 ? kOutputIndex[choice] : 0;
}

InspectionCycle::InspectionCycle(const Parts &parts, QObject *parent)
    : QObject(parent), m_parts(parts), m_clock(parts.clock ? parts.clock : CycleClock::qtTimers())
{
    auto timer = [this] { return m_clock->createTimer(this); };
    m_passTimer = timer();
    manualStep = stepCount();
    m_pool.setMaxThreadCount(std::max(1, std::min(7, QThread::idealThreadCount())));
    m_pool.setExpiryTimeout(-1);
    m_passTimer->setSingleShot(true);
    connect(m_passTimer, &CycleTimer::timeout, this, &InspectionCycle::Run);

    void (InspectionCycle::*confirm[8])() = {
        &InspectionCycle::TimerCheckInput0, &InspectionCycle::TimerCheckInput1,
        &InspectionCycle::TimerCheckInput2, &InspectionCycle::TimerCheckInput3,
        &InspectionCycle::TimerCheckInput4, &InspectionCycle::TimerCheckInput5,
        &InspectionCycle::TimerCheckInput6, &InspectionCycle::TimerCheckInput7};
    for (int k = 0; k < 8; ++k) {
        m_inputConfirm[k] = timer();
        connect(m_inputConfirm[k], &CycleTimer::timeout, this, confirm[k]);
        m_stepTimers[k] = timer();
        m_stepTimers[k]->setInterval(100);
        connect(m_stepTimers[k], &CycleTimer::timeout, this, [this, k] { TimerUp(k); });
        m_out5Timers[k] = timer();
        m_out5Timers[k]->setSingleShot(true);
        connect(m_out5Timers[k], &CycleTimer::timeout, this, [this] {
            m_parts.port->SetOutput(4, true);
            publish();
        });
    }
    m_inCheck = timer();
    connect(m_inCheck, &CycleTimer::timeout, this, &InspectionCycle::InCheck);
    m_showTimer = timer();
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &CycleTimer::timeout, this, &InspectionCycle::TimerShow);
    m_clampTimer = timer();
    m_clampTimer->setSingleShot(true);
    connect(m_clampTimer, &CycleTimer::timeout, this, &InspectionCycle::OutTimerNotAllowClose);
    m_ejectorTimer = timer();
    m_ejectorTimer->setSingleShot(true);
    connect(m_ejectorTimer, &CycleTimer::timeout, this, &InspectionCycle::OutTimerNotAllowThimble);
    m_ngPulseTimer = timer();
    m_ngPulseTimer->setSingleShot(true);
    connect(m_ngPulseTimer, &CycleTimer::timeout, this, &InspectionCycle::OutTimerOutNG);
    m_alarmPulseTimer = timer();
    m_alarmPulseTimer->setSingleShot(true);
    connect(m_alarmPulseTimer, &CycleTimer::timeout, this, [this] {
        m_parts.port->SetOutput(2, false);
        publish();
    });
    if (m_parts.params->machineType != 0)
        side = ParameterManager::instance()->currentSide;
}

InspectionCycle::~InspectionCycle() = default;

// --- helpers ---------------------------------------------------------------------------

bool InspectionCycle::multiSide() const { return P().machineType == 1 || P().machineType == 2; }
bool InspectionCycle::twoColor() const { return P().machineType == 1; }
bool InspectionCycle::turntable() const { return P().machineType == 2; }

bool InspectionCycle::stepEnabled(int step) const
{
    return step >= 0 && step < 4 && step < stepCount() && P().detectEnable[step] != 0;
}

int InspectionCycle::sideOf(int detect) const
{
    return detect & 1;
}

void InspectionCycle::cut(int output, bool on)
{
    m_parts.port->SetOutput(output, on);
}

void InspectionCycle::publish()
{
    m_parts.port->PublishOutputs();
    // One log line per change of the three machine outputs, as an operator reads them.
    int state = 0;
    for (int i = 0; i < 3; ++i) {
        const bool idle = m_parts.params->outInitState[i] != 0;
        if (m_parts.port->OutputBit(i) != idle)
            state |= 1 << i;
    }
    if (state != m_loggedOutputs) {
        m_loggedOutputs = state;
        LOG(INFO) << "outputs: clamping " << (state & 1 ? "cut" : "allowed") << ", ejector "
                  << (state & 2 ? "cut" : "allowed") << ", alarm " << (state & 4 ? "on" : "off");
    }
}

void InspectionCycle::setStatusLed(int led, int on)
{
    SetStatusLed(led, on);
}

void InspectionCycle::recordLine(const QString &text)
{
    if (m_parts.record)
        m_parts.record->InsertRecord(text);
}

void InspectionCycle::markAllDontDetect(bool value)
{
    for (InspectionStation *st : m_parts.stations)
        for (bool &mark : st->dontDetect)
            mark = value;
}

void InspectionCycle::endPass()
{
    publish();
    m_passTimer->start(100);
    m_parts.port->FeedWatchdog();
}

void InspectionCycle::setStatusBits(int bits, bool on)
{
    StateScope scope(this);
    m_status = on ? (m_status | bits) : (m_status & ~bits);
    if (m_parts.modbus && m_status != m_publishedStatus) {
        m_parts.modbus->SetReadRegister(MonitorStatus::kRegister, uint16_t(m_status));
        m_publishedStatus = m_status;
    }
}

void InspectionCycle::superviseLink()
{
    ControlPort *port = m_parts.port;
    // A fault that began since the last pass: the link drives clamping cut and the alarm on its
    // own until this side holds clamping cut in its own word.
    const uint32_t events = port->linkFaultEvents();
    if (events != m_seenLinkEvents) {
        m_seenLinkEvents = events;
        const int kinds = port->takeLinkFaultKinds();
        port->setClampHold(true);
        cut(0);
        publish();
        if (kinds & IOThread::Stalled)
            recordLine(Text(Texts::CycleStalled));
        if (kinds & IOThread::Silent)
            recordLine(Text(Texts::IoBoardNotAnswering));
        if (kinds & IOThread::NotApplying)
            recordLine(Text(Texts::IoBoardNotApplying));
    }
    const int boardFaults = port->linkFaults() & (IOThread::Silent | IOThread::NotApplying);
    if (boardFaults != m_shownLinkFaults) {
        if (boardFaults) {
            m_parts.panel->showMessage(Text(boardFaults & IOThread::Silent ? Texts::IoBoardNotAnswering
                                                                            : Texts::IoBoardNotApplying));
        } else {
            m_parts.panel->hideMessage();
            recordLine(Text(Texts::IoBoardAnsweringAgain));
        }
        m_shownLinkFaults = boardFaults;
    }
    setStatusBits(MonitorStatus::IoBoardSilent, boardFaults & IOThread::Silent);
    setStatusBits(MonitorStatus::IoBoardNotApplying, boardFaults & IOThread::NotApplying);
    setStatusBits(MonitorStatus::ClampingHeld, port->clampHeld());
    if (port->linkFaults() == 0)
        port->acknowledgeLinkFaults(m_seenLinkEvents);
}

void InspectionCycle::stopForDamagedSettings()
{
    StateScope scope(this);
    m_parts.port->setClampHold(true);
    cut(0);
    cut(2);
    publish();
    SetStopDetect();
    if (m_parts.modbus)
        m_parts.modbus->SetReadRegister(0, 0);
    setStatusLed(Led2Red, 0);
    setStatusLed(Led2Green, 1);
    setStatusBits(MonitorStatus::ParamsDamaged, true);
}

QString InspectionCycle::ngStopFile() const
{
    return QDir(m_parts.workDir).filePath(QLatin1String(kNgStopFile));
}

QString InspectionCycle::ngCamerasText(int cameraMask) const
{
    QString line;
    for (int i = 0; i < 8; ++i)
        if (cameraMask & (1 << i))
            line += Text(Texts::CameraNgPiece).arg(i + 1);
    line.chop(1);
    return line + Text(Texts::AlarmPiece);
}

void InspectionCycle::saveNgStop(int cameraMask)
{
    // Written whole or not at all: a power cut never leaves half a file.
    QSaveFile f(ngStopFile());
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(currentDetect) + ' ' + QByteArray::number(cameraMask) + '\n');
        if (f.commit())
            return;
    }
    LOG(ERROR) << "the NG stop cannot be kept in " << ngStopFile().toStdString() << ": " << f.errorString().toStdString();
}

void InspectionCycle::clearNgStop()
{
    if (QFile::exists(ngStopFile()) && !QFile::remove(ngStopFile()))
        LOG(ERROR) << "the kept NG stop cannot be removed: " << ngStopFile().toStdString();
}

bool InspectionCycle::readNgStop(int &step, int &mask) const
{
    QFile f(ngStopFile());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    bool stepOk = false, maskOk = false;
    step = fields.value(0).toInt(&stepOk);
    mask = fields.value(1).toInt(&maskOk);
    // A damaged file is still a stop: the mould step of every camera.
    if (!stepOk || step < 0 || step >= stepCount()) {
        LOG(ERROR) << "the kept NG stop is unreadable; restored as a mould stop";
        step = 1;
    }
    const int all = (1 << cameraCount()) - 1;
    if (!maskOk || (mask & all) == 0)
        mask = all;
    mask &= all;
    return true;
}

void InspectionCycle::restoreNgStop(int step, int mask)
{
    currentDetect = step;
    if (multiSide())
        side = currentDetect < 2 ? 1 : 0;
    m_stopStep = currentDetect;
    const int s = sideOf(currentDetect);
    const SysParam &p = P();

    // The machine stays stopped as it was: clamping cut, the alarm on, the ejector cut on a
    // product stop.
    cut(0);
    cut(2);
    if (s == 0 && !p.noEjectorSignalInProd)
        cut(1);
    publish();
    if (m_parts.modbus)
        m_parts.modbus->SetReadRegister(1, uint16_t(s + 1));
    SetStopDetect();
    // The results of before the restart are gone: the operator's "Don't Detect" works on any
    // camera, the re-detection judges afresh.
    ngShown = false;
    shownCamera = cameraCount() > 1 ? cameraCount() : 0;
    m_pagesOpen = false;
    screenMode = ScreenMode::NgAlarm;
    ++m_ngStopSerial;
    setStatusLed(Led3Red, 0);
    setStatusLed(Led3Green, 1);
    saveNgStop(mask);
    recordLine(Text(Texts::NgStopRestored).arg(ngCamerasText(mask)));
    LOG(WARNING) << "NG stop on step " << currentDetect + 1 << " restored after a restart";
}

void InspectionCycle::start()
{
    StateScope scope(this);
    // An NG stop that was on when the program ended comes back after the start-up's reset.
    int stopStep = -1, stopMask = 0;
    const bool stopped = readNgStop(stopStep, stopMask);
    StartDetect();
    if (P().cutClampAfterMoldOk && P().clampPulse > 0) {
        cut(0);
        publish();
    }
    counters.CountRead(QDir(m_parts.workDir).filePath(QStringLiteral("count.txt")));
    if (m_parts.modbus) {
        m_parts.modbus->SetReadRegister(0, 1);
        m_parts.modbus->SetReadRegister(2, uint16_t(P().paramGroupIndex & 0xFFFF));
    }
    publishCounters();
    if (stopped)
        restoreNgStop(stopStep, stopMask);
    setStatusBits(MonitorStatus::ClampingHeld, m_parts.port->clampHeld());
    m_passTimer->start(5);
}

// --- the pass ----------------------------------------------------------------------------

void InspectionCycle::Run()
{
    StateScope scope(this);
    const SysParam &p = P();
    const int n = stepCount();

    superviseLink();

    // 1. Periodic camera maintenance.
    if (++keepAliveCount == 50)
        for (InspectionStation *st : m_parts.stations)
            st->maintenance();

    // 2. Countdown check.
    bool countdownRunning = false;
    for (int t = 0; t < n; ++t)
        countdownRunning = countdownRunning || m_stepTimers[t]->isActive();
    if (countdownRunning)
        pendingTrigger = -1;

    // 3. Input edges (consumed even while a countdown runs).
    for (int k = 0; k < 8; ++k) {
        if (m_parts.port->CheckInputEdge(k) && !countdownRunning) {
            if (p.debounceTime > 0)
                m_inputConfirm[k]->start(p.debounceTime * 100);
            else
                inputTriggered[k] = true;
        }
    }

    // 4. Frames.
    for (int i = 0; i < cameraCount(); ++i) {
        if (m_parts.stations[i]->grabFrame() && p.useExternalTrigger && screenMode != ScreenMode::NgAlarm)
            newFrameMask |= 1 << i;
    }

    // 5. Camera loss.
    bool allConnected = true;
    for (InspectionStation *st : m_parts.stations)
        allConnected = allConnected && st->connected();
    if (!allConnected) {
        keepAliveCount = 0;
        m_parts.port->setClampHold(true);
        cut(0);
        publish();
        setStatusBits(MonitorStatus::CameraLost, true);
        m_parts.panel->showMessage(Text(Texts::CameraUnavailable));
        m_inCheck->stop();
        m_passTimer->start(500);
        camerasOk = false;
        m_parts.port->FeedWatchdog();
        return;
    }
    if (!camerasOk) {
        camerasOk = true;
        m_parts.panel->hideMessage();
        setStatusBits(MonitorStatus::CameraLost, false);
    }

    // 6. NG alarm view: only re-detection triggers, and they re-detect the step that stopped
    //    the machine. One edge of input 3 is one re-detection.
    if (screenMode == ScreenMode::NgAlarm) {
        currentDetect = m_stopStep;
        if (inputTriggered[1] || pendingTrigger == 1 ||
            (currentDetect > 0 && p.semiAuto && (inputTriggered[2] || pendingTrigger == 2))) {
            inputTriggered[0] = inputTriggered[1] = inputTriggered[2] = false;
            pendingTrigger = -1;
            markAllDontDetect(false);
            if (turntable()) {
                const bool in1 = m_parts.port->InputLevel(0);
                const bool in4 = m_parts.port->InputLevel(3);
                if (in1 && !in4)
                    side = 1;
                else if (!in1 && in4)
                    side = 0;
            }
            SlotReCheck();
        }
        m_inCheck->stop();
        endPass();
        return;
    }

    // 7. Automatic re-detection after an NG.
    if (recheckActive) {
        const int s = sideOf(currentDetect);
        if (recheckBudget[s] > 0) {
            --recheckBudget[s];
            pendingCameras[s] = 0;
            if (s == 1 && (p.preCut == 0 || recheckBudget[1] == 0))
                cut(0);
            publish();
            QVector<int> cameras;
            for (int i = 0; i < cameraCount(); ++i) {
                if (stepEnabled(currentDetect)) {
                    pendingCameras[s] |= 1 << i;
                    cameras << i;
                }
            }
            runCameras(cameras, currentDetect);
            CheckNG(false);
        }
        m_inCheck->stop();
        endPass();
        return;
    }

    // 8. Safety door trigger detection. The door trigger is consumed here, so one door signal
    //    runs the mould step once.
    if (p.safetyDoorTriggersDetect && detectState != DetectionState::Stopped && (inputTriggered[1] || pendingTrigger == 1)) {
        pendingTrigger = -1;
        inputTriggered[1] = false;
        for (int i = 0; i < cameraCount(); ++i) {
            InspectionStation *st = m_parts.stations[i];
            st->dontDetect[1] = false;
            imageState[i][1] = 1;
            if (multiSide()) {
                st->dontDetect[3] = false;
                imageState[i][3] = 1;
            }
        }
        doorTriggered = true;
        TimerUp(1);
        doorTriggered = false;
    }

    // 9. Stopped.
    if (detectState == DetectionState::Stopped) {
        if (twoColor()) {
            if (inputTriggered[2] && p.moldSelect != 1)
                side = 1;
            if (inputTriggered[3] && p.moldSelect != 0)
                side = 0;
            // Each side edge switches once: a handled edge left set would switch the side back
            // on every pass after the other side's edge.
            inputTriggered[2] = inputTriggered[3] = false;
        }
        m_inCheck->stop();
        endPass();
        return;
    }

    // 10. Running.
    auto anyCountdown = [this, n] {
        for (int t = 0; t < n; ++t)
            if (m_stepTimers[t]->isActive())
                return true;
        return false;
    };

    if (p.continuousTimedDetect && !anyCountdown() && screenMode != ScreenMode::NgAlarm)
        pendingTrigger = 0;

    if (manualStep != n) {
        const int step = manualStep;
        manualStep = n;
        const bool enabled =
            multiSide() ? (stepEnabled(step) || stepEnabled(step + 2)) : stepEnabled(step);
        if (enabled) {
            if (m_parts.records) {
                m_parts.records->rollDayIfNeeded();
                m_parts.records->pushHistoryRecord(-1, step);
            }
            const qint64 t = now();
            cycleTime = (t - m_cycleStart) / 100;
            m_cycleStart = t;
            manualRun = true;
            recheckBudget[0] = recheckBudget[1] = 0;
            if (step == 0)
                for (bool &o : ngOutputs)
                    o = false;
            const int detect = !multiSide() ? step : (side == 1 ? step : step + 2);
            for (int i = 0; i < cameraCount(); ++i)
                imageState[i][detect] = 1;
            TimerUp(step);
            if (screenMode == ScreenMode::NgAlarm && !p.okNgPulseOutputs) {
                cut(0);
                if (step == 0 && !p.noEjectorSignalInProd && !p.ejectorPulseOnProdNg)
                    cut(1);
                publish();
                endPass();
                return;
            }
        }
    }

    if (p.useExternalTrigger && cameraCount() > 0) {
        bool all = true;
        for (int i = 0; i < cameraCount(); ++i)
            all = all && m_parts.stations[i]->isOpen() && (newFrameMask & (1 << i));
        if (all) {
            newFrameMask = 0;
            pendingTrigger = 0;
        }
    }

    // Output 5 after the first / second delay.
    if (inputTriggered[3] && p.prodDetectEnable) {
        if (p.firstDelay > 0) {
            m_out5Timers[0]->start(p.firstDelay * 100);
        } else {
            cut(4);
            publish();
        }
    }
    if (inputTriggered[4]) {
        if (p.secondDelay > 0) {
            m_out5Timers[1]->start(p.secondDelay * 100);
        } else {
            cut(4);
            publish();
        }
    }

    // Trigger scan.
    if (!anyCountdown()) {
        for (int k = 0; k < 8; ++k) {
            if (!inputTriggered[k] && pendingTrigger != k)
                continue;
            inputTriggered[k] = false;
            pendingTrigger = -1;

            // a. Does input k start a cycle?
            bool startsCycle;
            if (turntable())
                startsCycle = (k == 0 && p.moldSelect != 1) || (k == 3 && p.moldSelect != 0);
            else
                startsCycle = k == 0 || (k == 2 && p.separateDetectSignals);

            // b. Cycle start.
            if (startsCycle) {
                const qint64 t = now();
                cycleTime = (t - m_cycleStart) / 100;
                m_cycleStart = t;
                if (m_parts.records) {
                    m_parts.records->rollDayIfNeeded();
                    m_parts.records->pushHistoryRecord(-1, -1);
                }
                if (noInputShown) {
                    noInputShown = false;
                    m_parts.panel->hideMessage();
                } else if (p.inputTime > 0) {
                    m_inCheck->start(p.inputTime * 1000);
                }
                pendingCameras[0] = pendingCameras[1] = 0;
                m_parts.port->clearDoorReleased();
                recheckBudget[0] = 0;
                recheckBudget[1] = p.okNgPulseOutputs ? 0 : p.moldRecheckTimes;
                for (bool &c : cycleNg)
                    c = false;
                for (bool &o : ngOutputs)
                    o = false;
                for (int i = 0; i < cameraCount(); ++i) {
                    for (int s = 0; s < n; ++s) {
                        if (stepEnabled(s))
                            pendingCameras[s & 1] |= 1 << i;
                        m_parts.stations[i]->dontDetect[s] = false;
                        imageState[i][s] = 1;
                    }
                }
                if (!p.okNgPulseOutputs) {
                    bool mouldHalf = true, productHalf = true;
                    if (!multiSide() && p.separateDetectSignals) {
                        productHalf = k == 0;
                        mouldHalf = k == 2;
                    }
                    if (mouldHalf && !p.preCut && !p.cutClampOnMoldAlarm)
                        cut(0);
                    if (pendingCameras[0] != 0) {
                        if (p.ejectorPulseOnProdNg || p.cutEjectorOnProdAlarm) {
                            // The NG pulse outputs of the previous cycle go off; clamping,
                            // just cut for the mould half, stays as it is.
                            for (int o : {1, 3, 4, 5, 6, 7, 8, 9})
                                cut(o, false);
                        } else if (productHalf && !p.noEjectorSignalInProd) {
                            cut(1);
                        }
                    }
                    publish();
                }
                if (turntable())
                    side = k == 0 ? 1 : 0;
            }

            // c. Mould restart.
            if (pendingCameras[1] != 0) {
                bool restart = false;
                if (twoColor()) {
                    if (k == 2 && p.moldSelect != 1) {
                        restart = true;
                        side = 1;
                    } else if (p.moldSelect != 0 && k == 3) {
                        restart = true;
                        side = 0;
                    }
                } else if (turntable()) {
                    restart = k == 2;
                } else {
                    restart = k == 2 && p.semiAuto;
                }
                if (restart) {
                    pendingCameras[1] = 0;
                    markAllDontDetect(false);
                    const int mouldStep = multiSide() && side == 0 ? 3 : 1;
                    for (int i = 0; i < cameraCount(); ++i)
                        if (stepEnabled(mouldStep))
                            pendingCameras[1] |= 1 << i;
                    if (!p.okNgPulseOutputs && p.preCut == 0)
                        cut(0);
                    publish();
                }
            }

            // d. Scheduling of the step timers.
            if (pendingCameras[1] != 0) {
                const int timers = multiSide() ? 2 : n;
                for (int t = 0; t < timers; ++t) {
                    const int s = !multiSide() ? t : (side == 0 ? t + 2 : t);
                    if (!stepEnabled(s) || m_stepTimers[t]->isActive())
                        continue;
                    bool starts = false;
                    if (!multiSide()) {
                        if (t == forcedStep) {
                            starts = true;
                            forcedStep = -1;
                            cumulativeDelay = 0;
                        } else {
                            starts = k == p.stepTrigger[t];
                        }
                    } else if (twoColor()) {
                        starts = k == p.stepTrigger[t] || (p.stepTrigger[t] == 255 && (k == 2 || k == 3));
                    } else {
                        starts = k == p.stepTrigger[t] || (p.stepTrigger[t] == 255 && (k == 0 || k == 3));
                    }
                    if (!starts)
                        continue;
                    int d = p.trigInDelay[t];
                    if (!multiSide() && t > 0 && !p.semiAuto && p.prodDetectEnable)
                        d += cumulativeDelay;
                    cumulativeDelay = d;
                    if (d > 0) {
                        countdown[t] = d / 10.0;
                        m_stepTimers[t]->start(100);
                        displayPhase = DisplayPhase::Detecting;
                    } else {
                        countdown[t] = 0;
                        TimerUp(t);
                        if (detectState == DetectionState::Stopped) {
                            endPass();
                            return;
                        }
                    }
                }
            }
        }
    }

    // 12.
    endPass();
}

void InspectionCycle::inputConfirmed(int k)
{
    StateScope scope(this);
    m_inputConfirm[k]->stop();
    inputTriggered[k] = m_parts.port->InputLevel(k);
}

void InspectionCycle::TimerCheckInput0() { inputConfirmed(0); }
void InspectionCycle::TimerCheckInput1() { inputConfirmed(1); }
void InspectionCycle::TimerCheckInput2() { inputConfirmed(2); }
void InspectionCycle::TimerCheckInput3() { inputConfirmed(3); }
void InspectionCycle::TimerCheckInput4() { inputConfirmed(4); }
void InspectionCycle::TimerCheckInput5() { inputConfirmed(5); }
void InspectionCycle::TimerCheckInput6() { inputConfirmed(6); }
void InspectionCycle::TimerCheckInput7() { inputConfirmed(7); }

void InspectionCycle::TimerUp(int t)
{
    StateScope scope(this);
    const SysParam &p = P();
    if (t < 0 || t >= 8)
        return;

    // 1. Pre-cut before the mould step.
    if (t == 1 && p.preCut > 0 && p.preCut < 100 && p.preCut + 0.01 >= countdown[1] * 10 &&
        !p.okNgPulseOutputs) {
        cut(0);
        publish();
    }

    // 2. The step this timer serves.
    if (!multiSide())
        currentDetect = t;
    else if (side == 1)
        currentDetect = t < 2 ? t : t - 2;
    else
        currentDetect = t < 2 ? t + 2 : t;

    // 3. Countdown.
    if (countdown[t] > 0.11) {
        countdown[t] -= 0.1;
        return;
    }

    // 4. Run the step on every camera and judge.
    m_stepTimers[t]->stop();
    m_measured.clear();
    QVector<int> cameras;
    for (int i = 0; i < cameraCount(); ++i)
        cameras << i;
    runCameras(cameras, currentDetect);
    if (m_parts.modbus && (!m_measured.isEmpty() || m_publishedMeasured > 0)) {
        // The values of this step; registers of a longer previous list go back to 0.
        QVector<uint16_t> regs;
        for (double v : m_measured) {
            const int32_t value = int32_t(std::lround(v));
            regs << uint16_t(uint32_t(value) >> 16) << uint16_t(uint32_t(value) & 0xFFFF);
        }
        const int published = regs.size();
        regs.resize(std::max(published, m_publishedMeasured));
        m_parts.modbus->SetReadRegisters(200, regs);
        m_publishedMeasured = published;
    }
    CheckNG(false);
    displayPhase = DisplayPhase::Done;

    // 5. Template auto update after a good mould.
    if (screenMode != ScreenMode::NgAlarm && t == 1 && !recheckActive && p.templateAutoUpdate) {
        bool allOk = true;
        for (InspectionStation *st : m_parts.stations)
            allOk = allOk && st->ok();
        if (allOk) {
            for (InspectionStation *st : m_parts.stations)
                st->saveReTrainImage(1);
            m_reloadStep1AfterShow = true;
        }
    }
}

void InspectionCycle::RunAlgorithm(int camera, int detect)
{
    StateScope scope(this);
    if (!beginRun(camera, detect))
        return;
    m_parts.stations[camera]->runStep(detect);
    finishRun(camera, detect);
}

void InspectionCycle::runCameras(const QVector<int> &cameras, int detect)
{
    // Re-training samples templates camera by camera and may end in the middle.
    if (!m_parts.parallel || cameras.size() < 2 || detectState == DetectionState::Retraining) {
        for (int c : cameras)
            RunAlgorithm(c, detect);
        return;
    }
    QVector<int> running;
    for (int c : cameras)
        if (beginRun(c, detect))
            running << c;
    // Each camera's detection is independent of the others: they run side by side, the
    // first on this thread; the verdict rules are then applied in camera order.
    QVector<QFuture<void>> others;
    for (int i = 1; i < running.size(); ++i) {
        InspectionStation *st = m_parts.stations[running[i]];
        others << QtConcurrent::run(&m_pool, [st, detect] { st->runStep(detect); });
    }
    if (!running.isEmpty())
        m_parts.stations[running[0]]->runStep(detect);
    for (QFuture<void> &f : others)
        f.waitForFinished();
    for (int c : running)
        finishRun(c, detect);
}

bool InspectionCycle::beginRun(int camera, int detect)
{
    const SysParam &p = P();
    InspectionStation *st = m_parts.stations[camera];
    pendingCameras[detect & 1] &= ~(1 << camera);

    if (saveTestImages) {
        const QString folder = QDir(m_parts.workDir)
                                   .filePath(QStringLiteral("originalimage/cammer%1%2").arg(camera + 1).arg(detect + 1));
        QDir().mkpath(folder);
        st->saveFrame(QDir(folder).filePath(
            QStringLiteral("template%1.bmp")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")))));
    }

    if (detectState == DetectionState::Retraining) {
        // Every template is sampled and the password box for the editor is up: detection waits
        // for its answer (clamping stays cut).
        if (m_editorLoginPending)
            return false;
        if (st->needTemplate[detect]) {
            if (stepEnabled(detect))
                st->saveReTrainImage(detect);
            st->needTemplate[detect] = false;
        }
        st->resetResults();
        for (InspectionStation *other : m_parts.stations)
            for (int s = 0; s < stepCount(); ++s)
                if (other->needTemplate[s] && stepEnabled(s))
                    return false;
        // Every template is sampled.
        StartDetect();
        if (!p.okNgPulseOutputs) {
            cut(0);
            publish();
        }
        detectState = DetectionState::Retraining;
        m_pagesOpen = false;
        openEditorAfterResample();
        return false;
    }

    if (m_parts.records)
        m_parts.records->pushHistoryRecord(camera, detect);
    return true;
}

void InspectionCycle::openEditorAfterResample()
{
    const bool asked = P().isPswUsed && m_loginLevel == 0;
    m_editorLoginPending = asked;
    auto open = [this] {
        m_editorLoginPending = false;
        if (detectState != DetectionState::Retraining)
            return;
        screenMode = ScreenMode::Editing;
        verdictsSuspended = true;
    };
    if (!asked) {
        open();
        return;
    }
    // A cancelled box leaves detection running without the editor.
    QPointer<InspectionCycle> self(this);
    m_parts.panel->askPassword([self, open](const QString &entered) {
        if (!self)
            return;
        StateScope scope(self);
        if (entered.isNull()) {
            self->m_editorLoginPending = false;
            if (self->detectState == DetectionState::Retraining)
                self->detectState = DetectionState::Running;
            return;
        }
        if (self->acceptPassword(entered))
            open();
        else
            self->openEditorAfterResample();
    });
}

void InspectionCycle::finishRun(int camera, int detect)
{
    const SysParam &p = P();
    InspectionStation *st = m_parts.stations[camera];
    st->deliverRecords();
    m_measured += st->measuredTemperatures();

    if (!st->ok()) {
        const int s = detect & 1;
        if (!p.okNgPulseOutputs) {
            if (s == 0) {
                if (!p.noEjectorSignalInProd && !p.ejectorPulseOnProdNg) {
                    cut(1);
                    if (!p.preCut && !p.cutClampOnMoldAlarm && !p.separateDetectSignals)
                        cut(0);
                }
            } else if (p.preCut == 0 || recheckBudget[1] == 0) {
                cut(0);
            }
            if (!(s == 0 && p.ejectorPulseOnProdNg) && recheckBudget[s] == 0)
                cut(2);
        }
        if (p.ejectorPulseOnProdNg && s == 0) {
            for (int r = 0; r < st->regionCount(detect); ++r) {
                if (!st->regionOk(detect, r)) {
                    const int choice = st->regionOutput(detect, r);
                    if (choice >= 0 && choice < 10)
                        ngOutputs[choice] = true;
                }
            }
        }
        if (imageState[camera][detect] == 1 && recheckBudget[s] == 0)
            st->storeNgImage(detect);
    }
    publish();
}

// --- start and stop ---------------------------------------------------------------------

void InspectionCycle::StartDetect()
{
    StateScope scope(this);
    const SysParam &p = P();
    m_parts.port->ResetOutputs();
    if (p.cutEjectorWhenClamping)
        cut(1);
    if (p.separateDetectSignals == 1 && p.cutEjectorAfterProdOk && p.ejectorPulse > 0)
        cut(1);
    publish();
    screenMode = ScreenMode::Monitoring;  // an NG stop, if there was one, is over
    clearNgStop();
    recheckBudget[0] = recheckBudget[1] = 0;
    recheckActive = false;
    m_cycleStart = now();
    for (InspectionStation *st : m_parts.stations)
        st->resetResults();
    for (double &c : countdown)
        c = 0;
    detectState = DetectionState::Running;
}

void InspectionCycle::StopDetect()
{
    StateScope scope(this);
    // The operator stops monitoring on purpose (logged in, confirmed, recorded): the machine
    // then runs as without the monitor.
    m_parts.port->setClampHold(false);
    m_parts.port->ResetOutputs();
    if (P().stopClampOnStop)
        cut(0);
    publish();
    SetStopDetect();
}

void InspectionCycle::SetStopDetect()
{
    pendingCameras[sideOf(currentDetect)] = 0;
    for (int t = 0; t < 8; ++t) {
        if (m_stepTimers[t]->isActive()) {
            m_stepTimers[t]->stop();
            countdown[t] = 0;
        }
    }
    detectState = DetectionState::Stopped;
}

void InspectionCycle::ResetRun()
{
    for (InspectionStation *st : m_parts.stations)
        st->resetResults();
    for (double &c : countdown)
        c = 0;
}

bool InspectionCycle::acceptPassword(const QString &entered)
{
    StateScope scope(this);
    m_loginLevel = Login::levelFor(entered, P(), m_parts.advancedPasswordHash, QDateTime::currentDateTime());
    return m_loginLevel > 0;
}

void InspectionCycle::TimerLogout()
{
    StateScope scope(this);
    m_loginLevel = 0;
}

void InspectionCycle::askLogin(std::function<void()> then)
{
    QPointer<InspectionCycle> self(this);
    m_parts.panel->askPassword([self, then](const QString &entered) {
        if (!self || entered.isNull())
            return;
        if (self->acceptPassword(entered)) {
            StateScope scope(self);
            then();
        } else {
            self->askLogin(then);
        }
    });
}

void InspectionCycle::RequireLogin(std::function<void()> then)
{
    if (!P().isPswUsed || m_loginLevel > 0) {
        then();
        return;
    }
    askLogin(std::move(then));
}

std::function<void(bool)> InspectionCycle::guarded(std::function<void(bool)> f)
{
    QPointer<InspectionCycle> self(this);
    return [self, f](bool yes) {
        if (!self)
            return;
        StateScope scope(self);
        f(yes);
    };
}

void InspectionCycle::showCamera(int c)
{
    StateScope scope(this);
    shownCamera = qBound(0, c, cameraCount());
}

void InspectionCycle::setPagesOpen(bool open)
{
    StateScope scope(this);
    m_pagesOpen = open;
}

void InspectionCycle::SlotStartStop()
{
    StateScope scope(this);
    const SysParam &p = P();
    if (m_pagesOpen || screenMode == ScreenMode::NgAlarm)
        return;
    if (detectState == DetectionState::Stopped) {
        recordLine(trWindow("手动设置开始检测"));
        if (m_parts.modbus)
            m_parts.modbus->SetReadRegister(0, 1);
        StartDetect();
        if (p.cutClampAfterMoldOk && p.clampPulse > 0) {
            cut(0);
            publish();
        }
        setStatusLed(Led2Red, 1);
        setStatusLed(Led2Green, 0);
        return;
    }
    // Login, then the confirmation; both answers come later, and the stop happens only when
    // nothing has stopped detection or brought up the NG alarm view meanwhile.
    auto confirm = [this] {
        m_parts.panel->ask(trWindow("确定要停止检测吗？"), guarded([this](bool yes) {
            if (yes && detectState != DetectionState::Stopped && screenMode != ScreenMode::NgAlarm &&
                !m_pagesOpen)
                stopByOperator();
        }));
    };
    if (p.pswStopDetect && !p.isPswUsed)
        askLogin(confirm);
    else
        RequireLogin(confirm);
}

void InspectionCycle::stopByOperator()
{
    recordLine(trWindow("手动设置停止检测"));
    if (m_parts.modbus)
        m_parts.modbus->SetReadRegister(0, 0);
    StopDetect();
    setStatusLed(Led2Red, 0);
    setStatusLed(Led2Green, 1);
}

void InspectionCycle::ReCheck()
{
    QVector<int> cameras;
    for (int i = 0; i < cameraCount(); ++i)
        if (stepEnabled(currentDetect))
            cameras << i;
    runCameras(cameras, currentDetect);
    CheckNG(false);
}

void InspectionCycle::SlotReCheck()
{
    StateScope scope(this);
    const SysParam &p = P();
    if (screenMode == ScreenMode::NgAlarm)
        currentDetect = m_stopStep;
    for (InspectionStation *st : m_parts.stations)
        st->resetResults();
    if (sideOf(currentDetect) == 1) {
        if (!p.cutClampOnMoldAlarm)
            cut(0);
    } else if (!p.noEjectorSignalInProd && !p.ejectorPulseOnProdNg && !p.cutEjectorOnProdAlarm) {
        cut(1);
    }
    publish();
    QVector<int> cameras;
    for (int i = 0; i < cameraCount(); ++i) {
        if (m_parts.stations[i]->dontDetect[currentDetect])
            continue;
        if (imageState[i][currentDetect] == 3)
            imageState[i][currentDetect] = 7;
        cameras << i;
    }
    runCameras(cameras, currentDetect);
    CheckNG(true);
}

void InspectionCycle::SlotManualTrig(int step)
{
    StateScope scope(this);
    if (m_pagesOpen || screenMode == ScreenMode::Editing)
        return;
    if (step == 0 && !P().prodDetectEnable) {
        m_parts.panel->showMessage(trWindow("警告：成品检测没有启用！"));
        return;
    }
    manualStep = step;
    markAllDontDetect(false);
    for (InspectionStation *st : m_parts.stations)
        if (st->acquiring())
            st->softTrigger();
}

void InspectionCycle::SlotReTrain()
{
    StateScope scope(this);
    if (m_pagesOpen)
        return;
    RequireLogin([this] {
        m_parts.panel->ask(Text(Texts::ResampleQuestion), guarded([this](bool yes) {
            if (yes && screenMode != ScreenMode::NgAlarm)
                resample();
        }));
    });
}

void InspectionCycle::resample()
{
    const SysParam &p = P();
    screenMode = ScreenMode::Monitoring;
    ResetRun();
    if (detectState == DetectionState::Stopped) {
        StartDetect();
        if (p.cutClampAfterMoldOk && p.clampPulse > 0) {
            cut(0);
            publish();
        }
        setStatusLed(Led2Red, 1);
    }
    detectState = DetectionState::Retraining;
    for (InspectionStation *st : m_parts.stations) {
        st->deleteAllTemplates();
        for (int s = 0; s < stepCount(); ++s)
            st->needTemplate[s] = stepEnabled(s);
    }
    recordLine(Text(Texts::ResamplingTemplate));
}

void InspectionCycle::InCheck()
{
    StateScope scope(this);
    cut(0);
    publish();
    m_inCheck->stop();
    recordLine(Text(Texts::NoInputSignal));
    m_parts.panel->showMessage(Text(Texts::NoInputSignal));
    noInputShown = true;
}

// --- the verdict -------------------------------------------------------------------------

void InspectionCycle::publishVerdictRegisters(bool anyNg, bool anyImageNg, bool anyTempNg)
{
    if (!m_parts.modbus)
        return;
    QVector<uint16_t> regs{uint16_t(anyNg ? 2 : 1), uint16_t(anyImageNg ? 2 : 1), uint16_t(anyTempNg ? 2 : 1)};
    for (InspectionStation *st : m_parts.stations)
        regs << uint16_t(st->ok() ? 1 : 2) << uint16_t(st->imageOk() ? 1 : 2) << uint16_t(st->tempOk() ? 1 : 2);
    m_parts.modbus->SetReadRegisters(150, regs);
}

void InspectionCycle::publishCounters()
{
    if (m_parts.modbus) {
        ModbusServer *m = m_parts.modbus;
        m->SetReadRegister32(50, uint32_t(counters.total));
        m->SetReadRegister32(52, uint32_t(counters.ng));
        m->SetReadRegister32(54, uint32_t(counters.total - counters.ng));
        for (int i = 0; i < cameraCount() && i < 8; ++i) {
            m->SetReadRegister32(56 + 6 * i, uint32_t(counters.cameraTotal[i]));
            m->SetReadRegister32(58 + 6 * i, uint32_t(counters.cameraNg[i]));
            m->SetReadRegister32(60 + 6 * i, uint32_t(counters.cameraTotal[i] - counters.cameraNg[i]));
        }
    }
    emit sigCountersChanged();
}

CycleState InspectionCycle::state() const
{
    CycleState st;
    st.detection = detectState;
    st.screen = screenMode;
    st.phase = displayPhase;
    st.cameraCount = cameraCount();
    st.stepCount = stepCount();
    st.currentDetect = currentDetect;
    st.side = side;
    st.shownCamera = shownCamera;
    st.shownStep = shownStep;
    st.loginLevel = m_loginLevel;
    st.statusBits = m_status;
    st.camerasOk = camerasOk;
    st.noInput = noInputShown;
    st.verdictsSuspended = verdictsSuspended;
    st.manualRun = manualRun;
    st.manualPending = manualStep != stepCount();
    st.pagesOpen = m_pagesOpen;
    st.ngStops = m_ngStopSerial;
    st.pendingCameras = {pendingCameras[0], pendingCameras[1]};
    st.cycleTimeTenths = cycleTime;
    st.outputs = m_parts.port->outputImage();
    st.inputs = m_parts.port->inputSnapshot();
    st.cameraOk.reserve(cameraCount());
    for (const InspectionStation *s : m_parts.stations)
        st.cameraOk << s->ok();
    const int timers = std::min(8, stepCount());
    for (int t = 0; t < timers; ++t)
        st.countdown << (m_stepTimers[t]->isActive() ? countdown[t] : 0.0);
    st.pictures.reserve(cameraCount() * 8);
    for (int c = 0; c < cameraCount() && c < 8; ++c)
        for (int d = 0; d < 8; ++d)
            st.pictures << PictureState(imageState[c][d]);
    st.counters = counters;
    return st;
}

void InspectionCycle::notifyState()
{
    const CycleState now = state();
    if (m_publishedOnce && now == m_published)
        return;
    m_published = now;
    m_publishedOnce = true;
    emit sigStateChanged(now);
}

void InspectionCycle::leaveNgView()
{
    clearNgStop();
    if (m_parts.modbus)
        m_parts.modbus->SetReadRegister(1, 0);
}

void InspectionCycle::CheckNG(bool isClearNG)
{
    StateScope scope(this);
    const SysParam &p = P();
    // 1.
    if (verdictsSuspended)
        return;
    // 2.
    const int s = sideOf(currentDetect);

    // 3. Camera scan.
    bool anyNg = false, anyImageNg = false, anyTempNg = false;
    for (InspectionStation *st : m_parts.stations) {
        anyNg = anyNg || !st->ok();
        anyImageNg = anyImageNg || !st->imageOk();
        anyTempNg = anyTempNg || !st->tempOk();
    }
    publishVerdictRegisters(anyNg, anyImageNg, anyTempNg);
    ngShown = anyNg;
    {
        QStringList ngCameras;
        for (int i = 0; i < cameraCount(); ++i)
            if (!m_parts.stations[i]->ok())
                ngCameras << QString::number(i + 1);
        LOG(INFO) << "verdict: step " << currentDetect + 1 << (s == 0 ? " (product) " : " (mould) ")
                  << (anyNg ? "NG on camera " + ngCameras.join(QLatin1Char(',')).toStdString() : std::string("OK"))
                  << (isClearNG ? " after the operator's action" : "") << (manualRun ? " (manual)" : "");
    }

    // 4.
    if (!anyNg) {
        cut(4, false);
        publish();
    }

    bool doTemperaturePulse = false;
    bool doResultDisplay = false;
    const bool productPulse = s == 0 && p.ejectorPulseOnProdNg;

    if (p.okNgPulseOutputs) {
        // 5. OK / NG pulse outputs.
        if (s == 1 && !anyNg)
            m_parts.port->setClampHold(false);  // a mould step judged OK
        cut(0, anyNg);
        cut(1, !anyNg);
        cut(2, anyNg);
        publish();
        if (p.clampPulse > 0)
            m_clampTimer->start(p.clampPulse * 100);
        doTemperaturePulse = !anyNg;
        doResultDisplay = true;
    } else if (!anyNg) {
        // 6. OK verdict.
        if (s == 0) {
            if (!p.noEjectorSignalInProd && !p.ejectorPulseOnProdNg)
                cut(1, false);
        } else if (!m_reloadAllAfterShow) {
            m_parts.port->setClampHold(false);  // a mould step judged OK
            cut(0, false);
        }
        recheckActive = false;
        publish();
        if (screenMode == ScreenMode::NgAlarm && !productPulse) {
            leaveNgView();
            if (s == 0) {
                cut(2, false);
                cut(1, false);
                publish();
                screenMode = ScreenMode::Monitoring;
                ResetRun();
                detectState = DetectionState::Running;
                if (!multiSide() && !p.semiAuto) {
                    pendingTrigger = 1;
                    forcedStep = 1;
                }
            } else {
                StartDetect();
            }
        }
        doTemperaturePulse = true;
        doResultDisplay = true;
    } else if (productPulse || screenMode == ScreenMode::NgAlarm) {
        doResultDisplay = true;
    } else if (recheckBudget[s] > 0) {
        recheckActive = true;
        doResultDisplay = true;
    } else {
        // Stop on NG.
        if (doorTriggered) {
            cut(0);
            publish();
        }
        if (m_parts.screen && m_parts.screen->screenDark()) {
            m_parts.screen->SetBacklight(true);
            if (p.screenOffTime > 0)
                m_parts.screen->setScreenOffTime(p.screenOffTime);
        }
        if (m_parts.modbus)
            m_parts.modbus->SetReadRegister(1, uint16_t(s + 1));
        SetStopDetect();
        shownCamera = cameraCount() > 1 ? cameraCount() : 0;
        m_pagesOpen = false;
        screenMode = ScreenMode::NgAlarm;
        ++m_ngStopSerial;
        recheckActive = false;
        setStatusLed(Led3Red, 0);
        setStatusLed(Led3Green, 1);
        int ngMask = 0;
        for (int i = 0; i < cameraCount(); ++i)
            if (!m_parts.stations[i]->ok())
                ngMask |= 1 << i;
        recordLine(ngCamerasText(ngMask));
        // The stop outlives a crash or a restart, and re-detection runs this step.
        m_stopStep = currentDetect;
        saveNgStop(ngMask);
        LOG(INFO) << "NG stop on step " << currentDetect + 1 << ": machine stopped until the alarm is cleared";
    }

    // 7. Temperature alarm pulse without a stop.
    if (doTemperaturePulse && p.tempAlarmNoStop && anyTempNg) {
        cut(2);
        publish();
        m_alarmPulseTimer->start(p.alarmDuration * 100);
    }

    // 8. Result display.
    bool skipEjectorCut = false;
    if (doResultDisplay && screenMode != ScreenMode::NgAlarm && screenMode != ScreenMode::Editing && !m_pagesOpen) {
        screenMode = ScreenMode::ResultShown;
        m_showTimer->start(2000);
        shownStep = currentDetect;
        if (p.okNgPulseOutputs && anyNg) {
            setStatusLed(Led3Red, 0);
            setStatusLed(Led3Green, 1);
            skipEjectorCut = true;
        } else {
            setStatusLed(Led3Red, 1);
            setStatusLed(Led3Green, 0);
        }
    }

    // 9. Ejector cut after a good mould.
    if (!skipEjectorCut && !anyNg && s == 1 && p.prodDetectEnable && p.cutEjectorWhenClamping &&
        !p.noEjectorSignalInProd && !p.ejectorPulseOnProdNg) {
        cut(1);
        publish();
    }

    // 10. Counting.
    if (!((recheckBudget[s] > 0 && anyNg) || isClearNG || manualRun)) {
        for (int i = 0; i < cameraCount(); ++i)
            if (!m_parts.stations[i]->ok())
                cycleNg[i] = true;
        if (s == 1) {
            bool anyCycleNg = false;
            for (int i = 0; i < cameraCount(); ++i) {
                ++counters.cameraTotal[i];
                if (cycleNg[i]) {
                    ++counters.cameraNg[i];
                    anyCycleNg = true;
                }
            }
            if (anyCycleNg)
                ++counters.ng;
            ++counters.total;
            publishCounters();
            // On disk at once: a power cut during the stop that follows keeps this count.
            counters.CountWrite(QDir(m_parts.workDir).filePath(QStringLiteral("count.txt")));
        }
    }

    // 11. Product NG pulse; 12. fixed-time cuts.
    if (productPulse) {
        if (anyNg) {
            for (int choice = 0; choice < 10; ++choice)
                if (ngOutputs[choice])
                    cut(regionOutputIndex(choice));
            if (!p.noEjectorSignalInProd)
                cut(1);
            publish();
            if (p.ejectorPulse > 0)
                m_ngPulseTimer->start(p.ejectorPulse * 100);
        }
    } else if (!anyNg) {
        if (p.cutClampAfterMoldOk && s == 1 && p.clampPulse > 0)
            m_clampTimer->start(p.clampPulse * 100);
        if (p.cutEjectorAfterProdOk && s == 0 && p.ejectorPulse > 0)
            m_ejectorTimer->start(p.ejectorPulse * 100);
    }

    // 13. Result images; 14. hand-off to the saving thread.
    resultImages(s);
    if (!anyNg || p.okNgPulseOutputs)
        imageHandOff();

    // 15. The counter file was written when the counters moved (step 10).

    // 16.
    manualRun = false;
}

void InspectionCycle::resultImages(int s)
{
    const SysParam &p = P();
    const int d = currentDetect;
    const bool pulseMode = p.okNgPulseOutputs || (s == 0 && p.ejectorPulseOnProdNg);
    for (int i = 0; i < cameraCount(); ++i) {
        InspectionStation *st = m_parts.stations[i];
        int &state = imageState[i][d];
        if (state == 1) {
            if (!st->ok()) {
                if (recheckBudget[s] > 0)
                    continue;  // judged again after the re-detection
                // Every judged inspection is counted, whatever the picture limits.
                if (p.useStatistics && m_parts.records)
                    m_parts.records->recordStatistics(i, d, false);
                if (p.maxNgImages > 0) {
                    state = pulseMode ? 9 : 3;
                    if (m_parts.records)
                        m_parts.records->saveFailImage(i, d, doorTriggered);
                } else {
                    state = 0;
                }
            } else {
                if (p.useStatistics && m_parts.records)
                    m_parts.records->recordStatistics(i, d, true);
                if (p.maxOkImages > 0) {
                    state = 2;
                    if (m_parts.records)
                        m_parts.records->saveOkImage(i, d);
                } else {
                    state = 0;
                }
            }
        } else if (state >= 4 && state <= 6) {
            if (m_parts.records)
                m_parts.records->updateFailImage(i, d, state);
        } else if (state == 7) {
            if (st->ok()) {
                if (m_parts.records) {
                    m_parts.records->updateFailImage(i, d, state);  // 7 -> 8
                    m_parts.records->saveOkImage(i, d);
                    m_parts.records->updateFailImage(i, d, state);  // 8 -> 10
                } else {
                    state = 8;
                }
            } else {
                state = 3;
            }
        }
    }
}

void InspectionCycle::imageHandOff()
{
    for (int i = 0; i < cameraCount(); ++i) {
        for (int s = 0; s < stepCount(); ++s) {
            int &state = imageState[i][s];
            const bool saveOk = state == 2 || state == 10;
            const bool saveNg = state == 9 || state == 10;
            if (!saveOk && !saveNg)
                continue;
            if (m_parts.records)
                m_parts.records->handOffImages(i, s, saveOk, saveNg);
            state = 0;
        }
    }
}

void InspectionCycle::TimerShow()
{
    StateScope scope(this);
    const SysParam &p = P();
    m_showTimer->stop();
    if (screenMode != ScreenMode::NgAlarm) {
        setStatusLed(Led3Red, 1);
        setStatusLed(Led3Green, 1);
    }
    // In the NG alarm view the step stays the one that stopped the machine.
    if (!recheckActive && currentDetect == shownStep && screenMode != ScreenMode::NgAlarm) {
        int next = currentDetect;
        for (int i = 0; i < stepCount(); ++i) {
            next = (next + 1) % stepCount();
            if (!(next % 2 == 0 && !p.prodDetectEnable))
                break;
        }
        currentDetect = next;
    }
    displayPhase = DisplayPhase::Waiting;
    if (screenMode == ScreenMode::ResultShown) {
        screenMode = ScreenMode::Monitoring;
    }
    if (m_reloadAllAfterShow) {
        m_reloadAllAfterShow = false;
        for (InspectionStation *st : m_parts.stations)
            for (int s = 0; s < stepCount(); ++s)
                if (stepEnabled(s))
                    st->reloadTemplates(s);
    }
    if (m_reloadStep1AfterShow) {
        m_reloadStep1AfterShow = false;
        for (InspectionStation *st : m_parts.stations)
            st->reloadTemplates(1);
    }
}

void InspectionCycle::BackTrain()
{
    StateScope scope(this);
    const SysParam &p = P();
    verdictsSuspended = false;
    if (!p.okNgPulseOutputs) {
        cut(0, false);
        if (!multiSide() && p.prodDetectEnable && p.cutEjectorWhenClamping && !p.noEjectorSignalInProd &&
            !p.ejectorPulseOnProdNg)
            cut(1);
    }
    publish();
    detectState = DetectionState::Running;
    CheckNG(true);
    displayPhase = DisplayPhase::Done;
    m_reloadAllAfterShow = true;
}

void InspectionCycle::OutTimerOutNG()
{
    StateScope scope(this);
    const SysParam &p = P();
    if (!p.noEjectorSignalInProd)
        cut(1, false);
    // A region pulse on output 1 ends without releasing clamping: only a mould verdict does.
    if (p.ejectorPulseOnProdNg)
        for (int choice = 0; choice < 10; ++choice)
            if (ngOutputs[choice] && regionOutputIndex(choice) != 0)
                cut(regionOutputIndex(choice), false);
    publish();
}

void InspectionCycle::OutTimerNotAllowClose()
{
    StateScope scope(this);
    if (P().okNgPulseOutputs) {
        cut(0, false);
        cut(1, false);
        cut(2, false);
    } else if (detectState != DetectionState::Stopped) {
        cut(0);
    }
    publish();
}

void InspectionCycle::OutTimerNotAllowThimble()
{
    StateScope scope(this);
    if (P().okNgPulseOutputs) {
        cut(0, false);
        cut(1, false);
    } else if (detectState != DetectionState::Stopped) {
        cut(1);
    }
    publish();
}

void InspectionCycle::SlotNoCheckCur()
{
    StateScope scope(this);
    const SysParam &p = P();
    if (screenMode == ScreenMode::NgAlarm)
        currentDetect = m_stopStep;
    // The answers come later: they act only on the NG stop (or the screen) they were asked on.
    const bool inNgView = screenMode == ScreenMode::NgAlarm;
    const int serial = m_ngStopSerial;
    const int d = currentDetect;
    auto stillAsked = [this, inNgView, serial, d] {
        return (screenMode == ScreenMode::NgAlarm) == inNgView && m_ngStopSerial == serial && currentDetect == d;
    };
    auto afterLogin = [this, stillAsked, d] {
        if (!stillAsked())
            return;
        const SysParam &p = P();
        if (p.safetyDoorClearsAlarm && !m_parts.port->doorReleased()) {
            m_parts.panel->showMessage(Text(Texts::OpenDoorToLift));
            return;
        }
        if (cameraCount() > 1 && shownCamera >= cameraCount()) {
            m_parts.panel->ask(Text(Texts::NoDetectAllQuestion), guarded([this, stillAsked, d](bool yes) {
                if (!yes || !stillAsked())
                    return;
                ResetRun();
                for (int i = 0; i < cameraCount(); ++i)
                    if (imageState[i][d] == 3)
                        imageState[i][d] = 4;
                CheckNG(true);
                recordLine(Text(Texts::AllCamerasNoDetect));
            }));
            return;
        }
        const int c = qBound(0, shownCamera, cameraCount() - 1);
        InspectionStation *st = m_parts.stations[c];
        if (st->ok() && ngShown) {
            m_parts.panel->showMessage(Text(Texts::SwitchToAlarmCamera));
            return;
        }
        m_parts.panel->ask(Text(Texts::NoDetectCameraQuestion).arg(c + 1), guarded([this, stillAsked, d, c](bool yes) {
            if (!yes || !stillAsked())
                return;
            m_parts.stations[c]->dontDetect[d] = true;
            if (imageState[c][d] == 3)
                imageState[c][d] = 4;
            recordLine(Text(Texts::CameraNoDetect).arg(c + 1));
            SlotReCheck();
        }));
    };
    if (p.pswNoDetect && !p.isPswUsed)
        askLogin(afterLogin);
    else
        RequireLogin(afterLogin);
}

void InspectionCycle::SlotAddTemp()
{
    StateScope scope(this);
    const SysParam &p = P();
    if (screenMode != ScreenMode::NgAlarm)
        return;
    currentDetect = m_stopStep;
    const int c = shownCamera;
    if ((cameraCount() > 1 && c >= cameraCount()) || m_parts.stations[qBound(0, c, cameraCount() - 1)]->ok()) {
        m_parts.panel->showMessage(Text(Texts::SwitchToAlarmCamera));
        return;
    }
    if (p.safetyDoorClearsAlarm && !m_parts.port->doorReleased()) {
        m_parts.panel->showMessage(Text(Texts::OpenDoorToLift));
        return;
    }
    if (p.maxTemplates <= 1) {
        m_parts.panel->showMessage(Text(EngineTexts::MaxTemplatesOne));
        return;
    }
    const int serial = m_ngStopSerial;
    const int d = currentDetect;
    auto stillAsked = [this, serial, d, c] {
        return screenMode == ScreenMode::NgAlarm && m_ngStopSerial == serial && currentDetect == d && shownCamera == c;
    };
    auto afterLogin = [this, stillAsked, d, c] {
        if (!stillAsked())
            return;
        m_parts.panel->ask(Text(Texts::AddTemplateQuestion), guarded([this, stillAsked, d, c](bool yes) {
            if (!yes || !stillAsked())
                return;
            recordLine(Text(Texts::TemplateAdded).arg(c + 1));
            const int slot = m_parts.stations[c]->addTemplate(d);
            if (slot < 0)
                LOG(WARNING) << "camera " << c + 1 << ": the frame could not be added as a template of step " << d + 1;
            else
                LOG(INFO) << "camera " << c + 1 << ": template " << slot << " of step " << d + 1 << " added";
            if (imageState[c][d] == int(PictureState::NgTaken))
                imageState[c][d] = int(PictureState::ClearedAddTemplate);
            SlotReCheck();
        }));
    };
    if (p.pswAddTemplate && !p.isPswUsed)
        askLogin(afterLogin);
    else
        RequireLogin(afterLogin);
}

void InspectionCycle::SlotSystemPara(std::function<void()> open)
{
    StateScope scope(this);
    if (m_pagesOpen)
        return;
    if (m_loginLevel == 2)
        m_loginLevel = P().isPswUsed ? 1 : 0;
    RequireLogin([this, open] {
        if (screenMode != ScreenMode::NgAlarm && !m_pagesOpen)
            open();
    });
}

void InspectionCycle::SlotAdjustArea(std::function<void()> open)
{
    StateScope scope(this);
    if (m_pagesOpen || screenMode == ScreenMode::NgAlarm)
        return;
    RequireLogin([this, open] {
        if (screenMode == ScreenMode::NgAlarm || m_pagesOpen)
            return;
        screenMode = ScreenMode::Editing;
        open();
    });
}

void InspectionCycle::SlotReturn()
{
    StateScope scope(this);
    if (screenMode != ScreenMode::Editing)
        return;
    screenMode = ScreenMode::Monitoring;
    BackTrain();
}

// --- Modbus commands ---------------------------------------------------------------------

void InspectionCycle::SlotClearCount()
{
    StateScope scope(this);
    counters.clear();
    publishCounters();
    recordLine(Text(Texts::CountCleared));
    counters.CountWrite(QDir(m_parts.workDir).filePath(QStringLiteral("count.txt")));
}

void InspectionCycle::SlotChangeParamGroup(int g)
{
    StateScope scope(this);
    SysParam &p = *m_parts.params;
    if (g == p.paramGroupIndex)
        return;
    // An index that names no group changes nothing, stored index included.
    const QStringList groups = ParamGroups::list(m_parts.workDir);
    if (g < 0 || g >= groups.size()) {
        LOG(WARNING) << "paramgroup index " << g << " names no group (" << groups.size() << "): nothing changed";
        return;
    }
    const QString name = groups.at(g);
    LOG(INFO) << "paramgroup change to" << name.toStdString() << ", index is" << g;
    // A group that cannot be restored (a damaged database) leaves the working files and the
    // stored index as they are, and nothing restarts.
    if (!ParamGroups::restore(m_parts.workDir, name, cameraCount(), stepCount())) {
        LOG(ERROR) << "paramgroup " << name.toStdString() << " cannot be restored: nothing changed";
        return;
    }
    p.paramGroupIndex = g;
    ParameterManager *pm = ParameterManager::instance();
    if (pm->activeParams == m_parts.params)
        pm->saveParamGroupIndex();
    recordLine(Text(Texts::GroupRestored).arg(name));
    emit sigRestartRequested();
}
