#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

// One thread per camera for every call that may wait on the device (setting pushes, start and
// stop, reconnection and discovery, close). Commands run one at a time in the order they were
// posted; the poster never waits. A command must not reference objects that can die before it
// runs: capture shared state or values.
//
// The queue lives in a block shared with the thread, so a thread still stuck in a device call
// when its owner goes away can be left behind (detached) without touching freed memory.
class CameraDeviceThread {
public:
    using Command = std::function<void()>;

    explicit CameraDeviceThread(const QString &name = QString());
    // Drops what is queued and ends the thread (see shutdown, with 3000 ms).
    ~CameraDeviceThread();

    // Appends a command; tag names its kind (empty: none). False once shut down.
    bool post(Command command, const std::string &tag = std::string());
    // Appends unless a command of this tag is queued or running (a retry never piles up).
    bool postOnce(const std::string &tag, Command command);
    // Forgets every queued command (the running one finishes).
    void dropQueued();
    // Commands of this tag queued or running.
    int pending(const std::string &tag) const;
    // Nothing queued and nothing running.
    bool isIdle() const;
    // Milliseconds the running command has taken so far, 0 when idle.
    qint64 busyMs() const;
    // Waits until idle; false on timeout.
    bool waitIdle(int timeoutMs) const;
    // Drops the queue and ends the thread. Waits up to timeoutMs for a running command; when
    // it does not return, the thread is left to finish on its own and false is returned.
    bool shutdown(int timeoutMs);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool m_down = false;
};
