// The logical side of the IO board on the GUI thread: polarity and idle levels, output 4
// repeating another output, input-4 routing, edges, the safety-door rule, publication, the
// status LEDs through the GPIO stand-in and the texts of the link.
#include "io/controlport.h"
#include "io/iotexts.h"
#include "io/iothread.h"
#include "params/sysparam.h"
#include "platform/gpiolibrary.h"

#include <QLibrary>
#include <QSignalSpy>
#include <QtTest>

// Lets a const LangText pointer travel in a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(const LangText *)

namespace {
// Builds parameters from the defaults. idle supplies the idle levels of outputs 1 to 5, and
// outputs 6 to 10 all copy the fifth entry, so idle needs five entries. Machine type 0 is the one
// on which safetyDoor expects the door rule.
SysParam params(QVector<int> idle = {0, 0, 0, 0, 0}, int out4 = 0, int in4 = 0, int machine = 0)
{
    SysParam p = initialSysParam();
    // For idle {0, 0, 0, 0, 1}, k = 4 to 9 read idle[4] = 1, setting bits 4 to 9, which gives
    // 0x3F0.
    for (int k = 0; k < 10; ++k)
        p.outInitState[k] = idle[k < 5 ? k : 4];
    p.output4Function = out4;
    p.input4Function = in4;
    p.machineType = machine;
    return p;
}
} // namespace

class TestControlPort : public QObject {
    Q_OBJECT
private slots:
    // An idle level of 1 sets the output's bit at reset. An out4 value of n makes bit 3 repeat
    // output n, counted from 1: 3 is the alarm at bit 2 and 1 is the clamp at bit 0. The repeat
    // replaces output 4's own idle level, as the clamp row shows with 0x000.
    void resetOutputs_data()
    {
        QTest::addColumn<QVector<int>>("idle");
        QTest::addColumn<int>("out4");
        QTest::addColumn<int>("expected");  // low ten bits of the image
        QTest::newRow("all break") << QVector<int>{0, 0, 0, 0, 0} << 0 << 0x000;
        QTest::newRow("all close") << QVector<int>{1, 1, 1, 1, 1} << 0 << 0x3FF;
        QTest::newRow("outputs 6..10 follow output 5") << QVector<int>{0, 0, 0, 0, 1} << 0 << 0x3F0;
        QTest::newRow("alarm close") << QVector<int>{0, 0, 1, 0, 0} << 0 << 0x004;
        QTest::newRow("output 4 repeats alarm") << QVector<int>{0, 0, 1, 0, 0} << 3 << 0x00C;
        QTest::newRow("output 4 repeats clamp (break)") << QVector<int>{0, 0, 0, 1, 0} << 1 << 0x000;
        // Bit 6 takes output 5's idle level of 1, so bit 3 is set too: 0x3F0 | 0x008 = 0x3F8.
        QTest::newRow("output 4 repeats output 7") << QVector<int>{0, 0, 0, 0, 1} << 7 << 0x3F8;
    }
    void resetOutputs()
    {
        QFETCH(QVector<int>, idle);
        QFETCH(int, out4);
        QFETCH(int, expected);
        // The device path does not exist; construction still computes the image without a board.
        const SysParam p = params(idle, out4);
        ControlPort port(QStringLiteral("/nonexistent/tty"), &p);
        // Only the low ten bits hold outputs, so any higher bits of the image are masked off.
        QCOMPARE(port.outputImage() & 0x3FF, expected);
        // Published at construction: the wanted word is the image.
        QCOMPARE(port.ioThread()->wantedOutputs(), port.outputImage());
    }

    // A logical on flips the bit away from its idle level: the clamp on with idle 0 sets bit 0,
    // and with idle 1 clears it. A mirrored output copies the source's resulting bit into bit 3.
    // Output 9, at bit 8, inherits idle 1 from output 5, so switching it on turns 0x3F0 into
    // 0x2F0.
    void setOutput_data()
    {
        QTest::addColumn<QVector<int>>("idle");
        QTest::addColumn<int>("out4");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("expected");
        QTest::newRow("clamp cut, break idle") << QVector<int>{0, 0, 0, 0, 0} << 0 << 0 << true << 0x001;
        QTest::newRow("clamp cut, close idle") << QVector<int>{1, 0, 0, 0, 0} << 0 << 0 << true << 0x000;
        QTest::newRow("clamp off, close idle") << QVector<int>{1, 0, 0, 0, 0} << 0 << 0 << false << 0x001;
        QTest::newRow("ejector mirrored to output 4") << QVector<int>{0, 0, 0, 0, 0} << 2 << 1 << true << 0x00A;
        QTest::newRow("ejector mirrored, close idle") << QVector<int>{0, 1, 0, 0, 0} << 2 << 1 << true << 0x000;
        QTest::newRow("alarm not mirrored when output 4 repeats clamp")
            << QVector<int>{0, 0, 0, 0, 0} << 1 << 2 << true << 0x004;
        QTest::newRow("output 9 uses output 5's idle level") << QVector<int>{0, 0, 0, 0, 1} << 0 << 8 << true << 0x2F0;
        // Index 10 is past the ten outputs and leaves the image unchanged.
        QTest::newRow("index out of range ignored") << QVector<int>{0, 0, 0, 0, 0} << 0 << 10 << true << 0x000;
    }
    void setOutput()
    {
        QFETCH(QVector<int>, idle);
        QFETCH(int, out4);
        QFETCH(int, index);
        QFETCH(bool, on);
        QFETCH(int, expected);
        const SysParam p = params(idle, out4);
        ControlPort port(QStringLiteral("/nonexistent/tty"), &p);
        // Captured before SetOutput to show that the change stays local until it is published.
        const int before = port.ioThread()->wantedOutputs();
        port.SetOutput(index, on);
        QCOMPARE(port.outputImage() & 0x3FF, expected);
        // OutputBit is checked only for real indexes, and it must agree with the image bit.
        if (index < 10)
            QCOMPARE(port.OutputBit(index), bool((expected >> index) & 1));
        // Not published until PublishOutputs.
        QCOMPARE(port.ioThread()->wantedOutputs(), before);
    }

    // The constructor already published the reset image, so the first PublishOutputs has nothing
    // new and emits nothing. Two SetOutput calls then cost one signal, and lastPublished follows
    // the image.
    void publishEmitsOnlyOnChange()
    {
        const SysParam p = params();
        ControlPort port(QStringLiteral("/nonexistent/tty"), &p);
        QSignalSpy spy(&port, &ControlPort::sigIOChange);
        port.PublishOutputs();
        QCOMPARE(spy.count(), 0);
        port.SetOutput(0, true);
        port.SetOutput(1, true);
        port.PublishOutputs();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(port.ioThread()->wantedOutputs() & 0x3FF, 0x003);
        QCOMPARE(port.lastPublished(), port.outputImage());
        port.PublishOutputs();
        QCOMPARE(spy.count(), 1);
    }

    // A sequence of input words, each followed by CheckInputEdge for index 0..7 in order; the
    // edges found per word, as "index,index".
    void edges_data()
    {
        QTest::addColumn<int>("in4");
        QTest::addColumn<QVector<int>>("words");
        QTest::addColumn<QStringList>("edges");
        // Only rising edges count, and only once: the held 0x001 and the fall give nothing. 0x0A5
        // raises bits 0, 2, 5 and 7; 0x0FF then adds bits 1, 3, 4 and 6.
        QTest::newRow("rise, hold, fall, rise") << 0 << QVector<int>{0x001, 0x001, 0x000, 0x001}
                                                << QStringList{"0", "", "", "0"};
        QTest::newRow("several inputs at once") << 0 << QVector<int>{0x0A5, 0x0FF}
                                                << QStringList{"0,2,5,7", "1,3,4,6"};
        // Bits 8 and 9 lie outside indexes 0 to 7, the only ones the loop checks.
        QTest::newRow("inputs 9 and 10 are not examined") << 0 << QVector<int>{0x300} << QStringList{""};
        // An in4 value of n reports input 4 (bit 3) at index n − 1. With input 4 routed to the
        // door, input 2's own bit rising later gives no edge. With it routed to the ejector, 0x00C
        // reports index 2 and nothing at index 3.
        QTest::newRow("input 4 as safety door") << 2 << QVector<int>{0x008, 0x000, 0x002}
                                                << QStringList{"1", "", ""};
        QTest::newRow("input 4 as mould open") << 1 << QVector<int>{0x008, 0x001}
                                               << QStringList{"0", ""};
        QTest::newRow("input 4 as ejector back") << 3 << QVector<int>{0x00C} << QStringList{"2"};
    }
    void edges()
    {
        QFETCH(int, in4);
        QFETCH(QVector<int>, words);
        QFETCH(QStringList, edges);
        const SysParam p = params({0, 0, 0, 0, 0}, 0, in4, 1);  // no door rule here
        ControlPort port(QStringLiteral("/nonexistent/tty"), &p);
        // Each word is set directly on the thread, without a serial port, and is then scanned as
        // one pass.
        for (int w = 0; w < words.size(); ++w) {
            port.ioThread()->setInputWordForTests(words[w]);
            QStringList found;
            for (int k = 0; k < 8; ++k)
                if (port.CheckInputEdge(k))
                    found << QString::number(k);
            QCOMPARE(found.join(QLatin1Char(',')), edges[w]);
        }
    }

    // The alarm is output 3, at bit 2, and out4 = 3 mirrors it to bit 3. On machine type 0,
    // opening the door returns an on alarm to its idle level; with idle 1 that sets bits 2 and 3,
    // giving 0xC. Types 1 and 2 keep the alarm and never set doorReleased.
    void safetyDoor_data()
    {
        QTest::addColumn<int>("machine");
        QTest::addColumn<int>("alarmIdle");
        QTest::addColumn<int>("out4");
        QTest::addColumn<bool>("alarmOn");
        QTest::addColumn<int>("expectedAlarmBits");  // bits 2 and 3 of the image afterwards
        QTest::addColumn<bool>("released");
        QTest::newRow("alarm on lifted") << 0 << 0 << 0 << true << 0x0 << true;
        QTest::newRow("alarm on lifted with output 4") << 0 << 0 << 3 << true << 0x0 << true;
        QTest::newRow("alarm off stays off") << 0 << 0 << 0 << false << 0x0 << true;
        // With the alarm idle at "Close" the alarm is on at level 0; opening the door lifts it.
        QTest::newRow("inverted alarm lifted") << 0 << 1 << 3 << true << 0xC << true;
        QTest::newRow("inverted alarm off stays off") << 0 << 1 << 0 << false << 0x4 << true;
        QTest::newRow("two-colour machine: no rule") << 1 << 0 << 0 << true << 0x4 << false;
        QTest::newRow("turntable: no rule") << 2 << 0 << 3 << true << 0xC << false;
    }
    void safetyDoor()
    {
        QFETCH(int, machine);
        QFETCH(int, alarmIdle);
        QFETCH(int, out4);
        QFETCH(bool, alarmOn);
        QFETCH(int, expectedAlarmBits);
        QFETCH(bool, released);
        const SysParam p = params({0, 0, alarmIdle, 0, 0}, out4, 0, machine);
        ControlPort port(QStringLiteral("/nonexistent/tty"), &p);
        port.SetOutput(2, alarmOn);
        port.PublishOutputs();
        // Door closed (input 2 active) seen once, then opened.
        port.ioThread()->setInputWordForTests(0x002);
        // A full pass records the closed door as the previous level, so the later fall is seen as
        // an opening.
        for (int k = 0; k < 8; ++k)
            port.CheckInputEdge(k);
        QVERIFY(!port.doorReleased());
        port.ioThread()->setInputWordForTests(0x000);
        QSignalSpy spy(&port, &ControlPort::sigIOChange);
        // Index 1 carries the door, so its fall in this two-index pass triggers the rule.
        port.CheckInputEdge(0);
        port.CheckInputEdge(1);
        QCOMPARE(port.outputImage() & 0xC, expectedAlarmBits);
        QCOMPARE(port.doorReleased(), released);
        // Whatever changed is published at once.
        QCOMPARE(port.ioThread()->wantedOutputs(), port.outputImage());
        // A signal is expected only when an alarm that is on actually gets switched off. With the
        // alarm already off the image does not change, although the door still counts as released.
        const bool changed = alarmOn && released;
        QCOMPARE(spy.count(), changed ? 1 : 0);
        // The rule fires once per opening: the next pass finds the door already open.
        port.clearDoorReleased();
        // With the flag cleared, a pass over the still-open door must not release it again.
        for (int k = 0; k < 8; ++k)
            port.CheckInputEdge(k);
        QVERIFY(!port.doorReleased());
    }

    void statusLedsThroughTheGpioStandIn()
    {
        const QString lib = qEnvironmentVariable("MM_BIN_DIR") + QStringLiteral("/libLDIO_DLL.so");
        QVERIFY2(QFile::exists(lib), qPrintable(lib));
        QLibrary sim(lib);
        QVERIFY(sim.load());
        auto reset = reinterpret_cast<void (*)()>(sim.resolve("LdioSim_Reset"));
        auto lastValue = reinterpret_cast<int (*)(unsigned char)>(sim.resolve("LdioSim_LastValue"));
        QVERIFY(reset && lastValue);
        reset();
        QVERIFY(GpioLibrary::instance().load(lib));
        SetStatusLed(2, 1);
        SetStatusLed(1, 0);
        QCOMPARE(lastValue(2), 1);
        QCOMPARE(lastValue(1), 0);
        QCOMPARE(lastValue(0), -1);
        GpioLibrary::instance().reset();
        SetStatusLed(0, 1);  // unavailable: only logged
        QCOMPARE(lastValue(0), -1);
    }

    // Each row is one link or Modbus text, checked in all four language slots.
    void linkTextsInFourLanguages_data()
    {
        QTest::addColumn<const LangText *>("text");
        QTest::newRow("running") << &IoTexts::LinkRunning;
        QTest::newRow("port missing") << &IoTexts::LinkPortMissing;
        QTest::newRow("board silent") << &IoTexts::LinkBoardSilent;
        QTest::newRow("heartbeat") << &IoTexts::LinkHeartbeatStalled;
        QTest::newRow("stopped") << &IoTexts::LinkStopped;
        QTest::newRow("modbus listening") << &IoTexts::ModbusListening;
        QTest::newRow("modbus not listening") << &IoTexts::ModbusNotListening;
    }
    void linkTextsInFourLanguages()
    {
        QFETCH(const LangText *, text);
        // Four distinct, non-empty strings show that each language has its own text.
        QSet<QString> distinct;
        for (int l = 0; l < 4; ++l) {
            const QString t = Text(*text, l);
            QVERIFY(!t.isEmpty());
            distinct << t;
        }
        QCOMPARE(distinct.size(), 4);  // translated, not copied
        // Index 1 serves as the English reference. Every other language must carry the same number
        // of % signs, so arg() fills the same placeholders.
        const QString en = Text(*text, 1);
        for (int l : {0, 2, 3})
            QCOMPARE(Text(*text, l).count(QLatin1Char('%')), en.count(QLatin1Char('%')));
    }

    void linkStatusWithoutPort()
    {
        const SysParam p = params();
        // The device name points into the temporary directory at a file that is not there.
        ControlPort port(QDir::temp().filePath(QStringLiteral("no-such-board-tty")), &p);
        // Before StartIOThread the link reports the stopped text.
        QCOMPARE(port.linkStatusText(1), Text(IoTexts::LinkStopped, 1));
        port.StartIOThread();
        // The thread starts asynchronously, so QTRY polls until it runs. It keeps running without
        // an open port and names the missing device in its status text.
        QTRY_VERIFY(port.ioThread()->isRunning());
        QVERIFY(!port.ioThread()->portOpen());
        QTRY_COMPARE(port.linkStatusText(1), Text(IoTexts::LinkPortMissing, 1).arg(port.deviceName()));
    }
};

// GUILESS provides a QCoreApplication, whose event loop QTRY processes while it waits.
QTEST_GUILESS_MAIN(TestControlPort)
#include "tst_controlport.moc"
