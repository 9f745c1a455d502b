#pragma once

// Conversion of colour frames (4 bytes per pixel b0, b1, b2, b3 in memory order) into the
// 8-bit images the detection works on; the same for frames and templates.
//   grey channel on:  grey = (T0[b0] + T1[b1] + T2[b2]) / 1024 with fixed-point tables
//                     T0[i] = i * 0.299 * 1024, T1[i] = i * 0.587 * 1024, T2[i] = i * 0.114 * 1024
//   grey channel off: the hue of (b0, b1, b2) scaled to 0..255 (42.5 per sextant)

#include <opencv2/core.hpp>

class ColorConverter {
public:
    // src: CV_8UC4; dst is (re)created as CV_8UC1 of the same size only when needed.
    static void toGrey8(const cv::Mat &src, cv::Mat &dst, bool greyChannel);
    // One pixel, for tests and tools.
    static uchar greyOf(uchar b0, uchar b1, uchar b2);
    static uchar hueOf(uchar b0, uchar b1, uchar b2);
};
