/*
 * Registers itself as a glog sink for as long as it exists and keeps the text of each message, so
 * a test can check what was logged; send may run on the logging thread, so a mutex guards the list
 * that lines and contains copy.
 */
#pragma once

// Collects the glog messages written while it exists.
#include <glog/logging.h>

#include <QMutex>
#include <QStringList>

class LogCapture : public google::LogSink {
public:
    LogCapture() { google::AddLogSink(this); }
    ~LogCapture() override { google::RemoveLogSink(this); }

    void send(google::LogSeverity, const char *, const char *, int, const struct ::tm *,
              const char *message, size_t length) override
    {
        QMutexLocker lock(&m_mutex);
        m_lines << QString::fromUtf8(message, int(length));
    }

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString &text) const { return !lines().filter(text).isEmpty(); }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};
