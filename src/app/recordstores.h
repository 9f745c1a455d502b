#pragma once

#include "app/cyclerecords.h"
#include "engine/detectionrecorder.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

struct SysParam;
class CameraInspectionStation;
class ResultImageStore;
class ResultStatistics;
class QMutex;
class SaveFialImageThread;
class TemperatureChartData;

// The record stores behind the inspection cycle: result pictures with their saving thread, the
// result statistics with hourly counters, and the temperature history. Everything called here
// runs on the cycle's thread (where the stores are made) and only stages or queues work. The stores own the temperature
// history; its start-up load begins with start().
class RecordStores : public CycleRecords {
public:
    // imageStoreMutex: the picture hand-off's lock (it must outlive the stores). language: of
    // the operator texts the stores write.
    RecordStores(const QString &dir, const QVector<CameraInspectionStation *> &stations, const SysParam *params,
                 int detections, QMutex *imageStoreMutex, int language);
    ~RecordStores() override;

    // Starts the history's load of today's rows, opens the statistics (rolling the day over),
    // creates the picture folders and starts the saving thread. messages: the shared message
    // box.
    void start(std::function<void(const QString &)> messages);

    void rollDayIfNeeded() override;
    void pushHistoryRecord(int camera, int step) override;
    void saveFailImage(int camera, int step, bool doorTriggered) override;
    void saveOkImage(int camera, int step) override;
    void updateFailImage(int camera, int step, PictureState &state) override;
    void recordStatistics(int camera, int step, bool ok) override;
    void handOffImages(int camera, int step, bool saveOk, bool saveNg) override;

    // A finished detection of one camera, delivered on the cycle's thread after its run.
    void detectionRecorded(const DetectionRecord &record);

    // Empty while every store writes what it is given; otherwise one line per store that
    // cannot write (the statistics file, a picture folder), in the current language, naming
    // the file or folder. Any thread; cheap (no file access).
    QString writeProblem() const;
    // Lines for the operation record since the last call: damaged files moved aside, files
    // and folders deleted while running and made again. The cycle's thread.
    QStringList takeNotices();

    ResultStatistics *statistics() const { return m_stats.get(); }
    ResultImageStore *imageStore() const { return m_store.get(); }
    SaveFialImageThread *saver() const { return m_saver.get(); }
    // The temperature history (searches for the chart).
    TemperatureChartData *history() const { return m_history.get(); }

private:
    void savePicture(int camera, int step, int kind, bool doorTriggered);

    QString m_dir;
    QVector<CameraInspectionStation *> m_stations;
    const SysParam *m_params;
    int m_detections;
    std::unique_ptr<TemperatureChartData> m_history;
    std::unique_ptr<ResultStatistics> m_stats;
    std::unique_ptr<ResultImageStore> m_store;
    std::unique_ptr<SaveFialImageThread> m_saver;
};
