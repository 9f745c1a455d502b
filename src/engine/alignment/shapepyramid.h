#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace alignment {

// Image operations shared by the shape model and its search. All work on 8-bit grey images.
class ShapePyramid
{
public:
    // Number of pyramid levels for a model of this size: the smallest L >= 1 with
    // 15 * 2^L > min(width, height).
    static int levelCount(cv::Size modelSize);

    // Level i+1 from level i: every output pixel is the truncated mean of a 2 x 2 block;
    // an odd last row or column is dropped.
    static void halve(const cv::Mat &src, cv::Mat &dst);

    // levels images: level 0 is `image` itself (shared, not copied), then halved each time.
    static void build(const cv::Mat &image, int levels, std::vector<cv::Mat> &pyramid);

    // Unit gradients of the 3 x 3 Sobel kernels as CV_32FC2 (gx, gy), (0, 0) where the
    // magnitude is 0. The outermost row and column on each side are (0, 0): a cut-out has no
    // true neighbours there, and any invented border would add gradients that are not in the
    // scene. Model and search use this same function.
    static void unitGradients(const cv::Mat &image, cv::Mat &gradients);

    // Edge pixels (255) of the coarsest level: Sobel 3 x 3 in float with a reflected border,
    // direction from cv::fastAtan2 in four sectors, non-maximum suppression along the
    // direction (greater than the neighbour before, not less than the one after, so a sharp
    // step keeps one of its two equal pixels), strong at magnitude >= high, weak at >= low;
    // every 8-connected group of weak pixels that contains or touches a strong one is edge.
    static void coarseEdges(const cv::Mat &image, cv::Mat &edges, float low = 25.f,
                            float high = 50.f);
};

} // namespace alignment
