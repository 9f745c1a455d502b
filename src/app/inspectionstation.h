#pragma once

#include "app/regionsave.h"
#include "base/systemlimits.h"

#include <QString>
#include <QVector>

#include <memory>

#include <opencv2/core.hpp>

// One camera as the inspection cycle drives it: its frames, its detection of one step, its
// results. The cycle keeps the per-step marks here too. The real station wraps a camera and
// its detection engine; tests may script one.
class InspectionStation {
public:
    virtual ~InspectionStation() = default;

    // Copies the newest frame into the capture buffer; true when there was a new one.
    virtual bool grabFrame() = 0;
    virtual bool connected() const = 0;
    virtual bool isOpen() const = 0;
    // The periodic maintenance of the camera (white balance of a colour camera); never waits
    // on the device.
    virtual void maintenance() = 0;
    virtual bool acquiring() const = 0;
    virtual void softTrigger() = 0;

    // Prepares step and runs it on the captured frame; sets the flags and region results.
    virtual void runStep(int step) = 0;
    virtual bool ok() const = 0;          // no region that can stop the machine failed
    virtual bool imageOk() const = 0;     // no non-temperature region failed
    virtual bool tempOk() const = 0;      // no temperature region failed
    virtual int regionCount(int step) const = 0;
    virtual bool regionOk(int step, int region) const = 0;
    virtual int regionOutput(int step, int region) const = 0;  // output choice 0..9
    // Temperatures measured by the last run, in measuring order.
    virtual QVector<double> measuredTemperatures() const { return {}; }
    // All flags and region results OK with value 0.
    virtual void resetResults() = 0;

    // Templates.
    // The frame of the last run becomes the only template of step (slot 0).
    virtual void saveReTrainImage(int step) = 0;
    // Re-sampling: the camera's next frame becomes the only template of step.
    virtual void sampleTemplate(int step) { saveReTrainImage(step); }
    virtual void deleteAllTemplates() = 0;
    virtual void reloadTemplates(int step) = 0;
    // Adds the frame of the last run as a template of step and retrains the step. Returns the
    // slot, or a negative number when nothing was added.
    virtual int addTemplate(int step) { (void)step; return -1; }
    // Re-sampling: the templates as they are now are kept aside before they go, until the new
    // ones are taken (dropKeptTemplates) or thrown away (restoreKeptTemplates: the kept ones
    // come back and the steps are trained on them; false when there were none to bring back).
    virtual void keepTemplates() {}
    virtual void dropKeptTemplates() {}
    virtual bool restoreKeptTemplates() { return false; }
    // The latest frame as a BMP file (test images).
    virtual bool saveFrame(const QString &path) const = 0;
    // Copies the tested frame into the NG image ring of the step.
    virtual void storeNgImage(int step) = 0;
    // A picture the region editor shows, copied for the window's thread: a template slot of a
    // step (validSlots: the valid ones, count: how many) or a place of the step's NG ring (count:
    // the pictures the ring holds).
    struct Picture {
        cv::Mat image;
        int slot = 0;
        int count = 0;
        QVector<int> validSlots;
        cv::Mat permission;  // templates: a copy of the step's permission map (the live preview)
    };
    virtual Picture templatePicture(int /*step*/, int /*slot*/) const { return {}; }
    virtual Picture ngPicture(int /*step*/, int /*place*/) const { return {}; }
    // The region editor's template operations: slot 0 cannot be deleted (false); the step is
    // trained again. addNgPicture adds place `place` of the step's NG ring as a template of
    // `step` (the slot, or negative when nothing was added).
    virtual bool deleteTemplate(int /*step*/, int /*slot*/) { return false; }
    virtual int addNgPicture(int /*step*/, int /*place*/) { return -1; }

    // The region editor's save (RegionSave::apply into the running set, on the cycle's
    // thread), then the steps retrained and the set published; a station without regions
    // refuses it (nothing applied).
    virtual RegionSave::Outcome saveRegions(const RegionSave::Request &request)
    {
        (void)request;
        return {};
    }
    // A copy of the running set for other threads (the screens, the editor), made after the
    // set was loaded and after every save; null for a station without regions. Any thread.
    virtual std::shared_ptr<const DetectionSet> publishedSet() const { return nullptr; }

    // Hands what the last run recorded (result record, record lines) to the stores; called on
    // the cycle's thread after the run, which may have run on another thread.
    virtual void deliverRecords() {}

    bool dontDetect[SystemLimits::kSteps] = {};
    bool needTemplate[SystemLimits::kSteps] = {};
};
