#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// One platform action: what would run (or ran), as a program with an argument list.
struct PlatformAction {
    QString kind;        // "restart", "poweroff", "restartProgram", "sync", "blkid", "mount",
                         // "umount", "date", "hwclock", "calibrate", "backlight"
    QString program;     // program run, or the file written for "backlight"
    QStringList arguments;
    bool executed = false;  // true only in panel mode
};

struct CommandResult {
    bool started = false;
    int exitCode = -1;
    QString output;      // standard output and error merged
};

// The single gate for everything that touches the machine: restart, power-off, disks, clock,
// calibration, backlight. In "log" mode (the default, and always on development machines and
// CI) an action is only logged and recorded; in "panel" mode it runs, always as a program with
// an argument list, never through a shell.
class PlatformCommands {
public:
    enum class Mode { Log, Panel };
    using Runner = std::function<CommandResult(const QString &program, const QStringList &args,
                                               int timeoutMs)>;

    static PlatformCommands &instance();

    // Chooses the mode from install.ini in dir (platform/mode).
    void configureFrom(const QString &dir = QStringLiteral("."));
    void setMode(Mode m);
    Mode mode() const;

    // Replaces the process runner of panel mode (tests run panel mode against a fake runner).
    // An empty runner restores the real one.
    void setRunner(Runner runner);
    void setBacklightFile(const QString &path);
    void setCalibrationTool(const QString &program);

    void restartComputer();
    void powerOff();
    // Starts the program's own executable again as a detached process. The caller then quits.
    void restartProgram();
    void sync();
    QString blkid();                      // the listing; empty in log mode
    bool mount(const QString &device, const QString &mountPoint);
    bool umount(const QString &mountPoint);
    bool setClock(const QDateTime &time); // "date -s" then "hwclock --systohc"
    void runCalibration();
    bool setBacklight(bool on);           // writes 0 (on) / 1 (off) to the backlight file

    QList<PlatformAction> recorded() const;
    QStringList recordedKinds() const;
    void clearRecorded();

private:
    PlatformCommands() = default;
    CommandResult perform(const QString &kind, const QString &program, const QStringList &args,
                          int timeoutMs);
    void record(const PlatformAction &a);

    mutable QMutex m_mutex;
    Mode m_mode = Mode::Log;
    Runner m_runner;
    QString m_backlightFile = QStringLiteral("/sys/class/backlight/intel_backlight/bl_power");
    QString m_calibrationTool = QStringLiteral("./tsc");
    QList<PlatformAction> m_recorded;
};
