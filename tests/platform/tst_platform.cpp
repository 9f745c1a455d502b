/*
 * Tests install settings parsing, the platform command layer in log and panel mode, USB stick
 * detection and mounting, and loading of the status-LED GPIO library. The tests share the
 * PlatformCommands singleton, which init() and cleanup() put back into Log mode with no runner and
 * nothing recorded. useFakeRunner() switches the singleton to Panel mode and installs a runner
 * that stores each call in m_runs. That runner serves m_blkid as blkid output and, when
 * m_mountsFile is set, appends each mount to that file, so mountUsbDisk later reads its own result
 * there. The GPIO tests load a simulator library through QLibrary to drive and inspect it, then
 * reset GpioLibrary so the next test starts unloaded.
 */
#include "common/logcapture.h"
#include "platform/gpiolibrary.h"
#include "platform/installsettings.h"
#include "platform/platformcommands.h"
#include "platform/usbdisk.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// One call the fake runner received; calls are appended to m_runs in the order they were made, so
// tests can check both the sequence and the arguments.
struct FakeRun {
    QString program;
    QStringList args;
};

// Listings as blkid prints them on a panel PC.
const char *kSystemThenUsb =
    "/dev/sda1: UUID=\"9c1f\" TYPE=\"vfat\" PARTUUID=\"1\"\n"
    "/dev/sda2: UUID=\"77aa\" BLOCK_SIZE=\"4096\" TYPE=\"ext4\" PARTUUID=\"2\"\n"
    "/dev/sda3: UUID=\"88bb\" TYPE=\"swap\"\n"
    "/dev/sdb1: LABEL=\"USB\" UUID=\"1234-ABCD\" BLOCK_SIZE=\"512\" TYPE=\"vfat\"\n";

} // namespace

// Qt Test runs init() before and cleanup() after every test function, so each function starts from
// Log mode with an empty record.
class TestPlatform : public QObject {
    Q_OBJECT

private:
    // Every program the fake runner was asked to run. init() clears it, so a test sees only its
    // own calls.
    QList<FakeRun> m_runs;
    // When non-empty, each "mount" call appends a line to this file. When empty, mount still
    // reports exit code 0 but leaves the mounts table unchanged, which is how the "mount fails"
    // row is produced.
    QString m_mountsFile;
    // Text returned as the output of every "blkid" call; other programs get empty output.
    QString m_blkid;

    // Puts the singleton into Panel mode so actions reach the runner. Every call is reported as
    // started with exit code 0.
    void useFakeRunner()
    {
        PlatformCommands &pc = PlatformCommands::instance();
        pc.setMode(PlatformCommands::Mode::Panel);
        pc.setRunner([this](const QString &program, const QStringList &args, int) {
            m_runs << FakeRun{program, args};
            CommandResult r;
            r.started = true;
            r.exitCode = 0;
            if (program == "blkid")
                r.output = m_blkid;
            // args[0] is the device and args[1] the mount point. For example, mount("/dev/sdb1",
            // "/mnt") appends "/dev/sdb1 /mnt vfat rw 0 0", and Append keeps the lines the test
            // wrote beforehand.
            if (program == "mount" && !m_mountsFile.isEmpty()) {
                QFile f(m_mountsFile);
                f.open(QIODevice::Append);
                f.write(QString("%1 %2 vfat rw 0 0\n").arg(args[0], args[1]).toUtf8());
            }
            return r;
        });
    }

private slots:
    // The singleton outlives each test, so a Panel runner capturing this test object would
    // otherwise leak into later tests.
    void init()
    {
        m_runs.clear();
        m_mountsFile.clear();
        m_blkid.clear();
        PlatformCommands &pc = PlatformCommands::instance();
        pc.setRunner({});
        pc.setMode(PlatformCommands::Mode::Log);
        pc.clearRecorded();
    }
    void cleanup() { init(); }

    // The directory has no install.ini, so every value below is a built-in default.
    void installSettingsDefaults()
    {
        QTemporaryDir dir;
        const InstallSettings s(dir.path());
        QCOMPARE(s.platformMode(), QString("log"));
        QCOMPARE(s.serialDeviceFor(0), QString("/dev/ttyS0"));
        QCOMPARE(s.modbusPort(), 502);
        QCOMPARE(s.modbusListenAddress(), QString("any"));
        QCOMPARE(s.modbusWritePeers(), (QStringList{"127.0.0.1", "::1"}));
        QCOMPARE(s.updateInstallFolder(), QString("/root/bin-AOI"));
        // Only the scheme prefix is pinned, not the hash itself.
        QVERIFY(s.advancedPasswordHash().startsWith("$pbkdf2-sha256$"));
    }

    void installSettingsFromFile()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("install.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // writePeers is written with a blank after the comma; the expected list shows that the
        // blank is trimmed.
        f.write("[platform]\nmode=panel\n[io]\nserialDevice=/dev/pts/7\n"
                "[modbus]\nport=1502\nwritePeers=10.0.0.5, 127.0.0.1\n");
        f.close();
        const InstallSettings s(dir.path());
        QVERIFY(s.panelMode());
        // The configured device is returned even for index 3, so serialDeviceFor does not pick a
        // device per index here.
        QCOMPARE(s.serialDeviceFor(3), QString("/dev/pts/7"));
        QCOMPARE(s.modbusPort(), 1502);
        QCOMPARE(s.modbusWritePeers(), (QStringList{"10.0.0.5", "127.0.0.1"}));
        // configureFrom reads the mode from the same directory. A fresh temporary directory has no
        // install.ini, so the mode falls back to Log.
        PlatformCommands::instance().configureFrom(dir.path());
        QCOMPARE(PlatformCommands::instance().mode(), PlatformCommands::Mode::Panel);
        PlatformCommands::instance().configureFrom(QTemporaryDir().path());
        QCOMPARE(PlatformCommands::instance().mode(), PlatformCommands::Mode::Log);
    }

    // io/heartbeatLimitMs is used only inside 200..5000 ms; anything else gives 2000 and is
    // said with its key and value. A key given twice is said; the last value counts.
    void installHeartbeatLimit_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<int>("kind");  // of the first finding, -1 none
        const QString allowed;  // said apart: Finding::allowed
        QTest::addRow("absent") << QByteArray("[io]\nserialDevice=/dev/pts/7\n") << 2000 << QStringList() << -1;
        QTest::addRow("lowest") << QByteArray("[io]\nheartbeatLimitMs=200\n") << 200 << QStringList() << -1;
        QTest::addRow("highest") << QByteArray("[io]\nheartbeatLimitMs=5000\n") << 5000 << QStringList() << -1;
        QTest::addRow("blanks around") << QByteArray("[io]\n heartbeatLimitMs = 3000 \n") << 3000 << QStringList() << -1;
        // One below the lowest allowed value, so it is refused and the default 2000 is used.
        QTest::addRow("199") << QByteArray("[io]\nheartbeatLimitMs=199\n") << 2000
                             << QStringList{"io/heartbeatLimitMs=199" + allowed} << int(InstallSettings::Finding::Refused);
        QTest::addRow("5001") << QByteArray("[io]\nheartbeatLimitMs=5001\n") << 2000
                              << QStringList{"io/heartbeatLimitMs=5001" + allowed} << int(InstallSettings::Finding::Refused);
        QTest::addRow("15000") << QByteArray("[io]\nheartbeatLimitMs=15000\n") << 2000
                               << QStringList{"io/heartbeatLimitMs=15000" + allowed} << int(InstallSettings::Finding::Refused);
        QTest::addRow("999999999") << QByteArray("[io]\nheartbeatLimitMs=999999999\n") << 2000
                                   << QStringList{"io/heartbeatLimitMs=999999999" + allowed}
                                   << int(InstallSettings::Finding::Refused);
        QTest::addRow("negative") << QByteArray("[io]\nheartbeatLimitMs=-1\n") << 2000
                                  << QStringList{"io/heartbeatLimitMs=-1" + allowed} << int(InstallSettings::Finding::Refused);
        // Does not fit in an int, so it is Unreadable rather than Refused and carries no allowed
        // range.
        QTest::addRow("beyond an integer") << QByteArray("[io]\nheartbeatLimitMs=99999999999999\n") << 2000
                                           << QStringList{"io/heartbeatLimitMs=99999999999999"}
                                           << int(InstallSettings::Finding::Unreadable);
        QTest::addRow("not a number") << QByteArray("[io]\nheartbeatLimitMs=2s\n") << 2000
                                      << QStringList{"io/heartbeatLimitMs=2s"} << int(InstallSettings::Finding::Unreadable);
        QTest::addRow("twice, last counts") << QByteArray("[io]\nheartbeatLimitMs=300\n[modbus]\nport=0\n[io]\nheartbeatLimitMs=400\n")
                                            << 400 << QStringList{"io/heartbeatLimitMs (lines 2, 6)"}
                                            << int(InstallSettings::Finding::Duplicate);
        // The last value, 20000, is the one that counts and is refused. That gives two findings,
        // Duplicate first, and the limit falls back to 2000.
        QTest::addRow("twice, last too large") << QByteArray("[io]\nheartbeatLimitMs=300\nheartbeatLimitMs=20000\n") << 2000
                                               << QStringList{"io/heartbeatLimitMs (lines 2, 3)",
                                                              "io/heartbeatLimitMs=20000" + allowed}
                                               << int(InstallSettings::Finding::Duplicate);
        // A duplicate on a different key is still reported, while the heartbeat limit 300 is taken
        // normally.
        QTest::addRow("another key twice") << QByteArray("[modbus]\nport=1502\nport=1503\n[io]\nheartbeatLimitMs=300\n") << 300
                                           << QStringList{"modbus/port (lines 2, 3)"} << int(InstallSettings::Finding::Duplicate);
    }
    void installHeartbeatLimit()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, limit);
        QFETCH(QStringList, problems);
        QFETCH(int, kind);
        QTemporaryDir dir;
        QFile f(dir.filePath("install.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        const InstallSettings s(dir.path());
        QCOMPARE(s.ioHeartbeatLimitMs(), limit);
        QCOMPARE(s.problems(), problems);
        const QVector<InstallSettings::Finding> findings = s.findings();
        // Only the first finding's kind is compared; -1 stands for no findings.
        QCOMPARE(findings.isEmpty() ? -1 : int(findings.first().kind), kind);
        // Every Refused finding must carry "200..5000", and every other kind must carry an empty
        // range.
        for (const InstallSettings::Finding &found : findings)
            QCOMPARE(found.allowed, QString(found.kind == InstallSettings::Finding::Refused ? "200..5000" : ""));
    }

    // A file that is not a small regular file is damaged: every key has its default, the
    // refusal is said, and nothing waits on it.
    void installFileThatIsNotASmallRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::addRow("named pipe") << "fifo" << "the file (a named pipe)";
        QTest::addRow("directory") << "directory" << "the file (a directory)";
        QTest::addRow("link") << "link" << "the file (a symbolic link)";
        QTest::addRow("over 64 KiB") << "large" << "the file (larger than 65536 bytes)";
        // An empty problem means the file must be read normally; the cap size itself is accepted.
        QTest::addRow("exactly 64 KiB") << "cap" << "";
    }
    void installFileThatIsNotASmallRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath("install.ini");
        QByteArray content = "[platform]\nmode=panel\n[modbus]\nport=1502\n";
        if (kind == "large" || kind == "cap")
            content += "; " + QByteArray(int(InstallSettings::kMaxFileBytes) - content.size() - 3 + (kind == "large" ? 1 : 0), 'x') + "\n";
        if (kind == "fifo") {
            // Opening a FIFO for reading blocks until a writer appears, so the elapsed-time check
            // below catches a reader that opens it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "directory") {
            QVERIFY(QDir().mkdir(path));
        } else {
            // For "link", the valid content goes to elsewhere.ini and install.ini becomes a
            // symbolic link to it. The refusal is therefore for the link itself, not for what it
            // points to.
            QFile f(kind == "link" ? dir.filePath("elsewhere.ini") : path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
            f.close();
            if (kind == "link")
                QVERIFY(QFile::link(dir.filePath("elsewhere.ini"), path));
        }
        QElapsedTimer t;
        t.start();
        const InstallSettings s(dir.path());
        const bool read = problem.isEmpty();
        QCOMPARE(s.platformMode(), QString(read ? "panel" : "log"));
        QCOMPARE(s.modbusPort(), read ? 1502 : 502);
        QCOMPARE(s.problems(), read ? QStringList() : QStringList{problem});
        // A rejected file must be turned down without waiting, well under one second.
        QVERIFY(t.elapsed() < 1000);
        // configureFrom applies the same refusal, so a damaged file leaves the platform in Log
        // mode.
        PlatformCommands::instance().configureFrom(dir.path());
        QCOMPARE(PlatformCommands::instance().mode(), read ? PlatformCommands::Mode::Panel : PlatformCommands::Mode::Log);
        PlatformCommands::instance().setMode(PlatformCommands::Mode::Log);
    }

    // In log mode every action is recorded and none is run.
    void logModeRecordsOnly()
    {
        PlatformCommands &pc = PlatformCommands::instance();
        // Runner is set, but init() left Log mode, so it must never be called.
        bool ran = false;
        pc.setRunner([&ran](const QString &, const QStringList &, int) {
            ran = true;
            return CommandResult{};
        });
        QTemporaryDir dir;
        pc.setBacklightFile(dir.filePath("bl_power"));
        pc.restartComputer();
        pc.powerOff();
        pc.restartProgram();
        pc.sync();
        QVERIFY(pc.blkid().isEmpty());
        // Nothing ran, so mount reports failure.
        QVERIFY(!pc.mount("/dev/sdb1", "/mnt"));
        pc.umount("/mnt");
        // Setting the clock records two actions, date and hwclock, which is why 10 calls give 11
        // kinds.
        pc.setClock(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)));
        pc.runCalibration();
        pc.setBacklight(false);
        QVERIFY(!ran);
        QVERIFY(!QFile::exists(dir.filePath("bl_power")));
        QCOMPARE(pc.recordedKinds(),
                 (QStringList{"restart", "poweroff", "restartProgram", "sync", "blkid", "mount", "umount",
                              "date", "hwclock", "calibrate", "backlight"}));
        const QList<PlatformAction> actions = pc.recorded();
        for (const PlatformAction &a : actions)
            QVERIFY(!a.executed);
        // Index 7 is date, given in yyyy-MM-dd hh:mm:ss form, and index 8 is hwclock.
        QCOMPARE(actions[7].arguments, (QStringList{"-s", "2027-01-02 03:04:05"}));
        QCOMPARE(actions[8].arguments, (QStringList{"--systohc"}));
    }

    // Panel mode runs programs with argument lists; operator text is never a shell line.
    void panelModeRunsArgumentLists()
    {
        useFakeRunner();
        PlatformCommands &pc = PlatformCommands::instance();
        pc.setCalibrationTool("./tsc");
        // The device text, shell separator included, reaches mount as a single argument; a shell
        // would also have run reboot.
        QVERIFY(pc.mount("/dev/sdb1; reboot", "/mnt"));
        pc.restartComputer();
        pc.runCalibration();
        // Exactly three runs, with the configured calibration tool path used as the program name.
        QCOMPARE(m_runs.size(), 3);
        QCOMPARE(m_runs[0].program, QString("mount"));
        QCOMPARE(m_runs[0].args, (QStringList{"/dev/sdb1; reboot", "/mnt"}));
        QCOMPARE(m_runs[1].program, QString("reboot"));
        QCOMPARE(m_runs[2].program, QString("./tsc"));
        for (const PlatformAction &a : pc.recorded())
            QVERIFY(a.executed);
    }

    // The backlight is written straight to the file; m_runs stays empty, so the runner is not
    // used.
    void backlightWritesFileInPanelMode()
    {
        useFakeRunner();
        QTemporaryDir dir;
        PlatformCommands::instance().setBacklightFile(dir.filePath("bl_power"));
        QVERIFY(PlatformCommands::instance().setBacklight(false));
        QFile f(dir.filePath("bl_power"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Turning the light off writes "1" and turning it on writes "0".
        QCOMPARE(f.readAll().trimmed(), QByteArray("1"));
        f.close();
        QVERIFY(PlatformCommands::instance().setBacklight(true));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().trimmed(), QByteArray("0"));
        // The parent directory does not exist, so the write fails and setBacklight returns false.
        PlatformCommands::instance().setBacklightFile(dir.filePath("missing/bl_power"));
        QVERIFY(!PlatformCommands::instance().setBacklight(true));
        QVERIFY(m_runs.isEmpty());
    }

    void blkidCandidates_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("candidates");
        QTest::addRow("usb after system disk") << kSystemThenUsb << QStringList{"/dev/sdb1"};
        // CRLF line ends are accepted, and ntfs and exfat partitions are kept after an nvme system
        // disk.
        QTest::addRow("nvme system disk, ntfs and exfat sticks")
            << "/dev/nvme0n1p1: UUID=\"A\" TYPE=\"vfat\"\r\n"
               "/dev/nvme0n1p2: UUID=\"B\" TYPE=\"ext4\"\r\n"
               "/dev/sdc1: UUID=\"C\" TYPE=\"ntfs\"\r\n"
               "/dev/sdd1: UUID=\"D\" TYPE=\"exfat\"\r\n"
            << QStringList{"/dev/sdc1", "/dev/sdd1"};
        // A candidate is kept only after a system disk line has appeared; this listing names the
        // stick first, so nothing is kept.
        QTest::addRow("usb listed before the system disk is not kept")
            << "/dev/sdb1: TYPE=\"vfat\"\n/dev/sda2: TYPE=\"ext4\"\n" << QStringList{};
        QTest::addRow("no system disk") << "/dev/sdb1: TYPE=\"vfat\"\n" << QStringList{};
        QTest::addRow("only the system disk") << "/dev/sda1: TYPE=\"ext4\"\n\n\n" << QStringList{};
        // An ext4 partition counts as a system disk line even on sdb, so only the vfat sdc1 after
        // it is kept.
        QTest::addRow("ext4 stick is a system disk line")
            << "/dev/sda2: TYPE=\"ext4\"\n/dev/sdb1: TYPE=\"ext4\"\n/dev/sdc1: TYPE=\"vfat\"\n"
            << QStringList{"/dev/sdc1"};
        QTest::addRow("empty") << "" << QStringList{};
    }
    void blkidCandidates()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, candidates);
        // removableCandidates works on the listing text alone, with no runner involved.
        QCOMPARE(UsbDisk::removableCandidates(listing), candidates);
    }

    void mountUsbDisk_data()
    {
        QTest::addColumn<QString>("listing");
        // Content of the mounts file before the call; mountUsbDisk reads this path instead of the
        // system table.
        QTest::addColumn<QString>("mountsBefore");
        QTest::addColumn<bool>("mountsWork");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("programs");
        QTest::addRow("mounts the stick") << kSystemThenUsb << "/dev/sda2 / ext4 rw 0 0\n" << true << "/mnt"
                                          << QStringList{"blkid", "mount"};
        // /mnt is already taken by /dev/sdc1, so it is unmounted before mounting. The /mnt2 line
        // does not match /mnt.
        QTest::addRow("unmounts /mnt first")
            << kSystemThenUsb << "/dev/sda2 / ext4 rw 0 0\n/dev/sdc1 /mnt vfat rw 0 0\n/dev/x /mnt2 vfat\n"
            << true << "/mnt" << QStringList{"blkid", "umount", "mount"};
        // Mount exits with 0, but the mounts file never shows the stick, so the result is empty.
        QTest::addRow("mount fails") << kSystemThenUsb << "" << false << "" << QStringList{"blkid", "mount"};
        // With no candidate, only blkid runs.
        QTest::addRow("no stick") << "/dev/sda2: TYPE=\"ext4\"\n" << "" << true << "" << QStringList{"blkid"};
        QTest::addRow("empty listing") << "" << "" << true << "" << QStringList{"blkid"};
    }
    void mountUsbDisk()
    {
        QFETCH(QString, listing);
        QFETCH(QString, mountsBefore);
        QFETCH(bool, mountsWork);
        QFETCH(QString, result);
        QFETCH(QStringList, programs);
        QTemporaryDir dir;
        const QString mounts = dir.filePath("mounts");
        QFile f(mounts);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mountsBefore.toUtf8());
        f.close();
        m_blkid = listing;
        if (mountsWork)
            m_mountsFile = mounts;
        useFakeRunner();
        QCOMPARE(UsbDisk::mountUsbDisk(PlatformCommands::instance(), mounts), result);
        QStringList ran;
        for (const FakeRun &r : m_runs)
            ran << r.program;
        QCOMPARE(ran, programs);
        // The last run mounts the first candidate on /mnt.
        if (programs.contains("mount"))
            QCOMPARE(m_runs.last().args, (QStringList{"/dev/sdb1", "/mnt"}));
    }

    void mountUsbDiskInLogModeDoesNothing()
    {
        // Still in Log mode from init(), so blkid records but returns no listing, and nothing
        // beyond blkid is recorded.
        QVERIFY(MountUsbDisk().isEmpty());
        QCOMPARE(PlatformCommands::instance().recordedKinds(), QStringList{"blkid"});
    }

    void gpioLibraryWrites()
    {
        LogCapture log;
        // Loading the same path again gives the same loaded image, so these control functions see
        // the state that GpioLibrary drives.
        QLibrary sim(LDIO_PATH);
        QVERIFY(sim.load());
        auto reset = reinterpret_cast<void (*)()>(sim.resolve("LdioSim_Reset"));
        auto lastValue = reinterpret_cast<int (*)(unsigned char)>(sim.resolve("LdioSim_LastValue"));
        auto initMask = reinterpret_cast<int (*)()>(sim.resolve("LdioSim_InitMask"));
        auto setWriteResult = reinterpret_cast<void (*)(int)>(sim.resolve("LdioSim_SetWriteResult"));
        QVERIFY(reset && lastValue && initMask && setWriteResult);
        // Clears the simulator before GpioLibrary loads it, so the init mask and last values come
        // only from this test.
        reset();
        GpioLibrary &gpio = GpioLibrary::instance();
        QVERIFY(gpio.load(LDIO_PATH));
        // load() passed 0xFFFF to the library's init.
        QCOMPARE(initMask(), 0xFFFF);
        QVERIFY(log.contains(QString::fromUtf8("初始化成功")));
        SetStatusLed(2, 1);
        SetStatusLed(3, 0);
        QCOMPARE(lastValue(2), 1);
        QCOMPARE(lastValue(3), 0);
        // LED 0 was never written, so the simulator reports -1.
        QCOMPARE(lastValue(0), -1);
        // From here GPIO_Write returns 0, and SetStatusLed logs that as a failed write.
        setWriteResult(0);
        SetStatusLed(0, 1);
        QVERIFY(log.contains(QString::fromUtf8("LED 写入失败")));
        // Unloads the singleton so later tests start without a library.
        gpio.reset();
    }

    void gpioInitFailure()
    {
        LogCapture log;
        QLibrary sim(LDIO_PATH);
        QVERIFY(sim.load());
        reinterpret_cast<void (*)()>(sim.resolve("LdioSim_Reset"))();
        // Init returns -1, so load() must fail and no success line is logged.
        reinterpret_cast<void (*)(int)>(sim.resolve("LdioSim_SetInitResult"))(-1);
        auto writes = reinterpret_cast<int (*)()>(sim.resolve("LdioSim_WriteCount"));
        GpioLibrary &gpio = GpioLibrary::instance();
        QVERIFY(!gpio.load(LDIO_PATH));
        QVERIFY(!log.contains(QString::fromUtf8("初始化成功")));
        SetStatusLed(1, 1);
        // After a failed init, SetStatusLed writes nothing to the library and logs the init
        // failure instead.
        QCOMPARE(writes(), 0);
        QVERIFY(log.contains(QString::fromUtf8("LD GPIO J6412 LED 因初始化失败, 导致写入失败")));
        gpio.reset();
    }

    void gpioLoadFailures_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("logged");
        QTest::addRow("missing library") << "/nonexistent/libLDIO_DLL.so" << QString::fromUtf8("LDIO_DLL.dll 加载失败:");
        // The no-write library exports GPIO_Ver, GPIO_Init and GPIO_Read but not GPIO_Write, so
        // symbol resolution fails.
        QTest::addRow("missing symbol") << LDIO_NOWRITE_PATH << QString::fromUtf8("GPIO_Write 函数解析失败");
    }
    void gpioLoadFailures()
    {
        QFETCH(QString, library);
        QFETCH(QString, logged);
        LogCapture log;
        QVERIFY(!GpioLibrary::instance().load(library));
        QVERIFY(!GpioLibrary::instance().available());
        // On failure, prints all captured log lines joined by '|'.
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join('|')));
        // A write through an unavailable library returns -1.
        QCOMPARE(GpioLibrary::instance().write(0, 1), -1);
        GpioLibrary::instance().reset();
    }
};

// Creates a QCoreApplication without a GUI and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
