#pragma once

#include "engine/alignment/alignmentarea.h"
#include "engine/alignment/alignmentsettings.h"
#include "engine/alignment/positioningmodel.h"
#include "engine/alignment/registrationmodel.h"

#include <opencv2/core.hpp>

#include <vector>

namespace alignment {

// Alignment of one detection step of one camera: registration (function-10 ROIs) followed by
// target positioning (function-3 ROIs). EngineAlignment (enginealignment.h) does the
// following for DetectionEngine; other users keep one per step the same way:
//
//   FrameAligner aligners[8];
//   // with the training of step s (creation, editor save, template added, retrain):
//   aligners[s].prepare(AlignmentSettings::fromParams(*snapshot, camera), template0of(s),
//                       areasOfFunction(s, 3), areasOfFunction(s, 10));
//   // per capture of step s, before the run:
//   aligners[s].align(AlignmentSettings::fromParams(*snapshot, camera), raw, corrected);
//   run(s) over `corrected`.
//
// Colour cameras and switched-off stages pass the frame through bit for bit (any type, any
// size). Frames given to align() must be 8-bit grey and of the template's size for the
// stages to act; anything else also passes through unchanged. `registered` and `corrected`
// must be buffers of their own (not views of `raw`); they are reused when their size and
// type already fit. Not thread-safe: one object is used by one thread (the GUI thread).
class FrameAligner
{
public:
    // Builds the registration and positioning models from template 0 of the step (8-bit grey)
    // for the stages that `settings` switches on; the other stage's model is cleared.
    // positionAreas: the step's function-3 ROIs (several are combined: union of rectangles
    // and masks; none = the default area). registrationAreas: its function-10 ROIs (union of
    // masks; none = the default area).
    void prepare(const AlignmentSettings &settings, const cv::Mat &templ,
                 const std::vector<AlignmentArea> &positionAreas,
                 const std::vector<AlignmentArea> &registrationAreas);
    void clear();

    // raw -> registered -> corrected, stage by stage: two warps when both stages act. Each
    // stage that is off, untrained or fails copies its input exactly.
    void align(const AlignmentSettings &settings, const cv::Mat &raw, cv::Mat &registered,
               cv::Mat &corrected);

    // raw -> corrected in one warp, the form a capture runs: the registration's homography
    // is found, only the positioning's search rectangle of the registered frame is warped and
    // searched, and the homography followed by the correction is applied to the raw frame at
    // once. Same decisions as the stage-by-stage form (the same homography, the search on the
    // same part of the registered frame); the pixels differ from two warps in a row only by
    // the second rounding the composition avoids (about a grey level). With one stage acting
    // the result is that stage's; with none (off, untrained, failed) an exact copy of `raw`.
    void align(const AlignmentSettings &settings, const cv::Mat &raw, cv::Mat &corrected);

    const PositioningModel &positioning() const { return m_positioning; }
    const RegistrationModel &registration() const { return m_registration; }
    RegistrationModel &registration() { return m_registration; }
    // Results of the last align(): whether the frame was warped, and the positioning result
    // (found = false when positioning did not run).
    bool lastRegistered() const { return m_lastRegistered; }
    const PositioningResult &lastPosition() const { return m_lastPosition; }

private:
    PositioningModel m_positioning;
    RegistrationModel m_registration;
    bool m_lastRegistered = false;
    PositioningResult m_lastPosition;
    // Work data of the one-warp form, reused from capture to capture.
    cv::Mat m_homography;
    cv::Mat m_searchCut;
};

} // namespace alignment
