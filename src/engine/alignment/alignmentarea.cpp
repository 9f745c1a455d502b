/*
 * Builds the frame regions that alignment works on from ROI rectangles and shape masks. Each ROI
 * is first clipped to the frame, with its mask cut to match. combine() unites the clipped ROIs
 * into one bounding area with a merged mask, and frameMask() paints them into a frame-sized mask.
 * Both fall back to defaultArea() when no ROI survives clipping.
 */
#include "engine/alignment/alignmentarea.h"

#include <algorithm>

namespace alignment {

namespace {

// The ROI clipped to the frame, with the matching part of its mask (0/255, rect size).
bool clipped(cv::Size frame, const AlignmentArea &in, cv::Rect &rect, cv::Mat &mask)
{
    rect = in.rect & cv::Rect(0, 0, frame.width, frame.height);
    if (rect.width <= 0 || rect.height <= 0)
        return false;
    // The clipped part in the ROI's own coordinates: ROI (-10,-10,50,50) in a 100x100 frame clips
    // to (0,0,40,40) and reads its mask from (10,10).
    const cv::Rect inRoi(rect.x - in.rect.x, rect.y - in.rect.y, rect.width, rect.height);
    if (in.mask.empty()) {
        mask = cv::Mat(rect.size(), CV_8UC1, cv::Scalar(255));
    } else {
        // A mask of another type or size makes the whole ROI unusable rather than being cut.
        if (in.mask.type() != CV_8UC1 || in.mask.size() != in.rect.size())
            return false;
        // The comparison turns any non-zero mask value into 255.
        mask = (in.mask(inRoi) != 0);
    }
    return true;
}

} // namespace

AlignmentArea AlignmentArea::defaultArea(cv::Size frame)
{
    // W - W/4 equals 3W/4 for every width divisible by 4 and always ends at the edge.
    const int left = frame.width / 4, top = frame.height / 4;
    const cv::Rect r(left, top, std::max(0, frame.width - left), std::max(0, frame.height - top));
    return AlignmentArea(r, cv::Mat(r.size(), CV_8UC1, cv::Scalar(255)));
}

AlignmentArea AlignmentArea::combine(cv::Size frame, const std::vector<AlignmentArea> &areas)
{
    std::vector<std::pair<cv::Rect, cv::Mat>> parts;
    cv::Rect all;
    for (const AlignmentArea &a : areas) {
        cv::Rect r;
        cv::Mat m;
        if (!clipped(frame, a, r, m))
            continue;
        all = parts.empty() ? r : (all | r);
        parts.emplace_back(r, m);
    }
    if (parts.empty())
        return defaultArea(frame);
    AlignmentArea out(all, cv::Mat::zeros(all.size(), CV_8UC1));
    for (const auto &p : parts) {
        // Each part's mask is ORed in at its offset within the union: rects (0,0,10,10) and
        // (20,0,10,10) give (0,0,30,10), with the second mask at column 20.
        cv::Mat dst = out.mask(p.first - all.tl());
        cv::bitwise_or(dst, p.second, dst);
    }
    return out;
}

cv::Mat AlignmentArea::frameMask(cv::Size frame, const std::vector<AlignmentArea> &areas)
{
    cv::Mat mask = cv::Mat::zeros(frame, CV_8UC1);
    bool any = false;
    for (const AlignmentArea &a : areas) {
        cv::Rect r;
        cv::Mat m;
        if (!clipped(frame, a, r, m))
            continue;
        cv::Mat dst = mask(r);
        cv::bitwise_or(dst, m, dst);
        any = true;
    }
    if (!any) {
        const AlignmentArea d = defaultArea(frame);
        if (!d.empty())
            mask(d.rect).setTo(255);
    }
    return mask;
}

} // namespace alignment
