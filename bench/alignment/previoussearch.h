#pragma once

// The positioning search as it was before it followed several candidate poses down the
// pyramid: the coarsest level's best alone is refined. Kept here as it was (with its own
// gradients of then, one pixel at a time), reading the model through its accessors, as the
// baseline of the hard-scene sweep: same model, same frames, timed side by side in one run.
#include "engine/alignment/shapemodel.h"
#include "engine/alignment/shapepyramid.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace previous_search {

using alignment::ShapeLevel;
using alignment::ShapeModel;
using alignment::ShapePoint;
using alignment::ShapePyramid;

// Model points of one level turned by one angle, laid out for the inner loop.
struct Turned {
    std::vector<int> dx, dy;   // rounded offsets
    std::vector<int> off;      // offset in floats inside the CV_32FC2 gradient image
    std::vector<float> gx, gy; // turned gradient
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

inline void turn(const ShapeLevel &level, double angleDeg, size_t rowFloats, Turned &t)
{
    const size_t n = level.points.size();
    t.dx.resize(n);
    t.dy.resize(n);
    t.off.resize(n);
    t.gx.resize(n);
    t.gy.resize(n);
    const double a = angleDeg * CV_PI / 180.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    t.minX = t.minY = std::numeric_limits<int>::max();
    t.maxX = t.maxY = std::numeric_limits<int>::min();
    for (size_t i = 0; i < n; ++i) {
        const ShapePoint &p = level.points[i];
        const int x = cvRound(p.x * c - p.y * s);
        const int y = cvRound(p.x * s + p.y * c);
        t.dx[i] = x;
        t.dy[i] = y;
        t.off[i] = int(y * long(rowFloats) + 2 * x);
        t.gx[i] = p.gx * c - p.gy * s;
        t.gy[i] = p.gx * s + p.gy * c;
        t.minX = std::min(t.minX, x);
        t.maxX = std::max(t.maxX, x);
        t.minY = std::min(t.minY, y);
        t.maxY = std::max(t.maxY, y);
    }
}

// Sum of dot products at (X, Y). Returns -infinity when the placement is abandoned because
// the remaining points (each adds at most 1) can no longer reach `beat`.
inline float sumAt(const cv::Mat &grad, const Turned &t, int X, int Y, float beat)
{
    const int n = int(t.off.size());
    const bool abandon = beat > -std::numeric_limits<float>::infinity();
    float sum = 0.f;
    if (X + t.minX >= 0 && X + t.maxX < grad.cols && Y + t.minY >= 0 && Y + t.maxY < grad.rows) {
        const float *base = grad.ptr<float>(Y) + 2 * X;
        const int *off = t.off.data();
        const float *gx = t.gx.data(), *gy = t.gy.data();
        int i = 0;
        while (i < n) {
            const int end = std::min(n, i + 16);
            for (; i < end; ++i) {
                const float *g = base + off[i];
                sum += g[0] * gx[i] + g[1] * gy[i];
            }
            if (abandon && sum + float(n - i) < beat)
                return -std::numeric_limits<float>::infinity();
        }
        return sum;
    }
    for (int i = 0; i < n; ++i) {
        const int x = X + t.dx[i], y = Y + t.dy[i];
        if (x >= 0 && y >= 0 && x < grad.cols && y < grad.rows) {
            const float *g = grad.ptr<float>(y) + 2 * x;
            sum += g[0] * t.gx[i] + g[1] * t.gy[i];
        }
        if (abandon && (i & 15) == 15 && sum + float(n - i - 1) < beat)
            return -std::numeric_limits<float>::infinity();
    }
    return sum;
}


// The unit gradients as they were computed then: one pixel at a time.
inline void unitGradients(const cv::Mat &image, cv::Mat &gradients)
{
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
        for (int x = 1; x < w - 1; ++x) {
            const int gx = (p0[x + 1] + 2 * p1[x + 1] + p2[x + 1]) - (p0[x - 1] + 2 * p1[x - 1] + p2[x - 1]);
            const int gy = (p2[x - 1] + 2 * p2[x] + p2[x + 1]) - (p0[x - 1] + 2 * p0[x] + p0[x + 1]);
            const int m2 = gx * gx + gy * gy;
            const float inv = m2 > 0 ? 1.f / std::sqrt(float(m2)) : 0.f;
            g[2 * x] = float(gx) * inv;
            g[2 * x + 1] = float(gy) * inv;
        }
    }
}

inline ShapeModel::Match search(const ShapeModel &shape, const cv::Mat &image)
{
    ShapeModel::Match best;
    if (shape.empty() || image.type() != CV_8UC1)
        return best;
    const int L = shape.levelCount();
    const cv::Size model = shape.level(0).size;
    if (image.cols < model.width || image.rows < model.height)
        return best;

    std::vector<cv::Mat> pyr;
    ShapePyramid::build(image, L, pyr);
    std::vector<cv::Mat> grads(static_cast<size_t>(L));
    const bool rotate = shape.rotationRange() > 0;
    const float none = -std::numeric_limits<float>::infinity();
    Turned t;

    // Coarsest level: every position where the model fits, every angle of the coarse step.
    const int c = L - 1;
    unitGradients(pyr[size_t(c)], grads[size_t(c)]);
    const cv::Mat &gc = grads[size_t(c)];
    const ShapeLevel &lc = shape.level(c);
    const int n = int(lc.points.size());
    const int w = lc.size.width, h = lc.size.height;
    const int x0 = w / 2, x1 = gc.cols - w + w / 2;
    const int y0 = h / 2, y1 = gc.rows - h + h / 2;
    std::vector<double> angles;
    if (rotate) {
        const double step = ShapeModel::angleStep(c);
        for (int j = 0;; ++j) {
            const double a = -shape.rotationRange() + j * step;
            if (a > shape.rotationRange() + 1e-9)
                break;
            angles.push_back(a);
        }
    } else {
        angles.push_back(0.0);
    }
    float bestSum = none;
    int bx = x0, by = y0;
    double ba = 0.0;
    for (double a : angles) {
        turn(lc, a, gc.step1(), t);
        for (int Y = y0; Y <= y1; ++Y) {
            for (int X = x0; X <= x1; ++X) {
                const float s = sumAt(gc, t, X, Y, rotate ? bestSum : none);
                if (s > bestSum) {
                    bestSum = s;
                    bx = X;
                    by = Y;
                    ba = a;
                }
            }
        }
    }
    double bestScore = bestSum == none ? 0.0 : double(bestSum) / n;

    // Finer levels: +-2 around twice the coarser position, +-2 coarser angle steps.
    for (int i = L - 2; i >= 0; --i) {
        unitGradients(pyr[size_t(i)], grads[size_t(i)]);
        const cv::Mat &g = grads[size_t(i)];
        const ShapeLevel &lv = shape.level(i);
        const int cxp = 2 * bx, cyp = 2 * by;
        const double ca = ba;
        angles.clear();
        if (rotate) {
            const double step = ShapeModel::angleStep(i);
            const int half = int(std::lround(2 * ShapeModel::angleStep(i + 1) / step));
            for (int j = -half; j <= half; ++j)
                angles.push_back(ca + j * step);
        } else {
            angles.push_back(0.0);
        }
        // Abandoning cannot change the winner (a candidate is dropped only when it can no
        // longer exceed the best so far), so it is used here as well.
        bestSum = none;
        for (double a : angles) {
            turn(lv, a, g.step1(), t);
            for (int Y = cyp - 2; Y <= cyp + 2; ++Y) {
                for (int X = cxp - 2; X <= cxp + 2; ++X) {
                    const float s = sumAt(g, t, X, Y, bestSum);
                    if (s > bestSum) {
                        bestSum = s;
                        bx = X;
                        by = Y;
                        ba = a;
                    }
                }
            }
        }
        bestScore = bestSum == none ? 0.0 : double(bestSum) / double(lv.points.size());
    }

    best.valid = true;
    best.score = bestScore;
    best.x = bx;
    best.y = by;
    // Angles are multiples of 0.1 degree; drop the rounding noise of the sums that made them.
    best.angle = std::round(ba * 1e6) / 1e6;
    return best;
}

} // namespace previous_search
