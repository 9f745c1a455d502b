// The IO board link over a real pseudo terminal with tools/board-sim on the other end.
#include "boardsimprocess.h"

#include "io/controlport.h"
#include "io/iothread.h"
#include "params/sysparam.h"
#include "platform/installsettings.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Stands in for the inspection cycle: feeds the watchdog every 100 ms, takes over the link's
// faults once they are over, and counts the input changes that reach the GUI thread, checking
// edges the way a pass does.
class Cycle : public QObject {
public:
    explicit Cycle(ControlPort *port) : m_port(port)
    {
        connect(port->ioThread(), &IOThread::sigIOChange, this, [this]() {
            ++changes;
            for (int k = 0; k < 8 && reading; ++k)
                if (m_port->CheckInputEdge(k))
                    edges << k;
        }, Qt::QueuedConnection);
        connect(&m_feed, &QTimer::timeout, this, [this]() {
            if (feeding)
                m_port->FeedWatchdog();
            if (acknowledging && m_port->linkFaults() == 0)
                m_port->acknowledgeLinkFaults(m_port->linkFaultEvents());
        });
        m_feed.start(100);
    }
    int changes = 0;
    QList<int> edges;
    bool feeding = true;
    bool acknowledging = true;
    bool reading = true;  // the pass reads the input word

private:
    ControlPort *m_port;
    QTimer m_feed;
};

SysParam quietParams()
{
    SysParam p = initialSysParam();
    for (int &v : p.outInitState)
        v = 0;
    p.output4Function = 0;
    p.input4Function = 0;
    p.machineType = 0;
    return p;
}
} // namespace

class TestIoLink : public QObject {
    Q_OBJECT
private:
    SysParam m_params = quietParams();
    std::unique_ptr<BoardSimProcess> m_sim;
    std::unique_ptr<ControlPort> m_port;
    std::unique_ptr<Cycle> m_cycle;

    // Board-sim and a running link whose outputs already match (all off).
    void startLink(const QStringList &simArgs = {})
    {
        m_sim = std::make_unique<BoardSimProcess>();
        QVERIFY(m_sim->start(simArgs));
        m_port = std::make_unique<ControlPort>(m_sim->device(), &m_params);
        m_cycle = std::make_unique<Cycle>(m_port.get());
        m_port->StartIOThread();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000));
        QTRY_VERIFY_WITH_TIMEOUT(m_port->ioThread()->boardAnswering(), 5000);
    }

private slots:
    void cleanup()
    {
        m_cycle.reset();
        m_port.reset();
        m_sim.reset();
    }

    void inputEdgeReachesTheCycle()
    {
        startLink();
        QCOMPARE(m_cycle->changes, 0);
        m_sim->send(QStringLiteral("in 0x001"));
        QTRY_COMPARE_WITH_TIMEOUT(m_cycle->changes, 1, 5000);
        QCOMPARE(m_cycle->edges, QList<int>{0});
        QVERIFY(m_port->InputLevel(0));
        m_sim->send(QStringLiteral("in 0x000"));
        QTRY_COMPARE_WITH_TIMEOUT(m_cycle->changes, 2, 5000);
        m_sim->send(QStringLiteral("in 0x004"));
        QTRY_COMPARE_WITH_TIMEOUT(m_cycle->changes, 3, 5000);
        QCOMPARE(m_cycle->edges, (QList<int>{0, 2}));
        // The board repeats the same word on every poll: no further signal.
        const int polls = m_sim->count(QStringLiteral("^rx poll"));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, m_sim->lineCount() + 20));
        QVERIFY(m_sim->count(QStringLiteral("^rx poll")) > polls + 10);
        QCOMPARE(m_cycle->changes, 3);
    }

    // Armed, the link cuts clamping by itself on a mould-open edge, and drives the wanted word
    // again only once a word decided after reading that edge allows clamping (or when disarmed).
    void mouldOpeningCutsUntilTheCycleAnswers()
    {
        startLink();
        m_port->setMouldOpenCut(true);
        m_cycle->reading = false;  // the cycle is late: it has not read the new input word
        int from = m_sim->lineCount();
        m_sim->send(QStringLiteral("in 0x001"));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x001$"), 5000, from));
        QVERIFY(m_port->ioThread()->mouldOpenCutActive());

        // A word published without having read the edge does not lift the cut.
        from = m_sim->lineCount();
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, from + 30));
        QCOMPARE(m_sim->count(QStringLiteral("^rx set-outputs"), from), 0);
        QVERIFY(m_port->ioThread()->mouldOpenCutActive());

        // Read but not yet taken (a debounce running): still cut.
        m_port->CheckInputEdge(0);
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, from + 60));
        QCOMPARE(m_sim->count(QStringLiteral("^rx set-outputs"), from), 0);
        // Taken, then published: the wanted word (clamping allowed) goes out.
        m_port->answerMouldOpen();
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x000$"), 5000, from));
        QVERIFY(!m_port->ioThread()->mouldOpenCutActive());

        // The next opening cuts again; disarming ends the cut.
        m_sim->send(QStringLiteral("in 0x000"));
        QTRY_COMPARE_WITH_TIMEOUT(m_port->ioThread()->inputWord(), 0, 5000);
        from = m_sim->lineCount();
        m_sim->send(QStringLiteral("in 0x001"));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x001$"), 5000, from));
        QCOMPARE(m_port->ioThread()->mouldOpenEdges(), uint32_t(2));
        m_port->setMouldOpenCut(false);
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x000$"), 5000, from));
    }

    // Replies late or garbled too often make a degraded link (told, no fault); on time again for
    // 10 s, it is sound again.
    void lateOrGarbledRepliesDegradeTheLink_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cure");
        QTest::addColumn<bool>("late");
        QTest::newRow("every reply 400 ms late") << "late 400" << "late 0" << true;
        QTest::newRow("every second reply garbled") << "garble-every 2" << "garble-every 0" << false;
    }
    void lateOrGarbledRepliesDegradeTheLink()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cure);
        QFETCH(bool, late);
        startLink();
        QTest::qWait(2500);
        QVERIFY(!m_port->linkDegraded());
        QVERIFY(m_port->ioThread()->linkQuality().replies > IOThread::kQualityMinReplies);
        QCOMPARE(m_port->ioThread()->linkQuality().late, 0);
        m_sim->send(fault);
        QTRY_VERIFY_WITH_TIMEOUT(m_port->linkDegraded(), 4000);
        const IOThread::LinkQuality q = m_port->ioThread()->linkQuality();
        qInfo("%s: %d late, %d garbled of %d replies, worst %d ms", qPrintable(fault), q.late, q.garbled,
              q.replies + q.garbled, q.worstLatencyMs);
        QVERIFY(late ? q.late > 0 && q.worstLatencyMs >= 300 : q.garbled > 0);
        QCOMPARE(m_port->linkFaults(), 0);  // no fault: the cuts stay the 1 s limits'
        m_sim->send(cure);
        QTRY_VERIFY_WITH_TIMEOUT(!m_port->linkDegraded(), 14000);
    }

    void scriptedInputChanges()
    {
        startLink({QStringLiteral("--script"), QStringLiteral("t=0 in=0x001; t=1s in=0x000; t=1200ms in=0x002")});
        QTRY_COMPARE_WITH_TIMEOUT(m_cycle->changes, 3, 5000);
        QCOMPARE(m_cycle->edges, (QList<int>{0, 1}));
        QCOMPARE(m_port->ioThread()->inputWord(), 0x002);
    }

    void publishedOutputsArriveAsOneSetOutputsFrame()
    {
        startLink();
        // Outputs all off on both sides: nothing to send.
        QCOMPARE(m_sim->count(QStringLiteral("^rx set-outputs")), 0);
        const int from = m_sim->lineCount();
        m_port->SetOutput(0, true);
        m_port->SetOutput(2, true);
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x005$"), 5000, from));
        // Let a good number of polls go by: the echo matches, nothing more is sent.
        const int after = m_sim->lineCount();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x005"), 5000, from));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, after + 40));
        QCOMPARE(m_sim->count(QStringLiteral("^rx set-outputs"), from), 1);
        QCOMPARE(m_port->ioThread()->setOutputsSent(), uint64_t(1));
    }

    void backAndForthEndsWhereTheGuiLeftIt()
    {
        startLink();
        const int from = m_sim->lineCount();
        for (int round = 0; round < 3; ++round) {
            m_port->SetOutput(1, true);
            m_port->PublishOutputs();
            QTest::qWait(round);  // 0, 1 and 2 ms apart
            m_port->SetOutput(1, false);
            m_port->PublishOutputs();
        }
        m_port->SetOutput(2, true);
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x004"), 5000, from));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, m_sim->lineCount() + 20));
        const QStringList sets = m_sim->matching(QStringLiteral("^rx set-outputs"), from);
        QCOMPARE(sets.last(), QStringLiteral("rx set-outputs 0x004"));
        QVERIFY2(sets.size() <= 7, qPrintable(sets.join(QLatin1Char('|'))));  // at most one per publication
        QCOMPARE(m_sim->matching(QStringLiteral("^tx status"), from).last(),
                 QStringLiteral("tx status in=0x000 out=0x004"));
    }

    void echoEqualToTheWantedWordSendsNothing()
    {
        // The board starts with its outputs already as wanted (alarm idle at "Close").
        m_params.outInitState[2] = 1;
        startLink({QStringLiteral("--script"), QStringLiteral("t=0 stuck 0x004")});
        const int from = m_sim->lineCount();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, from + 60));
        QCOMPARE(m_sim->count(QStringLiteral("^rx set-outputs")), 0);
        QCOMPARE(m_port->ioThread()->setOutputsSent(), uint64_t(0));
        m_params = quietParams();
    }

    void boardThatDoesNotApplyIsRetriedWithoutFlooding()
    {
        startLink({QStringLiteral("--script"), QStringLiteral("t=0 stuck 0x000")});
        const int from = m_sim->lineCount();
        m_port->SetOutput(1, true);
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x002$"), 5000, from));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, m_sim->lineCount() + 60));
        const int polls = m_sim->count(QStringLiteral("^rx poll"), from);
        const int sets = m_sim->count(QStringLiteral("^rx set-outputs 0x002$"), from);
        QVERIFY2(sets >= 2, qPrintable(QString::number(sets)));            // still driven
        QVERIFY2(sets <= polls / 2, qPrintable(QStringLiteral("%1 of %2").arg(sets).arg(polls)));
        m_sim->send(QStringLiteral("unstuck"));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x002"), 5000, from));
    }

    void stalledHeartbeatStopsTrafficUntilFed()
    {
        startLink();
        m_cycle->feeding = false;
        m_port->ioThread()->setHeartbeatAge(IOThread::kHeartbeatLimitMs + 1000);
        const uint64_t sentAtStall = m_port->ioThread()->framesSent();
        const int stallFrom = m_sim->lineCount();
        QTRY_VERIFY_WITH_TIMEOUT(m_port->ioThread()->watchdogWarnings() >= 2, 10000);
        // At most the frames of the pass that was running when the heartbeat aged, and the
        // fail-safe word (clamping cut, alarm on) before the line goes quiet.
        QVERIFY(m_port->ioThread()->framesSent() <= sentAtStall + 3);
        QCOMPARE(m_sim->matching(QStringLiteral("^rx set-outputs"), stallFrom).value(0),
                 QStringLiteral("rx set-outputs 0x005"));
        const int quietFrom = m_sim->lineCount();
        QTest::qWait(300);
        QCOMPARE(m_sim->count(QStringLiteral("^rx "), quietFrom), 0);
        QVERIFY(m_port->linkStatusText(1).size() > 0);
        QVERIFY(m_port->ioThread()->heartbeatStalled());

        m_cycle->feeding = true;
        m_port->FeedWatchdog();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, quietFrom));
    }

    void missingPortIdlesAndPicksUpTheBoardLater()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("ttyBOARD"));
        m_port = std::make_unique<ControlPort>(link, &m_params);
        m_cycle = std::make_unique<Cycle>(m_port.get());
        m_port->StartIOThread();
        QTest::qWait(300);
        QVERIFY(m_port->ioThread()->isRunning());
        QVERIFY(!m_port->ioThread()->portOpen());
        QCOMPARE(m_port->ioThread()->framesSent(), uint64_t(0));
        QCOMPARE(m_cycle->changes, 0);
        // GUI side keeps working.
        m_port->SetOutput(0, true);
        m_port->PublishOutputs();
        QVERIFY(!m_port->CheckInputEdge(0));

        m_sim = std::make_unique<BoardSimProcess>();
        QVERIFY(m_sim->start({QStringLiteral("--link"), link, QStringLiteral("--inputs"), QStringLiteral("0x002")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_port->ioThread()->portOpen(), 5000);
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x001$"), 5000));
        QTRY_COMPARE_WITH_TIMEOUT(m_cycle->changes, 1, 5000);
    }

    void boardVanishesAndTheThreadIdles()
    {
        startLink();
        m_sim.reset();  // the pty goes away under the open port
        QTRY_VERIFY_WITH_TIMEOUT(!m_port->ioThread()->portOpen(), 5000);
        const uint64_t sent = m_port->ioThread()->framesSent();
        QTest::qWait(300);
        QVERIFY(m_port->ioThread()->isRunning());
        QCOMPARE(m_port->ioThread()->framesSent(), sent);
        m_port->SetOutput(0, true);
        m_port->PublishOutputs();
        QVERIFY(!m_port->CheckInputEdge(0));
    }

    void faultyBoard_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("corrupt checksums") << "corrupt 20";
        QTest::newRow("dropped replies") << "drop 20";
        QTest::newRow("replies in pieces") << "split 20";
        QTest::newRow("garbage on the line") << "garbage 5000";
        QTest::newRow("board silent for a while") << "mute";
    }
    void faultyBoard()
    {
        QFETCH(QString, fault);
        startLink();
        m_port->SetOutput(0, true);
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x001"), 5000));
        const int from = m_sim->lineCount();
        m_sim->send(fault);
        m_sim->send(QStringLiteral("in 0x010"));
        QTest::qWait(200);
        m_sim->send(QStringLiteral("unmute"));
        QTRY_COMPARE_WITH_TIMEOUT(m_cycle->changes, 1, 5000);
        QCOMPARE(m_cycle->edges, QList<int>{4});
        QCOMPARE(m_port->ioThread()->inputWord(), 0x010);
        // Nothing on the line moved the outputs: no set-outputs frame was needed.
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, m_sim->lineCount() + 20));
        QCOMPARE(m_sim->count(QStringLiteral("^rx set-outputs"), from), 0);
        QCOMPARE(m_port->ioThread()->wantedOutputs() & 0x3FF, 0x001);
        QVERIFY(m_port->ioThread()->boardAnswering());
    }

    // Past the stall limit the link drives clamping cut and the alarm on its own, keeps polling,
    // and goes back to the wanted word only once the cycle has taken the fault over.
    void stalledCycleCutsClampingUntilTakenOver()
    {
        startLink();
        m_cycle->feeding = false;
        m_cycle->acknowledging = false;
        const int from = m_sim->lineCount();
        m_port->ioThread()->setHeartbeatAge(IOThread::kDefaultStallLimitMs + 50);
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x005$"), 2000, from));
        QVERIFY(m_port->linkFaults() & IOThread::Stalled);
        QCOMPARE(m_port->linkFaultEvents(), 1u);
        QCOMPARE(m_port->takeLinkFaultKinds(), int(IOThread::Stalled));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x005"), 2000, from));

        m_cycle->feeding = true;  // the heartbeat comes back: the fault is over, not yet taken over
        QTRY_COMPARE_WITH_TIMEOUT(m_port->linkFaults(), 0, 2000);
        const int after = m_sim->lineCount();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000, after + 30));
        QCOMPARE(m_sim->count(QStringLiteral("^rx set-outputs"), after), 0);
        QVERIFY(m_port->ioThread()->failingSafe());

        m_port->acknowledgeLinkFaults(m_port->linkFaultEvents() - 1);  // an older fault only
        QVERIFY(m_port->ioThread()->failingSafe());
        m_port->acknowledgeLinkFaults(m_port->linkFaultEvents());
        QVERIFY(!m_port->ioThread()->failingSafe());
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x000$"), 2000, after));
    }

    // A board that stops answering (or whose replies are garbled, or that does not apply the
    // outputs) for a second is a fault: the link keeps sending the fail-safe word.
    void boardFault_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cure");
        QTest::addColumn<int>("kind");
        QTest::newRow("silent") << "mute" << "unmute" << int(IOThread::Silent);
        QTest::newRow("garbled") << "corrupt 100000" << "corrupt 0" << int(IOThread::Silent);
        QTest::newRow("not applying") << "stuck 0x000" << "unstuck" << int(IOThread::NotApplying);
    }
    void boardFault()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cure);
        QFETCH(int, kind);
        startLink();
        m_cycle->acknowledging = false;
        m_port->SetOutput(1, true);  // the ejector cut: a word the stuck board does not take
        m_port->PublishOutputs();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x002"), 2000));
        m_port->acknowledgeLinkFaults(m_port->linkFaultEvents());
        m_sim->send(fault);
        QElapsedTimer t;
        t.start();
        const int from = m_sim->lineCount();
        QTRY_VERIFY_WITH_TIMEOUT(m_port->linkFaults() & kind, 3000);
        QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(m_port->takeLinkFaultKinds(), kind);
        // Clamping cut and the alarm on, sent again and again while the fault lasts.
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx set-outputs 0x007$"), 1000, from));
        const int during = m_sim->lineCount();
        QTest::qWait(500);
        QVERIFY(m_sim->count(QStringLiteral("^rx set-outputs 0x007$"), during) >= 2);

        m_sim->send(cure);
        QTRY_COMPARE_WITH_TIMEOUT(m_port->linkFaults(), 0, 3000);
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x007"), 2000, from));
        QVERIFY(m_port->ioThread()->failingSafe());
        m_port->acknowledgeLinkFaults(m_port->linkFaultEvents());
        QVERIFY(m_sim->waitForLine(QStringLiteral("^tx status in=0x000 out=0x002"), 2000, during));
    }

    void deviceFromInstallIni()
    {
        // The owner (MonitorCore) names the device from install.ini and the record's ioPort;
        // the port opens what it is handed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            QFile ini(dir.filePath(QStringLiteral("install.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[io]\nserialDevice=" + dir.filePath(QStringLiteral("ttyIO%1")).toUtf8() + "\n");
        }
        m_params.ioPort = 2;
        const QString device = InstallSettings(dir.path()).serialDeviceFor(m_params.ioPort);
        QCOMPARE(device, dir.filePath(QStringLiteral("ttyIO2")));

        m_sim = std::make_unique<BoardSimProcess>();
        QVERIFY(m_sim->start({QStringLiteral("--link"), device}));
        m_port = std::make_unique<ControlPort>(device, &m_params);
        QCOMPARE(m_port->deviceName(), device);
        m_cycle = std::make_unique<Cycle>(m_port.get());
        m_port->StartIOThread();
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000));
        m_cycle.reset();
        m_port.reset();
    }

    void auxiliaryRequestsEvery200And210Polls()
    {
        startLink({QStringLiteral("--script"), QStringLiteral("t=0 aux 0x0badcafe")});
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx aux-b"), 10000));
        QVERIFY(m_sim->waitForLine(QStringLiteral("^rx poll"), 5000,
                                   m_sim->lines().indexOf(QStringLiteral("rx aux-b")) + 1));
        QStringList frames = m_sim->matching(QStringLiteral("^rx (poll|aux)"));
        const int a = frames.indexOf(QStringLiteral("rx aux-a"));
        const int b = frames.indexOf(QStringLiteral("rx aux-b"));
        QCOMPARE(a, 199);      // poll 200
        QCOMPARE(b, 209);      // poll 210
        QCOMPARE(frames.value(b + 1), QStringLiteral("rx poll"));  // the counter restarted
        QTRY_COMPARE_WITH_TIMEOUT(m_port->ioThread()->auxWord(0), 0x0badcafeu, 2000);
        QCOMPARE(m_port->ioThread()->auxWord(8), 0x0badcafeu + 0x100u);
        QCOMPARE(m_port->ioThread()->auxWord(1), 0u);
    }
};

QTEST_GUILESS_MAIN(TestIoLink)
#include "tst_iolink.moc"
