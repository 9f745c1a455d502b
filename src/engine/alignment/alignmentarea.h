#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace alignment {

// One region of the frame that takes part in alignment: the bounding rectangle of a ROI in
// frame coordinates and its 8-bit shape mask (rectangle size, non-zero inside the shape).
// An empty mask means "the whole rectangle".
struct AlignmentArea {
    cv::Rect rect;
    cv::Mat mask;

    AlignmentArea() = default;
    AlignmentArea(const cv::Rect &r, const cv::Mat &m = cv::Mat()) : rect(r), mask(m) {}

    bool empty() const { return rect.width <= 0 || rect.height <= 0; }

    // The area used when a step has no ROI of its own: left W/4, top H/4, reaching the right
    // and bottom edges (width 3W/4, height 3H/4 for sizes divisible by 4); full mask.
    static AlignmentArea defaultArea(cv::Size frame);

    // Several ROIs as one area: the union of the rectangles (clipped to the frame) and, in
    // it, the union of the masks. Empty ROIs are skipped. With no usable ROI the result is
    // the default area. The mask of the result is always allocated (rect size, 0 or 255).
    static AlignmentArea combine(cv::Size frame, const std::vector<AlignmentArea> &areas);

    // Frame-sized mask (0/255): the union of the shapes of the usable ROIs. With no usable
    // ROI, the default area.
    static cv::Mat frameMask(cv::Size frame, const std::vector<AlignmentArea> &areas);
};

} // namespace alignment
