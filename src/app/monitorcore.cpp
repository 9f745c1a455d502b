#include "monitorcore.h"

#include "app/camerainspectionstation.h"
#include "app/cyclerecords.h"
#include "app/cyclecommands.h"
#include "app/inspectioncycle.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "app/panelrelay.h"
#include "app/recordstores.h"
#include "app/screenpower.h"
#include "base/texts.h"
#include "camera/cameraregistry.h"
#include "camera/camerastation.h"
#include "io/controlport.h"
#include "io/iothread.h"
#include "io/modbuscommands.h"
#include "io/modbusserver.h"
#include "app/monitorstatus.h"
#include "base/threadhop.h"
#include "params/parammanager.h"
#include "params/paramtexts.h"
#include "platform/gpiolibrary.h"
#include "platform/installsettings.h"
#include "platform/platformcommands.h"
#include "records/temperaturechartdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <glog/logging.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

MonitorCore::MonitorCore(OperatorPanel *panel, const QString &dir, QObject *parent)
    : QObject(parent), m_panel(panel), m_dir(dir), m_params(ParameterManager::instance()->activeParams)
{
}

MonitorCore::~MonitorCore()
{
    shutdown();
    if (m_cycleStuck) {
        // The cycle's thread never answered: what runs there is left to it rather than freed
        // under its feet. The process is ending.
        (void)m_cycleThread.release();
        (void)m_cycle.release();
        (void)m_port.release();
        for (auto &st : m_stations)
            (void)st.release();
        m_stations.clear();
        (void)m_records.release();
        m_stores = nullptr;
    }
    m_cycleCommands.reset();
    m_cycle.reset();
    // The stores' databases were opened on the cycle's thread: they close there.
    if (!m_cycleStuck)
        onCycleThread([this] {
            m_stores = nullptr;
            m_records.reset();
        });
    endCycleThread();
    m_commands.reset();
    m_modbus.reset();
    closeCameras();
    m_stations.clear();
    m_port.reset();
}

void MonitorCore::build()
{
    const InstallSettings install(m_dir);
    SysParam &p = *m_params;
    ParameterManager *pm = ParameterManager::instance();
    // What the cycle's thread and the stores' writers say to the operator goes through here.
    m_relay = std::make_unique<PanelRelay>(m_panel, this, nullptr);

    // Operation record with its daily rotation.
    m_record = std::make_unique<OperationRecord>(m_dir);
    m_record->open();
    // An installation file with unreadable parts runs on defaults there: said, not silent.
    for (const InstallSettings::Finding &f : install.findings()) {
        auto line = [&f](int language) {
            switch (f.kind) {
            case InstallSettings::Finding::Refused: return Text(Texts::InstallIniRefused, language).arg(f.what, f.allowed);
            case InstallSettings::Finding::Duplicate: return Text(Texts::InstallIniDuplicate, language).arg(f.what);
            case InstallSettings::Finding::Unreadable: break;
            }
            return Text(Texts::InstallIniUnreadable, language).arg(f.what);
        };
        LOG(WARNING) << line(1).toStdString();
        m_record->InsertRecord(line(screenLanguage()));
    }

    // IO link: clamping cut from the start, and held cut until a mould step judges OK (the
    // board may still drive what it was told before a crash or a restart).
    m_port = std::make_unique<ControlPort>(install.serialDeviceFor(p.ioPort), m_params, &m_locks.ioMutex);
    m_port->ioThread()->setStallLimitMs(install.ioHeartbeatLimitMs());
    m_port->setClampHold(true);
    m_port->ResetOutputs();
    m_port->SetOutput(0, true);
    m_port->PublishOutputs();
    // The link starts before anything slow (the cameras take a second or more): the board hears
    // clamping cut at once. The start-up keeps its heartbeat until the cycle's passes take over.
    m_port->StartIOThread();

    // The cycle's thread; the record stores are made there, the cycle moves there once built.
    m_cycleThread = std::make_unique<QThread>();
    m_cycleThread->setObjectName(QStringLiteral("cycle"));
    m_anchor = new QObject;
    m_anchor->moveToThread(m_cycleThread.get());
    m_cycleThread->start(QThread::HighPriority);

    // Cameras.
    m_registry = std::make_unique<CameraRegistry>(pm);
    CameraRegistry &registry = *m_registry;
    registry.setLanguage(pm->language());
    registry.setBackends(m_cameraBackends);
    registry.setSimulationFolder(m_dir);
    registry.setRecordCallback([this](const QString &line) { m_record->InsertRecord(line); });
    registry.discoverCameras();
    const QList<CameraInterface *> cameras = registry.createCameras(p);
    m_simulated = registry.simulated();
    for (int c = 0; c < cameras.size(); ++c) {
        auto station = std::make_unique<CameraInspectionStation>(c, cameras[c], m_params, pm->paramDb, m_dir,
                                                                 detectionsPerCamera);
        CameraStation *cs = station->cameraStation();
        cs->setRecordCallback([this](const QString &line) { m_record->InsertRecord(line); });
        station->setAfterParamSave([pm] { pm->updateLastGoodCopy(); });
        cs->start();
        m_stations.push_back(std::move(station));
    }
    m_port->FeedWatchdog();
    const CameraRegistry::StartupQuestion cameraQuestion = registry.startupQuestion(p);
    LOG(INFO) << "cameras: " << m_stations.size() << (m_simulated ? " (simulated)" : "");

    // Modbus server and its two commands.
    m_modbus = std::make_unique<ModbusServer>(ModbusServerConfig::fromInstallSettings(install));
    m_commands = std::make_unique<ModbusCommands>(m_modbus.get(), m_params, m_dir);

    // Result folders.
    for (int c = 1; c <= int(m_stations.size()); ++c) {
        for (int d = 1; d <= detectionsPerCamera; ++d) {
            QDir(m_dir).mkpath(QStringLiteral("alarmimage/camera%1/detect%2/NG").arg(c).arg(d));
            QDir(m_dir).mkpath(QStringLiteral("alarmimage/camera%1/detect%2/OK").arg(c).arg(d));
            QDir(m_dir).mkpath(QStringLiteral("cammer%1%2").arg(c).arg(d));
            QDir(m_dir).mkpath(QStringLiteral("originalimage/cammer%1%2").arg(c).arg(d));
        }
    }
    QDir(m_dir).mkpath(QStringLiteral("RECORD"));
    QDir(m_dir).mkpath(QStringLiteral("ResStatistics"));

    m_screen = std::make_unique<ScreenPower>();

    // Result pictures with the saving thread, statistics with the day roll-over, made and
    // opened on the cycle's thread, which feeds them (their databases stay on it).
    QVector<CameraInspectionStation *> stationList;
    for (auto &st : m_stations)
        stationList << st.get();
    const int language = pm->language();
    const int recordInterval = p.tempRecordInterval;
    onCycleThread([&] {
        auto stores = std::make_unique<RecordStores>(m_dir, stationList, m_params, detectionsPerCamera,
                                                     &m_locks.imageStoreMutex, language);
        stores->start([relay = m_relay.get()](const QString &text) { relay->showMessage(text); });
        stores->history()->setRecordInterval(recordInterval);
        m_stores = stores.get();
        m_records = std::move(stores);
    });
    for (auto &st : m_stations)
        st->setRecordSinks([s = m_stores](const DetectionRecord &r) { s->detectionRecorded(r); },
                           [this](const QString &line) { m_record->InsertRecord(line); });
    m_port->FeedWatchdog();

    // The inspection cycle.
    InspectionCycle::Parts parts;
    parts.params = m_params;
    parts.port = m_port.get();
    for (auto &st : m_stations)
        parts.stations << st.get();
    parts.panel = m_relay.get();
    parts.record = m_record.get();
    parts.modbus = m_modbus.get();
    parts.records = m_records.get();
    parts.screen = m_screen.get();
    parts.stepCount = detectionsPerCamera;
    parts.workDir = m_dir;
    parts.advancedPasswordHash = install.advancedPasswordHash();
    m_cycle = std::make_unique<InspectionCycle>(parts);
    m_relay->setAnswerThread(m_cycle.get());
    m_cycleCommands = std::make_unique<CycleCommands>(m_cycle.get());
    // Every record line names the user level of whoever is logged in.
    m_record->setLevelSource([this] { return m_cycle ? m_cycle->loginLevel() : 0; });
    connect(m_commands.get(), &ModbusCommands::sigClearCounters, m_cycle.get(), &InspectionCycle::SlotClearCount);
    connect(m_commands.get(), &ModbusCommands::sigSwitchParamGroup, m_cycle.get(),
            &InspectionCycle::SlotChangeParamGroup);
    // Commands refused as too frequent: one line a minute with their count.
    connect(m_commands.get(), &ModbusCommands::sigCommandsRefused, this,
            [this](int count) { m_record->InsertRecord(Text(Texts::ModbusCommandsRefused).arg(count)); });
    connect(m_cycle.get(), &InspectionCycle::sigRestartRequested, this, &MonitorCore::restartProgram);
    connect(m_screen.get(), &ScreenPower::sigAutoLogout, m_cycle.get(), &InspectionCycle::TimerLogout);

    for (int led = 0; led < 4; ++led)
        SetStatusLed(led, 1);
    connect(m_cycle.get(), &InspectionCycle::sigRestoredSettingsConfirmed, this,
            [] { ParameterManager::instance()->confirmRestoredCopy(); });

    // An output change and every input change start a pass at once.
    connect(m_port.get(), &ControlPort::sigIOChange, m_cycle.get(),
            [this] { m_cycle->passTimer()->start(1); }, Qt::QueuedConnection);
    connect(m_port->ioThread(), &IOThread::sigIOChange, m_cycle.get(),
            [this] { m_cycle->passTimer()->start(1); }, Qt::QueuedConnection);

    // Settings that could not be read are said, and without them the mould is not judged.
    const ParamLoadReport &load = pm->loadReport();
    const QString loadText = ParamTexts::message(load, pm->language());
    if (!loadText.isEmpty()) {
        m_record->InsertRecord(loadText);
        m_panel->showMessage(loadText);
    }
    const QString serialText = ParamTexts::serialFileMessage(load, pm->language());
    if (!serialText.isEmpty())
        m_record->InsertRecord(serialText);
    // Settings from a copy may be older than the ones that were lost: a setter confirms them
    // before clamping follows the verdicts, also after a restart in between.
    const bool unconfirmed = load.unconfirmedCopy;
    const QDateTime copyTime = load.copyTime;
    const bool damaged = load.state == ParamFileState::DamagedNoCopy;
    startCycleThread([this, unconfirmed, copyTime, damaged] {
        m_cycle->start();  // StartDetect, counters, registers, first pass in 5 ms
        if (unconfirmed)
            m_cycle->holdForRestoredSettings(copyTime);
        if (damaged)
            m_cycle->stopForDamagedSettings();
    });

    m_record->InsertRecord(Text(Texts::SystemReady).arg(m_stations.size()));
    onCycleThread([this] { watchStores(); });
    connect(&m_fpsTimer, &QTimer::timeout, this, &MonitorCore::TimerFPS);
    m_fpsTimer.start(1000);
    if (p.screenOffTime > 0)
        m_screen->setScreenOffTime(p.screenOffTime);
    m_screen->setAutoLogoutTime(p.autoLogoutTime);

    LOG(INFO) << "monitor running: IO device " << m_port->deviceName().toStdString() << ", Modbus port "
              << m_modbus->serverPort();

    // The screens yield the cores to the machine: the thread that builds the monitor (the GUI
    // thread) runs at a lower priority than the cycle, its detection workers and the IO thread,
    // all started before (threads it starts later inherit it).
    yieldToTheCycle();

    // Asked once everything stands, so whenever the answer comes it finds the monitor whole.
    askCameraQuestion(cameraQuestion);
}

void MonitorCore::askCameraQuestion(CameraRegistry::StartupQuestion question)
{
    if (question == CameraRegistry::StartupQuestion::None)
        return;
    // Answered later, on this thread; the monitor may be gone by then.
    QPointer<MonitorCore> self(this);
    m_panel->ask(CameraRegistry::questionText(question, parameters()->language()), [self, question](bool yes) {
        if (self)
            self->answerCameraQuestion(question, yes);
    });
}

void MonitorCore::answerCameraQuestion(CameraRegistry::StartupQuestion question, bool yes)
{
    using Question = CameraRegistry::StartupQuestion;
    if (!yes)
        return;  // go on with the cameras found
    QList<CameraStation *> stations;
    for (auto &st : m_stations)
        stations << st->cameraStation();
    CameraRegistry &registry = *m_registry;
    if (question == Question::NoCamera) {
        registry.saveCameraSerials(true, stations);
        return;
    }
    // The cameras change at the next start: clamping cut and held first, then the binding
    // cleared, the databases closed (FLushAll waits its 500 ms) and the computer restarted.
    LOG(WARNING) << "camera count changed: serials cleared, restarting the computer";
    shutdown();
    registry.saveCameraSerials(true, stations);
    FLushAll();
    PlatformCommands::instance().restartComputer();
}

void MonitorCore::offerPowerOff()
{
    QPointer<MonitorCore> self(this);
    m_panel->ask(Text(Texts::PowerOffQuestion), [self](bool yes) {
        if (!self || !yes)
            return;
        self->shutdown();
        ParameterManager *pm = self->parameters();
        if (pm->activeParams)
            pm->saveSysParams(*pm->activeParams, pm->paramQuery);
        self->m_record->InsertRecord(Text(Texts::PowerOffManually));
        self->m_record->flush();  // on disk before the sync
        PlatformCommands::instance().sync();
        self->m_panel->ask(Text(Texts::RestartQuestion), [self](bool restart) {
            if (!self)
                return;
            if (restart)
                PlatformCommands::instance().restartComputer();
            else
                PlatformCommands::instance().powerOff();
        });
    });
}

void MonitorCore::watchStores()
{
    // The record stores that cannot write are shown and flagged; what they said about their own
    // files (damaged, deleted) is shown once.
    QStringList problems;
    if (!m_record->writeProblem().isEmpty())
        problems << m_record->writeProblem();
    if (m_stores && !m_stores->writeProblem().isEmpty())
        problems << m_stores->writeProblem();
    const QString problem = problems.join(QLatin1Char('\n'));
    const bool notWriting = !problem.isEmpty();
    runOn(m_cycle.get(), [cycle = m_cycle.get(), notWriting] {
        cycle->setStatusBits(MonitorStatus::RecordsNotWriting, notWriting);
    });
    if (problem != m_shownStoreProblem) {
        if (!problem.isEmpty())
            m_relay->showMessage(problem);
        m_shownStoreProblem = problem;
    }
    QStringList notices = m_record->takeNotices();
    if (m_stores) {
        // What the stores said of their own files goes into the operation record too.
        const QStringList stores = m_stores->takeNotices();
        for (const QString &n : stores)
            m_record->InsertRecord(n);
        notices += stores;
    }
    for (const QString &n : notices)
        m_relay->showMessage(n);
}

void MonitorCore::TimerFPS()
{
    // The stores are the cycle's thread's.
    runOn(m_anchor, [this] { watchStores(); });
    // LED 2 green blinks while detection runs and stays on while stopped.
    if (m_cycleCommands->state().detection == DetectionState::Stopped) {
        SetStatusLed(2, 1);
    } else {
        m_ledPhase = !m_ledPhase;
        SetStatusLed(2, m_ledPhase ? 0 : 1);
    }
}

ParameterManager *MonitorCore::parameters() const
{
    return ParameterManager::instance();
}

void MonitorCore::FLushAll()
{
    ParameterManager::instance()->close();
    if (m_record)
        m_record->closeConnection();
    QThread::msleep(500);
}

void MonitorCore::closeCameras()
{
    bringCycleHome();
    // Side by side: a device that does not answer delays the end by one wait, not one each.
    for (auto &st : m_stations)
        st->cameraStation()->requestClose();
    for (auto &st : m_stations)
        st->cameraStation()->waitClosed();
}

bool MonitorCore::shutdown()
{
    if (m_shutDown || !m_port)
        return false;
    m_shutDown = true;
    m_fpsTimer.stop();
    // The cycle finishes its pass and hands its objects back: the end runs on this thread.
    bringCycleHome();
    const bool echoed = m_port->cutClampingForExit(kExitEchoWaitMs);
    LOG(INFO) << "ending: clamping cut" << (echoed ? ", the board reports it" : "; the board did not report it in time");
    google::FlushLogFiles(google::GLOG_INFO);
    return echoed;
}

void MonitorCore::saveSettings()
{
    ParameterManager *pm = parameters();
    if (pm->activeParams && pm->paramDb.isOpen())
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
}

EndHooks MonitorCore::endHooks()
{
    EndHooks hooks;
    hooks.record = [this](const QString &line) {
        if (m_record)
            m_record->InsertRecord(line);
    };
    hooks.flushAll = [this] { FLushAll(); };
    hooks.showMessage = [this](const QString &text) { m_panel->showMessage(text); };
    hooks.closeCameras = [this] { closeCameras(); };
    hooks.cutClamping = [this] { shutdown(); };
    hooks.exitProgram = [](int status) { QCoreApplication::exit(status); };
    return hooks;
}

void MonitorCore::restartProgram()
{
    PlatformCommands &platform = PlatformCommands::instance();
    if (platform.mode() == PlatformCommands::Mode::Log) {
        // Nothing restarts here: the new group is in place for the next start.
        platform.restartProgram();
        LOG(INFO) << "parameter group copied; it takes effect at the next start";
        return;
    }
    shutdown();
    FLushAll();
    QThread::msleep(3000);
    platform.restartProgram();
    emit sigQuitRequested();
}

void MonitorCore::yieldToTheCycle()
{
    // Lowering one's own priority needs no privilege; only this thread is concerned.
    const pid_t thread = pid_t(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, id_t(thread), kScreenNice) != 0)
        LOG(WARNING) << "the GUI thread's priority could not be lowered";
}

QList<QObject *> MonitorCore::cycleObjects() const
{
    QList<QObject *> objects{m_cycle.get(), m_port.get()};
    for (const auto &st : m_stations)
        objects << st->cameraStation();
    return objects;
}

void MonitorCore::startCycleThread(const std::function<void()> &startUp)
{
    for (QObject *o : cycleObjects())
        o->moveToThread(m_cycleThread.get());
    // The start-up waits for the cycle's start: once build() returns, the cycle runs.
    onCycleThread(startUp);
}

void MonitorCore::onCycleThread(const std::function<void()> &f)
{
    if (!m_cycleThread || !m_cycleThread->isRunning() || QThread::currentThread() == m_cycleThread.get()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(m_anchor, f, Qt::BlockingQueuedConnection);
}

void MonitorCore::inCycle(const std::function<void()> &f)
{
    if (m_cycle && m_cycle->thread() == QThread::currentThread()) {
        f();
        return;
    }
    onCycleThread(f);
}

bool MonitorCore::bringCycleHome()
{
    if (m_cycleStuck)
        return false;
    if (!m_cycleThread || !m_cycleThread->isRunning() || !m_cycle || m_cycle->thread() == thread())
        return true;
    // Queued behind the pass under way; the semaphore bounds the wait for a thread that does
    // not answer (its objects stay there then).
    auto done = std::make_shared<QSemaphore>(0);
    QThread *home = thread();
    const QList<QObject *> objects = cycleObjects();
    QMetaObject::invokeMethod(
        m_anchor,
        [objects, home, done] {
            for (QObject *o : objects)
                o->moveToThread(home);
            done->release();
        },
        Qt::QueuedConnection);
    if (!done->tryAcquire(1, kCycleHomeWaitMs)) {
        LOG(ERROR) << "the cycle's thread does not answer: ending without it";
        m_cycleStuck = true;
        return false;
    }
    return true;
}

void MonitorCore::endCycleThread()
{
    if (!m_cycleThread || m_cycleStuck)
        return;
    m_cycleThread->quit();
    m_cycleThread->wait();
    delete m_anchor;
    m_anchor = nullptr;
    m_cycleThread.reset();
}
