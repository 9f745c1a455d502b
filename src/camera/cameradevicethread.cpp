/*
 * Runs posted commands one at a time, in posting order, on a detached worker thread. The owner and
 * the worker share one Shared block through shared_ptr, holding the queue, the running command's
 * tag and start time, and the stop and ended flags, all guarded by a single mutex. Posting appends
 * under the mutex and wakes the loop. The loop pops the front, runs it with the mutex released,
 * and signals idleOrEnd when the queue runs empty or it ends. shutdown sets stop and waits on
 * idleOrEnd for ended; the worker's own shared_ptr keeps the block alive if the worker outlives
 * the owner.
 */
#include "camera/cameradevicethread.h"

#include <glog/logging.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>

namespace {
// A steady clock, so busyMs is not thrown off when the wall clock is changed.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// Owned jointly by the CameraDeviceThread and the worker's lambda; every field below mutex is read
// or written only while it is held.
struct CameraDeviceThread::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable wake;      // a command was posted, or stop
    mutable std::condition_variable idleOrEnd; // the queue ran empty, or the thread ended
    std::deque<std::pair<std::string, Command>> queue;
    bool running = false;
    std::string runningTag;
    qint64 runningSinceMs = 0;
    bool stop = false;
    bool ended = false;

    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // The predicate also covers spurious wakeups; stop is tested first, so a stop request
            // ends the loop even if commands are still queued.
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            if (stop)
                break;
            std::pair<std::string, Command> next = std::move(queue.front());
            queue.pop_front();
            running = true;
            runningTag = next.first;
            runningSinceMs = nowMs();
            // Released while the command runs, so post, pending, busyMs and shutdown's wait are
            // not blocked by a long device call.
            lock.unlock();
            next.second();
            next.second = nullptr;  // what the command captured goes with it, outside the lock
            lock.lock();
            running = false;
            runningTag.clear();
            // Idle needs both nothing running and an empty queue, so waiters are woken only when
            // the queue is empty.
            if (queue.empty())
                idleOrEnd.notify_all();
        }
        // Anything still queued when stop is seen is discarded unrun; ended is set under the lock
        // so shutdown's predicate sees it.
        queue.clear();
        ended = true;
        idleOrEnd.notify_all();
    }
};

CameraDeviceThread::CameraDeviceThread(const QString &name) : m_shared(std::make_shared<Shared>())
{
    // The lambda holds its own copy of m_shared, which is what lets the thread be detached.
    std::thread thread([shared = m_shared] { shared->loop(); });
    // Linux thread names are limited to 15 characters plus the terminator, hence the cut.
    if (!name.isEmpty())
        pthread_setname_np(thread.native_handle(), name.left(15).toLatin1().constData());
    // The shared block keeps everything the thread uses; shutdown waits through it.
    thread.detach();
}

CameraDeviceThread::~CameraDeviceThread()
{
    shutdown(3000);
}

bool CameraDeviceThread::post(Command command, const std::string &tag)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    // After shutdown every post is refused, so nothing can be queued for a loop that has stopped.
    if (m_shared->stop)
        return false;
    m_shared->queue.emplace_back(tag, std::move(command));
    m_shared->wake.notify_one();
    return true;
}

// Example: while a command tagged "reconnect" runs or waits, a second postOnce("reconnect")
// returns false. An empty tag also matches the untagged commands queued by post.
bool CameraDeviceThread::postOnce(const std::string &tag, Command command)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->stop)
        return false;
    if (m_shared->running && m_shared->runningTag == tag)
        return false;
    for (const auto &queued : m_shared->queue)
        if (queued.first == tag)
            return false;
    m_shared->queue.emplace_back(tag, std::move(command));
    m_shared->wake.notify_one();
    return true;
}

void CameraDeviceThread::dropQueued()
{
    // The commands are swapped into a local and destroyed after the lock is released, so whatever
    // they captured is freed without holding the mutex.
    std::deque<std::pair<std::string, Command>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        dropped.swap(m_shared->queue);
        // With no command running, emptying the queue means idle, so waitIdle callers are released
        // at once.
        if (!m_shared->running)
            m_shared->idleOrEnd.notify_all();
    }
}

int CameraDeviceThread::pending(const std::string &tag) const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    // The running command counts as one, plus each queued entry with the same tag.
    int n = m_shared->running && m_shared->runningTag == tag ? 1 : 0;
    for (const auto &queued : m_shared->queue)
        n += queued.first == tag ? 1 : 0;
    return n;
}

bool CameraDeviceThread::isIdle() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return !m_shared->running && m_shared->queue.empty();
}

qint64 CameraDeviceThread::busyMs() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->running ? nowMs() - m_shared->runningSinceMs : 0;
}

bool CameraDeviceThread::waitIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    // Also returns true once the thread has ended, since nothing can run any more.
    return m_shared->idleOrEnd.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_shared->ended || (!m_shared->running && m_shared->queue.empty());
    });
}

bool CameraDeviceThread::shutdown(int timeoutMs)
{
    // Declared before the lock, so the dropped commands are destroyed after the mutex is released.
    std::deque<std::pair<std::string, Command>> dropped;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    // A repeated call does not wait again; it only reports whether the thread has ended by now.
    if (m_down)
        return m_shared->ended;
    m_down = true;
    dropped.swap(m_shared->queue);
    m_shared->stop = true;
    m_shared->wake.notify_all();
    // wait_for releases the mutex while waiting, which lets the loop finish its current command
    // and set ended.
    const bool ended = m_shared->idleOrEnd.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                    [this] { return m_shared->ended; });
    if (!ended)
        LOG(WARNING) << "camera device thread still in a device call after " << timeoutMs
                     << " ms; left to finish on its own";
    lock.unlock();
    return ended;
}
