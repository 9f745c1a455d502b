// The Modbus TCP server over 127.0.0.1 with an independent client (Python: raw sockets, and
// Debian's pymodbus for a standard master).
#include "common/logcapture.h"
#include "io/modbuscommands.h"
#include "io/modbusserver.h"
#include "io/peerallowlist.h"
#include "base/language.h"
#include "params/sysparam.h"
#include "platform/installsettings.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
QString clientScript()
{
    // The client script path is built from the MM_SOURCE_DIR environment variable, so the test
    // process needs that variable pointing at the source tree for any client call to start.
    return qEnvironmentVariable("MM_SOURCE_DIR") + QStringLiteral("/tests/io/mbclient.py");
}

// One MBAP frame: transaction id, protocol 0, length, unit, PDU.
QString adu(int tid, const QString &pduHex, int unit = 1)
{
    // Worked example: adu(0x1234, "0300960003") gives a 5-byte PDU, so the length field is 6 and
    // the result is "12340000000601" followed by "0300960003".
    const QByteArray pdu = QByteArray::fromHex(pduHex.toLatin1());
    QByteArray f;
    // The transaction id goes high byte first, then low byte. The two zero bytes are the protocol
    // id, which Modbus requires to be 0.
    f.append(char(tid >> 8)).append(char(tid & 0xFF)).append('\0').append('\0');
    // The MBAP length counts the unit byte as well as the PDU, hence the +1.
    const int len = pdu.size() + 1;
    f.append(char(len >> 8)).append(char(len & 0xFF)).append(char(unit)).append(pdu);
    // Frames travel as hex text because the client takes its frames as hex arguments and the
    // answers are compared as text lines. toHex yields lowercase, so expected answers are compared
    // in lowercase form.
    return QString::fromLatin1(f.toHex());
}

// Collects sigWriteChange on the GUI thread, the way the window receives it.
class WriteLog : public QObject {
public:
    explicit WriteLog(ModbusServer *s)
    {
        // The queued connection means the lambda runs only when this thread processes events.
        // Tests must therefore spin the loop (client(), QTRY_COMPARE, qWait) before they look at
        // changes.
        connect(s, &ModbusServer::sigWriteChange, this,
                [this](QList<int> a) { changes << a; }, Qt::QueuedConnection);
    }
    // Holds one entry per emitted sigWriteChange, each entry being the list of addresses that
    // signal carried.
    QList<QList<int>> changes;
};

// "key value" lines of the client as a map.
QMap<QString, double> figures(const QStringList &lines)
{
    // Splits each line at its first space: the first field is the key and the second is converted
    // to a number. A missing or non-numeric second field becomes 0, and a repeated key keeps its
    // last value, because QMap::insert replaces.
    QMap<QString, double> m;
    for (const QString &l : lines)
        m.insert(l.section(QLatin1Char(' '), 0, 0), l.section(QLatin1Char(' '), 1, 1).toDouble());
    return m;
}
} // namespace

// Every slot gets a fresh server from init() and loses it in cleanup(). Tests that need another
// configuration call startServer() again, which replaces the server made by init().
class TestModbusServer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ModbusServer> m_server;
    // Receives sigWriteChange from m_server. startServer() and cleanup() reset it before the
    // server, so no WriteLog outlives the server it is connected to.
    std::unique_ptr<WriteLog> m_log;

    static ModbusServerConfig local(const QStringList &writers = {QStringLiteral("127.0.0.1"),
                                                                  QStringLiteral("::1")})
    {
        ModbusServerConfig c;
        c.listenAddress = QStringLiteral("127.0.0.1");
        // Port 0 lets the system choose a free port. Tests read the real port back through
        // serverPort(), so runs never clash over a fixed port.
        c.port = 0;
        c.writePeers = writers;
        return c;
    }

    void startServer(const ModbusServerConfig &c)
    {
        m_log.reset();
        m_server = std::make_unique<ModbusServer>(c);
        QVERIFY(m_server->isListening());
        QVERIFY(m_server->serverPort() > 0);
        m_log = std::make_unique<WriteLog>(m_server.get());
        // What the window publishes after an OK verdict with 70 000 cycles counted.
        m_server->SetReadRegister(0, 1);
        m_server->SetReadRegisters(150, {1, 1, 1});
        m_server->SetReadRegister32(50, 70000);
        for (int a = 495; a < 500; ++a)
            m_server->SetReadRegister(a, uint16_t(a));
    }

    QStringList client(const QStringList &args, ModbusServer *server = nullptr)
    {
        QProcess p;
        // The first argument names the client mode and the server port is inserted right after it.
        // The optional server argument lets a test address a server other than m_server.
        QStringList all{clientScript(), args.first(),
                        QString::number((server ? server : m_server.get())->serverPort())};
        all << args.mid(1);
        p.start(QStringLiteral("/usr/bin/python3"), all);
        // The server answers from its own thread; the event loop keeps queued signals moving.
        QElapsedTimer t;
        t.start();
        // Waits for at most 20 s, alternating 20 ms of event processing with 20 ms of waiting for
        // the process. A plain blocking waitForFinished would stall delivery of the queued write
        // signals.
        while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(20);
        }
        // A client still running after the timeout is killed. Whatever it had printed is still
        // read below, so the comparison then fails on the missing lines instead of hanging.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Client stderr is reported only as a warning. Whether the test passes is decided by the
        // stdout lines the caller compares.
        if (!err.isEmpty())
            qWarning("client: %s", qPrintable(err));
        // Empty lines are dropped, so a client that prints nothing yields an empty list.
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void init() { startServer(local()); }
    void cleanup()
    {
        m_log.reset();
        m_server.reset();
    }

    void reads_data()
    {
        QTest::addColumn<QString>("pdu");
        QTest::addColumn<QString>("answer");  // response PDU, empty: no answer
        // Adjacent literals join into one PDU. "0300960003" is function 03, start 0x0096 = 150,
        // quantity 3, and the answer has byte count 6 followed by three registers of 1.
        QTest::newRow("verdict 150..152 after OK") << "03009600" "03" << "0306" "000100010001";
        QTest::newRow("32-bit counter, high word first") << "03003200" "02" << "0304" "00011170";
        QTest::newRow("last five registers") << "0301ef0005" << "030a" "01ef01f001f101f201f3";
        // Start 495 with quantity 10 reaches 504, which is beyond the last address. Together with
        // the "start at 500" row this shows 499 is the last readable address, and both rows get
        // exception 02 (0x83 is function 03 with the error bit set).
        QTest::newRow("495 for 10 crosses the end") << "0301ef000a" << "8302";
        QTest::newRow("start at 500") << "0301f40001" << "8302";
        // Quantities outside the Modbus range of 1..125 for function 03 get exception 03, while
        // exactly 125 is served in the row below.
        QTest::newRow("quantity 0") << "0300000000" << "8303";
        QTest::newRow("quantity 126") << "030000007e" << "8303";
        // 125 registers take 250 bytes, which is 0xfa. Only registers 0, 50 and 51 are non-zero
        // within 0..124, since the verdict registers at 150 lie beyond this range.
        QString all125 = QStringLiteral("03fa");  // registers 0..124 as set in startServer()
        for (int a = 0; a < 125; ++a)
            all125 += a == 0 || a == 50 ? QStringLiteral("0001") : a == 51 ? QStringLiteral("1170") : QStringLiteral("0000");
        QTest::newRow("quantity 125 is fine") << "030000007d" << all125;
        // One byte more than a read PDU needs is also answered with 03, so the PDU length has to
        // match exactly, not just be long enough.
        QTest::newRow("read with a stray byte") << "030000000100" << "8303";
        // Functions 04 and 06 are answered with exception 01, illegal function (0x84, 0x86).
        QTest::newRow("input registers not served") << "0400000001" << "8401";
        QTest::newRow("write single register not served") << "0600000001" << "8601";
    }
    void reads()
    {
        QFETCH(QString, pdu);
        QFETCH(QString, answer);
        const QStringList out = client({QStringLiteral("raw"), QStringLiteral("1"), adu(0x1234, pdu)});
        // The transaction id 0x1234 must come back unchanged in the answer frame.
        QCOMPARE(out, QStringList{adu(0x1234, answer)});
        // Reads, including refused ones, must never emit sigWriteChange.
        QVERIFY(m_log->changes.isEmpty());
    }

    void otherUnitsAreNotAnswered()
    {
        const QStringList out = client({QStringLiteral("raw"), QStringLiteral("2"),
                                        adu(7, QStringLiteral("0300000001"), 2),
                                        adu(8, QStringLiteral("0300000001"), 1)});
        // The unit 2 request gets no answer at all, yet the connection stays open: the unit 1
        // request after it on the same connection is still answered.
        QCOMPARE(out, QStringList{adu(8, QStringLiteral("03020001"))});
    }

    void writes_data()
    {
        QTest::addColumn<QString>("pdu");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("written");
        // Function 0x10 PDUs consist of start address, quantity, byte count and values. The answer
        // echoes the address and quantity, and written lists the addresses the change signal must
        // carry.
        QTest::newRow("clear counters: address 0") << "10000000010200" "01" << "1000000001" << QList<int>{0};
        QTest::newRow("switch group: address 1") << "10000100010200" "03" << "1000010001" << QList<int>{1};
        // Start 10, quantity 3, 6 bytes, values 0x000a, 0x000b, 0x000c: addresses 10..12 receive
        // 10..12.
        QTest::newRow("three registers ascending") << "10000a000306000a000b000c" << "10000a0003"
                                                   << QList<int>{10, 11, 12};
        // Addresses 499 and 500 cross the end of the table, giving exception 02 (0x90 is 0x10 with
        // the error bit set). Nothing may be stored, not even address 499.
        QTest::newRow("499 and 500") << "1001f30002040001" "0002" << "9002" << QList<int>{};
        // A byte count of 4 is followed by only two data bytes, so the frame is refused with 03.
        QTest::newRow("cut short: one value for two") << "100000000204" "0001" << "9003" << QList<int>{};
        QTest::newRow("byte count not twice the quantity") << "10000000010400010002" << "9003" << QList<int>{};
        QTest::newRow("quantity 0") << "100000000000" << "9003" << QList<int>{};
        // The byte count 0xf8 = 248 matches quantity 124, but only two data bytes follow. The
        // answer is still 03 and nothing is written.
        QTest::newRow("quantity 124, byte count 248, data cut") << "100000007cf80001" << "9003" << QList<int>{};
    }
    void writes()
    {
        QFETCH(QString, pdu);
        QFETCH(QString, answer);
        QFETCH(QList<int>, written);
        const QStringList out = client({QStringLiteral("raw"), QStringLiteral("1"), adu(0x0042, pdu)});
        QCOMPARE(out, QStringList{adu(0x0042, answer)});
        if (written.isEmpty()) {
            // The 50 ms wait gives a wrongly queued signal time to arrive before the log is
            // checked for being empty.
            QTest::qWait(50);
            QVERIFY(m_log->changes.isEmpty());
            uint16_t v = 0xFFFF;
            // GetWriteRegister starts from 0xFFFF here, so the check only passes if the call
            // really filled in the value.
            QVERIFY(m_server->GetWriteRegister(0, v));
            QCOMPARE(v, uint16_t(0));  // nothing stored
        } else {
            QTRY_COMPARE(m_log->changes.size(), 1);
            QCOMPARE(m_log->changes.first(), written);
            uint16_t v = 0;
            QVERIFY(m_server->GetWriteRegister(written.last(), v));
            // The last four hex digits of the PDU are the last value written. In the ascending
            // row, "000c" = 12 must be at address 12, and in the group row "0003" must be at
            // address 1.
            QCOMPARE(int(v), QString(pdu.right(4)).toInt(nullptr, 16));
        }
        // The tables stay apart: the read table did not move.
        QCOMPARE(m_server->readRegister(0), uint16_t(1));
        QCOMPARE(m_server->readRegister(1), uint16_t(0));
    }

    void severalRequestsInOneSegment()
    {
        // Three complete frames arrive in one segment. Each must be answered in order, with its
        // own transaction id, and only the write emits a change.
        const QString segment = adu(1, QStringLiteral("0300320002")) + adu(2, QStringLiteral("0300960003"))
                                + adu(3, QStringLiteral("10000000010200" "05"));
        const QStringList out = client({QStringLiteral("raw"), QStringLiteral("3"), segment});
        QCOMPARE(out, (QStringList{adu(1, QStringLiteral("030400011170")),
                                   adu(2, QStringLiteral("0306000100010001")),
                                   adu(3, QStringLiteral("1000000001"))}));
        QTRY_COMPARE(m_log->changes.size(), 1);
    }

    void requestSplitAcrossSegments()
    {
        const QString req = adu(9, QStringLiteral("0300320002"));
        // req.left(10) is five bytes, which cuts the seven-byte MBAP header in two. The server
        // must buffer the bytes until the frame is complete before answering.
        const QStringList out = client({QStringLiteral("raw"), QStringLiteral("2"), req.left(10), req.mid(10),
                                        adu(10, QStringLiteral("0300320001"))});
        QCOMPARE(out, (QStringList{adu(9, QStringLiteral("030400011170")), adu(10, QStringLiteral("03020001"))}));
    }

    void clientsAtOnce()
    {
        const QStringList out = client({QStringLiteral("parallel"), QStringLiteral("5")});
        QCOMPARE(out.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(out[i], QStringLiteral("%1 %2").arg(i).arg(adu(0x100 + i, QStringLiteral("030400011170"))));
    }

    void garbageNeverChangesRegisters_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<bool>("closed");
        // A length of 0x00ff = 255 is more than a Modbus TCP frame can carry, so the connection is
        // expected to be closed.
        QTest::newRow("impossible length") << "0001000000ff0110000000010200" "01" << true;
        // A length of 1 covers only the unit byte and leaves no function code, which also closes
        // the connection.
        QTest::newRow("length 1") << "00010000000101" << true;
        // A frame with protocol id 7 is not Modbus, yet the connection stays open; only the write
        // must not happen.
        QTest::newRow("not Modbus (protocol 7)") << "0001000700090110000000010200" "01" << false;
        QByteArray noise(600, '\0');
        // A fixed seed makes the noise the same on every run, so a failure can be repeated.
        QRandomGenerator rng(20261213);
        for (char &c : noise)
            c = char(rng.bounded(256));
        // Bytes 4..5 form the header length 0x0020 = 32, which makes the server treat the noise as
        // a frame instead of rejecting the first header outright.
        noise[4] = 0;   // a plausible first header, so the stream is parsed a while
        noise[5] = 0x20;
        QTest::newRow("random bytes") << QString::fromLatin1(noise.toHex()) << true;
    }
    void garbageNeverChangesRegisters()
    {
        QFETCH(QString, bytes);
        QFETCH(bool, closed);
        const QStringList out = client({QStringLiteral("raw"), QStringLiteral("1"), bytes});
        QCOMPARE(out.contains(QStringLiteral("closed")), closed);
        QTest::qWait(50);
        QVERIFY(m_log->changes.isEmpty());
        for (int a = 0; a < ModbusServer::kRegisters; ++a) {
            // v starts at 1, so an address whose value is not filled in fails the comparison just
            // as a changed register would.
            uint16_t v = 1;
            m_server->GetWriteRegister(a, v);
            QCOMPARE(v, uint16_t(0));
        }
        // The server still serves others.
        QCOMPARE(client({QStringLiteral("raw"), QStringLiteral("1"), adu(5, QStringLiteral("0300000001"))}),
                 QStringList{adu(5, QStringLiteral("03020001"))});
    }

    void writesOnlyFromAllowedPeers()
    {
        startServer(local({QStringLiteral("192.0.2.7")}));
        const QStringList out = client({QStringLiteral("raw"), QStringLiteral("2"),
                                        adu(1, QStringLiteral("10000000010200" "01")),
                                        adu(2, QStringLiteral("0300000001"))});
        // The refused write gets exception 01, and the read after it is answered normally.
        QCOMPARE(out, (QStringList{adu(1, QStringLiteral("9001")), adu(2, QStringLiteral("03020001"))}));
        QCOMPARE(m_server->refusedWrites(), uint64_t(1));
        QTest::qWait(50);
        QVERIFY(m_log->changes.isEmpty());
        uint16_t v = 7;
        QVERIFY(m_server->GetWriteRegister(0, v));
        QCOMPARE(v, uint16_t(0));
    }

    void standardMasterAndTheTwoCommands()
    {
        // Five group directories make 0..4 the valid group indexes, and group 2 is current.
        QTemporaryDir dir;  // five groups: indexes 0..4
        for (const char *g : {"a", "b", "c", "d", "e"})
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("paraGroup/") + QLatin1String(g)));
        SysParam p = initialSysParam();
        p.paramGroupIndex = 2;
        ModbusCommands commands(m_server.get(), &p, dir.path());
        QSignalSpy clear(&commands, &ModbusCommands::sigClearCounters);
        QSignalSpy group(&commands, &ModbusCommands::sigSwitchParamGroup);

        // The standard master reads the 32-bit counter as two registers, 1 and 4464, which
        // together are 70000.
        QCOMPARE(client({QStringLiteral("pymodbus-read"), QStringLiteral("50"), QStringLiteral("2")}),
                 QStringList{QStringLiteral("values 1 4464")});
        QCOMPARE(client({QStringLiteral("pymodbus-read"), QStringLiteral("495"), QStringLiteral("10")}),
                 QStringList{QStringLiteral("exception 2")});

        QCOMPARE(client({QStringLiteral("pymodbus-write"), QStringLiteral("0"), QStringLiteral("1")}),
                 QStringList{QStringLiteral("ok 0 1")});
        QTRY_COMPARE(clear.count(), 1);
        QCOMPARE(group.count(), 0);

        // The current group: nothing happens. (Commands from one peer are a second apart.)
        QTest::qWait(ModbusCommands::kCommandIntervalMs + 50);
        // Writing 2 to address 1 names the current group. The value is still stored and reported
        // through sigWriteChange, which is why the log reaches 2, but no switch is signalled.
        QCOMPARE(client({QStringLiteral("pymodbus-write"), QStringLiteral("1"), QStringLiteral("2")}),
                 QStringList{QStringLiteral("ok 1 1")});
        QTRY_COMPARE(m_log->changes.size(), 2);
        QTest::qWait(20);
        QCOMPARE(group.count(), 0);

        // Both commands in one request, delivered in address order.
        QTest::qWait(ModbusCommands::kCommandIntervalMs + 50);
        // Writing 9 to address 0 and 4 to address 1 gives one clear and a switch to group 4. Per
        // the comment above, the clear is handled first.
        QCOMPARE(client({QStringLiteral("pymodbus-write"), QStringLiteral("0"), QStringLiteral("9"),
                         QStringLiteral("4")}),
                 QStringList{QStringLiteral("ok 0 2")});
        QTRY_COMPARE(group.count(), 1);
        QCOMPARE(group.first().first().toInt(), 4);
        QCOMPARE(clear.count(), 2);

        // An index that names no group: exception 03, nothing stored, no command, not even the
        // clear written beside it.
        LogCapture log;
        for (const QStringList &values : {QStringList{QStringLiteral("5")}, QStringList{QStringLiteral("65535")},
                                          QStringList{QStringLiteral("0"), QStringLiteral("7")}}) {
            // A single value is written to address 1 alone. A pair starts at address 0, so the
            // clear is written together with the bad index 7.
            const int first = values.size() == 1 ? 1 : 0;
            QCOMPARE(client(QStringList{QStringLiteral("pymodbus-write"), QString::number(first)} + values),
                     QStringList{QStringLiteral("exception 3")});
        }
        QTest::qWait(50);
        // The log stays at 3 changes and register 1 still holds 4, so the refused writes stored
        // nothing.
        QCOMPARE(m_log->changes.size(), 3);
        QCOMPARE(group.count(), 1);
        QCOMPARE(clear.count(), 2);
        uint16_t v = 0;
        QVERIFY(m_server->GetWriteRegister(1, v));
        QCOMPARE(v, uint16_t(4));
        // Each of the three refusals logs the group count of 5.
        QCOMPARE(log.lines().filter(QStringLiteral("refused: 5 parameter group(s)")).size(), 3);
    }

    // Commands (writes that act) are taken at most once a second per peer: a second one within
    // the second gets exception 06 and is counted, nothing is stored and nothing reaches this
    // thread; another peer, or the same one a second later, is taken. Writes of addresses
    // without an action are not limited.
    void commandsOncePerSecondPerPeer_data()
    {
        QTest::addColumn<QString>("secondPeer");
        QTest::addColumn<int>("secondAddress");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("answer");
        QTest::addRow("same peer, clear again at once") << "127.0.0.1" << 0 << 0 << "exception 6";
        QTest::addRow("same peer, group switch at once") << "127.0.0.1" << 1 << 0 << "exception 6";
        QTest::addRow("same peer, clear 0.6 s later") << "127.0.0.1" << 0 << 600 << "exception 6";
        QTest::addRow("another peer at once") << "127.0.0.2" << 0 << 0 << "ok";
        QTest::addRow("same peer a second later") << "127.0.0.1" << 0 << ModbusCommands::kCommandIntervalMs + 50
                                                  << "ok";
        QTest::addRow("same peer, register without action") << "127.0.0.1" << 10 << 0 << "ok";
    }
    void commandsOncePerSecondPerPeer()
    {
        QFETCH(QString, secondPeer);
        QFETCH(int, secondAddress);
        QFETCH(int, waitMs);
        QFETCH(QString, answer);
        // Both loopback addresses may write, so the "another peer" row can write from 127.0.0.2.
        startServer(local({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}));
        // Two groups with 0 current make a write of 1 to address 1 a real switch, which is
        // signalled.
        QTemporaryDir dir;  // groups 0 and 1
        for (const char *g : {"a", "b"})
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("paraGroup/") + QLatin1String(g)));
        SysParam p = initialSysParam();
        p.paramGroupIndex = 0;
        ModbusCommands commands(m_server.get(), &p, dir.path());
        QSignalSpy clear(&commands, &ModbusCommands::sigClearCounters);
        QSignalSpy group(&commands, &ModbusCommands::sigSwitchParamGroup);
        QSignalSpy refusedReport(&commands, &ModbusCommands::sigCommandsRefused);

        QCOMPARE(client({QStringLiteral("write-from"), QStringLiteral("127.0.0.1"), QStringLiteral("0"),
                         QStringLiteral("1")}),
                 QStringList{QStringLiteral("ok")});
        QTRY_COMPARE(clear.count(), 1);
        if (waitMs > 0)
            QTest::qWait(waitMs);
        QCOMPARE(client({QStringLiteral("write-from"), secondPeer, QString::number(secondAddress),
                         QStringLiteral("1")}),
                 QStringList{answer});
        const bool taken = answer == QLatin1String("ok");
        // The result of writesCommand decides whether the second write counts as a taken command.
        // Address 10 writes a plain register and is not counted.
        const bool isCommand = ModbusCommands::writesCommand(secondAddress, 1);
        QTest::qWait(50);
        QCOMPARE(clear.count(), 1 + (taken && secondAddress == 0 ? 1 : 0));
        QCOMPARE(group.count(), taken && secondAddress == 1 ? 1 : 0);
        QCOMPARE(commands.commandsTaken(), uint64_t(1 + (taken && isCommand ? 1 : 0)));
        QCOMPARE(commands.commandsRefused(), uint64_t(taken ? 0 : 1));
        uint16_t stored = 7;
        QVERIFY(m_server->GetWriteRegister(1, stored));
        // Register 1 holds 1 only when a group switch was taken. A refused switch leaves it at 0.
        QCOMPARE(stored, uint16_t(taken && secondAddress == 1 ? 1 : 0));
        // The refusals are told once, as a count, when the report is due.
        commands.TimerReportRefused();
        QCOMPARE(refusedReport.count(), taken ? 0 : 1);
        if (!taken)
            QCOMPARE(refusedReport.first().first().toInt(), 1);
        // A second report straight after the first emits nothing, so every refusal is reported
        // once.
        commands.TimerReportRefused();
        QCOMPARE(refusedReport.count(), taken ? 0 : 1);
    }

    // A client writing clear-counters as fast as the answers come back: one command a second is
    // taken, every other write is answered busy, and one report counts them all.
    void commandFloodReachesThisThreadOnceASecond()
    {
        QTemporaryDir dir;
        SysParam p = initialSysParam();
        ModbusCommands commands(m_server.get(), &p, dir.path());
        QSignalSpy clear(&commands, &ModbusCommands::sigClearCounters);
        QSignalSpy refusedReport(&commands, &ModbusCommands::sigCommandsRefused);
        // The flood arguments are the peer, address 0 and a duration of 2.5 s. The client's output
        // lines are read back as counts.
        const QMap<QString, double> f = figures(client({QStringLiteral("command-flood"), QStringLiteral("127.0.0.1"),
                                                        QStringLiteral("0"), QStringLiteral("2.5")}));
        qInfo("command flood for 2.5 s: %.0f sent, %.0f taken, %.0f busy, %.0f other", f.value("sent"),
              f.value("ok"), f.value("busy"), f.value("other"));
        QVERIFY(f.value("sent") >= 100);
        QCOMPARE(f.value("other"), 0.0);
        // Over 2.5 s, one command a second allows takes at about 0 s, 1 s and 2 s, which is three.
        // The lower bound of 2 leaves room for timing.
        QVERIFY(f.value("ok") >= 2 && f.value("ok") <= 3);
        // Every write sent is either taken or answered busy, with no third kind of answer.
        QCOMPARE(f.value("ok") + f.value("busy"), f.value("sent"));
        QTest::qWait(50);
        QCOMPARE(double(clear.count()), f.value("ok"));
        QCOMPARE(double(commands.commandsRefused()), f.value("busy"));
        commands.TimerReportRefused();
        QCOMPARE(refusedReport.count(), 1);
        // One report carries the whole busy count as its first argument.
        QCOMPARE(double(refusedReport.first().first().toInt()), f.value("busy"));
    }

    // 200 connections from 25 peers (127.0.0.2 .. 127.0.0.26, 8 each), each reading once and
    // then staying open without a word, while a client on 127.0.0.1 keeps reading: every
    // newcomer is answered, the reader always, and the table keeps its newest connections.
    // A reader that polls slowly is the longest-idle connection while the others arrive; it is
    // still kept, its peer holding one connection where the others hold several.
    void manyIdlePeersNeverLockOutAReader_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("minReads");
        QTest::newRow("reading every 5 ms") << "0.005" << 20;
        QTest::newRow("reading every 0.5 s") << "0.5" << 2;
    }
    void manyIdlePeersNeverLockOutAReader()
    {
        QFETCH(QString, period);
        QFETCH(int, minReads);
        LogCapture log;
        const QMap<QString, double> f =
            figures(client({QStringLiteral("flood"), QStringLiteral("200"), QStringLiteral("25"), period}));
        qInfo("connections attempted %g, answered %g, open at the end %g; reader: %g of %g reads "
              "answered, worst %g ms",
              f.value("attempted"), f.value("answered"), f.value("open_at_end"), f.value("good_answered"),
              f.value("good_reads"), f.value("good_worst_ms"));
        // 200 idle connections plus the reader give the 201 accepted connections checked below.
        QCOMPARE(f.value("attempted"), 200.0);
        QCOMPARE(f.value("answered"), 200.0);
        QVERIFY(f.value("good_reads") >= minReads);
        QCOMPARE(f.value("good_answered"), f.value("good_reads"));
        // The reader and the 31 newest; no peer above its limit.
        QCOMPARE(f.value("open_at_end"), 31.0);
        QVERIFY(f.value("max_open_per_peer") <= 8);

        QTRY_COMPARE(m_server->connectionStats().open, 0);  // the client has gone
        const ModbusServer::ConnectionStats st = m_server->connectionStats();
        QCOMPARE(st.accepted, uint64_t(201));
        // Of the 200 idle connections, 31 remain open, so 169 were closed to make room.
        QCOMPARE(st.closedTableFull, uint64_t(200 - 31));
        // Each peer opens exactly 8 connections, which is within the default limit of 8, so none
        // is closed for the peer limit.
        QCOMPARE(st.closedPeerLimit, uint64_t(0));
        QCOMPARE(st.closedIdle, uint64_t(0));

        // Logged one by one up to the limit, the rest counted in one line when the server ends.
        const QStringList made = log.lines().filter(QStringLiteral("room made for 127.0.0."));
        // Only the first 20 closings are logged one by one.
        QCOMPARE(made.size(), 20);
        QVERIFY(made.first().contains(QStringLiteral("table of 32 full")));
        // Destroying the server emits the summary line counted next.
        m_server.reset();
        const QStringList told = log.lines().filter(QStringLiteral("more connections closed"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("modbus: 181 more")), qPrintable(told.first()));  // 201 - 20
    }

    // One peer over its limit loses its own longest-idle connections; its newest are kept.
    void peerLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("opened");
        QTest::newRow("the 9th of 8") << 8 << 9;
        QTest::newRow("5 of 2") << 2 << 5;
        QTest::newRow("within the limit") << 8 << 8;
    }
    void peerLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, opened);
        ModbusServerConfig c = local();
        c.maxConnectionsPerPeer = limit;
        startServer(c);
        LogCapture log;
        const QStringList out = client({QStringLiteral("hold"), QStringLiteral("127.0.0.5"),
                                        QString::number(opened), QStringLiteral("0.1")});
        QStringList expected;
        for (int i = 0; i < opened; ++i)
            expected << QStringLiteral("open %1 answered").arg(i);
        // Worked example: 5 connections with a limit of 2 give 3 dropped. Probes 0..2, the oldest
        // connections, find their connection closed, while probes 3 and 4 are answered.
        const int dropped = std::max(0, opened - limit);
        for (int i = 0; i < opened; ++i)
            expected << QStringLiteral("probe %1 %2").arg(i).arg(i < dropped ? "closed" : "answered");
        QCOMPARE(out, expected);
        // The counter and the log lines must both equal the number dropped, and both are 0 in the
        // "within the limit" row.
        QCOMPARE(m_server->connectionStats().closedPeerLimit, uint64_t(dropped));
        QCOMPARE(log.lines().filter(QStringLiteral("connection of 127.0.0.5 closed (peer limit of %1 connections").arg(limit)).size(),
                 dropped);
    }

    // A connection without a request for the idle timeout is closed; one inside it is kept.
    void idleTimeout_data()
    {
        QTest::addColumn<double>("silence");
        QTest::addColumn<QString>("probe");
        QTest::newRow("0.3 s of 1 s") << 0.3 << "answered";
        QTest::newRow("2 s of 1 s") << 2.0 << "closed";
    }
    void idleTimeout()
    {
        QFETCH(double, silence);
        QFETCH(QString, probe);
        ModbusServerConfig c = local();
        // A 1 s timeout makes 2 s of silence close both connections, while 0.3 s keeps them.
        c.idleTimeoutSec = 1;
        startServer(c);
        LogCapture log;
        const QStringList out = client({QStringLiteral("hold"), QStringLiteral("127.0.0.1"), QStringLiteral("2"),
                                        QString::number(silence)});
        QCOMPARE(out, (QStringList{QStringLiteral("open 0 answered"), QStringLiteral("open 1 answered"),
                                   "probe 0 " + probe, "probe 1 " + probe}));
        const bool closed = probe == QLatin1String("closed");
        // Both idle connections must be counted and logged, or neither of them.
        QCOMPARE(m_server->connectionStats().closedIdle, uint64_t(closed ? 2 : 0));
        QCOMPARE(log.lines().filter(QStringLiteral("closed (no request for 1 s)")).size(), closed ? 2 : 0);
    }

    void portInUseLeavesTheTablesWorking()
    {
        ModbusServerConfig c = local();
        // Reusing the port the first server holds makes listening fail.
        c.port = m_server->serverPort();
        ModbusServer second(c);
        QVERIFY(!second.isListening());
        // Even without listening, the register tables can be set and read.
        second.SetReadRegister(3, 33);
        QCOMPARE(second.readRegister(3), uint16_t(33));
        second.SetReadRegister(500, 1);  // beyond the table: ignored
        QCOMPARE(second.readRegister(500), uint16_t(0));
        uint16_t v = 99;
        // An address outside the table makes GetWriteRegister return false and leaves v as it was
        // (99).
        QVERIFY(!second.GetWriteRegister(500, v));
        QCOMPARE(v, uint16_t(99));
        QCOMPARE(second.statusText(1), QStringLiteral("Modbus server cannot listen on port %1").arg(c.port));
    }

    void allowList_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("allowed");
        const QStringList def{QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
        QTest::newRow("loopback v4") << def << "127.0.0.1" << true;
        QTest::newRow("loopback v6") << def << "::1" << true;
        // An IPv4 peer seen as an IPv4-mapped IPv6 address still matches its IPv4 entry.
        QTest::newRow("v4 seen through a v6 socket") << def << "::ffff:127.0.0.1" << true;
        QTest::newRow("other host") << def << "192.168.1.20" << false;
        QTest::newRow("other loopback address") << def << "127.0.0.2" << false;
        QTest::newRow("subnet") << QStringList{QStringLiteral("192.168.1.0/24")} << "192.168.1.20" << true;
        QTest::newRow("outside subnet") << QStringList{QStringLiteral("192.168.1.0/24")} << "192.168.2.20" << false;
        QTest::newRow("bad entries ignored") << QStringList{QStringLiteral("host.example"), QStringLiteral("1.2.3.4/99"), QStringLiteral("10.0.0.1")}
                                             << "10.0.0.1" << true;
        // An empty list allows no one, not even loopback.
        QTest::newRow("empty list allows nobody") << QStringList{} << "127.0.0.1" << false;
    }
    void allowList()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, peer);
        QFETCH(bool, allowed);
        QCOMPARE(PeerAllowList(entries).allows(QHostAddress(peer)), allowed);
    }

    void settingsFromInstallIni()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            QFile f(dir.filePath(QStringLiteral("install.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // writePeers is one quoted string with comma-separated entries, which comes back split
            // and trimmed.
            f.write("[modbus]\nport=1502\nlistenAddress=127.0.0.1\nwritePeers=\"10.1.2.3, 10.1.2.0/24\"\n"
                    "idleTimeoutSec=5\nmaxConnectionsPerPeer=3\n");
        }
        const ModbusServerConfig c = ModbusServerConfig::fromInstallSettings(InstallSettings(dir.path()));
        QCOMPARE(c.port, 1502);
        QCOMPARE(c.listenAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.writePeers, (QStringList{QStringLiteral("10.1.2.3"), QStringLiteral("10.1.2.0/24")}));
        QCOMPARE(c.idleTimeoutSec, 5);
        QCOMPARE(c.maxConnectionsPerPeer, 3);
        // A directory without install.ini gives every default, including 502, the standard Modbus
        // TCP port.
        const ModbusServerConfig d = ModbusServerConfig::fromInstallSettings(InstallSettings(dir.filePath("none")));
        QCOMPARE(d.port, 502);
        QCOMPARE(d.listenAddress, QStringLiteral("any"));
        QCOMPARE(d.writePeers, (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("::1")}));
        QCOMPARE(d.idleTimeoutSec, 60);
        QCOMPARE(d.maxConnectionsPerPeer, 8);
        // Values that cannot be a time or a count give the defaults.
        {
            QFile f(dir.filePath(QStringLiteral("install.ini")));
            // Truncate replaces the earlier contents, so only the two invalid values remain in the
            // file.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[modbus]\nidleTimeoutSec=0\nmaxConnectionsPerPeer=many\n");
        }
        const ModbusServerConfig e = ModbusServerConfig::fromInstallSettings(InstallSettings(dir.path()));
        QCOMPARE(e.idleTimeoutSec, 60);
        QCOMPARE(e.maxConnectionsPerPeer, 8);
        // ... and are named as unreadable.
        QCOMPARE(InstallSettings(dir.path()).problems(),
                 (QStringList{"modbus/idleTimeoutSec=0", "modbus/maxConnectionsPerPeer=many"}));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestModbusServer)
#include "tst_modbusserver.moc"
