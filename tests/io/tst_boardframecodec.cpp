// The board frame codec on byte streams: split frames, bad checksums, wrong trailers, garbage,
// overflow of the 1024-byte buffer.
#include "io/boardframecodec.h"

#include <QByteArray>
#include <QList>
#include <QtTest>

namespace {
// A status frame as the board sends it, built by hand (not with the codec under test).
QByteArray status(int inputs, int outputs)
{
    // Builds the layout the codec checks: head 0x5F, type 2, inputs and outputs as little-endian
    // 16-bit values, a checksum that is the low byte of the sum of the first six bytes, and
    // trailer 0xF5. For status(1, 5) the sum is 0x5F + 2 + 1 + 5 = 0x67.
    QByteArray f(8, '\0');
    f[0] = char(0x5F);
    f[1] = char(2);
    f[2] = char(inputs & 0xFF);
    f[3] = char((inputs >> 8) & 0xFF);
    f[4] = char(outputs & 0xFF);
    f[5] = char((outputs >> 8) & 0xFF);
    unsigned s = 0;
    for (int i = 0; i < 6; ++i)
        s += uint8_t(f[i]);
    f[6] = char(s & 0xFF);
    f[7] = char(0xF5);
    return f;
}

// The status layout is used only to place the word: its low half lands in bytes 2 and 3 and its
// high half in bytes 4 and 5, so 0x12345678 becomes 78 56 34 12. The type is then overwritten, and
// because byte 1 is part of the sum, the checksum must be computed again.
QByteArray aux(int type, uint32_t word)
{
    QByteArray f = status(int(word & 0xFFFF), int(word >> 16));
    f[1] = char(type);
    unsigned s = 0;
    for (int i = 0; i < 6; ++i)
        s += uint8_t(f[i]);
    f[6] = char(s & 0xFF);
    return f;
}

QByteArray badSum(QByteArray f)
{
    // The uint8_t arithmetic wraps 0xFF to 0x00, so the checksum byte always differs from the
    // correct one. The frame is taken by value, so the caller's good copy stays usable.
    f[6] = char(uint8_t(f[6]) + 1);
    return f;
}

// "type:inputs:outputs" per frame, inputs/outputs as the codec decodes them.
QString decodeAll(BoardFrameCodec &codec, const QList<QByteArray> &chunks)
{
    // Frames are drained after every read, so the string lists them in the order they complete
    // across reads.
    QStringList out;
    BoardFrameCodec::BoardFrame f;
    QList<QByteArray> reads = chunks;
    if (reads.isEmpty())
        reads << QByteArray();  // parse what is held
    for (const QByteArray &c : reads) {
        codec.append(reinterpret_cast<const uint8_t *>(c.constData()), c.size());
        // Status frames print inputs and outputs in hex. Every other type, including ones other
        // than 3 and 4, prints its decimal type and the whole word in hex, for example 3:12345678.
        while (codec.next(f))
            out << (f.type == 2 ? QStringLiteral("s:%1:%2").arg(f.inputs(), 0, 16).arg(f.outputs(), 0, 16)
                                : QStringLiteral("%1:%2").arg(f.type).arg(f.word(), 0, 16));
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestBoardFrameCodec : public QObject {
    Q_OBJECT
private slots:
    // Host frames are six bytes: head, command, value low byte, value high byte, checksum and
    // trailer. The expected checksums are the low byte of the sum of the first four bytes; for the
    // wrap row, 0x5F + 0x01 + 0xFF + 0xFF = 0x25E, kept as 0x5E.
    void hostFrames_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("poll") << 2 << 0 << QByteArray::fromHex("5f020000" "61" "f5");
        QTest::newRow("set outputs 0x3ff") << 1 << 0x3FF << QByteArray::fromHex("5f01ff03" "62" "f5");
        QTest::newRow("aux A") << 3 << 0 << QByteArray::fromHex("5f030000" "62" "f5");
        QTest::newRow("aux B") << 4 << 0 << QByteArray::fromHex("5f040000" "63" "f5");
        QTest::newRow("checksum wraps") << 1 << 0xFFFF << QByteArray::fromHex("5f01ffff" "5e" "f5");
    }
    void hostFrames()
    {
        QFETCH(int, command);
        QFETCH(int, value);
        QFETCH(QByteArray, expected);
        uint8_t out[6];
        BoardFrameCodec::encodeHostFrame(uint8_t(command), uint16_t(value), out);
        // Comparing hex strings makes a mismatch print readable bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 6).toHex(), expected.toHex());
    }

    // Each row gives the reads fed one after another, the frames as decodeAll prints them, and how
    // many bytes the codec still holds at the end.
    void streams_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<int>("pending");

        const QByteArray a = status(0x001, 0x005);
        const QByteArray b = status(0x3FF, 0x000);
        QTest::newRow("one frame") << QList<QByteArray>{a} << "s:1:5" << 0;
        QTest::newRow("split 3+5") << QList<QByteArray>{a.left(3), a.mid(3)} << "s:1:5" << 0;
        QTest::newRow("byte by byte") << [&] {
            QList<QByteArray> l;
            for (char c : a + b)
                l << QByteArray(1, c);
            return l;
        }() << "s:1:5 s:3ff:0" << 0;
        // The bad frame's head matches but its checksum fails, so the scan moves on one byte at a
        // time until it reaches b at offset 8, all within one read.
        QTest::newRow("bad checksum then good frame in one read")
            << QList<QByteArray>{badSum(a) + b} << "s:3ff:0" << 0;
        QTest::newRow("wrong trailer then good frame")
            << QList<QByteArray>{a.left(7) + QByteArray(1, char(0xF4)) + b} << "s:3ff:0" << 0;
        // The final aa bb stay held because fewer than eight bytes cannot be checked as a frame.
        // The loose 5F bytes before and between must not hide the real frames.
        QTest::newRow("garbage before, between, after")
            << QList<QByteArray>{QByteArray::fromHex("00ff5f5f12") + a + QByteArray::fromHex("5f02") + b
                                 + QByteArray::fromHex("aabb")}
            << "s:1:5 s:3ff:0" << 2;
        // Bytes 2 and 4 of the first frame are 0x5F. The frame matches at offset 0 and is consumed
        // whole, so the scan never restarts inside its payload.
        QTest::newRow("head byte inside payload resyncs")
            << QList<QByteArray>{status(0x05F, 0x05F) + a} << "s:5f:5f s:1:5" << 0;
        // 0xFFFF & 0x3FF = 0x3FF and 0xFC01 & 0x3FF = 0x001: the accessors drop the upper six
        // bits.
        QTest::newRow("only the low ten bits count")
            << QList<QByteArray>{status(0xFFFF, 0xFC01)} << "s:3ff:1" << 0;
        QTest::newRow("partial frame waits") << QList<QByteArray>{a + b.left(5)} << "s:1:5" << 5;
        QTest::newRow("aux replies little endian")
            << QList<QByteArray>{aux(3, 0x12345678) + aux(4, 0xCAFEBABE) + aux(9, 1)}
            << "3:12345678 4:cafebabe 9:1" << 0;
        // Every position fails because byte 7 is 0x5F, not 0xF5. The scan stops at offset 93, when
        // 7 bytes remain.
        QTest::newRow("pure garbage leaves under 8 bytes")
            << QList<QByteArray>{QByteArray(100, char(0x5F))} << "" << 7;
    }
    void streams()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, frames);
        QFETCH(int, pending);
        BoardFrameCodec codec;
        QCOMPARE(decodeAll(codec, chunks), frames);
        QCOMPARE(codec.pending(), pending);
    }

    // 1020 + 8 = 1028 bytes meet the 1024-byte buffer, so append reports 1024 kept and the last 4
    // frame bytes count as dropped. Parsing stops with fewer than eight bytes left, so 7 remain:
    // three noise bytes and the kept head 5F 02 02 00.
    void overflowDropsTheExcessAndRecovers()
    {
        BoardFrameCodec codec;
        // 1020 bytes of noise and one frame: only 4 bytes of the frame fit.
        QByteArray noise(1020, char(0x11));
        const QByteArray a = status(0x002, 0x000);
        const QByteArray first = noise + a;
        QCOMPARE(codec.append(reinterpret_cast<const uint8_t *>(first.constData()), first.size()), 1024);
        QCOMPARE(codec.droppedBytes(), uint64_t(4));
        QCOMPARE(decodeAll(codec, {}), QString());
        QVERIFY(codec.pending() < BoardFrameCodec::kBoardFrameSize);
        // The truncated frame head is resynchronised over; the next whole frame is taken.
        QCOMPARE(decodeAll(codec, {status(0x003, 0x001)}), QStringLiteral("s:3:1"));
        // The new frame follows the kept head. The scan skips the head byte by byte, takes the
        // whole frame at offset 7 and leaves nothing.
        QCOMPARE(codec.pending(), 0);
    }

    // 200 frames make 1600 bytes, more than the buffer holds, but no single read overflows it
    // because frames are drained after each read of at most 13 bytes. Output values wrap: for i =
    // 150, 1050 & 0x3FF = 0x1A.
    void remainderIsKeptAcrossAppends()
    {
        BoardFrameCodec codec;
        // Many frames split at every possible offset; each one is decoded exactly once.
        QStringList expected;
        QList<QByteArray> chunks;
        QByteArray stream;
        for (int i = 0; i < 200; ++i) {
            stream += status(i & 0x3FF, (i * 7) & 0x3FF);
            expected << QStringLiteral("s:%1:%2").arg(i & 0x3FF, 0, 16).arg((i * 7) & 0x3FF, 0, 16);
        }
        // Chunk sizes run 1, 2, and so on up to 13, then start over at 1, so frame boundaries fall
        // at many different offsets within a read.
        for (int pos = 0, step = 1; pos < stream.size(); pos += step, step = step % 13 + 1)
            chunks << stream.mid(pos, step);
        QCOMPARE(decodeAll(codec, chunks), expected.join(QLatin1Char(' ')));
    }
};

QTEST_APPLESS_MAIN(TestBoardFrameCodec)
#include "tst_boardframecodec.moc"
