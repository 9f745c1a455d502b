/*
 * Keeps the NG stops in one vector. begin first closes any stop still open as a restart, keeps
 * only the entries from the day of nowMs, drops the oldest down to room for one more, and then
 * appends a new open entry. end changes the last entry only while it is still open.
 */
#include "stoplog.h"

#include <QDateTime>

namespace {
QDate dayOf(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).date(); }
} // namespace

void StopLog::begin(qint64 nowMs, int step, int cameraMask)
{
    end(nowMs, Clear::Restart, 0);  // a stop left open (none should be) ends here
    QVector<Entry> kept = ofDay(m_entries, nowMs);
    // With 200 entries kept, one is dropped, so the log stays at 200 after the append.
    while (kept.size() >= kMaxEntries)
        kept.removeFirst();
    Entry e;
    e.beganMs = nowMs;
    e.step = step;
    e.cameraMask = cameraMask;
    kept << e;
    m_entries = kept;
}

void StopLog::end(qint64 nowMs, Clear how, int loginLevel)
{
    if (m_entries.isEmpty() || m_entries.last().how != Clear::Open)
        return;
    Entry &e = m_entries.last();
    e.clearedMs = nowMs;
    e.how = how;
    e.loginLevel = loginLevel;
}

QVector<StopLog::Entry> StopLog::ofDay(const QVector<Entry> &entries, qint64 nowMs)
{
    const QDate day = dayOf(nowMs);
    QVector<Entry> out;
    for (const Entry &e : entries)
        if (dayOf(e.beganMs) == day)
            out << e;
    return out;
}
