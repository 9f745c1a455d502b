#include "engine/alignment/framealigner.h"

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

} // namespace alignment
