/*
 * Runs the two alignment stages for one step. A registration model finds a homography to template
 * 0, and a positioning model locates the model area and corrects its offset and rotation.
 * prepare() trains or clears each model according to the settings. The stage-by-stage align()
 * warps twice, while the one-warp align() composes both maps into a single warp of the raw frame.
 * Both forms reset the last-result fields first, so they describe only the latest call.
 */
#include "engine/alignment/framealigner.h"

#include "engine/alignment/framewarp.h"

namespace alignment {

void FrameAligner::clear()
{
    m_positioning.clear();
    m_registration.clear();
    m_lastRegistered = false;
    m_lastPosition = PositioningResult();
}

void FrameAligner::prepare(const AlignmentSettings &settings, const cv::Mat &templ,
                           const std::vector<AlignmentArea> &positionAreas,
                           const std::vector<AlignmentArea> &registrationAreas)
{
    const bool grey = !templ.empty() && templ.type() == CV_8UC1;
    if (settings.registrationOn() && grey)
        m_registration.prepare(templ, AlignmentArea::frameMask(templ.size(), registrationAreas));
    else
        m_registration.clear();
    if (settings.positioningOn() && grey)
        m_positioning.prepare(templ, AlignmentArea::combine(templ.size(), positionAreas),
                              settings.rotationRange(), settings.searchMargin());
    else
        m_positioning.clear();
}

void FrameAligner::align(const AlignmentSettings &settings, const cv::Mat &raw, cv::Mat &registered,
                         cv::Mat &corrected)
{
    m_lastRegistered = false;
    m_lastPosition = PositioningResult();
    const bool grey = raw.type() == CV_8UC1;
    if (settings.registrationOn() && grey)
        m_lastRegistered = m_registration.registerFrame(raw, registered);
    else
        raw.copyTo(registered);
    if (settings.positioningOn() && grey)
        m_lastPosition = m_positioning.correct(registered, corrected, settings.rotationOn());
    else
        registered.copyTo(corrected);
}

void FrameAligner::align(const AlignmentSettings &settings, const cv::Mat &raw, cv::Mat &corrected)
{
    m_lastRegistered = false;
    m_lastPosition = PositioningResult();
    const bool grey = raw.type() == CV_8UC1;
    const bool positioning = settings.positioningOn() && grey;
    // Falls back when registration is off, the frame is not grey, or no homography is found;
    // locate runs only when registration is on and the frame is grey.
    if (!(settings.registrationOn() && grey) || !m_registration.locate(raw, m_homography)) {
        // No homography: positioning alone on the raw frame, as the stage-by-stage form does
        // on its exact copy.
        if (positioning)
            m_lastPosition = m_positioning.correct(raw, corrected, settings.rotationOn());
        else
            raw.copyTo(corrected);
        return;
    }
    m_lastRegistered = true;
    const cv::Matx33d H(m_homography);
    cv::Matx33d map = H;
    const cv::Rect search = m_positioning.searchRect();
    if (positioning && m_positioning.trained() && !search.empty()) {
        // The search rectangle of the registered frame: the homography followed by the move
        // of that rectangle to the origin.
        const cv::Matx33d toCut(1, 0, -search.x, 0, 1, -search.y, 0, 0, 1);
        FrameWarp::perspective(raw, m_searchCut, toCut * H, search.size(), FrameWarp::Positions::Single);
        m_lastPosition = m_positioning.searchWithin(m_searchCut);
        if (m_lastPosition.found)
            map = m_positioning.correctionMap(m_lastPosition, settings.rotationOn()) * H;
    }
    // The warp reads its source while writing corrected, so a corrected that shares raw's pixels
    // gets a copy of raw first.
    const cv::Mat src = corrected.data == raw.data ? raw.clone() : raw;
    FrameWarp::perspective(src, corrected, map, raw.size(), FrameWarp::Positions::Single);
}

} // namespace alignment
