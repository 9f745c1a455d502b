#pragma once

// The result statistics store: the file ResStatistics.db of the current statistics day with its
// tables res_report (one row per executed detection step) and resstatistics (hourly OK/NG
// counters per camera and detection), the day archive under ./ResStatistics, and the day start
// marker restime.txt. A statistics day runs from 08:00 to 08:00 of the next day.
//
// Used on one thread only (the cycle's, in the program); its connections "dbResStatistics" and "createResDB" never leave
// that thread. Counting a verdict and queueing a row run no SQL there: the in-memory tree is
// updated at once and the values are handed to the store's writer thread (StatisticsWriter, a
// connection of its own), which commits counters and rows together; waitForWrites() waits for
// it.
//
// Order of calls in the program: openStatistics() once at start-up, rollDayIfNeeded() right
// after it and at every cycle start, recordVerdict() for every counted verdict with a recorded
// result image, queueResultRow() through TemperatureChartData::addResult().

#include "resultrecord.h"
#include "resultrowsink.h"
#include "statisticswriter.h"
#include "statnode.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

class TemperatureChartData;
class WalCheckpointer;

class ResultStatistics : public ResultRowSink {
public:
    using Clock = std::function<QDateTime()>;
    using MessageSink = std::function<void(const QString &)>;
    using Sleeper = std::function<void(int ms)>;

    // dir: working directory. cameraCount: cameras in use (1..8); detections: detections per
    // camera (2 or 4).
    explicit ResultStatistics(const QString &dir = QStringLiteral("."), int cameraCount = 1,
                              int detections = 2);
    ~ResultStatistics() override;
    ResultStatistics(const ResultStatistics &) = delete;
    ResultStatistics &operator=(const ResultStatistics &) = delete;

    // Time source (local time); tests put the clock where they need it.
    void setClock(Clock clock)
    {
        m_clock = std::move(clock);
        m_systemClock = false;
    }
    void setSleeper(Sleeper sleeper) { m_sleep = std::move(sleeper); }
    // The language of the operator message, writeProblem() and the notices (0 until set).
    void setLanguage(int language)
    {
        m_language = language;
        m_writer->setLanguage(language);
    }
    // Receives the operator message of a broken file (the main window shows it).
    void setMessageSink(MessageSink sink) { m_message = std::move(sink); }
    // The recorder whose regular flag, load state and day maps the
    // store works with.
    void setRecorder(TemperatureChartData *recorder) { m_recorder = recorder; }

    // Creates the file when missing, loads the counters, reads or writes restime.txt. A damaged
    // file (not a database, truncated, failing the database's own check, a folder in its place)
    // is moved aside to "ResStatistics.db.damaged-yyyyMMdd-hhmmss" and a new one is started,
    // told by a notice. A file that cannot be opened or made at all shows the message and
    // returns false: the counters go on in memory and the writer keeps trying, so
    // writeProblem() names the file until a write succeeds.
    bool openStatistics();
    // Empty while everything handed over gets written; otherwise a text in the store's
    // language naming the file. Any thread.
    QString writeProblem() const;
    // Lines for the operation record: damaged files moved aside, files made anew. Takes them.
    // Any thread.
    QStringList takeNotices();
    // Empty when path is missing or a sound database, else the database's words for what is
    // wrong (the whole file is read).
    static QString checkDatabaseFile(const QString &path);
    // Archives the file when the calendar date of the day start is not today: renamed to its
    // day's archive, or added to it when the day has one already (a clock set back and forth).
    // Returns true when the file was archived. Rows are filed by their own day in any case
    // (StatisticsWriter::setDayFiling).
    bool rollDayIfNeeded();
    // Counts one verdict (ok 1/0) in hour 0..23 of (camera, detection) in the tree at once and
    // hands the changed counter rows to the writer thread.
    void recordVerdict(int hour, int ok, int camera, int detection);
    // The hour of the local time now (0..23), for recordVerdict; with the system clock converted
    // to local time only when the time leaves the hour last seen.
    int currentHour();
    // Queues one res_report row; hands all queued rows to the writer thread once the
    // recorder's start-up load has finished.
    void queueResultRow(const ResultRecord &row) override;
    // Rows held until the recorder's load has finished.
    int pendingRowCount() const { return m_pending.size(); }
    // Waits until the writer thread has tried everything handed over so far. Returns whether
    // all of it is committed.
    bool waitForWrites();
    StatisticsWriter *writer() const { return m_writer.get(); }

    // The counter tree (root = all cameras; 8 camera children with 8 detection children each).
    const StatNode &tree() const { return m_tree; }
    // Node C<c>_D<d>; camera 8 gives the root, detection 8 the camera node.
    const StatNode &node(int camera, int detection) const;
    // C8_D<d>: detection d summed over all cameras.
    StatNode detectionSum(int detection) const;
    // The tree shown by the dialog: a copy of tree() or an archived day.
    StatNode viewTree;
    void showCurrentDay();
    // Labels of the archived days, newest first (the dialog lists the current day before them).
    QStringList archivedDays() const;
    // Loads the counters of an archived day into viewTree. label: "yyyy-MM-dd".
    bool loadArchivedDay(const QString &label);

    qint64 dayStart() const { return m_dayStart; }
    QString dayLabel() const { return m_dayLabel; }
    QString databasePath() const;
    QString archiveFolder() const;
    QString dayStartFile() const;
    WalCheckpointer *checkpointer() const { return m_checkpointer.get(); }


private:
    static constexpr int kCounterRowCount = 8 * 8 + 8 + 8 + 1;
    // The day-start file holds one number: a larger file is not one.
    static constexpr qint64 kMaxDayStartBytes = 256;

    void recoverDamagedFile();
    // Adds the rows of the file (counter connection open, plain journal) to the day's existing
    // archive target and removes the file; false leaves both as they were.
    bool mergeIntoArchive(const QString &target);
    // The counter rows of one verdict's node (camera, detection), or all rows with camera -1,
    // as the writer stores them; returns how many.
    int collectCounters(StatisticsWriter::Counter *counters, int camera, int detection) const;
    void postAllCounters();
    bool createFileIfMissing();
    bool openCounterConnection();
    void loadTree(const QString &connectionName, StatNode &tree) const;
    void recomputeAggregates(StatNode &tree) const;
    void readDayStart();
    void writeDayStart();
    void flushRows();
    QDateTime now() const { return m_clock(); }
    // Today's local date; with the system clock, converted to local time only when the time
    // leaves the day last seen (a conversion reads the time-zone file).
    QDate today();
    QDate dayStartDate();

    QString m_dir;
    std::atomic<int> m_language{0};
    int m_cameras;
    int m_detections;
    StatNode m_tree;
    qint64 m_dayStart = 0;
    QString m_dayLabel;
    QVector<StatisticsWriter::Row> m_pending;
    bool m_allRowsDirty = false;
    QMutex m_fileMutex;  // the checkpointer has the file open / the roll-over renames it
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::unique_ptr<StatisticsWriter> m_writer;
    TemperatureChartData *m_recorder = nullptr;
    Clock m_clock;
    bool m_systemClock = true;
    QDate m_today;
    qint64 m_todayFrom = 0, m_todayUntil = 0;  // [from, until) in ms since the epoch
    int m_hour = -1;
    qint64 m_hourFrom = 0, m_hourUntil = 0;
    qint64 m_dayStartSeen = -1;
    QDate m_dayStartDate;
    Sleeper m_sleep;
    MessageSink m_message;
    mutable QMutex m_noticeMutex;
    QStringList m_notices;
    bool m_recovered = false;  // a damaged file was moved aside at the start
};
