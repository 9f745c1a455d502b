#include "engine/alignment/registrationmodel.h"

#include "engine/alignment/framewarp.h"

#include <glog/logging.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>

namespace alignment {

RegistrationModel::RegistrationModel()
    : m_sift(cv::SIFT::create(0, 3, 0.04, 10, 1.6))
    , m_matcher(cv::makePtr<cv::detail::BestOf2NearestMatcher>(false, 0.4f, 6, 6))
{
}

int RegistrationModel::minimumInliers(int pairs)
{
    return int(std::ceil(8.0 + 0.3 * pairs));
}

float RegistrationModel::scaleFor(cv::Size frame)
{
    const float pixels = float(frame.width) * float(frame.height);
    if (pixels <= 0.f)
        return 1.f;
    return std::min(std::sqrt(500000.f / pixels), 1.f);
}

void RegistrationModel::clear()
{
    m_mask.release();
    m_crop = cv::Rect();
    m_scale = 1.f;
    m_frame = cv::Size();
    m_frameFeatures = cv::detail::ImageFeatures();
    m_templateFeatures = cv::detail::ImageFeatures();
    m_templatePyramid.clear();
    m_corners.clear();
    m_coarse.clear();
    m_cropMask.release();
    m_templateMean = m_templateDev = 0;
    m_lastTracked = false;
}

void RegistrationModel::scaled(const cv::Mat &image)
{
    cv::Mat grey = image;
    if (image.channels() == 3)
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    else if (image.channels() == 4)
        cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY);
    if (m_scale != 1.f)
        cv::resize(grey, m_small, cv::Size(), m_scale, m_scale, cv::INTER_LINEAR_EXACT);
    else
        m_small = grey;
}

void RegistrationModel::features(const cv::Mat &image, cv::detail::ImageFeatures &out, int index)
{
    scaled(image);
    // SIFT only over the registration area's bounding box (plus a margin): the keypoints
    // come from the area anyway, and the pyramid of the rest of the image is wasted work.
    const cv::Rect crop = m_crop.empty() ? cv::Rect(0, 0, m_small.cols, m_small.rows)
                                         : (m_crop & cv::Rect(0, 0, m_small.cols, m_small.rows));
    if (!m_mask.empty() && m_mask.type() == CV_8UC1 && m_mask.size() == m_small.size())
        cv::detail::computeImageFeatures(m_sift, m_small(crop), out, m_mask(crop));
    else
        cv::detail::computeImageFeatures(m_sift, m_small(crop), out);
    if (crop.x != 0 || crop.y != 0) {
        const cv::Point2f shift(float(crop.x), float(crop.y));
        for (cv::KeyPoint &k : out.keypoints)
            k.pt += shift;
    }
    out.img_idx = index;
}

namespace {

// Pyramidal Lucas-Kanade on the scaled images: a 21 x 21 window over 4 levels follows a
// camera move of about +-80 scaled pixels.
const cv::Size kTrackWindow(21, 21);
// The fine step starts within a pixel or so of the answer: a smaller window does, and sees
// less of whatever else moved near a corner.
const cv::Size kFineWindow(17, 17);
constexpr int kTrackLevels = 3;
// Least distance between two tracked corners (scaled pixels).
constexpr double kMinCornerDistance = 8.0;
// Fewest coarse corners the fast path works with.
constexpr int kMinCoarseCorners = 12;
// RANSAC's inlier distance of the tracked homography (frame pixels).
constexpr double kInlierDistance = 3.0;
// Forwards-backwards disagreement (scaled pixels) above which a tracked corner is dropped.
constexpr float kRoundTrip = 0.5f;

const cv::TermCriteria &trackCriteria()
{
    static const cv::TermCriteria c(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
    return c;
}

} // namespace

bool RegistrationModel::prepare(const cv::Mat &templ, const cv::Mat &areaMask)
{
    if (templ.empty())
        return prepared();
    clear();
    if (templ.depth() != CV_8U)
        return false;
    m_frame = templ.size();
    m_scale = scaleFor(m_frame);
    if (!areaMask.empty() && areaMask.type() == CV_8UC1 && areaMask.size() == m_frame) {
        if (m_scale != 1.f)
            cv::resize(areaMask, m_mask, cv::Size(), m_scale, m_scale, cv::INTER_LINEAR_EXACT);
        else
            m_mask = areaMask.clone();
        const cv::Rect box = cv::boundingRect(m_mask);
        m_crop = cv::Rect(box.x - cropMargin, box.y - cropMargin, box.width + 2 * cropMargin,
                          box.height + 2 * cropMargin)
                 & cv::Rect(0, 0, m_mask.cols, m_mask.rows);
    }
    features(templ, m_templateFeatures, 1);
    if (prepared())
        prepareTracking();
    m_small.release();
    if (!wellPrepared())
        LOG(WARNING) << "registration model: only " << templateKeypoints() << " template keypoints";
    return prepared();
}

void RegistrationModel::prepareTracking()
{
    // m_small holds the scaled template.
    const cv::Rect crop = m_crop.empty() ? cv::Rect(0, 0, m_small.cols, m_small.rows)
                                         : (m_crop & cv::Rect(0, 0, m_small.cols, m_small.rows));
    m_crop = crop;
    const cv::Mat image = m_small(crop).clone();
    if (!m_mask.empty() && m_mask.size() == m_small.size())
        m_cropMask = m_mask(crop).clone();
    // Corners well inside the area (a tracked window should see the area's own texture),
    // spread out so that no single patch of the scene outweighs the rest.
    cv::Mat cornerMask;
    if (!m_cropMask.empty())
        cv::erode(m_cropMask, cornerMask, cv::Mat(), cv::Point(-1, -1), 3);
    cv::goodFeaturesToTrack(image, m_corners, trackCorners, 0.01, kMinCornerDistance, cornerMask, 5);
    if (int(m_corners.size()) < 20) {
        m_corners.clear();
        return;
    }
    cv::Scalar mean, dev;
    cv::meanStdDev(image, mean, dev, m_cropMask);
    m_templateMean = mean[0];
    m_templateDev = dev[0];
    if (m_templateDev < 1.0) {
        m_corners.clear();
        return;
    }
    const double area = cornerMask.empty() ? double(image.total()) : double(cv::countNonZero(cornerMask));
    const double spacing = std::max(kMinCornerDistance, coarseSpacing * std::sqrt(area / coarseCorners));
    cv::goodFeaturesToTrack(image, m_coarse, coarseCorners, 0.01, spacing, cornerMask, 5);
    if (int(m_coarse.size()) < kMinCoarseCorners) {
        m_corners.clear();
        m_coarse.clear();
        return;
    }
    cv::buildOpticalFlowPyramid(image, m_templatePyramid, kTrackWindow, kTrackLevels, true);
}

bool RegistrationModel::track(cv::Mat &H, int *pairs)
{
    // m_small holds the scaled frame. Its brightness and contrast inside the area are matched
    // to the template's first, so that a lamp or exposure change does not pull the windows.
    const cv::Mat crop = m_small(m_crop);
    cv::Scalar mean, dev;
    cv::meanStdDev(crop, mean, dev, m_cropMask);
    if (dev[0] < 1.0)
        return false;
    const double gain = m_templateDev / dev[0];
    crop.convertTo(m_normalised, CV_8U, gain, m_templateMean - gain * mean[0]);
    cv::buildOpticalFlowPyramid(m_normalised, m_framePyramid, kTrackWindow, kTrackLevels, true);

    // Coarse: the few corners through the whole pyramid give where the rest start.
    cv::Mat G;
    if (!trackCoarse(G))
        return false;
    cv::perspectiveTransform(m_corners, m_forward, G);
    // Fine: every corner at the finest level only, both ways.
    cv::calcOpticalFlowPyrLK(m_templatePyramid, m_framePyramid, m_corners, m_forward, m_status,
                             m_error, kFineWindow, 0, trackCriteria(), cv::OPTFLOW_USE_INITIAL_FLOW);
    m_backward = m_corners;
    cv::calcOpticalFlowPyrLK(m_framePyramid, m_templatePyramid, m_forward, m_backward,
                             m_backStatus, m_error, kFineWindow, 0, trackCriteria(),
                             cv::OPTFLOW_USE_INITIAL_FLOW);

    std::vector<cv::Point2f> from, to;
    roundTrips(m_corners, from, to);
    const int needed = std::max(minimumInliers(int(from.size())),
                                int(std::ceil(trackedInliersNeeded * double(m_corners.size()))));
    if (int(from.size()) < needed)
        return false;
    std::vector<uchar> inliers;
    cv::Mat found = cv::findHomography(from, to, cv::RANSAC, kInlierDistance, inliers, 2000, 0.995);
    if (found.empty() || !cv::checkRange(found) || cv::countNonZero(inliers) < needed)
        return false;
    // An orientation-reversing map is never a camera move.
    const double det = found.at<double>(0, 0) * found.at<double>(1, 1)
                       - found.at<double>(0, 1) * found.at<double>(1, 0);
    if (det <= 0)
        return false;
    H = found;
    if (pairs)
        *pairs = int(from.size());
    return true;
}

void RegistrationModel::roundTrips(const std::vector<cv::Point2f> &corners,
                                   std::vector<cv::Point2f> &from, std::vector<cv::Point2f> &to) const
{
    from.clear();
    to.clear();
    from.reserve(corners.size());
    to.reserve(corners.size());
    const cv::Point2f origin(float(m_crop.x), float(m_crop.y));
    const float inv = 1.f / m_scale;
    for (size_t i = 0; i < corners.size(); ++i) {
        if (!m_status[i] || !m_backStatus[i])
            continue;
        const cv::Point2f d = m_backward[i] - corners[i];
        if (d.x * d.x + d.y * d.y > kRoundTrip * kRoundTrip)
            continue;
        from.push_back((m_forward[i] + origin) * inv);
        to.push_back((corners[i] + origin) * inv);
    }
}

bool RegistrationModel::trackCoarse(cv::Mat &G)
{
    // The coarse corners through the whole pyramid, both ways, as the full check would.
    cv::calcOpticalFlowPyrLK(m_templatePyramid, m_framePyramid, m_coarse, m_forward, m_status,
                             m_error, kTrackWindow, kTrackLevels, trackCriteria());
    m_backward = m_coarse;
    cv::calcOpticalFlowPyrLK(m_framePyramid, m_templatePyramid, m_forward, m_backward,
                             m_backStatus, m_error, kTrackWindow, kTrackLevels, trackCriteria(),
                             cv::OPTFLOW_USE_INITIAL_FLOW);
    std::vector<cv::Point2f> from, to;
    roundTrips(m_coarse, from, to);
    const int needed = std::max(minimumInliers(int(from.size())),
                                int(std::ceil(trackedInliersNeeded * double(m_coarse.size()))));
    if (int(from.size()) < needed)
        return false;
    // Template -> frame in the crop's scaled pixels (where the fine step starts), with the
    // inlier distance of the full-resolution homography.
    const cv::Point2f origin(float(m_crop.x), float(m_crop.y));
    for (size_t i = 0; i < from.size(); ++i) {
        from[i] = from[i] * m_scale - origin;
        to[i] = to[i] * m_scale - origin;
    }
    std::vector<uchar> inliers;
    G = cv::findHomography(to, from, cv::RANSAC, kInlierDistance * m_scale, inliers, 2000, 0.995);
    return !G.empty() && cv::checkRange(G) && cv::countNonZero(inliers) >= needed;
}

bool RegistrationModel::fullPipeline(const cv::Mat &frame, cv::Mat &H, int *pairs)
{
    features(frame, m_frameFeatures, 0);
    if (m_frameFeatures.keypoints.empty())
        return false;

    cv::detail::MatchesInfo info;
    (*m_matcher)(m_frameFeatures, m_templateFeatures, info);
    m_matcher->collectGarbage();

    std::vector<cv::Point2f> from, to;
    from.reserve(info.matches.size());
    to.reserve(info.matches.size());
    const float inv = 1.f / m_scale;
    for (const cv::DMatch &m : info.matches) {
        from.push_back(m_frameFeatures.keypoints[size_t(m.queryIdx)].pt * inv);
        to.push_back(m_templateFeatures.keypoints[size_t(m.trainIdx)].pt * inv);
    }
    if (pairs)
        *pairs = int(from.size());
    if (from.size() < 4)
        return false;
    std::vector<uchar> inliers;
    const cv::Mat found = cv::findHomography(from, to, cv::RANSAC, 3.0, inliers, 2000, 0.995);
    // Chance matches of an unrelated view still give a homography with a few inliers, and
    // warping with it would wreck the frame. Accept it only when the inliers are more than
    // chance explains: at least 8 + 0.3 x pairs (the acceptance rule of OpenCV's stitching
    // pipeline, confidence >= 1). True views here reach 80-95 % inliers.
    const int inlierCount = inliers.empty() ? 0 : cv::countNonZero(inliers);
    if (found.empty() || !cv::checkRange(found) || inlierCount < minimumInliers(int(from.size())))
        return false;
    H = found;
    return true;
}

bool RegistrationModel::locate(const cv::Mat &frame, cv::Mat &homography, int *pairs)
{
    m_lastTracked = false;
    homography.release();
    if (pairs)
        *pairs = 0;
    if (frame.empty() || frame.size() != m_frame || frame.depth() != CV_8U || !prepared())
        return false;
    cv::Mat H;
    if (m_tracking && !m_corners.empty()) {
        scaled(frame);
        m_lastTracked = track(H, pairs);
    }
    if (!m_lastTracked && !fullPipeline(frame, H, pairs))
        return false;
    homography = H;
    return true;
}

bool RegistrationModel::registerFrame(const cv::Mat &frame, cv::Mat &registered,
                                      cv::Mat *homography, int *pairs)
{
    if (homography)
        homography->release();
    cv::Mat H;
    if (!locate(frame, H, pairs)) {
        frame.copyTo(registered);
        return false;
    }
    const cv::Mat src = registered.data == frame.data ? frame.clone() : frame;
    // cv::warpPerspective's pixels (bilinear, border 0), on this thread.
    FrameWarp::perspective(src, registered, cv::Matx33d(H), frame.size());
    if (homography)
        H.copyTo(*homography);
    return true;
}

} // namespace alignment
