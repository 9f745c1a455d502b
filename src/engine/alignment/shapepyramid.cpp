#include "engine/alignment/shapepyramid.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace alignment {

int ShapePyramid::levelCount(cv::Size modelSize)
{
    const int side = std::min(modelSize.width, modelSize.height);
    int levels = 1;
    while (levels < 30 && (15 << levels) <= side)
        ++levels;
    return levels;
}

void ShapePyramid::halve(const cv::Mat &src, cv::Mat &dst)
{
    CV_Assert(src.type() == CV_8UC1);
    const int w = src.cols / 2, h = src.rows / 2;
    dst.create(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y) {
        const uchar *a = src.ptr<uchar>(2 * y);
        const uchar *b = src.ptr<uchar>(2 * y + 1);
        uchar *d = dst.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            d[x] = uchar((unsigned(a[2 * x]) + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]) >> 2);
    }
}

void ShapePyramid::build(const cv::Mat &image, int levels, std::vector<cv::Mat> &pyramid)
{
    pyramid.resize(std::max(levels, 1));
    pyramid[0] = image;
    for (size_t i = 1; i < pyramid.size(); ++i)
        halve(pyramid[i - 1], pyramid[i]);
}

void ShapePyramid::unitGradients(const cv::Mat &image, cv::Mat &gradients)
{
    CV_Assert(image.type() == CV_8UC1);
    const int w = image.cols, h = image.rows;
    gradients.create(h, w, CV_32FC2);
    if (h < 3 || w < 3) {
        gradients.setTo(cv::Scalar::all(0));
        return;
    }
    std::fill_n(gradients.ptr<float>(0), 2 * w, 0.f);
    std::fill_n(gradients.ptr<float>(h - 1), 2 * w, 0.f);
    for (int y = 1; y < h - 1; ++y) {
        const uchar *p0 = image.ptr<uchar>(y - 1);
        const uchar *p1 = image.ptr<uchar>(y);
        const uchar *p2 = image.ptr<uchar>(y + 1);
        float *g = gradients.ptr<float>(y);
        g[0] = g[1] = 0.f;
        g[2 * (w - 1)] = g[2 * (w - 1) + 1] = 0.f;
        int x = 1;
#if CV_SIMD128
        // Eight pixels at a time, the same operations in the same order as below (exact
        // integer sums, IEEE square root and division), so the values are identical.
        const cv::v_float32x4 zero = cv::v_setzero_f32(), one = cv::v_setall_f32(1.f);
        for (; x + 8 <= w - 1; x += 8) {
            using cv::v_int16x8;
            auto load = [](const uchar *q) { return cv::v_reinterpret_as_s16(cv::v_load_expand(q)); };
            const v_int16x8 a0 = load(p0 + x - 1), a1 = load(p0 + x), a2 = load(p0 + x + 1);
            const v_int16x8 b0 = load(p1 + x - 1), b2 = load(p1 + x + 1);
            const v_int16x8 c0 = load(p2 + x - 1), c1 = load(p2 + x), c2 = load(p2 + x + 1);
            const v_int16x8 gx = (a2 + b2 + b2 + c2) - (a0 + b0 + b0 + c0);
            const v_int16x8 gy = (c0 + c1 + c1 + c2) - (a0 + a1 + a1 + a2);
            cv::v_int32x4 gx0, gx1, gy0, gy1;
            cv::v_expand(gx, gx0, gx1);
            cv::v_expand(gy, gy0, gy1);
            const cv::v_float32x4 fx[2] = {cv::v_cvt_f32(gx0), cv::v_cvt_f32(gx1)};
            const cv::v_float32x4 fy[2] = {cv::v_cvt_f32(gy0), cv::v_cvt_f32(gy1)};
            for (int k = 0; k < 2; ++k) {
                const cv::v_float32x4 m2 = fx[k] * fx[k] + fy[k] * fy[k];
                const cv::v_float32x4 inv = cv::v_select(m2 > zero, one / cv::v_sqrt(m2), zero);
                cv::v_store_interleave(g + 2 * (x + 4 * k), fx[k] * inv, fy[k] * inv);
            }
        }
#endif
        for (; x < w - 1; ++x) {
            const int gx = (p0[x + 1] + 2 * p1[x + 1] + p2[x + 1]) - (p0[x - 1] + 2 * p1[x - 1] + p2[x - 1]);
            const int gy = (p2[x - 1] + 2 * p2[x] + p2[x + 1]) - (p0[x - 1] + 2 * p0[x] + p0[x + 1]);
            const int m2 = gx * gx + gy * gy;
            const float inv = m2 > 0 ? 1.f / std::sqrt(float(m2)) : 0.f;
            g[2 * x] = float(gx) * inv;
            g[2 * x + 1] = float(gy) * inv;
        }
    }
}

void ShapePyramid::coarseEdges(const cv::Mat &image, cv::Mat &edges, float low, float high)
{
    CV_Assert(image.type() == CV_8UC1);
    const int w = image.cols, h = image.rows;
    edges = cv::Mat::zeros(h, w, CV_8UC1);
    if (w < 3 || h < 3)
        return;
    cv::Mat dx, dy, mag;
    cv::Sobel(image, dx, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_REFLECT_101);
    cv::Sobel(image, dy, CV_32F, 0, 1, 3, 1.0, 0.0, cv::BORDER_REFLECT_101);
    cv::magnitude(dx, dy, mag);

    // Non-maximum suppression; the outermost ring has no full neighbourhood and stays off.
    // n1 is the neighbour on the left/upper side, n2 the one on the right/lower side.
    cv::Mat weak = cv::Mat::zeros(h, w, CV_8UC1);
    cv::Mat strong = cv::Mat::zeros(h, w, CV_8UC1);
    for (int y = 1; y < h - 1; ++y) {
        const float *gx = dx.ptr<float>(y), *gy = dy.ptr<float>(y);
        const float *m0 = mag.ptr<float>(y - 1), *m1 = mag.ptr<float>(y), *m2 = mag.ptr<float>(y + 1);
        uchar *wk = weak.ptr<uchar>(y), *st = strong.ptr<uchar>(y);
        for (int x = 1; x < w - 1; ++x) {
            const float m = m1[x];
            if (m < low)
                continue;
            float a = cv::fastAtan2(gy[x], gx[x]);
            if (a >= 180.f)
                a -= 180.f;
            float n1, n2;
            if (a < 22.5f || a >= 157.5f) {         // horizontal gradient: left and right
                n1 = m1[x - 1];
                n2 = m1[x + 1];
            } else if (a < 67.5f) {                 // down-right (y grows downwards)
                n1 = m0[x - 1];
                n2 = m2[x + 1];
            } else if (a < 112.5f) {                // vertical: above and below
                n1 = m0[x];
                n2 = m2[x];
            } else {                                // down-left
                n1 = m0[x + 1];
                n2 = m2[x - 1];
            }
            // Strict against the neighbour before, not against the one after: a sharp step
            // has two equal magnitudes across it, and one of them must stay.
            if (m > n1 && m >= n2) {
                wk[x] = 255;
                if (m >= high)
                    st[x] = 255;
            }
        }
    }

    // Hysteresis: keep the 8-connected weak groups that hold a strong pixel (a strong pixel
    // is weak too, so touching one means belonging to its group).
    cv::Mat labels;
    const int count = cv::connectedComponents(weak, labels, 8, CV_32S);
    std::vector<uchar> keep(count, 0);
    for (int y = 0; y < h; ++y) {
        const int *l = labels.ptr<int>(y);
        const uchar *st = strong.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            if (st[x])
                keep[l[x]] = 1;
    }
    for (int y = 0; y < h; ++y) {
        const int *l = labels.ptr<int>(y);
        uchar *e = edges.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            if (l[x] > 0 && keep[l[x]])
                e[x] = 255;
    }
}

} // namespace alignment
