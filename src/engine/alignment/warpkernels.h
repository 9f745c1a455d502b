#pragma once

// The row loops behind FrameWarp (framewarp.h): one output row of the bilinear homography or
// affine warp of an 8-bit grey image, border 0. Built for the baseline processor and for AVX2
// (warpkernels_avx2.cpp); FrameWarp picks the one the processor has.
//
// Source positions are in 1/32 pixel (OpenCV's INTER_BITS = 5): X >> 5 is the column of the
// left neighbours, X & 31 the fraction. The weights are OpenCV's 15-bit bilinear table,
// (32 - fy)(32 - fx) * 32 and so on, so that (sum + 2^14) >> 15 equals (sum / 32 + 512) >> 10.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace WarpKernels {

// Fractional bits of a source position and the block width OpenCV computes homography
// positions in (from the block's first column).
constexpr int kFractionBits = 5;
constexpr int kFraction = 1 << kFractionBits;
// Fixed-point bits of the affine positions (OpenCV's AB_BITS) and their rounding.
constexpr int kAffineBits = 10;
constexpr int kAffineRound = (1 << kAffineBits) / kFraction / 2;

struct Source {
    const uint8_t *data;
    size_t step;
    int width, height;
};

// One output row `row` of width pixels: M is the inverse map (output -> source, 9 doubles,
// row-major), blockWidth the width of OpenCV's coordinate blocks.
void perspectiveRow(const Source &src, uint8_t *dst, int from, int to, int row, const double *M, int blockWidth);
// One output row: X0, Y0 the row's fixed-point start (OpenCV's X0 + round delta), adelta and
// bdelta the per-column increments (width ints each).
void affineRow(const Source &src, uint8_t *dst, int from, int to, int X0, int Y0, const int *adelta,
               const int *bdelta);

namespace avx2 {
void perspectiveRow(const Source &src, uint8_t *dst, int from, int to, int row, const double *M, int blockWidth);
// The same row with the positions in single precision, eight at a time, from each block's
// start computed in double as above: a position may land on the neighbouring 1/32 step.
void perspectiveRowSingle(const Source &src, uint8_t *dst, int from, int to, int row, const double *M,
                          int blockWidth);
void affineRow(const Source &src, uint8_t *dst, int from, int to, int X0, int Y0, const int *adelta,
               const int *bdelta);
} // namespace avx2

namespace {

// One output pixel from its source position in 1/32 pixel, as OpenCV's remap gives it with
// INTER_LINEAR and BORDER_CONSTANT 0: all four neighbours inside -> weighted sum; some of them
// outside -> those count as 0; the position a whole pixel or more outside -> 0. (Internal
// linkage: each translation unit, the AVX2 one included, has its own copy.)
inline uint8_t samplePixel(const Source &s, int X, int Y)
{
    const int sx = X >> kFractionBits, sy = Y >> kFractionBits;
    const int fx = X & (kFraction - 1), fy = Y & (kFraction - 1);
    const int a = kFraction - fx, c = kFraction - fy;
    int v0, v1, v2, v3;
    if (unsigned(sx) < unsigned(s.width - 1) && unsigned(sy) < unsigned(s.height - 1)) {
        const uint8_t *p = s.data + size_t(sy) * s.step + size_t(sx);
        v0 = p[0];
        v1 = p[1];
        v2 = p[s.step];
        v3 = p[s.step + 1];
    } else {
        if (sx >= s.width || sx + 1 < 0 || sy >= s.height || sy + 1 < 0)
            return 0;
        const bool x0 = sx >= 0, x1 = sx + 1 < s.width, y0 = sy >= 0, y1 = sy + 1 < s.height;
        auto at = [&s](int y, int x) { return int(s.data[size_t(y) * s.step + size_t(x)]); };
        v0 = x0 && y0 ? at(sy, sx) : 0;
        v1 = x1 && y0 ? at(sy, sx + 1) : 0;
        v2 = x0 && y1 ? at(sy + 1, sx) : 0;
        v3 = x1 && y1 ? at(sy + 1, sx + 1) : 0;
    }
    return uint8_t((((v0 * a + v1 * fx) * c + (v2 * a + v3 * fx) * fy) + 512) >> 10);
}

// OpenCV's saturate_cast<int>(double) (cvRound): round half to even; out of range or not a
// number gives INT_MIN, as the processor's conversion does.
inline int roundToInt(double v)
{
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return v >= -2147483648.0 && v < 2147483647.5 ? int(__builtin_lrint(v)) : INT32_MIN;
#endif
}

} // namespace

} // namespace WarpKernels
