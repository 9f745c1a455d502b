#pragma once

#include "app/inspectionstation.h"
#include "engine/detectionengine.h"
#include "engine/detectionrecorder.h"
#include "frame/framepool.h"

#include <QSqlDatabase>
#include <QString>

#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <vector>

struct SysParam;
class CameraInterface;
class CameraStation;
class DetectionEngine;
class DetectionSet;
class FrameAlignment;
class TemplateLibrary;

// The real station of camera c: the camera with its frame poll and health timer, the running
// detection set from PARAM.db, the templates, and the detection engine with frame alignment.
class CameraInspectionStation : public InspectionStation {
public:
    // Takes ownership of camera. steps: detections per camera.
    CameraInspectionStation(int c, CameraInterface *camera, SysParam *params, QSqlDatabase paramDb,
                            const QString &workDir, int steps);
    ~CameraInspectionStation() override;

    CameraStation *cameraStation() const { return m_station.get(); }
    DetectionSet *detectionSet() const { return m_set.get(); }
    DetectionEngine *engine() const { return m_engine.get(); }
    TemplateLibrary *templates() const { return m_templates.get(); }
    // The frame of the last run (after alignment), for pictures.
    const cv::Mat &testedFrame() const;
    // The captured frame as a matrix over the capture buffer; any thread.
    cv::Mat capturedFrame() const;
    // What the screen shows of the last run (region results and values, the regions found): a
    // copy published after every run and reset; any thread. The engine's own results are the
    // cycle's, written by the next run.
    std::shared_ptr<const DetectionEngine::Results> shownResults() const;

    bool grabFrame() override;
    bool connected() const override;
    bool isOpen() const override;
    void maintenance() override;
    bool acquiring() const override;
    void softTrigger() override;

    void runStep(int step) override;
    bool ok() const override;
    bool imageOk() const override;
    bool tempOk() const override;
    int regionCount(int step) const override;
    bool regionOk(int step, int region) const override;
    int regionOutput(int step, int region) const override;
    QVector<double> measuredTemperatures() const override;
    void resetResults() override;

    void saveReTrainImage(int step) override;
    void sampleTemplate(int step) override;
    void keepTemplates() override;
    void dropKeptTemplates() override;
    bool restoreKeptTemplates() override;
    void deleteAllTemplates() override;
    void reloadTemplates(int step) override;
    int addTemplate(int step) override;
    bool saveFrame(const QString &path) const override;
    RegionSave::Outcome saveRegions(const RegionSave::Request &request) override;
    Picture templatePicture(int step, int slot) const override;
    Picture ngPicture(int step, int place) const override;
    bool deleteTemplate(int step, int slot) override;
    int addNgPicture(int step, int place) override;
    std::shared_ptr<const DetectionSet> publishedSet() const override;
    void storeNgImage(int step) override;
    void deliverRecords() override;

    // PARAM.db, where the running detection set is kept (the region editor saves it there).
    QSqlDatabase paramDb() const { return m_paramDb; }
    // Called after every successful write into PARAM.db of what this station keeps there (the
    // owner refreshes the last good copy, so a later damage restores what was saved).
    void setAfterParamSave(std::function<void()> hook) { m_afterParamSave = std::move(hook); }
    const std::function<void()> &afterParamSave() const { return m_afterParamSave; }

    // Where the engine's result records and record lines go (the cycle's thread).
    void setRecordSinks(std::function<void(const DetectionRecord &)> records,
                        std::function<void(const QString &)> lines);

private:
    // The simulated camera's next stored picture (nothing for a real camera).
    void nextSimulatedPicture();

    // Keeps what the engine reports during a run until the cycle's thread delivers it.
    struct HeldRecords : DetectionRecorder {
        std::vector<DetectionRecord> records;
        QStringList lines;
        void recordDetection(const DetectionRecord &r) override { records.push_back(r); }
        void insertRecord(const QString &line) override { lines << line; }
    };
    HeldRecords m_held;
    std::function<void(const DetectionRecord &)> m_recordSink;
    std::function<void(const QString &)> m_lineSink;

    std::function<void()> m_afterParamSave;

    int m_c;
    int m_steps;
    QSqlDatabase m_paramDb;
    SysParam *m_params;
    std::unique_ptr<CameraStation> m_station;
    std::unique_ptr<DetectionSet> m_set;
    std::unique_ptr<TemplateLibrary> m_templates;
    std::unique_ptr<FrameAlignment> m_alignment;
    std::unique_ptr<DetectionEngine> m_engine;
    int m_lastStep = 0;
    // The published copy (std::atomic_load / atomic_store) and the buffers of its result
    // pictures (written by whichever thread runs the step, one run at a time).
    void publishResults();
    std::shared_ptr<const DetectionEngine::Results> m_shown;
    // The copy of the running set for other threads (std::atomic_load / atomic_store).
    void publishSet();
    std::shared_ptr<const DetectionSet> m_publishedSet;
    FramePool m_shownImages;
};
