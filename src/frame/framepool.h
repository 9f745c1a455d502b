#pragma once

// Frame buffers that readers may keep after their owner moved on to the next frame.
//
// A frame is a cv::Mat with its own reference-counted allocation. Whoever keeps a copy of the
// Mat (a result picture waiting for the saver thread, the last tested frame) keeps the pixels as
// they were: the owner writes every new frame into a buffer that no copy refers to, reusing the
// buffers whose readers let go. In steady operation nothing is allocated and nothing copied.
//
// The pool itself belongs to one thread (the owner); copies of its frames may be dropped on any
// thread.

#include <opencv2/core.hpp>

#include <cstddef>
#include <mutex>
#include <vector>

class FramePool {
public:
    // A buffer of rows x cols x type (continuous) that nobody but the pool refers to; its
    // content is undefined. It becomes the current frame with commit(); until then the current
    // frame stays as it is.
    cv::Mat &writable(int rows, int cols, int type);
    void commit();
    // The newest committed frame (empty before the first). Copies of it share its pixels.
    const cv::Mat &current() const { return m_current; }
    // Buffers the pool owns or has lent (current, the one being written, spares).
    int bufferCount() const;

    // Whether any Mat other than m refers to m's allocation.
    static bool heldElsewhere(const cv::Mat &m);

private:
    static bool fits(const cv::Mat &m, int rows, int cols, int type);
    // Spares beyond this are dropped, those still held first (their readers free them).
    static constexpr int kMaxSpares = 6;

    cv::Mat m_current;
    cv::Mat m_next;
    std::vector<cv::Mat> m_spares;
};

// The bytes of a camera's newest frame (frameBytes of them) in a FramePool: the station polls
// into it, the detection run and the result pictures read frame().
//
// The station's thread owns the buffer (writes, frame(), data()). Another thread (the screen)
// takes the newest frame with shared(): a copy of the Mat header, made under a lock that
// commit() also takes for the moment of its swap, so nobody waits for more than that. The
// pixels it shares are never written again while it holds them.
class CaptureBuffer {
public:
    size_t size() const { return m_pool.current().total(); }
    const unsigned char *data() const { return m_pool.current().data; }
    // The current frame as a 1 x size() Mat sharing its pixels (empty before the first frame).
    // The owner's thread.
    const cv::Mat &frame() const { return m_pool.current(); }
    // The same from any thread.
    cv::Mat shared() const
    {
        std::lock_guard<std::mutex> lock(m_swap);
        return m_pool.current();
    }
    // A copy of the bytes.
    std::vector<unsigned char> bytes() const;
    // A frame of n zero bytes becomes current.
    void reset(size_t n);
    // Where the next frame of n bytes is written (nullptr for 0); commit() makes it current.
    unsigned char *beginWrite(size_t n);
    void commit()
    {
        std::lock_guard<std::mutex> lock(m_swap);
        m_pool.commit();
    }
    const FramePool &pool() const { return m_pool; }

private:
    FramePool m_pool;
    mutable std::mutex m_swap;  // current() against shared()
};
