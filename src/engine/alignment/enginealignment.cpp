/*
 * Connects the detection engine to one FrameAligner per step. settings() merges the parameter
 * record with the template library's colour flag. prepare(step) collects the step's position and
 * angle-correction ROIs with their masks and trains that step's aligner from template 0.
 * align(step) runs the trained aligner on a capture and reports whether it changed the frame.
 */
#include "engine/alignment/enginealignment.h"

#include "engine/detectionset.h"
#include "engine/roiinterface.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"

namespace alignment {

EngineAlignment::EngineAlignment(const DetectionSet *set, const TemplateLibrary *pictures,
                                 const SysParam *params)
    : m_set(set), m_pictures(pictures), m_params(params)
{
}

AlignmentSettings EngineAlignment::settings() const
{
    AlignmentSettings s = AlignmentSettings::fromParams(*m_params, m_set->cameraIndex);
    // A colour template library forces pass-through even when the record marks the camera as grey.
    s.colourCamera = s.colourCamera || m_pictures->isColour();
    return s;
}

void EngineAlignment::prepare(int step)
{
    if (step < 0 || step >= kSteps)
        return;
    FrameAligner &aligner = m_aligners[step];
    const AlignmentSettings s = settings();
    const cv::Mat templ = m_pictures->isValid(step, 0) ? m_pictures->image(step, 0) : cv::Mat();
    // Without an 8-bit grey template 0 there is nothing to train, so models left from an earlier
    // training are dropped.
    if (s.colourCamera || templ.empty() || templ.type() != CV_8UC1) {
        aligner.clear();
        return;
    }
    std::vector<AlignmentArea> position, registration;
    // Takes the smaller of the declared count and the stored ROIs, so a count larger than the list
    // never indexes past it.
    const int count = std::min(int(m_set->roiCount[step]), int(m_set->rois[step].size()));
    for (int k = 0; k < count; ++k) {
        const int f = m_set->function[step][k];
        if (f != DetectionSet::FnPosition && f != DetectionSet::FnAngleCorrection)
            continue;
        const ROIInterface *shape = m_set->roi(step, k);
        if (!shape)
            continue;
        const cv::Rect rect(shape->x(), shape->y(), shape->width(), shape->height());
        const cv::Mat &mask = m_set->masks[step][k];
        // A mask that does not fit its rectangle leaves the region out rather than guessing.
        if (rect.width <= 0 || rect.height <= 0 || mask.type() != CV_8UC1 || mask.size() != rect.size())
            continue;
        (f == DetectionSet::FnPosition ? position : registration).emplace_back(rect, mask);
    }
    aligner.prepare(s, templ, position, registration);
}

bool EngineAlignment::align(int step, const cv::Mat &raw, cv::Mat &corrected)
{
    if (step < 0 || step >= kSteps)
        return false;
    const AlignmentSettings s = settings();
    if ((!s.registrationOn() && !s.positioningOn()) || raw.type() != CV_8UC1)
        return false;
    FrameAligner &aligner = m_aligners[step];
    aligner.align(s, raw, corrected);
    // True when registration warped the frame or positioning found the target; otherwise corrected
    // holds the unaligned frame.
    return aligner.lastRegistered() || aligner.lastPosition().found;
}

} // namespace alignment
