#include "engine/alignment/framewarp.h"

#include "engine/alignment/warpkernels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

namespace WarpKernels {

void perspectiveRow(const Source &src, uint8_t *dst, int from, int to, int row, const double *M, int blockWidth)
{
    for (int bx = from; bx < to; bx += blockWidth) {
        const int bw = std::min(blockWidth, to - bx);
        // The block's start, then each pixel from it: OpenCV's operations in its order.
        const double X0 = M[0] * bx + M[1] * row + M[2];
        const double Y0 = M[3] * bx + M[4] * row + M[5];
        const double W0 = M[6] * bx + M[7] * row + M[8];
        for (int x1 = 0; x1 < bw; ++x1) {
            double W = W0 + M[6] * x1;
            W = W != 0.0 ? double(kFraction) / W : 0.0;
            const double fX = std::max(double(INT_MIN), std::min(double(INT_MAX), (X0 + M[0] * x1) * W));
            const double fY = std::max(double(INT_MIN), std::min(double(INT_MAX), (Y0 + M[3] * x1) * W));
            dst[bx + x1] = samplePixel(src, roundToInt(fX), roundToInt(fY));
        }
    }
}

void affineRow(const Source &src, uint8_t *dst, int from, int to, int X0, int Y0, const int *adelta,
               const int *bdelta)
{
    constexpr int shift = kAffineBits - kFractionBits;
    for (int x = from; x < to; ++x) {
        // Wrapping sums, as OpenCV's integer lanes add.
        const int X = int(unsigned(X0) + unsigned(adelta[x])) >> shift;
        const int Y = int(unsigned(Y0) + unsigned(bdelta[x])) >> shift;
        dst[x] = samplePixel(src, X, Y);
    }
}

} // namespace WarpKernels

namespace alignment {

namespace {

// Frames whose positions fit OpenCV's 16-bit source coordinates.
constexpr int kMaxSide = SHRT_MAX;

bool ownWarp(const cv::Mat &src, const cv::Mat &dst, cv::Size size)
{
    return src.type() == CV_8UC1 && !src.empty() && src.cols < kMaxSide && src.rows < kMaxSide
           && size.width > 0 && size.height > 0 && size.width < kMaxSide && size.height < kMaxSide
           && (dst.empty() || dst.data != src.data);
}

std::atomic<bool> plainLoops{false};

bool hasAvx2()
{
#if defined(MM_WARP_AVX2)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !plainLoops.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The output column by column, `width` pixels wide (a multiple of 8), each from top to bottom.
// A turned map reads a slanted band of the source: down a narrow column that band is a few
// hundred pixels wide and stays in the second-level cache from one column to the next; across
// the whole width it would not.
constexpr int kTileWidth = 64;

template <class Row>
void forTiles(cv::Size size, int width, Row row)
{
    for (int x = 0; x < size.width; x += width) {
        const int to = std::min(size.width, x + width);
        for (int y = 0; y < size.height; ++y)
            row(y, x, to);
    }
}

WarpKernels::Source sourceOf(const cv::Mat &src)
{
    return {src.data, src.step[0], src.cols, src.rows};
}

} // namespace

bool FrameWarp::vectorised()
{
    return hasAvx2();
}

void FrameWarp::forcePlainLoops(bool on)
{
    plainLoops.store(on, std::memory_order_relaxed);
}

void FrameWarp::perspective(const cv::Mat &src, cv::Mat &dst, const cv::Matx33d &map, cv::Size size,
                            Positions positions)
{
    if (!ownWarp(src, dst, size)) {
        const cv::Mat in = dst.data == src.data ? src.clone() : src;
        cv::warpPerspective(in, dst, cv::Mat(map), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        return;
    }
    // The inverse as cv::warpPerspective makes it.
    cv::Mat inverse(map, true);
    cv::invert(inverse, inverse);
    const double *M = inverse.ptr<double>();
    dst.create(size, CV_8UC1);
    // OpenCV's block: 16 rows (or all) by as many columns as make 1024 pixels.
    constexpr int kBlock = 32;
    const int bh = std::min(kBlock / 2, size.height);
    const int bw = std::min(kBlock * kBlock / bh, size.width);
    const WarpKernels::Source s = sourceOf(src);
    const bool avx2 = hasAvx2();
    const bool single = positions == Positions::Single;
    (void)avx2;
    (void)single;
    forTiles(size, bw, [&](int y, int from, int to) {
        uint8_t *d = dst.ptr<uint8_t>(y);
#if defined(MM_WARP_AVX2)
        if (avx2 && single) {
            WarpKernels::avx2::perspectiveRowSingle(s, d, from, to, y, M, bw);
            return;
        }
        if (avx2) {
            WarpKernels::avx2::perspectiveRow(s, d, from, to, y, M, bw);
            return;
        }
#endif
        WarpKernels::perspectiveRow(s, d, from, to, y, M, bw);
    });
}

void FrameWarp::affine(const cv::Mat &src, cv::Mat &dst, const cv::Matx23d &map, cv::Size size)
{
    if (!ownWarp(src, dst, size)) {
        const cv::Mat in = dst.data == src.data ? src.clone() : src;
        cv::warpAffine(in, dst, cv::Mat(map), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        return;
    }
    // The inverse as cv::warpAffine makes it.
    double M[6] = {map(0, 0), map(0, 1), map(0, 2), map(1, 0), map(1, 1), map(1, 2)};
    {
        double D = M[0] * M[4] - M[1] * M[3];
        D = D != 0 ? 1. / D : 0;
        const double A11 = M[4] * D, A22 = M[0] * D;
        M[0] = A11;
        M[1] *= -D;
        M[3] *= -D;
        M[4] = A22;
        const double b1 = -M[0] * M[2] - M[1] * M[5];
        const double b2 = -M[3] * M[2] - M[4] * M[5];
        M[2] = b1;
        M[5] = b2;
    }
    constexpr int scale = 1 << WarpKernels::kAffineBits;
    // Per column the increments, per row the start (OpenCV's adelta, bdelta, X0, Y0), in one
    // buffer of the thread that grows to the largest frame.
    thread_local std::vector<int> buffer;
    buffer.resize(2 * (size_t(size.width) + size_t(size.height)));
    int *adelta = buffer.data(), *bdelta = adelta + size.width;
    int *rowX = bdelta + size.width, *rowY = rowX + size.height;
    for (int x = 0; x < size.width; ++x) {
        adelta[x] = WarpKernels::roundToInt(M[0] * x * scale);
        bdelta[x] = WarpKernels::roundToInt(M[3] * x * scale);
    }
    for (int y = 0; y < size.height; ++y) {
        rowX[y] = int(unsigned(WarpKernels::roundToInt((M[1] * y + M[2]) * scale)) + WarpKernels::kAffineRound);
        rowY[y] = int(unsigned(WarpKernels::roundToInt((M[4] * y + M[5]) * scale)) + WarpKernels::kAffineRound);
    }
    dst.create(size, CV_8UC1);
    const WarpKernels::Source s = sourceOf(src);
    const bool avx2 = hasAvx2();
    (void)avx2;
    forTiles(size, kTileWidth, [&](int y, int from, int to) {
        uint8_t *d = dst.ptr<uint8_t>(y);
#if defined(MM_WARP_AVX2)
        if (avx2) {
            WarpKernels::avx2::affineRow(s, d, from, to, rowX[y], rowY[y], adelta, bdelta);
            return;
        }
#endif
        WarpKernels::affineRow(s, d, from, to, rowX[y], rowY[y], adelta, bdelta);
    });
}

} // namespace alignment
