// The file that keeps an NG stop across a restart, on real files in a temporary folder: what a
// start makes of what it finds there (never blocking on a pipe), and a save that counts only
// when the stop is on disk as written (a folder in the way, a full disk).

#include "app/ngstopfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
constexpr int kSteps = 2;
constexpr int kCameras = 3;
constexpr int kAllCameras = (1 << kCameras) - 1;
constexpr int kMouldStep = 1;
} // namespace

class TestNgStopFile : public QObject {
    Q_OBJECT

private slots:
    // What is found at "ngstop.txt": kind (file, dir, fifo, none) and content.
    void read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("mask");
        QTest::newRow("nothing") << "none" << QByteArray() << false << false << 0 << 0;
        QTest::newRow("product step, cameras 1 and 3") << "file" << QByteArray("0 5\n") << true << false << 0 << 5;
        QTest::newRow("cameras that do not exist") << "file" << QByteArray("1 13\n") << true << false << 1 << 5;
        QTest::newRow("empty (a full disk)") << "file" << QByteArray() << true << true << kMouldStep << kAllCameras;
        QTest::newRow("garbage") << "file" << QByteArray("\x01\xff zz") << true << true << kMouldStep << kAllCameras;
        QTest::newRow("step out of range") << "file" << QByteArray("7 1\n") << true << true << kMouldStep << kAllCameras;
        QTest::newRow("no NG camera") << "file" << QByteArray("1 0\n") << true << true << kMouldStep << kAllCameras;
        QTest::newRow("too long") << "file" << QByteArray(4096, '1') << true << true << kMouldStep << kAllCameras;
        QTest::newRow("a folder") << "dir" << QByteArray() << true << true << kMouldStep << kAllCameras;
        QTest::newRow("a named pipe") << "fifo" << QByteArray() << true << true << kMouldStep << kAllCameras;
    }
    void read()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        NgStopFile file(dir.path());
        if (kind == "file") {
            QFile f(file.path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else if (kind == "dir") {
            QVERIFY(QDir().mkpath(file.path()));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file.path()).constData(), 0600), 0);
        }
        QElapsedTimer t;
        t.start();
        NgStopFile::Stop stop;
        QTEST(file.read(kSteps, kCameras, stop), "stopped");
        QVERIFY(t.elapsed() < 1000);  // a pipe nobody writes does not hold the start
        if (kind == "none")
            return;
        QTEST(stop.damaged, "damaged");
        QTEST(stop.step, "step");
        QTEST(stop.cameraMask, "mask");
    }

    // A folder in the way: not kept; once it is gone the stop is kept and reads back.
    void saveWithAFolderInTheWay()
    {
        QTemporaryDir dir;
        NgStopFile file(dir.path());
        QVERIFY(QDir().mkpath(file.path() + "/inside"));
        QVERIFY(!file.save({0, 3}));
        QVERIFY(QDir(file.path()).removeRecursively());
        QVERIFY(file.save({0, 3}));
        NgStopFile::Stop stop;
        QVERIFY(file.read(kSteps, kCameras, stop));
        QVERIFY(!stop.damaged);
        QCOMPARE(stop.step, 0);
        QCOMPARE(stop.cameraMask, 3);
    }

    // A full disk (no byte can be written): the save tells it was not kept (the file system
    // takes the rename of an empty file), and what is left reads as a stop on every camera.
    void saveOnAFullDisk()
    {
        QTemporaryDir dir;
        NgStopFile file(dir.path());
        struct rlimit before;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit full = before;
        full.rlim_cur = 0;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
        const bool kept = file.save({1, 1});
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!kept);
        NgStopFile::Stop stop;
        QVERIFY(file.read(kSteps, kCameras, stop));
        QVERIFY(stop.damaged);
        QCOMPARE(stop.cameraMask, kAllCameras);
        QVERIFY(file.save({1, 1}));
        QVERIFY(file.read(kSteps, kCameras, stop));
        QVERIFY(!stop.damaged);
        QCOMPARE(stop.cameraMask, 1);
    }
};

QTEST_GUILESS_MAIN(TestNgStopFile)
#include "tst_ngstopfile.moc"
