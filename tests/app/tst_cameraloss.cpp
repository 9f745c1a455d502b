// A GigE Vision camera dies in the middle of production, with the monitor built as the program
// builds it: the IO board played by board-sim on a pty, the camera by Aravis' fake GigE Vision
// camera on 127.0.0.1. The loss must be recorded and clamping cut within 2.5 s, and the cycle's
// thread must go on serving the machine while the camera's calls wait on a dead device.
#include "app/camerainspectionstation.h"
#include "app/inspectioncycle.h"
#include "app/monitorcore.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "app/startup.h"
#include "base/language.h"
#include "camera/camerastation.h"
#include "camera/cameratexts.h"
#include "camera/hikcamera.h"
#include "common/testworkdir.h"
#include "io/boardsimprocess.h"
#include "io/controlport.h"
#include "params/parammanager.h"
#include "cycleprobe.h"
#include "recordreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

namespace {
const char *kSerial = "MMLOSS0001";

// The longest pause between two ticks of a 10 ms timer on the cycle's thread.
class GapMeter {
public:
    explicit GapMeter(MonitorCore *core) : m_core(core)
    {
        m_tick = new QTimer;
        QObject::connect(m_tick, &QTimer::timeout, [this] { tick(); });
        m_tick->moveToThread(core->cycleThread());
    }
    ~GapMeter()
    {
        m_core->inCycle([this] { delete m_tick; });
    }
    void start()
    {
        m_core->inCycle([this] {
            m_clock.start();
            m_last = 0;
            m_worst = 0;
            m_tick->start(10);
        });
    }
    qint64 worst()
    {
        qint64 worst = 0;
        m_core->inCycle([this, &worst] {
            tick();
            worst = m_worst;
        });
        return worst;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    MonitorCore *m_core;
    QTimer *m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

int recordLines(OperationRecord *record, const QString &text)
{
    return recordRemarks(record).count(text);
}
}  // namespace

class TestCameraLoss : public QObject {
    Q_OBJECT

private:
    // Output words the board was told to drive, from line `from` on.
    static QList<int> setOutputs(BoardSimProcess &board, int from)
    {
        static const QRegularExpression re(QStringLiteral("^rx set-outputs 0x([0-9a-fA-F]+)"));
        QList<int> out;
        for (const QString &line : board.matching(re.pattern(), from))
            out << re.match(line).captured(1).toInt(nullptr, 16);
        return out;
    }

private slots:
    void lostCameraCutsClampingWithoutStallingTheCycle()
    {
        const QString fakeCamera = QStandardPaths::findExecutable(QStringLiteral("arv-fake-gv-camera-0.8"));
        if (fakeCamera.isEmpty())
            QSKIP("arv-fake-gv-camera-0.8 (aravis-tools) is not installed");

        TestWorkDir dir;
        QVERIFY(dir.isValid());
        dir.installWorkingCopies();
        BoardSimProcess board;
        QVERIFY(board.start());
        dir.writeFile(QStringLiteral("install.ini"), "[io]\nserialDevice=" + board.device().toUtf8() +
                                                        "\n[modbus]\nport=0\nlistenAddress=127.0.0.1\n");

        QProcess camera;
        camera.setProgram(fakeCamera);
        camera.setArguments({QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-s"),
                             QString::fromLatin1(kSerial)});
        camera.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        camera.start();
        QVERIFY(camera.waitForStarted(5000));
        // The monitor discovers once, at start-up: wait until the camera answers discovery.
        {
            HikCamera proto;
            QElapsedTimer t;
            t.start();
            bool seen = false;
            while (!seen && t.elapsed() < 15000) {
                for (const CameraDescriptor &d : proto.enumerate())
                    seen = seen || QByteArray(d.serial) == kSerial;
                if (!seen)
                    QTest::qWait(100);
            }
            QVERIFY2(seen, "the fake GigE Vision camera did not answer discovery");
        }

        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        Startup::run(QCoreApplication::instance(), dir.path());
        HeadlessPanel panel;
        {
            MonitorCore core(&panel, dir.path());
            core.build();
            QVERIFY(!core.simulated());
            QCOMPARE(core.cameraCount(), 1);
            CameraStation *station = core.station(0)->cameraStation();
            QCOMPARE(station->camera()->serialNumber(), QString::fromLatin1(kSerial));
            const SysParam &p = *ParameterManager::instance()->activeParams;
            // Bit 0 of the output word: clamping cut is output 1 on, against its idle level.
            const int cutLevel = 1 ^ (p.outInitState[0] ? 1 : 0);
            auto clampCut = [cutLevel](int word) { return (word & 1) == cutLevel; };

            // Production runs: frames arrive, and one machine cycle ends with clamping allowed.
            QTRY_VERIFY_WITH_TIMEOUT(station->frameCounter > 0, 10000);
            QVERIFY(board.waitForLine(QStringLiteral("^tx status"), 5000));
            const int cycleFrom = board.lineCount();
            board.send(QStringLiteral("in 0x001"));  // the mould opens
            const int stepsMs = 100 * (p.trigInDelay[0] + p.trigInDelay[1]) + 100 * p.debounceTime;
            QTRY_VERIFY_WITH_TIMEOUT(CycleProbe(&core)->state().pendingCameras[0] == 0 && CycleProbe(&core)->state().pendingCameras[1] == 0 &&
                                         int(CycleProbe(&core)->state().phase) == 2,
                                     stepsMs + 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!setOutputs(board, cycleFrom).isEmpty() &&
                                         !clampCut(setOutputs(board, cycleFrom).last()),
                                     5000);
            QVERIFY(CycleProbe(&core)->state().camerasOk);

            // The camera dies.
            GapMeter gaps(&core);
            gaps.start();
            const int lossFrom = board.lineCount();
            QElapsedTimer sinceKill;
            sinceKill.start();
            camera.kill();
            QVERIFY(camera.waitForFinished(3000));

            // Clamping cut on the board and the loss recorded, within 2.5 s.
            qint64 cutMs = -1;
            while (sinceKill.elapsed() < 5000) {
                const QList<int> words = setOutputs(board, lossFrom);
                if (!words.isEmpty() && clampCut(words.last())) {
                    cutMs = sinceKill.elapsed();
                    break;
                }
                QTest::qWait(5);
            }
            qInfo("camera killed -> clamping cut on the board: %lld ms", cutMs);
            QVERIFY(cutMs >= 0);
            QVERIFY(cutMs < 2500);
            const QString lossLine = Text(CameraTexts::CameraLost).arg(1).arg(QString::fromLatin1(kSerial));
            QCOMPARE(recordLines(core.record(), lossLine), 1);
            QVERIFY(!core.station(0)->connected());
            QVERIFY(!CycleProbe(&core)->state().camerasOk);

            // During the loss (close and reconnection attempts, each with discovery, on the
            // camera's device thread) the cycle's thread keeps serving the board's inputs.
            int worstInputMs = 0;
            for (int i = 0; i < 6; ++i) {
                const int word = i % 2 == 0 ? 0x000 : 0x001;
                QElapsedTimer input;
                input.start();
                board.send(QStringLiteral("in 0x%1").arg(word, 3, 16, QLatin1Char('0')));
                QTRY_VERIFY_WITH_TIMEOUT((core.port()->inputSnapshot() & 1) == word, 200);
                worstInputMs = std::max(worstInputMs, int(input.elapsed()));
                QTest::qWait(500);
            }
            const qint64 worstGap = gaps.worst();
            qInfo("during the loss: longest GUI-thread gap %lld ms, slowest input change seen %d ms", worstGap,
                  worstInputMs);
            QVERIFY(worstGap < 200);
            // Still lost, still cut, recorded once.
            QVERIFY(!core.station(0)->connected());
            QVERIFY(clampCut(setOutputs(board, lossFrom).last()));
            QCOMPARE(recordLines(core.record(), lossLine), 1);
        }
        QDir::setCurrent(oldCwd);
    }
};

QTEST_MAIN(TestCameraLoss)
#include "tst_cameraloss.moc"
