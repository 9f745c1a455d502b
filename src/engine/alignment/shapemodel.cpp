#include "engine/alignment/shapemodel.h"

#include "engine/alignment/shapepyramid.h"

#include <glog/logging.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace alignment {

namespace {

// Model points of one level turned by one angle, laid out for the inner loop.
struct Turned {
    std::vector<int> dx, dy;   // rounded offsets
    std::vector<int> off;      // offset in floats inside the CV_32FC2 gradient image
    std::vector<float> gx, gy; // turned gradient
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

void turn(const ShapeLevel &level, double angleDeg, size_t rowFloats, Turned &t)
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
float sumAt(const cv::Mat &grad, const Turned &t, int X, int Y, float beat)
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

} // namespace

void ShapeModel::clear()
{
    m_levels.clear();
    m_range = 0;
}

bool ShapeModel::build(const cv::Mat &image, const cv::Mat &mask, int rotationRange)
{
    clear();
    if (image.empty() || image.type() != CV_8UC1 || image.cols < 3 || image.rows < 3)
        return false;
    if (!mask.empty() && (mask.type() != CV_8UC1 || mask.size() != image.size()))
        return false;

    cv::Mat filtered;
    cv::medianBlur(image, filtered, 3);
    const int L = ShapePyramid::levelCount(image.size());
    std::vector<cv::Mat> pyr, maskPyr;
    ShapePyramid::build(filtered, L, pyr);
    ShapePyramid::build(mask.empty() ? cv::Mat(image.size(), CV_8UC1, cv::Scalar(255)) : mask, L,
                        maskPyr);

    std::vector<ShapeLevel> levels(static_cast<size_t>(L));
    cv::Mat edges, grad;
    for (int i = L - 1; i >= 0; --i) {
        const cv::Mat &img = pyr[size_t(i)];
        const int k = L - 1 - i; // levels already done
        if (i == L - 1) {
            ShapePyramid::coarseEdges(img, edges);
        } else {
            double F = 140 * k / (L - 1) + 60;
            cv::Canny(img, edges, 2.0 * F / 3.0, F, 3, false);
            int count = cv::countNonZero(edges);
            const double few = (0.015 * i / L + 0.015) * img.cols * img.rows;
            while (count < 30 && count < few && F > 10) {
                F *= 0.8;
                cv::Canny(img, edges, 2.0 * F / 3.0, F, 3, false);
                count = cv::countNonZero(edges);
            }
        }
        ShapePyramid::unitGradients(img, grad);
        ShapeLevel &level = levels[size_t(i)];
        level.size = img.size();
        const int cx = img.cols / 2, cy = img.rows / 2;
        for (int y = 0; y < img.rows; ++y) {
            const uchar *e = edges.ptr<uchar>(y);
            const uchar *m = maskPyr[size_t(i)].ptr<uchar>(y);
            const float *g = grad.ptr<float>(y);
            for (int x = 0; x < img.cols; ++x) {
                // A zero gradient (outermost ring, flat spot) could only dilute the score.
                if (!e[x] || !m[x] || (g[2 * x] == 0.f && g[2 * x + 1] == 0.f))
                    continue;
                level.points.push_back({float(x - cx), float(y - cy), g[2 * x], g[2 * x + 1]});
            }
        }
        if (level.points.empty()) {
            LOG(WARNING) << "positioning model: no edge point at pyramid level " << i << " of " << L
                         << " (model " << image.cols << "x" << image.rows << ")";
            return false;
        }
    }
    m_levels = std::move(levels);
    m_range = std::max(0, rotationRange);
    return true;
}

double ShapeModel::score(const cv::Mat &gradients, int level, int x, int y, double angle) const
{
    if (empty() || level < 0 || level >= levelCount() || gradients.type() != CV_32FC2)
        return 0.0;
    Turned t;
    turn(m_levels[size_t(level)], angle, gradients.step1(), t);
    const float sum = sumAt(gradients, t, x, y, -std::numeric_limits<float>::infinity());
    return double(sum) / double(t.off.size());
}

ShapeModel::Match ShapeModel::search(const cv::Mat &image) const
{
    Match best;
    if (empty() || image.type() != CV_8UC1)
        return best;
    const int L = levelCount();
    const cv::Size model = m_levels[0].size;
    if (image.cols < model.width || image.rows < model.height)
        return best;

    std::vector<cv::Mat> pyr;
    ShapePyramid::build(image, L, pyr);
    std::vector<cv::Mat> grads(static_cast<size_t>(L));
    const bool rotate = m_range > 0;
    const float none = -std::numeric_limits<float>::infinity();
    Turned t;

    // Coarsest level: every position where the model fits, every angle of the coarse step.
    const int c = L - 1;
    ShapePyramid::unitGradients(pyr[size_t(c)], grads[size_t(c)]);
    const cv::Mat &gc = grads[size_t(c)];
    const ShapeLevel &lc = m_levels[size_t(c)];
    const int n = int(lc.points.size());
    const int w = lc.size.width, h = lc.size.height;
    const int x0 = w / 2, x1 = gc.cols - w + w / 2;
    const int y0 = h / 2, y1 = gc.rows - h + h / 2;
    std::vector<double> angles;
    if (rotate) {
        const double step = angleStep(c);
        for (int j = 0;; ++j) {
            const double a = -m_range + j * step;
            if (a > m_range + 1e-9)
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
        ShapePyramid::unitGradients(pyr[size_t(i)], grads[size_t(i)]);
        const cv::Mat &g = grads[size_t(i)];
        const ShapeLevel &lv = m_levels[size_t(i)];
        const int cxp = 2 * bx, cyp = 2 * by;
        const double ca = ba;
        angles.clear();
        if (rotate) {
            const double step = angleStep(i);
            const int half = int(std::lround(2 * angleStep(i + 1) / step));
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

} // namespace alignment
