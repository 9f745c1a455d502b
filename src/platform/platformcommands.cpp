/*
 * Routes every action that touches the machine through one singleton. Under a mutex it holds the
 * mode, an optional runner, the backlight file, the calibration tool and the list of recorded
 * actions. Each action copies what it needs under the lock, records a PlatformAction, and then
 * either only logs (log mode) or runs the program outside the lock. In log mode perform returns a
 * default CommandResult (not started, exit code -1, empty output), so mount, umount and setClock
 * return false there. configureFrom overwrites the mode, backlight file and calibration tool with
 * what install.ini gives.
 */
#include "platformcommands.h"

#include "installsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <glog/logging.h>

namespace {

// Starting and finishing each wait up to timeoutMs, so a call can take about twice that. If the
// program cannot start, started stays false and output holds the error text.
CommandResult runProcess(const QString &program, const QStringList &args, int timeoutMs)
{
    CommandResult r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs)) {
        r.output = p.errorString();
        return r;
    }
    r.started = true;
    if (!p.waitForFinished(timeoutMs)) {
        // A process still running at the timeout is killed and given 500 ms to end.
        p.kill();
        p.waitForFinished(500);
    }
    // A killed or crashed process gives -1, so callers that require exit code 0 see a failure.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The parts are joined with spaces only, for log lines. Arguments that contain spaces are not
// quoted.
std::string describe(const QString &program, const QStringList &args)
{
    QStringList parts{program};
    parts << args;
    return parts.join(QLatin1Char(' ')).toStdString();
}

} // namespace

PlatformCommands &PlatformCommands::instance()
{
    static PlatformCommands commands;
    return commands;
}

void PlatformCommands::configureFrom(const QString &dir)
{
    // The file is read before the lock is taken, so reading it does not block other callers.
    const InstallSettings settings(dir);
    QMutexLocker lock(&m_mutex);
    m_mode = settings.panelMode() ? Mode::Panel : Mode::Log;
    m_backlightFile = settings.backlightFile();
    m_calibrationTool = settings.calibrationTool();
}

void PlatformCommands::setMode(Mode m)
{
    QMutexLocker lock(&m_mutex);
    m_mode = m;
}

PlatformCommands::Mode PlatformCommands::mode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

void PlatformCommands::setRunner(Runner runner)
{
    QMutexLocker lock(&m_mutex);
    m_runner = std::move(runner);
}

void PlatformCommands::setBacklightFile(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_backlightFile = path;
}

void PlatformCommands::setCalibrationTool(const QString &program)
{
    QMutexLocker lock(&m_mutex);
    m_calibrationTool = program;
}

void PlatformCommands::record(const PlatformAction &a)
{
    QMutexLocker lock(&m_mutex);
    m_recorded.append(a);
}

CommandResult PlatformCommands::perform(const QString &kind, const QString &program,
                                        const QStringList &args, int timeoutMs)
{
    Mode mode;
    Runner runner;
    {
        // The mode and runner are copied so the command runs without the mutex, and other threads
        // can record or read while a long command runs.
        QMutexLocker lock(&m_mutex);
        mode = m_mode;
        runner = m_runner;
    }
    PlatformAction a{kind, program, args, mode == Mode::Panel};
    // The action is recorded before it runs, so it appears even if the command hangs.
    record(a);
    if (mode == Mode::Log) {
        LOG(INFO) << "platform (log mode, not run): " << describe(program, args);
        return {};
    }
    LOG(INFO) << "platform: " << describe(program, args);
    // An empty runner falls back to the real QProcess path.
    return runner ? runner(program, args, timeoutMs) : runProcess(program, args, timeoutMs);
}

void PlatformCommands::restartComputer()
{
    perform(QStringLiteral("restart"), QStringLiteral("reboot"), {}, 3000);
}

void PlatformCommands::powerOff()
{
    perform(QStringLiteral("poweroff"), QStringLiteral("poweroff"), {}, 3000);
}

void PlatformCommands::restartProgram()
{
    const QString exe = QCoreApplication::applicationFilePath();
    Mode mode;
    Runner runner;
    {
        QMutexLocker lock(&m_mutex);
        mode = m_mode;
        runner = m_runner;
    }
    // The real path starts the executable detached, in the current directory, and does not wait
    // for it. A runner is called with timeout 0.
    record({QStringLiteral("restartProgram"), exe, {}, mode == Mode::Panel});
    if (mode == Mode::Log) {
        LOG(INFO) << "platform (log mode, not run): restart program " << exe.toStdString();
        return;
    }
    LOG(INFO) << "platform: restart program " << exe.toStdString();
    if (runner)
        runner(exe, {}, 0);
    else
        QProcess::startDetached(exe, {}, QDir::currentPath());
}

void PlatformCommands::sync()
{
    perform(QStringLiteral("sync"), QStringLiteral("sync"), {}, 10000);
}

QString PlatformCommands::blkid()
{
    return perform(QStringLiteral("blkid"), QStringLiteral("blkid"), {}, 1000).output;
}

bool PlatformCommands::mount(const QString &device, const QString &mountPoint)
{
    const CommandResult r = perform(QStringLiteral("mount"), QStringLiteral("mount"),
                                    {device, mountPoint}, 1000);
    return r.started && r.exitCode == 0;
}

bool PlatformCommands::umount(const QString &mountPoint)
{
    const CommandResult r =
        perform(QStringLiteral("umount"), QStringLiteral("umount"), {mountPoint}, 1000);
    return r.started && r.exitCode == 0;
}

bool PlatformCommands::setClock(const QDateTime &time)
{
    const CommandResult d =
        perform(QStringLiteral("date"), QStringLiteral("date"),
                {QStringLiteral("-s"), time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}, 3000);
    // hwclock runs whether or not date succeeded. The result is true only when both started and
    // exited with 0.
    const CommandResult h = perform(QStringLiteral("hwclock"), QStringLiteral("hwclock"),
                                    {QStringLiteral("--systohc")}, 3000);
    return d.started && d.exitCode == 0 && h.started && h.exitCode == 0;
}

void PlatformCommands::runCalibration()
{
    QString tool;
    {
        QMutexLocker lock(&m_mutex);
        tool = m_calibrationTool;
    }
    // The calibration tool may run for up to 600000 ms (10 minutes) before it is killed.
    perform(QStringLiteral("calibrate"), tool, {}, 600000);
}

bool PlatformCommands::setBacklight(bool on)
{
    Mode mode;
    QString file;
    {
        QMutexLocker lock(&m_mutex);
        mode = m_mode;
        file = m_backlightFile;
    }
    // The value is inverted: on writes "0" and off writes "1".
    const QString value = on ? QStringLiteral("0") : QStringLiteral("1");
    record({QStringLiteral("backlight"), file, {value}, mode == Mode::Panel});
    if (mode == Mode::Log) {
        LOG(INFO) << "platform (log mode, not run): backlight " << (on ? "on" : "off");
        return true;
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        LOG(WARNING) << "backlight file cannot be written: " << file.toStdString();
        return false;
    }
    // Success means at least one byte was written. The file is closed when f goes out of scope.
    return f.write(value.toLatin1() + '\n') > 0;
}

QList<PlatformAction> PlatformCommands::recorded() const
{
    QMutexLocker lock(&m_mutex);
    return m_recorded;
}

QStringList PlatformCommands::recordedKinds() const
{
    QMutexLocker lock(&m_mutex);
    QStringList kinds;
    for (const PlatformAction &a : m_recorded)
        kinds << a.kind;
    return kinds;
}

void PlatformCommands::clearRecorded()
{
    QMutexLocker lock(&m_mutex);
    m_recorded.clear();
}
