#pragma once

#include "engine/alignment/alignmentarea.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/stitching/detail/matchers.hpp>

#include <vector>

namespace alignment {

// Image registration of one detection step: SIFT features of template 0 inside the
// registration area are prepared once; every frame is matched against them and warped onto
// the template with the homography found. Every failure gives an exact copy of the frame.
// Images are scaled to about 500 000 pixels first, and SIFT sees only the bounding box of
// the registration area plus cropMargin, for template and frame alike.
//
// Fast path: corners of the template inside the area are chosen once and tracked into each
// frame with Lucas-Kanade (after matching the frame's brightness and contrast to the
// template's), coarse to fine: a spread-out few of them (coarseCorners) through the whole
// pyramid, checked forwards and backwards, give a first homography that most of them must
// follow; every corner is then tracked at the finest level only, starting where that
// homography puts it, again checked both ways. The homography of those pairs is used only
// when it is verified: most of the template's corners must follow it (see
// trackedInliersNeeded). The pyramid is walked for the few corners only, and the many,
// which give the precision, are tracked where it counts. Anything else - a large camera move, an unrelated or changed view,
// a frame without texture - falls back to the full SIFT pipeline above, whose result and
// rejection rules stay as they are.
//
// Typical use (one object per step, owned by the detection engine):
//   prepare(template0, AlignmentArea::frameMask(size, function-10 areas));
//   per capture: registerFrame(raw, registered);
class RegistrationModel
{
public:
    static constexpr int wellPreparedKeypoints = 300;
    // Margin (scaled pixels) kept around the registration area's bounding box when features
    // are computed on that box only.
    static constexpr int cropMargin = 32;

    // Tracked corners chosen on the template (at most), and the part of them that must be
    // RANSAC inliers of the tracked homography for the fast path to be used.
    static constexpr int trackCorners = 300;
    static constexpr double trackedInliersNeeded = 0.5;
    // Corners of the coarse step (at most), chosen at least coarseSpacing x the spacing they
    // would have on a square grid over the area apart, so that they cover it.
    static constexpr int coarseCorners = 60;
    static constexpr double coarseSpacing = 0.5;

    RegistrationModel();

    // RANSAC inliers a homography from `pairs` matched pairs needs to be used.
    static int minimumInliers(int pairs);

    // Factor applied before feature extraction: min(sqrt(500000 / (W * H)), 1).
    static float scaleFor(cv::Size frame);

    // Template features from an 8-bit grey (or 3-channel BGR) template and a frame-sized
    // 8-bit area mask (empty = no mask). A zero-sized template leaves the model as it was.
    // Returns whether the model is usable (has template features).
    bool prepare(const cv::Mat &templ, const cv::Mat &areaMask);
    void clear();

    bool prepared() const { return !m_templateFeatures.keypoints.empty(); }
    // At least 300 template keypoints; informative only.
    bool wellPrepared() const { return int(m_templateFeatures.keypoints.size()) >= wellPreparedKeypoints; }
    int templateKeypoints() const { return int(m_templateFeatures.keypoints.size()); }
    float scale() const { return m_scale; }
    // Template keypoints and descriptors, in scaled-image coordinates (image index 1).
    const cv::detail::ImageFeatures &templateFeatures() const { return m_templateFeatures; }
    cv::Size frameSize() const { return m_frame; }

    // Number of template corners the fast path tracks (0 = fast path unavailable), and how
    // many of them its coarse step takes.
    int trackedCorners() const { return int(m_corners.size()); }
    int coarseTrackedCorners() const { return int(m_coarse.size()); }
    // Whether the last registerFrame() used the fast path (false: full pipeline or failure).
    bool lastTracked() const { return m_lastTracked; }
    // Turns the fast path off (the full pipeline alone); for comparisons.
    void setTracking(bool on) { m_tracking = on; }

    // Registers a frame of the template's size and depth: `registered` (reused when it has
    // the right size and type) is the frame warped onto the template, or an exact copy of it
    // on every failure (no features, fewer than 4 pairs, no homography, or a homography with
    // fewer than minimumInliers(pairs) RANSAC inliers, i.e. one chance matches explain). Returns true when warped. `homography` (optional) receives the map
    // from frame to template coordinates, or is emptied on failure. `pairs` (optional)
    // receives the number of matched pairs.
    bool registerFrame(const cv::Mat &frame, cv::Mat &registered, cv::Mat *homography = nullptr,
                       int *pairs = nullptr);

    // The first half of registerFrame() without the warp: `homography` receives the map from
    // frame to template coordinates (3 x 3, double) when the frame can be registered, and is
    // emptied otherwise (same rules as above). `pairs` as above. For callers that fold the
    // map into a warp of their own (FrameAligner).
    bool locate(const cv::Mat &frame, cv::Mat &homography, int *pairs = nullptr);

private:
    void features(const cv::Mat &image, cv::detail::ImageFeatures &out, int index);
    // grey, scaled image of `image` in m_small
    void scaled(const cv::Mat &image);
    void prepareTracking();
    // The fast path: frame -> template homography in `H` (full resolution) when verified.
    bool track(cv::Mat &H, int *pairs);
    // The coarse step: template -> frame homography of the crop (scaled pixels) in `G` when
    // most coarse corners follow it.
    bool trackCoarse(cv::Mat &G);
    // Pairs of m_corners and m_forward that came back within kRoundTrip, in full-resolution
    // frame (`from`) and template (`to`) coordinates.
    void roundTrips(const std::vector<cv::Point2f> &corners, std::vector<cv::Point2f> &from,
                    std::vector<cv::Point2f> &to) const;
    bool fullPipeline(const cv::Mat &frame, cv::Mat &H, int *pairs);

    cv::Ptr<cv::Feature2D> m_sift;
    cv::Ptr<cv::detail::BestOf2NearestMatcher> m_matcher;
    cv::Mat m_mask;   // scaled area mask, empty = none
    cv::Rect m_crop;  // part of the scaled image given to SIFT: the area's box plus a margin
    float m_scale = 1.f;
    cv::Size m_frame;
    cv::detail::ImageFeatures m_frameFeatures;    // index 0, replaced at every capture
    cv::detail::ImageFeatures m_templateFeatures; // index 1
    cv::Mat m_small;                              // work image of the frame, reused

    // Fast path: template pyramid of the crop, the corners to track (crop coordinates of the
    // scaled image), the template's mean and deviation inside the area.
    bool m_tracking = true;
    bool m_lastTracked = false;
    std::vector<cv::Mat> m_templatePyramid;
    std::vector<cv::Point2f> m_corners;
    std::vector<cv::Point2f> m_coarse;            // the coarse step's corners
    double m_templateMean = 0, m_templateDev = 0;
    cv::Mat m_cropMask;                           // area mask over the crop, or empty
    // reused work data of the fast path
    cv::Mat m_normalised;
    std::vector<cv::Mat> m_framePyramid;
    std::vector<cv::Point2f> m_forward, m_backward;
    std::vector<uchar> m_status, m_backStatus;
    std::vector<float> m_error;
};

} // namespace alignment
