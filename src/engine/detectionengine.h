#pragma once

#include "base/systemlimits.h"

// The detection engine of one camera: trains models from the running detection set, its
// templates and ignore images, and runs one step over a frame, judging every region by its
// function. Runs on the GUI thread of the inspection cycle; nothing is locked.
//
// Buffers: permission maps are allocated at the first training of a step, the result image
// and the colour/brightness work frames once per camera; the regions share work images that
// only grow, so once the largest region has been judged a run allocates nothing. A region is
// judged in one pass over its pixels; the opening and the contour measure then work only
// where that pass found something.

#include "defectmodel.h"
#include "detectionrecorder.h"
#include "frame/framepool.h"
#include "frame/thermalregion.h"
#include "regionalgorithms.h"
#include "similaritymodel.h"

#include <QDateTime>
#include <QVector>

#include <opencv2/core.hpp>

#include <cstdint>
#include <utility>
#include <vector>

struct SysParam;
class DetectionSet;
class FrameAlignment;
class TemplateLibrary;

// About 1.5 MB of fixed per-region state: create it on the heap.
class DetectionEngine {
public:
    static constexpr int kSteps = SystemLimits::kSteps;
    static constexpr int kMaxRois = SystemLimits::kRegions;
    // Error codes of a region that cannot be evaluated.
    enum RunError { ErrorNone = 0, ErrorEmptyRect = 253, ErrorEmptyMap = 254, ErrorEmptyMask = 255 };

    struct BlobBoxes {
        int count = 0;
        RegionAlgorithms::Box boxes[RegionAlgorithms::kMaxBoxes];
    };

    // Kept until the next run of a step.
    struct Results {
        uint8_t stepOK = 1;
        uint8_t okNonTemperature = 1;
        uint8_t okTemperature = 1;
        uint8_t roiOK[kSteps][kMaxRois];
        int32_t roiValue[kSteps][kMaxRois];
        BlobBoxes blobBoxes[kSteps][kMaxRois];
        cv::Mat resultImage;             // 8-bit W x H: the regions found (255)
        QVector<int> stepTemperatures;   // temperatures measured in the current step
        DetectionRecord record;          // the last record handed over
    };

    struct Preview {
        int value = 0;     // area sum, or the contour count for white count
        int boxCount = 0;
        bool computed = false;
    };

    // set, pictures and params are not owned and must outlive the engine. params is the
    // record read at every training and run (the program's activeParams).
    DetectionEngine(DetectionSet *set, TemplateLibrary *pictures, const SysParam *params);
    ~DetectionEngine();

    // Where the temperatures of function-9 regions come from (the camera's last readings);
    // none: every temperature reads 0.
    void setTemperatureQuery(TemperatureQuery query) { m_temperature = std::move(query); }
    void setRecorder(DetectionRecorder *recorder) { m_recorder = recorder; }
    void setAlignment(FrameAlignment *alignment) { m_alignment = alignment; }
    void setCycleStart(const QDateTime &start) { m_cycleStart = start; }

    int cameraIndex() const;
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Trains every enabled step (detectEnable).
    void create();
    // Same as train() (kept for callers that name the alignment preparation).
    void prepareStep(int step);
    // Rebuilds the permission map, the defect and similarity models and the template norm,
    // then lets the alignment stage (when plugged in) build the step's registration and
    // positioning models.
    void train(int step);

    // One capture: alignment (when plugged in) and the run. Returns the frame the run used.
    const cv::Mat &processCapture(int step, const cv::Mat &raw);
    // The run over a corrected frame (CV_8UC1, or CV_8UC4 for colour cameras).
    void run(int step, const cv::Mat &frame);

    // Live preview of one region of the edited set over an image (the shown template for
    // monochrome cameras, the current frame for colour cameras); writes the result image.
    Preview preview(const DetectionSet &edited, int step, int k, const cv::Mat &image);
    // The same over the image the editor shows: the current frame for colour cameras, the
    // template shown for the step otherwise.
    Preview previewShown(const DetectionSet &edited, int step, int k, const cv::Mat &currentFrame);
    // The preview's computation for whoever holds an edited set and a copy of the step's
    // permission map (the region editor, on the window's thread): the regions found go into
    // resultImage (frame-sized, 8-bit; only the region's rectangle is written).
    static Preview previewRegion(const SysParam &params, const DetectionSet &edited, int step, int k,
                                 const cv::Mat &image, const cv::Mat &permission, cv::Mat &resultImage);

    // Temperature of a function-9 region from the camera (0 without an answer).
    int temperature(int step, int k);

    const Results &results() const { return m_results; }
    Results &results() { return m_results; }
    const cv::Mat &permissionMap(int step) const { return m_permission[step]; }
    double templateNorm(int step) const { return m_templateNorm[step]; }
    const DefectModel &defectModel(int step, int k) const { return m_defect[step][k]; }
    const SimilarityModel &similarityModel(int step, int k) const { return m_similarity[step][k]; }
    // The frame the last processCapture used (the corrected frame, else the raw frame it was
    // given). A copy of it keeps its pixels: the next corrected frame is written elsewhere.
    const cv::Mat &correctedFrame() const { return m_lastFrame; }

    // The region's rectangle clipped to the frame and its mask cut to match; the error code
    // when it cannot be evaluated.
    int regionGeometry(const DetectionSet &set, int step, int k, cv::Rect &rect,
                       cv::Mat &mask) const;

private:
    struct Work {
        cv::Mat effective;
    };
    // processCapture's work: alignment and the run, m_lastFrame the frame used.
    void capture(int step, const cv::Mat &raw);
    static const cv::Mat &to8Bit(const SysParam &params, const cv::Mat &frame, cv::Mat &buffer);
    void clearResultImage();
    // The grey-range functions (spot, black area, white area, white count): the pixels of patch
    // within the range the parameters give, where the permission map patch and the region's
    // mask allow, into S. Returns whether any was found (with work: their bounds); closing receives the size of the
    // closing that comes first (white count, else 0) and opening the size of the opening.
    static bool greyRangePixels(const SysParam &params, int f, int32_t A, int32_t B, const cv::Mat &patch,
                                const cv::Mat &map, const cv::Mat &mask, cv::Mat &S, int &closing, int &opening,
                                RegionAlgorithms::Work *work = nullptr, cv::Rect *bounds = nullptr);
    cv::Mat &foundImage(const cv::Size &size);
    cv::Mat &patchImage(const cv::Size &size);

    DetectionSet *m_set;
    TemplateLibrary *m_pictures;
    const SysParam *m_params;
    TemperatureQuery m_temperature;
    DetectionRecorder *m_recorder = nullptr;
    FrameAlignment *m_alignment = nullptr;
    QDateTime m_cycleStart;
    int m_width;
    int m_height;
    bool m_colour;

    cv::Mat m_permission[kSteps];
    double m_templateNorm[kSteps] = {};
    DefectModel m_defect[kSteps][kMaxRois];
    SimilarityModel m_similarity[kSteps][kMaxRois];
    Work m_work[kSteps][kMaxRois];

    Results m_results;
    std::vector<cv::Rect> m_dirty;     // result-image areas written since the last clear
    bool m_resultAllDirty = true;
    cv::Mat m_grey;                    // colour frames converted
    FramePool m_corrected;             // alignment output
    cv::Mat m_lastFrame;
    // Work images of the region being judged, shared by all regions: they stay in cache.
    cv::Mat m_found, m_foundStore;
    cv::Mat m_patch, m_patchStore;     // a region's 8-bit (converted or scaled) pixels
    RegionAlgorithms::Work m_steps;
};
