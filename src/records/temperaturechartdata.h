#pragma once

// The history recorder: keeps the detection results of the current day in memory (temperature
// series of the temperature regions and per-region verdicts), reloads the day's rows at
// start-up, marks one row per recording interval as a regular recording, searches day files on
// its worker thread and exports through the external exporter.
//
// The cycle uses it on its own thread (where the history is made) in this order:
//   cycle start        stageCycleStart(now)                (roundStart)
//   before a camera    stageCamera(camera)
//   detection run      stageDetection(step, now) ... completeRecord(result, detail, results)
//                      completeRecord calls addResult() when at least one region was evaluated,
//                      which queues the res_report row with ResultRowSink::queueResultRow
//                      (the statistics store).
// (currentRecord is a plain field; the helpers only write the fields named.)
//
// Threads: staging, addResult, clearDay, takeNewTemperatures, the timer, startSearch and the
// export run on the thread the history lives on (the cycle's, in the program); the start-up load on a pool thread; searches on dataThread.
// Each thread opens its own connection and removes it when done.

#include "datathread.h"
#include "resultrecord.h"
#include "statisticsbuckets.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVector>

#include <atomic>
#include <functional>

class QProcess;
class ResultRowSink;

using TemperatureSeries = QMap<QString, QVector<TemperaturePoint>>;
using ResultMap = QMap<QString, ResultEntry>;

// A query of res_report with its bound values.
struct RangeQuery {
    QString sql;
    QVariantList binds;
};

class TemperatureChartData : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // dir: the working directory holding ResStatistics.db and the day archive.
    explicit TemperatureChartData(const QString &dir, QObject *parent = nullptr);
    ~TemperatureChartData() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Where addResult() queues the res_report rows (the statistics store); nullptr: nowhere.
    void setStatistics(ResultRowSink *statistics) { m_statistics = statistics; }
    // The exporter program; by default "<dir>/cnt_net/export_temperature/temperature_export.exe".
    void setExporterProgram(const QString &program) { m_exporter = program; }
    QString exporterProgram() const;

    // Opens the connections and starts the start-up load of today's rows on the thread pool.
    // When ResStatistics.db cannot be opened nothing is loaded and a later call tries again.
    void openHistory();
    // Blocks until the start-up load has returned (tests, orderly shutdown).
    void waitForHistoryLoaded();
    bool historyLoaded() const { return m_historyLoaded.load(); }
    void setRecordInterval(int minutes);
    int recordInterval() const { return m_recordInterval; }

    // Staging of the running inspection's record (the cycle's thread).
    ResultRecord currentRecord;
    void stageCycleStart(const QDateTime &roundStart);
    void stageCamera(int camera);
    void stageDetection(int step, const QDateTime &detectStart);
    void completeRecord(int result, const QVector<QVector<int32_t>> &roiDetail,
                        const QVector<int32_t> &roiResult);
    // Adds currentRecord to the day maps and queues its res_report row.
    void addResult();

    void clearDay();
    TemperatureSeries takeNewTemperatures();
    // Copies of the day maps, taken under historyMutex.
    TemperatureSeries dayTemperatures() const;
    ResultMap dayResults() const;

    // Searches. The worker owns foundTemperatures, foundResults and buckets from startSearch()
    // until its finished signals; read them after the signal.
    SearchParams searchParams;
    std::atomic<int> displayMode{0};           // 0 live, 1 paused, 2 history
    std::atomic<bool> resultSearchActive{false};
    TemperatureSeries foundTemperatures;
    ResultMap foundResults;
    StatisticsBuckets buckets;
    void startSearch();
    // The statistics dialog's opening (GUI thread): all filters, today's whole range, the day's
    // results in memory; builds the buckets and counts.
    void showDayStatistics();
    // A changed filter (GUI thread): stores the filters and recounts the map in use (the day's
    // results, or the last search's after it finished) without querying again.
    void recount(int cameraFilter, int detectionFilter, int regionFilter);
    dataThread *worker() const { return m_worker; }
    // Queries for the range of one day file, filtered by the camera and detection filters.
    RangeQuery buildRangeQuery(const QDateTime &start, const QDateTime &end) const;
    // The day file of a date: ResStatistics.db for today, else ResStatistics/<date>.db.
    QString dayFile(const QDate &day) const;

    // Worker bodies (dataThread).
    void temperatureSearch();
    void resultSearch();

    // Export through the external exporter. mode 1: all rows, 2: regular recordings only.
    void exportHistory(int mode, const QString &directory);
    bool exportRunning() const { return m_exportRunning; }
    // The argument list of an export into folder (absolute path of the new folder).
    QStringList exportArguments(int mode, const QString &folder) const;
    QStringList lastExportArguments() const { return m_lastExportArguments; }
    QString lastExportFolder() const { return m_lastExportFolder; }

    static QString insertConnectionName() { return QStringLiteral("ResInsertDB"); }

    // Set by the regular-recording timer; cleared when queued rows have been handed to the
    // statistics writer thread.
    bool regularFlag = true;
    QTimer regularTimer;
    mutable QMutex historyMutex;

signals:
    void exportFinish();

private:
    void loadToday();
    // Reads the rows of the day files of [from, to]; rowFn gets each query (positioned on a row).
    template <typename RowFn> void searchDays(const char *connection, RowFn rowFn);
    QDateTime now() const { return m_clock(); }

    QString m_dir;
    Clock m_clock;
    ResultRowSink *m_statistics = nullptr;
    QString m_exporter;
    dataThread *m_worker = nullptr;
    QFuture<void> m_load;
    std::atomic<bool> m_historyLoaded{false};
    int m_recordInterval = 30;
    bool m_opened = false;
    bool m_exportRunning = false;
    QStringList m_lastExportArguments;
    QString m_lastExportFolder;
    TemperatureSeries m_dayTemperatures;
    TemperatureSeries m_newTemperatures;
    ResultMap m_dayResults;
    QDateTime m_roundTextOf;  // the cycle start whose text m_roundText is (the cycle's thread)
    QString m_roundText;
};
