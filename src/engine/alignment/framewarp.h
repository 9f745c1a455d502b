#pragma once

#include <opencv2/core.hpp>

namespace alignment {

// The two frame warps of alignment (registration's homography, positioning's shift and turn)
// for 8-bit grey frames, bilinear with a constant border of 0, on the calling thread only.
//
// Every output pixel (of the homography with Positions::AsOpenCv, the default, and of the affine
// map) is the one cv::warpPerspective / cv::warpAffine (INTER_LINEAR,
// BORDER_CONSTANT, value 0, no WARP_INVERSE_MAP) give: the map is inverted the same way, the
// source position of each output pixel is computed with the same operations in the same
// order (for the homography: in double, per 64 x 16 block as OpenCV does; for the affine map:
// in 22.10 fixed point), rounded to 1/32 pixel, and the four neighbours are weighted with the
// same 15-bit fixed-point weights and rounded the same way. tst_framewarp compares them pixel
// for pixel with OpenCV over random maps.
//
// What makes them faster than OpenCV's: no per-block remap call, no intermediate coordinate
// buffers, the four neighbours gathered and weighted eight pixels at a time (AVX2 when the
// processor has it), and no thread hand-off: the capture of one camera stays on its core, so
// cameras captured side by side do not queue for OpenCV's worker threads.
//
// Other types, sizes of 32 767 pixels or more, or `dst` sharing `src`'s pixels: the OpenCV
// call itself is made (after copying `src` where needed).
class FrameWarp
{
public:
    // How the source positions of a homography are computed.
    enum class Positions {
        AsOpenCv, // in double, per block as cv::warpPerspective does: the same pixels
        // In single precision, eight at a time, from each block's start in double (AVX2 form
        // only; the plain loops always compute AsOpenCv). About a third quicker; a position
        // lands on the neighbouring 1/32-pixel step now and then (within 1/100 pixel of
        // the double one), so a pixel at a sharp edge may differ by a grey level or a few.
        Single,
    };

    // dst(x, y) = src(M^-1 (x, y)), M the 3 x 3 map from source to output; dst is `size`,
    // 8-bit grey (reused when it fits).
    static void perspective(const cv::Mat &src, cv::Mat &dst, const cv::Matx33d &map, cv::Size size,
                            Positions positions = Positions::AsOpenCv);
    // dst(x, y) = src(M^-1 (x, y)), M the 2 x 3 affine map from source to output.
    static void affine(const cv::Mat &src, cv::Mat &dst, const cv::Matx23d &map, cv::Size size);

    // Whether the AVX2 form runs (the processor has it and the plain loops are not forced).
    static bool vectorised();
    // Forces the plain loops even where AVX2 is available (tests and comparisons; both forms
    // give the same pixels).
    static void forcePlainLoops(bool on);
};

} // namespace alignment
