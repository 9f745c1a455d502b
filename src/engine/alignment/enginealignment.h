#pragma once

#include "base/systemlimits.h"

#include "engine/alignment/framealigner.h"
#include "engine/framealignment.h"

#include <opencv2/core.hpp>

struct SysParam;
class DetectionSet;
class TemplateLibrary;

namespace alignment {

// The detection engine's alignment stage for one camera: per step a FrameAligner fed from
// the camera's running detection set (function-3 and function-10 regions), template 0 of the
// step and the parameter record. Plug it in with DetectionEngine::setAlignment(); the engine
// then calls prepare(step) with every training and align(step, ...) with every capture.
//
// The switches are read from the record at every call, so switching a stage off takes
// effect at the next capture. With both stages off, a colour camera or a frame that is not
// 8-bit grey, align() returns false at once and the engine runs on the raw frame untouched.
class EngineAlignment : public FrameAlignment
{
public:
    // None of the pointers is owned; all must outlive this object. params is the record the
    // engine reads (the program's activeParams, GUI thread).
    EngineAlignment(const DetectionSet *set, const TemplateLibrary *pictures, const SysParam *params);

    void prepare(int step) override;
    bool align(int step, const cv::Mat &raw, cv::Mat &corrected) override;

    AlignmentSettings settings() const;
    const FrameAligner &aligner(int step) const { return m_aligners[step]; }
    FrameAligner &aligner(int step) { return m_aligners[step]; }

    static constexpr int kSteps = SystemLimits::kSteps;

private:
    const DetectionSet *m_set;
    const TemplateLibrary *m_pictures;
    const SysParam *m_params;
    FrameAligner m_aligners[kSteps];
};

} // namespace alignment
