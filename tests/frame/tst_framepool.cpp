// Frame buffers shared with readers: a kept frame never changes while its owner writes on, and
// buffers come back once their readers let go.
#include "frame/framepool.h"

#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

namespace {
constexpr int H = 48, W = 64;

// Writes a frame filled with value and makes it current.
void writeFrame(FramePool &pool, uchar value, int type = CV_8UC1)
{
    cv::Mat &m = pool.writable(H, W, type);
    m.setTo(cv::Scalar::all(value));
    pool.commit();
}

bool filledWith(const cv::Mat &m, uchar value)
{
    const uchar *p = m.data;
    for (size_t i = 0; i < m.total() * m.elemSize(); ++i)
        if (p[i] != value)
            return false;
    return true;
}
} // namespace

class TestFramePool : public QObject {
    Q_OBJECT

private slots:
    // A slot keeps every fifth frame until the next is kept; the engine keeps the last one.
    void keptFramesStayAndBuffersAreReused()
    {
        FramePool pool;
        cv::Mat slot, engine;
        uchar slotValue = 0;
        std::set<const uchar *> buffers;
        for (int i = 1; i <= 60; ++i) {
            writeFrame(pool, uchar(i));
            buffers.insert(pool.current().data);
            engine = pool.current();
            if (i % 5 == 0) {
                slot = pool.current();
                slotValue = uchar(i);
            }
            QVERIFY(filledWith(pool.current(), uchar(i)));
            if (!slot.empty())
                QVERIFY2(filledWith(slot, slotValue), qPrintable(QString("frame %1").arg(i)));
        }
        // Current, the one written before, the slot's and the engine's: a bounded set, no
        // allocation per frame.
        QVERIFY(buffers.size() <= 4);
        QVERIFY(pool.bufferCount() <= 4);
    }

    // Nothing committed: the current frame stays as it was.
    void uncommittedWriteLeavesCurrent()
    {
        FramePool pool;
        writeFrame(pool, 5);
        cv::Mat &next = pool.writable(H, W, CV_8UC1);
        QVERIFY(next.data != pool.current().data);
        next.setTo(9);
        QVERIFY(filledWith(pool.current(), 5));
    }

    // Another size or type: the new frame has it, a kept old frame is untouched.
    void sizeOrTypeChange()
    {
        FramePool pool;
        writeFrame(pool, 1);
        const cv::Mat kept = pool.current();
        writeFrame(pool, 2, CV_8UC4);
        QCOMPARE(pool.current().type(), CV_8UC4);
        QVERIFY(filledWith(pool.current(), 2));
        QVERIFY(filledWith(kept, 1));
        QCOMPARE(kept.type(), CV_8UC1);
    }

    // A reader on another thread checks its frame while the owner writes on, then lets go.
    void readerOnAnotherThread()
    {
        FramePool pool;
        writeFrame(pool, 100);
        cv::Mat handed = pool.current();
        std::atomic<bool> done{false};
        std::atomic<int> bad{0};
        std::thread reader([frame = std::move(handed), &done, &bad]() mutable {
            while (!done.load())
                if (!filledWith(frame, 100))
                    ++bad;
            frame.release();  // dropped on this thread
        });
        handed = cv::Mat();
        for (int i = 0; i < 2000; ++i)
            writeFrame(pool, uchar(i % 100));
        done = true;
        reader.join();
        QCOMPARE(bad.load(), 0);
        for (int i = 0; i < 10; ++i)
            writeFrame(pool, 1);
        QVERIFY(pool.bufferCount() <= 3);
    }

    void captureBufferBytes()
    {
        CaptureBuffer buffer;
        QCOMPARE(buffer.size(), size_t(0));
        QVERIFY(buffer.beginWrite(0) == nullptr);
        buffer.reset(16);
        QCOMPARE(buffer.bytes(), std::vector<uchar>(16, 0));
        uchar *p = buffer.beginWrite(16);
        std::fill(p, p + 16, uchar(3));
        QCOMPARE(buffer.bytes(), std::vector<uchar>(16, 0));  // not yet committed
        buffer.commit();
        QCOMPARE(buffer.bytes(), std::vector<uchar>(16, 3));
        QCOMPARE(buffer.frame().total(), size_t(16));
    }
};

QTEST_GUILESS_MAIN(TestFramePool)
#include "tst_framepool.moc"
