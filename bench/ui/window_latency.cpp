// window_latency [--bin-dir DIR] [CYCLES]
//
// How long the cycle's thread is away from its event loop while the camera views paint (on the
// GUI thread): a 1 ms probe timer on the cycle's thread notes every gap between two of its ticks
// while the monitor runs mould cycles over the board simulator. Two phases in the same run:
//   baseline  the monitor without a window (the longest gap is one detection step)
//   window    the same with the main window (two panels, dock, lamps, menu) and beside it four
//             camera panels of 1920 x 1080 frames in a 1920 x 1080 box, every view repainted
//             on every new frame (10 frames per second per camera)
// Reported: median, p99 and worst gap of each phase, and the window's worst and p99 minus the
// baseline's (with the cycle on its own thread the window adds at most 2 ms to the worst, 1 ms
// to the p99).
//
// The board simulator, demo-setup and the factory data come from the build's bin/ beside
// build/bench (or --bin-dir DIR). When they are missing, the monitor does not start or a mould
// cycle gets no verdict, the program says why and exits non-zero: it prints figures only
// from a run that went through.
#include "app/camerainspectionstation.h"
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "common/buildfiles.h"
#include "present/windowviews.h"
#include "ui/camerawgtbox.h"
#include "ui/look.h"
#include "ui/mojuwizard.h"
#include "ui/questionbox.h"

#include <QPushButton>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Gaps {
    double median = 0, p99 = 0, worst = 0;
    int count = 0;
    QString failure;  // why the phase measured nothing; empty when it ran through
};

// Probe ticks a phase must see to be reported (a run shorter than this measured nothing).
constexpr int kMinimumTicks = 100;
// How long a mould cycle may wait for its verdict.
constexpr int kVerdictTimeoutMs = 6000;

Gaps summarise(std::vector<double> g)
{
    Gaps s;
    if (g.empty())
        return s;
    std::sort(g.begin(), g.end());
    s.count = int(g.size());
    s.median = g[g.size() / 2];
    s.p99 = g[std::min(g.size() - 1, g.size() * 99 / 100)];
    s.worst = g.back();
    return s;
}

// Waits in a real event loop (QTest::qWait sleeps in 10 ms steps, which the probe would see).
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One machine cycle: mould open until the mould step is judged, then closed. False when no
// verdict came.
bool mouldCycle(MonitorScenario &m)
{
    const int before = m.verdicts();
    m.press(MonitorScenario::MouldOpen);
    QElapsedTimer t;
    t.start();
    while (m.verdicts() == before && t.elapsed() < kVerdictTimeoutMs)
        wait(5);
    const bool judged = m.verdicts() != before;
    m.release(MonitorScenario::MouldOpen);
    wait(150);
    return judged;
}

Gaps failed(const QString &why)
{
    Gaps g;
    g.failure = why;
    return g;
}

Gaps phase(bool window, int cycles)
{
    MonitorScenario m;
    std::unique_ptr<WindowViews> views;
    std::unique_ptr<MoJuWizard> wizard;
    if (window) {
        wizard = std::make_unique<MoJuWizard>();
        m.window = wizard->panel();
    }
    if (!m.prepare())
        return failed(QStringLiteral("the demo working folder or the board simulator could not be set up"));
    if (!m.start())
        return failed(QStringLiteral("the monitor did not start (no poll on the board link)"));
    std::unique_ptr<CameraWgtBox> box;
    if (window) {
        // The main window (dock, lamps, menu, its own two panels) answers the cycle; beside it
        // a box of four panels over the two cameras.
        if (!wizard->questionBox()->isHidden())
            wizard->questionBox()->noButton()->click();
        views = std::make_unique<WindowViews>(m.core.get());
        wizard->attach(views.get());
        wizard->resize(1920, 1080);
        wizard->show();
        box = std::make_unique<CameraWgtBox>();
        CameraPanelSource *s0 = views->camera(0), *s1 = views->camera(1);
        box->attach(views->status(), views->commands(), views->settings(), {s0, s1, s0, s1});
        box->resize(1920, 1080);
        box->show();
    }
    // Settle: the first frames and paints.
    wait(1000);
    std::vector<double> gaps;
    QElapsedTimer clock;
    qint64 last = 0;
    // The probe ticks on the cycle's thread; its list is read there too once it stopped.
    QTimer *probe = nullptr;
    m.core->inCycle([&] {
        probe = new QTimer;
        probe->setTimerType(Qt::PreciseTimer);
        probe->setInterval(1);
        QObject::connect(probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gaps.push_back(double(now - last) / 1e6);
            last = now;
        });
        clock.start();
        last = clock.nsecsElapsed();
        probe->start();
    });
    int unjudged = 0;
    for (int i = 0; i < cycles; ++i) {
        unjudged += mouldCycle(m) ? 0 : 1;
        wait(300);
    }
    m.core->inCycle([&] { delete probe; });
    if (unjudged > 0)
        return failed(QStringLiteral("%1 of %2 mould cycles got no verdict").arg(unjudged).arg(cycles));
    if (int(gaps.size()) < kMinimumTicks)
        return failed(QStringLiteral("the probe ticked %1 times only").arg(gaps.size()));
    return summarise(gaps);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const BuildFiles files(args);
    if (!files.check("window_latency", {QStringLiteral("board-sim"), QStringLiteral("demo-setup"),
                                        QStringLiteral("paraGroup/default/PARAM.db"),
                                        QStringLiteral("paraGroup/default/SN.db")}))
        return BuildFiles::kCannotRun;
    // The scenario takes its programs and factory data from these.
    qputenv("MM_BIN_DIR", files.binDir().toLocal8Bit());
    qputenv("MM_FACTORY_DIR", files.factoryDir().toLocal8Bit());
    Look::apply(&app);
    const int cycles = args.isEmpty() ? 10 : std::max(1, args.first().toInt());
    const Gaps base = phase(false, cycles);
    if (!base.failure.isEmpty())
        return BuildFiles::cannotRun("window_latency", QStringLiteral("baseline phase: ") + base.failure);
    const Gaps win = phase(true, cycles);
    if (!win.failure.isEmpty())
        return BuildFiles::cannotRun("window_latency", QStringLiteral("window phase: ") + win.failure);
    std::printf("event-loop gaps over %d mould cycles (ms): median / p99 / worst (ticks)\n", cycles);
    std::printf("  baseline (no window)          %6.2f / %6.2f / %6.2f  (%d)\n", base.median, base.p99, base.worst,
                base.count);
    std::printf("  window + 4 panels at 10 fps   %6.2f / %6.2f / %6.2f  (%d)\n", win.median, win.p99, win.worst,
                win.count);
    std::printf("  worst with window - worst without: %+.2f ms (target: at most +2; the worst gap of both is a\n"
                "  detection step, which varies by a few ms from run to run on a busy machine)\n",
                win.worst - base.worst);
    std::printf("  p99 with window - p99 without:     %+.2f ms (target: within 1)\n", win.p99 - base.p99);
    return 0;
}
