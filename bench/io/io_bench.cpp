// Latency of the IO board link, over a real pty with tools/board-sim on the other end:
//  - input edge: board-sim sends the status frame with the new input bit -> IOThread's
//    sigIOChange arrives on the GUI thread;
//  - output: PublishOutputs on the GUI thread -> the set-outputs frame reaches board-sim.
// 1000 edges each; median and p99 in ms and as a ratio to the 5 ms poll period.
// Baselines in the same run: one 8-byte frame through a pty (the transport floor) and one
// 5 ms sleep of a thread (what a poll period really is on this machine).
//
// Both programs stamp with CLOCK_MONOTONIC (board-sim --clock mono, steady_clock here).
#include "io/controlport.h"
#include "io/iothread.h"
#include "params/sysparam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEdges = 1000;
constexpr double kPollMs = IOThread::kPollPeriodMs;

double monoNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Stats {
    double median = 0, p99 = 0;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    Stats s;
    if (v.empty())
        return s;
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))];
    return s;
}

void report(benchmark::State &state, const std::vector<double> &secondsList)
{
    const Stats s = stats(secondsList);
    state.counters["samples"] = double(secondsList.size());
    state.counters["median_ms"] = s.median * 1e3;
    state.counters["p99_ms"] = s.p99 * 1e3;
    state.counters["median_polls"] = s.median * 1e3 / kPollMs;
    state.counters["p99_polls"] = s.p99 * 1e3 / kPollMs;
}

// board-sim as a child with its printed events.
struct Sim {
    QProcess proc;
    QString device;
    QByteArray partial;
    struct Event {
        double t;
        QString what;
    };
    std::vector<Event> events;

    bool start()
    {
        QString exe = qEnvironmentVariable("MM_BIN_DIR");
        exe = exe.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/board-sim")
                            : exe + QStringLiteral("/board-sim");
        proc.start(exe, {QStringLiteral("--clock"), QStringLiteral("mono")});
        if (!proc.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (device.isEmpty() && t.elapsed() < 5000) {
            proc.waitForReadyRead(100);
            partial += proc.readAllStandardOutput();
            const int nl = partial.indexOf('\n');
            if (nl > 0 && partial.startsWith("pty ")) {
                device = QString::fromLatin1(partial.mid(4, nl - 4));
                partial.remove(0, nl + 1);
            }
        }
        return !device.isEmpty();
    }
    void pump()
    {
        partial += proc.readAllStandardOutput();
        int nl;
        while ((nl = partial.indexOf('\n')) >= 0) {
            const QByteArray line = partial.left(nl);
            partial.remove(0, nl + 1);
            const int sp = line.indexOf(' ');
            if (sp > 0)
                events.push_back({line.left(sp).toDouble(), QString::fromLatin1(line.mid(sp + 1))});
        }
    }
    // Time of the first event from index `from` starting with `prefix`; waits with the event
    // loop running. -1 on time-out.
    double waitFor(const QString &prefix, size_t &from, int timeoutMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            pump();
            for (; from < events.size(); ++from)
                if (events[from].what.startsWith(prefix))
                    return events[from++].t;
            if (t.elapsed() > timeoutMs)
                return -1;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    void send(const QString &cmd) { proc.write(cmd.toLatin1() + '\n'); proc.waitForBytesWritten(100); }
    ~Sim()
    {
        proc.write("quit\n");
        if (!proc.waitForFinished(2000))
            proc.kill();
        proc.waitForFinished(2000);
    }
};

SysParam benchParams()
{
    SysParam p = initialSysParam();
    for (int &v : p.outInitState)
        v = 0;
    p.output4Function = 0;
    p.input4Function = 0;
    p.machineType = 0;
    return p;
}

void BM_InputEdgeToGuiThread(benchmark::State &state)
{
    for (auto _ : state) {
        Sim sim;
        if (!sim.start()) {
            state.SkipWithError("board-sim did not start");
            return;
        }
        const SysParam p = benchParams();
        ControlPort port(sim.device, &p);
        double arrived = -1;
        QObject receiver;
        QObject::connect(port.ioThread(), &IOThread::sigIOChange, &receiver,
                         [&]() { arrived = monoNow(); }, Qt::QueuedConnection);
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&]() { port.FeedWatchdog(); });
        feed.start(100);
        port.StartIOThread();
        size_t cursor = 0;
        if (sim.waitFor(QStringLiteral("rx poll"), cursor, 5000) < 0) {
            state.SkipWithError("no polls");
            return;
        }
        std::vector<double> lat;
        for (int i = 1; i <= kEdges; ++i) {
            const QString word = QStringLiteral("0x%1").arg(i & 1 ? 1 : 0, 3, 16, QLatin1Char('0'));
            arrived = -1;
            sim.send(QStringLiteral("in ") + word);
            const double sent = sim.waitFor(QStringLiteral("tx status in=") + word, cursor);
            QElapsedTimer t;
            t.start();
            while (arrived < 0 && t.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (sent > 0 && arrived > 0)
                lat.push_back(arrived - sent);
        }
        report(state, lat);
    }
}

void BM_PublishToSetOutputsFrame(benchmark::State &state)
{
    for (auto _ : state) {
        Sim sim;
        if (!sim.start()) {
            state.SkipWithError("board-sim did not start");
            return;
        }
        const SysParam p = benchParams();
        ControlPort port(sim.device, &p);
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&]() { port.FeedWatchdog(); });
        feed.start(100);
        port.StartIOThread();
        size_t cursor = 0;
        if (sim.waitFor(QStringLiteral("rx poll"), cursor, 5000) < 0) {
            state.SkipWithError("no polls");
            return;
        }
        // Arg 0: the change comes right after a status report, as on a pass started by an input
        // change; arg 1: at a random moment of the poll period.
        const bool randomPhase = state.range(0) == 1;
        QRandomGenerator rng(5);
        std::vector<double> lat;
        for (int i = 1; i <= kEdges; ++i) {
            const bool on = i & 1;
            if (randomPhase)
                QThread::usleep(rng.bounded(IOThread::kPollPeriodMs * 1000));
            port.SetOutput(0, on);
            const double published = monoNow();
            port.PublishOutputs();
            const double seen = sim.waitFor(QStringLiteral("rx set-outputs 0x00") + (on ? "1" : "0"), cursor);
            if (seen > 0)
                lat.push_back(seen - published);
            // Let the echo come back so the next change starts from a settled link.
            sim.waitFor(QStringLiteral("tx status in=0x000 out=0x00") + (on ? "1" : "0"), cursor);
        }
        report(state, lat);
    }
}

// Baseline: one board frame through a pty, writer to reader.
void BM_Baseline_PtyFrame(benchmark::State &state)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("openpty");
        return;
    }
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    const uint8_t frame[8] = {0x5F, 2, 1, 0, 0, 0, 0x62, 0xF5};
    std::vector<double> lat;
    for (auto _ : state) {
        for (int i = 0; i < kEdges; ++i) {
            const double t0 = monoNow();
            (void)!::write(master, frame, sizeof frame);
            uint8_t buf[16];
            size_t got = 0;
            while (got < sizeof frame) {
                pollfd pfd{slave, POLLIN, 0};
                ::poll(&pfd, 1, 1000);
                const ssize_t n = ::read(slave, buf, sizeof buf);
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            lat.push_back(monoNow() - t0);
        }
    }
    report(state, lat);
    ::close(master);
    ::close(slave);
}

// Baseline: what a 5 ms sleep of a thread really takes.
void BM_Baseline_PollSleep(benchmark::State &state)
{
    std::vector<double> lat;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const double t0 = monoNow();
            QThread::msleep(IOThread::kPollPeriodMs);
            lat.push_back(monoNow() - t0);
        }
    }
    report(state, lat);
}

} // namespace

BENCHMARK(BM_Baseline_PtyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PollSleep)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputEdgeToGuiThread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishToSetOutputsFrame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
