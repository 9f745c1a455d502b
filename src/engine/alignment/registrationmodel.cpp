#include "engine/alignment/registrationmodel.h"

#include <glog/logging.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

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
}

void RegistrationModel::features(const cv::Mat &image, cv::detail::ImageFeatures &out, int index)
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
    m_small.release();
    if (!wellPrepared())
        LOG(WARNING) << "registration model: only " << templateKeypoints() << " template keypoints";
    return prepared();
}

bool RegistrationModel::registerFrame(const cv::Mat &frame, cv::Mat &registered,
                                      cv::Mat *homography, int *pairs)
{
    if (homography)
        homography->release();
    if (pairs)
        *pairs = 0;
    if (frame.empty() || frame.size() != m_frame || frame.depth() != CV_8U || !prepared()) {
        frame.copyTo(registered);
        return false;
    }
    features(frame, m_frameFeatures, 0);
    if (m_frameFeatures.keypoints.empty()) {
        frame.copyTo(registered);
        return false;
    }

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
    if (from.size() < 4) {
        frame.copyTo(registered);
        return false;
    }
    std::vector<uchar> inliers;
    const cv::Mat H = cv::findHomography(from, to, cv::RANSAC, 3.0, inliers, 2000, 0.995);
    // Chance matches of an unrelated view still give a homography with a few inliers, and
    // warping with it would wreck the frame. Accept it only when the inliers are more than
    // chance explains: at least 8 + 0.3 x pairs (the acceptance rule of OpenCV's stitching
    // pipeline, confidence >= 1). True views here reach 80-95 % inliers.
    const int inlierCount = inliers.empty() ? 0 : cv::countNonZero(inliers);
    if (H.empty() || !cv::checkRange(H) || inlierCount < minimumInliers(int(from.size()))) {
        frame.copyTo(registered);
        return false;
    }
    const cv::Mat src = registered.data == frame.data ? frame.clone() : frame;
    cv::warpPerspective(src, registered, H, frame.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    if (homography)
        H.copyTo(*homography);
    return true;
}

} // namespace alignment
