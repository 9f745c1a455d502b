// The cycle of the multi-side machines (two-colour, turntable) and the signal variants of the
// standard machine, through the monitor as it starts: which input starts which step timer, which
// side's step a timer runs, the side kept between cycles, the door trigger, the halves started by
// separate detection signals. The monitor runs in-process on the demo set-up (two simulated
// cameras; a region over the left mould, step 2 on the screen), the IO board is tools/board-sim
// on a pty. A part left in the mould makes the left mould NG; the right mould has no region.
#include "base/texts.h"
#include "params/parammanager.h"
#include "monitorscenario.h"

class TestMachineTypes : public QObject {
    Q_OBJECT

private:
    // What the cycle did while a script played, in order:
    //   t<k>       step timer k started its countdown
    //   v<d>       step d judged OK (d = 0..3 as the cycle numbers steps)
    //   ng<d>      step d judged NG and stopped the machine (NG alarm view)
    //   clear      the NG alarm view was left after a re-detection found the mould good
    //   s<side>    the cycle's side (script token "side?")
    //   clamp:...  clamping as the board was told since the previous "clamp?" (cut/free, changes
    //              joined by '/'); "ejector?" the same for the ejector
    class Trace {
    public:
        // The cycle runs on its own thread: the trace samples it there, every millisecond, and
        // the test thread adds its own notes under the same lock.
        explicit Trace(MonitorScenario &m) : m_m(m)
        {
            InspectionCycle *c = m.cycle()->object();
            m_framesFrom[0] = m_framesFrom[1] = 0;
            m.core->inCycle([this, c] {
                m_sampler = new QTimer;
                // Every counted mould verdict (OK or NG), the moment it is taken.
                QObject::connect(c, &InspectionCycle::sigCountersChanged, m_sampler, [this, c] {
                    QMutexLocker lock(&m_lock);
                    m_events << (int(c->state().screen) == 2 ? QStringLiteral("ng%1") : QStringLiteral("v%1")).arg(c->state().currentDetect);
                    m_mode = int(c->state().screen);
                });
                // Product verdicts (not counted) by the result display, timers and the NG view.
                QObject::connect(m_sampler, &QTimer::timeout, [this, c] { sample(c); });
                m_sampler->start(1);
            });
        }
        ~Trace()
        {
            m_m.core->inCycle([this] { delete m_sampler; });
        }

        void sample(InspectionCycle *c)
        {
            QMutexLocker lock(&m_lock);
            for (int t = 0; t < 2; ++t) {
                const bool active = c->stepTimerActive(t);
                if (active && !m_timer[t])
                    m_events << QStringLiteral("t%1").arg(t);
                m_timer[t] = active;
            }
            if (int(c->state().screen) == 1 && c->state().shownStep % 2 == 0 && (m_mode != 1 || m_shown != c->state().shownStep))
                m_events << QStringLiteral("v%1").arg(c->state().shownStep);
            if (m_mode == 2 && int(c->state().screen) != 2)
                m_events << QStringLiteral("clear");
            m_mode = int(c->state().screen);
            m_shown = c->state().shownStep;
        }

        // Output k as the board was told since the last question about it.
        void outputs(int k, const char *name)
        {
            const int idx = k == 0 ? 0 : 1;
            QStringList states;
            const QStringList frames = m_m.board.matching(QStringLiteral("^rx set-outputs 0x"));
            const int from = m_framesFrom[idx];
            for (int i = qMax(0, from - 1); i < frames.size(); ++i) {
                const QString s = m_m.isOn(frames[i].section("0x", 1).toInt(nullptr, 16), k) ? "cut" : "free";
                if (states.isEmpty() || states.last() != s)
                    states << s;
            }
            m_framesFrom[idx] = frames.size();
            QMutexLocker lock(&m_lock);
            m_events << QStringLiteral("%1:%2").arg(name, states.join('/'));
        }

        void note(const QString &e)
        {
            QMutexLocker lock(&m_lock);
            m_events << e;
        }
        QString text() const
        {
            QMutexLocker lock(&m_lock);
            return m_events.join(' ');
        }
        int count(const QString &prefix) const
        {
            QMutexLocker lock(&m_lock);
            int n = 0;
            for (const QString &e : m_events)
                n += e.startsWith(prefix) ? 1 : 0;
            return n;
        }

    private:
        MonitorScenario &m_m;
        QTimer *m_sampler = nullptr;  // on the cycle's thread
        mutable QMutex m_lock;
        QStringList m_events;
        bool m_timer[2] = {};
        int m_mode = 0;
        int m_shown = -1;
        int m_framesFrom[2];
    };

    // Waits until no step timer has run for 300 ms: the triggers of the last input are handled
    // and the steps they started are judged.
    static void waitQuiet(MonitorScenario &m)
    {
        QElapsedTimer quiet, total;
        quiet.start();
        total.start();
        while (quiet.elapsed() < 300 && total.elapsed() < 8000) {
            QTest::qWait(10);
            if (m.cycle()->stepTimerActive(0) || m.cycle()->stepTimerActive(1))
                quiet.restart();
        }
    }

    // Plays a script of blank-separated tokens (inputs numbered from 1 as the operator sees them):
    //   i<n>    one edge of input n: pressed 400 ms (an input normally on, the door, is released
    //           400 ms and pressed again), then the cycle is left to go quiet
    //   +<n>    input n on (and quiet), -<n> input n off
    //   part / clean   a part left in the mould / a clean mould in the cameras' pictures
    //   stop / start   the start/stop button (stopping confirmed)
    //   side? clamp? ejector?   noted in the trace
    static QString play(MonitorScenario &m, const QString &script)
    {
        Trace trace(m);
        for (const QString &token : script.split(' ', Qt::SkipEmptyParts)) {
            if (token.startsWith('i')) {
                const int k = token.mid(1).toInt() - 1;
                if (m.inputs() & (1 << k)) {
                    m.release(k);
                    QTest::qWait(400);
                    m.press(k);
                    QTest::qWait(400);
                } else {
                    m.pulse(k);
                }
                waitQuiet(m);
            } else if (token.startsWith('+')) {
                m.press(token.mid(1).toInt() - 1);
                QTest::qWait(400);
                waitQuiet(m);
            } else if (token.startsWith('-')) {
                m.release(token.mid(1).toInt() - 1);
                QTest::qWait(200);
            } else if (token == "part" || token == "clean") {
                m.partLeft(token == "part");
            } else if (token == "stop" || token == "start") {
                // The confirmation comes back from the cycle's thread: answered yes when it does.
                const int wanted = token == "stop" ? 3 : 1;
                m.panel.answer = true;
                m.cycle()->SlotStartStop();
                (void)QTest::qWaitFor([&m, wanted] { return int(m.cycle()->state().detection) == wanted; }, 2000);
                m.panel.answer = false;
                if (int(m.cycle()->state().detection) != wanted)
                    trace.note("(" + token + " refused)");
            } else if (token == "side?") {
                trace.note(QStringLiteral("s%1").arg(m.cycle()->state().side));
            } else if (token == "clamp?" || token == "ejector?") {
                QTest::qWait(50);  // the last change reaches the board
                trace.outputs(token == "clamp?" ? 0 : 1, token == "clamp?" ? "clamp" : "ejector");
            } else {
                trace.note("(unknown token " + token + ")");
            }
        }
        // Every NG stop is on the board (clamping cut, alarm on while it lasts) and in the
        // operation record with its cameras.
        const int stops = trace.count("ng");
        const QString line = Text(Texts::CameraNgPiece).arg(1) + Text(Texts::CameraNgPiece).arg(2).chopped(1) +
                             Text(Texts::AlarmPiece);
        if (m.recordCount(line) != stops)
            trace.note(QStringLiteral("(%1 NG stop lines recorded)").arg(m.recordCount(line)));
        if (int(m.cycle()->state().screen) == 2 && !m.waitOutputs(true, 1, 1000))
            trace.note("(NG view without clamping cut and the alarm)");
        return trace.text();
    }

    // Stores the machine type and mould selection in PARAM.db, as the settings page saves them:
    // the monitor then loads them at its start with the detections per camera they imply.
    static bool storeMachineType(MonitorScenario &m, int machineType, int moldSelect)
    {
        QStringList values = m.dir.row("PARAM.db", "numFailDetect").split(' ');
        if (values.size() < 2)
            return false;
        values[0] = QString::number(machineType);
        values[1] = QString::number(moldSelect);
        return m.dir.exec("PARAM.db", "update sysparam set value=? where name=?",
                          {values.join(' '), QStringLiteral("numFailDetect")});
    }

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    // Demo delays: product (timer 0) 0.5 s, mould (timer 1) 1.0 s after their trigger (on a
    // standard machine without semi-automatic the mould's counts from the product's end).
    // moldSelect: 0 left, 1 right, 2 all molds. Steps: 0 left product, 1 left mould, 2 right
    // product, 3 right mould (standard: 0 product, 1 mould). Inputs: 1 mould open, 2 safety door
    // (closed = on), 3 left mould / ejector back, 4 right mould.
    void signalsAndSides_data()
    {
        QTest::addColumn<int>("machineType");
        QTest::addColumn<int>("moldSelect");
        QTest::addColumn<bool>("semiAuto");
        QTest::addColumn<bool>("separateSignals");
        QTest::addColumn<bool>("doorTrigger");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("trace");

        // Two-colour, stopped by the operator: the side follows the side inputs the mould
        // selection allows, each edge once.
        QTest::addRow("two-colour stopped, all molds: inputs 3 and 4 switch the side")
            << 1 << 2 << false << false << false << "stop i3 side? i4 side? i3 side?"
            << "s1 s0 s1";
        QTest::addRow("two-colour stopped, right mold: input 3 keeps the right side")
            << 1 << 1 << false << false << false << "stop i3 side? i4 side?" << "s0 s0";
        // Two-colour running: input 1 starts the product timer on the side in use; while the
        // mould step is pending, input 3 restarts it on the left, input 4 on the right (timer 1
        // on either side input); the side is kept for the next cycle.
        QTest::addRow("two-colour, all molds: mould restart by input 3 (left) or 4 (right)")
            << 1 << 2 << false << false << false << "i1 i3 i4 side? i1 i4 side?"
            << "t0 v2 t1 v1 s1 t0 v0 t1 v3 s0";
        QTest::addRow("two-colour, left mold: input 4 is not a mould signal")
            << 1 << 0 << false << false << false << "i1 i4 i3" << "t0 v0 t1 v1";
        // Turntable: input 1 starts a cycle on the left side, input 4 on the right, as the mould
        // selection allows; with all molds both timers run on either.
        QTest::addRow("turntable, all molds: both timers on input 1 (left) or 4 (right)")
            << 2 << 2 << false << false << false << "i1 side? i4 side?"
            << "t0 t1 v0 v1 s1 t0 t1 v2 v3 s0";
        QTest::addRow("turntable, left mold: input 4 starts nothing")
            << 2 << 0 << false << false << false << "i4 i1" << "t0 t1 v0 v1";
        QTest::addRow("turntable, right mold: input 1 starts nothing")
            << 2 << 1 << false << false << false << "i1 i4" << "t0 t1 v2 v3";
        QTest::addRow("turntable semi-automatic: input 3 restarts the mould of the side")
            << 2 << 2 << true << false << false << "i1 i3 i4 i3" << "t0 v0 t1 v1 t0 v2 t1 v3";
        // The NG view's re-detection takes the turntable's side from inputs 1 and 4: stopped on
        // the left mould while input 4 is on, the side is the right one afterwards.
        QTest::addRow("turntable NG view: side from inputs 1 and 4")
            << 2 << 2 << false << false << false << "+4 part i1 clean i2 side? -4"
            << "t0 t1 v2 v3 t0 t1 v0 ng1 clear s0";
        // The door signal runs the mould step at once, no countdown: on a standard machine
        // step 1 (an NG cuts clamping and stops); on a multi-side machine the mould of the side
        // in use (the right one: its mould is good though a part is in the left one).
        QTest::addRow("standard, door trigger")
            << 0 << 0 << false << false << true << "i2 clamp? part i2 clamp?"
            << "v1 clamp:cut/free ng1 clamp:free/cut";
        QTest::addRow("two-colour right mold, door trigger")
            << 1 << 1 << false << false << true << "part i2" << "v3";
        // Separate detection signals: input 1 starts the product half (ejector cut, clamping
        // left as it is), input 3 the mould half (clamping cut until the mould is judged).
        QTest::addRow("standard, separate signals")
            << 0 << 0 << true << true << false
            << "i1 i3 clamp? ejector? i1 clamp? ejector? i3 clamp? ejector?"
            << "t0 v0 t1 v1 clamp:cut/free ejector:free/cut/free t0 v0 clamp:free ejector:free/cut/free "
               "t1 v1 clamp:free/cut/free ejector:free";
    }
    void signalsAndSides()
    {
        QFETCH(int, machineType);
        QFETCH(int, moldSelect);
        QFETCH(bool, semiAuto);
        QFETCH(bool, separateSignals);
        QFETCH(bool, doorTrigger);
        QFETCH(QString, script);
        QFETCH(QString, trace);

        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(storeMachineType(m, machineType, moldSelect));
        QVERIFY(m.start([&](SysParam &p) {
            p.semiAuto = semiAuto;
            p.separateDetectSignals = separateSignals;
            p.safetyDoorTriggersDetect = doorTrigger;
        }));
        QCOMPARE(m.cycle()->stepCount(), machineType == 0 ? 2 : 4);
        QCOMPARE(play(m, script), trace);
    }
};

QTEST_MAIN(TestMachineTypes)
#include "tst_machinetypes.moc"
