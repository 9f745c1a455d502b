#include "frame/framepool.h"

#include <algorithm>
#include <utility>

bool FramePool::heldElsewhere(const cv::Mat &m)
{
    // The count is changed atomically by whichever thread copies or drops a Mat; acquire pairs
    // with the release of the last reader's drop, so its reads are over before we write.
    return m.u && __atomic_load_n(&m.u->refcount, __ATOMIC_ACQUIRE) > 1;
}

bool FramePool::fits(const cv::Mat &m, int rows, int cols, int type)
{
    return m.u && m.rows == rows && m.cols == cols && m.type() == type && m.isContinuous();
}

cv::Mat &FramePool::writable(int rows, int cols, int type)
{
    if (fits(m_next, rows, cols, type) && !heldElsewhere(m_next))
        return m_next;
    if (fits(m_next, rows, cols, type))
        m_spares.push_back(std::move(m_next));
    m_next = cv::Mat();
    // A released spare of the size, else a new buffer.
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
        if (fits(*it, rows, cols, type) && !heldElsewhere(*it)) {
            m_next = std::move(*it);
            m_spares.erase(it);
            break;
        }
    }
    if (m_next.empty())
        m_next.create(rows, cols, type);
    // Spares of another size are of no more use; too many held ones are left to their readers.
    for (auto it = m_spares.begin(); it != m_spares.end();)
        it = fits(*it, rows, cols, type) ? it + 1 : m_spares.erase(it);
    while (int(m_spares.size()) > kMaxSpares) {
        auto held = m_spares.begin();
        while (held != m_spares.end() && !heldElsewhere(*held))
            ++held;
        m_spares.erase(held != m_spares.end() ? held : m_spares.begin());
    }
    return m_next;
}

void FramePool::commit()
{
    if (m_next.empty())
        return;
    std::swap(m_current, m_next);
    // The old current frame waits in m_next: reused as it is unless someone still reads it.
}

int FramePool::bufferCount() const
{
    return int(m_spares.size()) + (m_current.empty() ? 0 : 1) + (m_next.empty() ? 0 : 1);
}

std::vector<unsigned char> CaptureBuffer::bytes() const
{
    const cv::Mat &m = m_pool.current();
    return std::vector<unsigned char>(m.data, m.data + m.total());
}

void CaptureBuffer::reset(size_t n)
{
    if (unsigned char *p = beginWrite(n)) {
        std::fill(p, p + n, 0);
        commit();
    } else {
        std::lock_guard<std::mutex> lock(m_swap);
        m_pool = FramePool();
    }
}

unsigned char *CaptureBuffer::beginWrite(size_t n)
{
    if (n == 0)
        return nullptr;
    return m_pool.writable(1, int(n), CV_8UC1).data;
}
