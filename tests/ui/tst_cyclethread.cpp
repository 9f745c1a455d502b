// The inspection cycle on its own thread, with the main window open (offscreen): the cycle's
// objects live on the cycle's thread and no widget anywhere else; a window that paints slowly
// does not delay the verdict the board gets; commands sent from the window while a pass runs
// are applied once each, in the order sent.
#include "app/camerainspectionstation.h"
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "base/texts.h"
#include "camera/camerastation.h"
#include "io/controlport.h"
#include "present/camerapanelsource.h"
#include "present/windowviews.h"
#include "ui/cammerwidget.h"
#include "ui/camerawgtbox.h"
#include "ui/mojuwizard.h"
#include "ui/questionbox.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// How long one paint of every camera view sleeps in the slow window.
constexpr int kSlowPaintMs = 200;
// What a slow window may add to the verdict's way to the board: under one slow paint (the
// verdict's own spread from cycle to cycle is about 100 ms: input polling and debounce).
constexpr double kVerdictSlackMs = 150;

// The monitor as the program starts it, with the main window answering and beside it a box of
// four more panels over the two cameras, all of them repainting on every frame.
struct WindowedMonitor {
    MonitorScenario m;
    std::unique_ptr<MoJuWizard> wizard;
    std::unique_ptr<WindowViews> views;
    std::unique_ptr<CameraWgtBox> box;

    bool start()
    {
        wizard = std::make_unique<MoJuWizard>();
        m.window = wizard->panel();
        if (!m.prepare() || !m.start())
            return false;
        if (!wizard->questionBox()->isHidden())
            wizard->questionBox()->noButton()->click();
        views = std::make_unique<WindowViews>(m.core.get());
        wizard->attach(views.get());
        wizard->resize(1280, 800);
        wizard->show();
        box = std::make_unique<CameraWgtBox>();
        CameraPanelSource *s0 = views->camera(0), *s1 = views->camera(1);
        box->attach(views->status(), views->commands(), views->settings(), {s0, s1, s0, s1});
        box->resize(1280, 800);
        box->show();
        return QTest::qWaitForWindowExposed(wizard.get()) && QTest::qWaitForWindowExposed(box.get());
    }

    // Every camera view of the window and the box sleeps `ms` in each paint (0: none); slow
    // paints are counted.
    int slowPaints(int ms)
    {
        QList<CammerWidget *> views = wizard->findChildren<CammerWidget *>() + box->findChildren<CammerWidget *>();
        for (CammerWidget *v : views) {
            if (ms > 0)
                v->setSceneExtras([this, ms](CameraViewScene &) {
                    ++paintedSlowly;
                    QThread::msleep(ulong(ms));
                });
            else
                v->setSceneExtras({});
        }
        return views.size();
    }
    int paintedSlowly = 0;

    // One mould cycle judged OK: from the board's report of the mould opening to the first
    // set-outputs frame that allows clamping again, on the board's clock (ms); -1 when the
    // verdict did not reach the board.
    double verdictDelayMs()
    {
        const int from = m.board.lineCount();
        m.press(MonitorScenario::MouldOpen);
        QElapsedTimer t;
        t.start();
        double delay = -1;
        while (delay < 0 && t.elapsed() < 8000) {
            QTest::qWait(20);
            const QStringList lines = m.board.lines();
            int edge = -1, cut = -1;
            for (int i = from; i < lines.size(); ++i) {
                if (edge < 0) {
                    if (lines[i].startsWith("tx status in=0x") &&
                        (lines[i].section("in=0x", 1).left(3).toInt(nullptr, 16) & (1 << MonitorScenario::MouldOpen)))
                        edge = i;
                    continue;
                }
                if (!lines[i].startsWith("rx set-outputs 0x"))
                    continue;
                const bool clampCut = m.isOn(lines[i].section("0x", 1).toInt(nullptr, 16), 0);
                if (clampCut && cut < 0)
                    cut = i;
                if (!clampCut && cut >= 0) {
                    delay = (m.board.timeOf(i) - m.board.timeOf(edge)) * 1000;
                    break;
                }
            }
        }
        m.release(MonitorScenario::MouldOpen);
        QTest::qWait(300);
        return delay;
    }
};

// Qt's warnings about an object used from a thread it does not live on (a timer started or
// stopped, an event sent), counted over the whole test.
QAtomicInt crossThreadWarnings;
QtMessageHandler previousHandler = nullptr;
void countCrossThread(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("another thread")) || message.contains(QLatin1String("different thread")))
        crossThreadWarnings.ref();
    if (previousHandler)
        previousHandler(type, context, message);
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

} // namespace

class TestCycleThread : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(countCrossThread); }
    void cleanup() { QCOMPARE(crossThreadWarnings.loadRelaxed(), 0); }

    // The cycle, its timers and parts, the IO port and the camera stations run on the cycle's
    // thread; every widget (the NG view's included) on the GUI thread; nothing of the cycle is
    // a widget.
    void cycleObjectsLiveOnTheCycleThread()
    {
        WindowedMonitor w;
        QVERIFY(w.start());
        MonitorCore *core = w.m.core.get();
        QThread *cycleThread = core->cycleThread();
        QVERIFY(cycleThread);
        QVERIFY(cycleThread->isRunning());
        QVERIFY(cycleThread != qApp->thread());

        // A verdict and an NG stop: the window shows the NG view.
        QVERIFY(w.m.allowClamping());
        w.m.partLeft(true);
        QVERIFY(w.m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(core->commands()->state().screen, ScreenMode::NgAlarm, 3000);
        QTest::qWait(300);

        QList<QObject *> cycleSide{core->cycle(), core->port()};
        for (int c = 0; c < core->cameraCount(); ++c)
            cycleSide << core->station(c)->cameraStation();
        int checked = 0;
        for (QObject *root : cycleSide) {
            QList<QObject *> tree = root->findChildren<QObject *>();
            tree.prepend(root);
            for (QObject *o : tree) {
                QVERIFY2(o->thread() == cycleThread, o->metaObject()->className());
                QVERIFY2(!o->isWidgetType(), o->metaObject()->className());
                ++checked;
            }
        }
        QVERIFY(checked > 10);  // the cycle's timers and parts are among them
        const QWidgetList widgets = QApplication::allWidgets();
        QVERIFY(widgets.size() > 20);
        for (QWidget *widget : widgets)
            QVERIFY2(widget->thread() == qApp->thread(), widget->metaObject()->className());
        // The window's doors stay on the GUI thread.
        QCOMPARE(core->commands()->thread(), qApp->thread());
        QCOMPARE(w.views->camera(0)->thread(), qApp->thread());
    }

    // Four panels and the window repaint on every frame; then every paint sleeps 200 ms. The
    // mould verdict reaches the board as fast as before (same run, same machine).
    void slowPaintingDoesNotDelayTheVerdict()
    {
        WindowedMonitor w;
        QVERIFY(w.start());
        QVERIFY(w.m.allowClamping());
        QVector<double> usual, slow;
        for (int i = 0; i < 3; ++i)
            usual << w.verdictDelayMs();
        QVERIFY(w.slowPaints(kSlowPaintMs) >= 6);  // the window's two views and the box's four
        QElapsedTimer slowPhase;
        slowPhase.start();
        for (int i = 0; i < 3; ++i)
            slow << w.verdictDelayMs();
        const qint64 slowMs = slowPhase.elapsed();
        w.slowPaints(0);
        qInfo("mould open -> clamping allowed on the board (ms): usual %.1f %.1f %.1f, painting slowly %.1f %.1f %.1f "
              "(%d slow paints in %lld ms)",
              usual[0], usual[1], usual[2], slow[0], slow[1], slow[2], w.paintedSlowly, slowMs);
        // The GUI thread was painting for most of the slow phase.
        QVERIFY2(w.paintedSlowly * kSlowPaintMs > slowMs / 2, qPrintable(QString::number(w.paintedSlowly)));
        for (double d : usual + slow)
            QVERIFY2(d > 0, "a verdict did not reach the board");
        QVERIFY2(median(slow) < median(usual) + kVerdictSlackMs,
                 qPrintable(QStringLiteral("%1 against %2").arg(median(slow)).arg(median(usual))));
    }

    // Commands sent through the window's door while the cycle is in a pass: each applied once,
    // after the pass, in the order sent.
    void commandsDuringAPassApplyOnceInOrder()
    {
        WindowedMonitor w;
        QVERIFY(w.start());
        CycleCommands *commands = w.views->commands();
        const int cleared = w.m.recordCount(Text(Texts::CountCleared));
        w.m.freezeCycle(300, [&] {
            commands->showCamera(1);
            commands->clearCounters();
            commands->showCamera(0);
            QTest::qWait(100);  // the window goes on meanwhile
            QCOMPARE(commands->state().shownCamera, 2);  // nothing applied while the pass runs
        });
        QTRY_COMPARE(commands->state().shownCamera, 0);  // the last one sent is the one that holds
        QTRY_COMPARE(w.m.recordCount(Text(Texts::CountCleared)), cleared + 1);
        QTest::qWait(500);
        QCOMPARE(w.m.recordCount(Text(Texts::CountCleared)), cleared + 1);
        QCOMPARE(commands->state().shownCamera, 0);
    }
};

QTEST_MAIN(TestCycleThread)
#include "tst_cyclethread.moc"
