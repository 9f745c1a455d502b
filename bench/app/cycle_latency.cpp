// cycle_latency [--bin-dir DIR] [CYCLES]
//
// The mould-protect latency: from the board simulator sending the status frame with input 1
// rising (mould open), on a mould step with delay 0 and debounce 0, to the set-outputs frame
// that carries the verdict (clamping allowed again) leaving for the board. Each camera judges
// a 1920 x 1080 frame with the demo scene. Reported as median and p99 of its parts:
//   IO in      status frame sent by the board -> first camera starts detecting
//   detection  first camera starts -> last camera done
//   verdict    last camera done -> the new output word published
//   IO out     published -> the set-outputs frame received by the board
// for 1, 2 and 4 cameras, detecting one by one and side by side. Time stamps on both sides are
// CLOCK_MONOTONIC (board-sim --clock mono).
//
// board-sim, demo-setup and the factory data come from the build's bin/ beside build/bench (or
// --bin-dir DIR). When one is missing, a helper does not start or a set-up measures no cycle,
// the program says why and exits non-zero instead of printing figures it did not measure.
#include "common/buildfiles.h"
#include "app/camerainspectionstation.h"
#include "app/inspectioncycle.h"
#include "camera/camerastation.h"
#include "camera/simulatecamera.h"
#include "io/controlport.h"
#include "io/iothread.h"
#include "params/parammanager.h"
#include "app/operatorpanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>

namespace {

double monoNow()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A station that notes when its detection starts and ends.
class TimedStation : public InspectionStation {
public:
    explicit TimedStation(CameraInspectionStation *inner) : m_inner(inner) {}
    std::atomic<double> start{0}, end{0};
    bool grabFrame() override { return m_inner->grabFrame(); }
    bool connected() const override { return m_inner->connected(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    void maintenance() override {}
    bool acquiring() const override { return m_inner->acquiring(); }
    void softTrigger() override { m_inner->softTrigger(); }
    void runStep(int step) override
    {
        start = monoNow();
        m_inner->runStep(step);
        end = monoNow();
    }
    bool ok() const override { return m_inner->ok(); }
    bool imageOk() const override { return m_inner->imageOk(); }
    bool tempOk() const override { return m_inner->tempOk(); }
    int regionCount(int s) const override { return m_inner->regionCount(s); }
    bool regionOk(int s, int r) const override { return m_inner->regionOk(s, r); }
    int regionOutput(int s, int r) const override { return m_inner->regionOutput(s, r); }
    void resetResults() override { m_inner->resetResults(); }
    void saveReTrainImage(int s) override { m_inner->saveReTrainImage(s); }
    void deleteAllTemplates() override { m_inner->deleteAllTemplates(); }
    void reloadTemplates(int s) override { m_inner->reloadTemplates(s); }
    bool saveFrame(const QString &p) const override { return m_inner->saveFrame(p); }
    void storeNgImage(int s) override { m_inner->storeNgImage(s); }

private:
    CameraInspectionStation *m_inner;
};

struct Sample {
    double in, detection, verdict, out, total;
};

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Time stamp of the first board line matching pattern at or after line `from`; 0 when none.
double boardStamp(const QString &pattern, int from, const QStringList &raw)
{
    const QRegularExpression re(pattern);
    for (int i = from; i < raw.size(); ++i)
        if (re.match(raw[i]).hasMatch())
            return raw[i].section(' ', 0, 0).toDouble();
    return 0;
}

} // namespace

// board-sim lines with their time stamps (the test helper strips them).
class StampedBoard {
public:
    bool start(const QString &exe)
    {
        m_proc.setProgram(exe);
        m_proc.setArguments({"--clock", "mono"});
        m_proc.start();
        if (!m_proc.waitForStarted(5000))
            return false;
        const QRegularExpression pty("(^| )pty (\\S+)");
        if (!waitFor([&] { pump(); return !m_lines.isEmpty() && pty.match(m_lines[0]).hasMatch(); }, 5000))
            return false;
        m_device = pty.match(m_lines[0]).captured(2);
        return true;
    }
    void stop()
    {
        m_proc.write("quit\n");
        m_proc.waitForFinished(2000);
    }
    void send(const char *command)
    {
        m_proc.write(command);
        m_proc.write("\n");
    }
    QStringList &lines() { pump(); return m_lines; }
    QString device() const { return m_device; }

private:
    void pump()
    {
        m_partial += QString::fromUtf8(m_proc.readAllStandardOutput());
        int nl;
        while ((nl = m_partial.indexOf('\n')) >= 0) {
            m_lines << m_partial.left(nl);
            m_partial.remove(0, nl + 1);
        }
    }
    QProcess m_proc;
    QString m_device, m_partial;
    QStringList m_lines;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = QCoreApplication::arguments().mid(1);
    const BuildFiles files(args);
    if (!files.check("cycle_latency", {QStringLiteral("board-sim"), QStringLiteral("demo-setup"),
                                       QStringLiteral("paraGroup/default/PARAM.db"),
                                       QStringLiteral("paraGroup/default/SN.db")}))
        return BuildFiles::kCannotRun;
    const int cycles = args.isEmpty() ? 200 : std::max(10, args.first().toInt());
    const QString bin = files.binDir();

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir().mkpath(dir.filePath("paraGroup/default")))
        return BuildFiles::cannotRun("cycle_latency", QStringLiteral("no temporary working folder"));
    for (const char *db : {"PARAM.db", "SN.db"})
        if (!QFile::copy(files.factoryDir() + '/' + db, dir.filePath(QString("paraGroup/default/") + db)))
            return BuildFiles::cannotRun("cycle_latency", QStringLiteral("%1 could not be copied").arg(db));
    if (QProcess::execute(bin + "/demo-setup", {dir.path(), dir.filePath("paraGroup/default"), "4"}) != 0)
        return BuildFiles::cannotRun("cycle_latency", QStringLiteral("demo-setup failed"));
    QDir::setCurrent(dir.path());
    ParameterManager *pm = ParameterManager::instance();
    pm->init(dir.path());
    SysParam *p = pm->activeParams;
    for (int32_t &v : p->outInitState)
        v = 0;
    p->prodDetectEnable = 0;
    p->trigInDelay[1] = 0;
    p->debounceTime = 0;
    p->moldRecheckTimes = 0;
    p->cutClampAfterMoldOk = 1;  // clamping is cut between cycles, so the verdict shows as "allowed"
    p->clampPulse = 1;
    p->inputTime = 0;
    pm->deriveRunFlags(*p);

    std::vector<std::unique_ptr<CameraInspectionStation>> real;
    std::vector<std::unique_ptr<TimedStation>> timed;
    for (int c = 0; c < 4; ++c) {
        CameraDescriptor d;
        d.deviceIndex = c;
        d.interfaceId = SimulateCamera::IID;
        auto *camera = new SimulateCamera(d);
        camera->open();
        real.push_back(std::make_unique<CameraInspectionStation>(c, camera, p, pm->paramDb, dir.path(), 2));
        real.back()->cameraStation()->start();
        timed.push_back(std::make_unique<TimedStation>(real.back().get()));
    }

    out << "cameras  mode          total med / p99 ms   IO in   detection   verdict   IO out   overhead med (ms)\n";
    for (int cameras : {1, 2, 4}) {
        for (int parallel = 0; parallel < 2; ++parallel) {
            if (cameras == 1 && parallel)
                continue;
            StampedBoard board;
            if (!board.start(bin + "/board-sim"))
                return BuildFiles::cannotRun("cycle_latency", QStringLiteral("board-sim did not start"));
            ControlPort port(board.device(), p);
            port.StartIOThread();
            HeadlessPanel panel;
            InspectionCycle::Parts parts;
            parts.params = p;
            parts.port = &port;
            for (int c = 0; c < cameras; ++c)
                parts.stations << timed[size_t(c)].get();
            parts.panel = &panel;
            parts.workDir = dir.path();
            parts.parallel = parallel == 1;
            InspectionCycle cycle(parts);
            std::atomic<double> published{0};
            QObject::connect(&port, &ControlPort::sigIOChange, [&] { published = monoNow(); });
            QObject::connect(port.ioThread(), &IOThread::sigIOChange, &cycle, [&cycle] { cycle.passTimer()->start(1); },
                             Qt::QueuedConnection);
            cycle.start();
            waitFor([] { return false; }, 500);

            std::vector<Sample> samples;
            for (int i = 0; i < cycles + 5; ++i) {
                // Wait until clamping is cut again (the pulse of the previous verdict ended).
                waitFor([&] { return port.OutputBit(0); }, 2000);
                waitFor([] { return false; }, 30);
                const int from = board.lines().size();
                board.send("in 0x001");
                const bool got = waitFor(
                    [&] {
                        return boardStamp("rx set-outputs 0x000", from,
                                          board.lines()) > 0;
                    },
                    3000);
                const double t0 = boardStamp("tx status in=0x001", from,
                                             board.lines());
                const double t4 = boardStamp("rx set-outputs 0x000", from,
                                             board.lines());
                double t1 = 1e18, t2 = 0;
                for (int c = 0; c < cameras; ++c) {
                    t1 = std::min(t1, timed[size_t(c)]->start.load());
                    t2 = std::max(t2, timed[size_t(c)]->end.load());
                    timed[size_t(c)]->start = 0;
                    timed[size_t(c)]->end = 0;
                }
                const double t3 = published.load();
                board.send("in 0x000");
                if (!got || t0 == 0 || i < 5)
                    continue;  // the first cycles warm up caches and threads
                samples.push_back({t1 - t0, t2 - t1, t3 - t2, t4 - t3, t4 - t0});
            }
            board.stop();
            if (samples.empty())
                return BuildFiles::cannotRun(
                    "cycle_latency", QStringLiteral("no cycle of %1 camera(s) %2 got its verdict to the board")
                                         .arg(cameras)
                                         .arg(parallel ? "side by side" : "one by one"));
            auto column = [&samples](double Sample::*field) {
                std::vector<double> v;
                for (const Sample &s : samples)
                    v.push_back(1000.0 * (s.*field));
                return v;
            };
            std::vector<double> overhead;
            for (const Sample &s : samples)
                overhead.push_back(1000.0 * (s.total - s.detection));
            out << QString("%1        %2  %3 / %4         %5   %6      %7    %8   %9   (n=%10)\n")
                       .arg(cameras)
                       .arg(parallel ? "side by side" : "one by one  ")
                       .arg(percentile(column(&Sample::total), 0.5), 6, 'f', 2)
                       .arg(percentile(column(&Sample::total), 0.99), 6, 'f', 2)
                       .arg(percentile(column(&Sample::in), 0.5), 5, 'f', 2)
                       .arg(percentile(column(&Sample::detection), 0.5), 6, 'f', 2)
                       .arg(percentile(column(&Sample::verdict), 0.5), 6, 'f', 2)
                       .arg(percentile(column(&Sample::out), 0.5), 6, 'f', 2)
                       .arg(percentile(overhead, 0.5), 6, 'f', 2)
                       .arg(samples.size());
            out.flush();
        }
    }
    return 0;
}
