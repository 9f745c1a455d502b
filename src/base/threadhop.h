#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <utility>

// Calls between the GUI thread and the cycle's thread.
//
// runOn(context, f): f runs on the thread `context` lives in — at once when that is the
// calling thread, otherwise queued behind what that thread has to do already, in the order
// posted. Nothing waits: a call posted to an object that is gone by then is dropped.
inline void runOn(QObject *context, std::function<void()> f)
{
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// The same as a callable that can be handed out: each call runs f on context's thread (dropped
// once context is gone).
inline std::function<void()> onThreadOf(QObject *context, std::function<void()> f)
{
    QPointer<QObject> guard(context);
    return [guard, f = std::move(f)] {
        if (guard)
            runOn(guard.data(), f);
    };
}
