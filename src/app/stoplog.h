#pragma once

#include <QMetaType>
#include <QVector>

// The NG stops of the day as the NG view lists them: when each began, on which step and
// cameras, when and how it was cleared, and at which login level. Kept while the program runs;
// the stops of an earlier day go when the next stop begins (a reader shows the day's own).
class StopLog {
public:
    // How a stop ended.
    enum class Clear {
        Open = 0,     // not yet
        Input,        // the safety door or the ejector input re-detected it OK
        Redetect,     // the operator's re-detect button
        DontDetect,   // "Don't Detect" on the NG camera(s)
        AddTemplate,  // the NG picture added as a template
        Restart,      // detection started again (start/stop, a restart of the program)
    };
    struct Entry {
        qint64 beganMs = 0;  // ms since the epoch
        int step = 0;
        int cameraMask = 0;  // the NG cameras, bit c for camera c
        qint64 clearedMs = 0;
        Clear how = Clear::Open;
        int loginLevel = 0;  // who cleared it: none, the operator, the advanced login
        bool operator==(const Entry &o) const
        {
            return beganMs == o.beganMs && step == o.step && cameraMask == o.cameraMask && clearedMs == o.clearedMs &&
                   how == o.how && loginLevel == o.loginLevel;
        }
    };
    // At most this many stops of a day are kept (the oldest go first).
    static constexpr int kMaxEntries = 200;

    void begin(qint64 nowMs, int step, int cameraMask);
    // The open stop (if any) ends now.
    void end(qint64 nowMs, Clear how, int loginLevel);
    // The stops kept, oldest first (shared, not copied).
    const QVector<Entry> &entries() const { return m_entries; }
    // Those of the day of `nowMs` (local time).
    static QVector<Entry> ofDay(const QVector<Entry> &entries, qint64 nowMs);

private:
    QVector<Entry> m_entries;
};

Q_DECLARE_METATYPE(StopLog::Entry)
