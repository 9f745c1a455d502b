#pragma once

// The image steps shared by the detection run and the live preview: grey range, opening with
// an elliptic kernel, and the measurement of the regions left (external contours).

#include <opencv2/core.hpp>

#include <vector>

class RegionAlgorithms {
public:
    static constexpr int kMaxBoxes = 99;

    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Measure {
        int area = 0;         // sum of the contour areas, truncated after each addition
        int contours = 0;     // number of external contours (not limited)
        int boxCount = 0;     // boxes stored (at most 99)
    };

    // dst = 255 where lo <= grey <= hi, 0 elsewhere; then ANDed with mask when given.
    static void greyRange(const cv::Mat &src, int lo, int hi, cv::Mat &dst,
                          const cv::Mat &mask = cv::Mat());
    // The elliptic size x size structuring element (cached per size; size < 1 reads as 1).
    static const cv::Mat &ellipse(int size);
    // dst = opening of src (elliptic kernel, one iteration, default border). work is scratch.
    static void open(const cv::Mat &src, cv::Mat &dst, int size, cv::Mat &work);
    static void close(const cv::Mat &src, cv::Mat &dst, int size, cv::Mat &work);
    // Measures the regions of a two-level image; boxes (may be null) receive the first 99
    // bounding boxes shifted by offset, as (left, top, left + width, top + height).
    static Measure measure(const cv::Mat &image, const cv::Point &offset, Box *boxes,
                           std::vector<std::vector<cv::Point>> &contours);
};
