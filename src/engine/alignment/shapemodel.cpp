#include "engine/alignment/shapemodel.h"

#include "engine/alignment/shapepyramid.h"

#include <glog/logging.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>
#include <map>

namespace alignment {

namespace {

// Model points of one level turned by one angle, laid out for the inner loop. Points are
// turned on demand, block by block: a placement abandoned early needs only the first ones.
struct Turned {
    std::vector<int> dx, dy;   // rounded offsets
    std::vector<int> off;      // offset in floats inside the CV_32FC2 gradient image
    std::vector<float> gx, gy; // turned gradient
    // Bounds of the rounded offsets of all points (from the turned extent, so they hold
    // before every point is turned).
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    const ShapeLevel *level = nullptr;
    float c = 1.f, s = 0.f;
    long row = 0;
    int done = 0;

    int size() const { return level ? int(level->points.size()) : 0; }
    void upTo(int end)
    {
        for (; done < end; ++done) {
            const ShapePoint &p = level->points[size_t(done)];
            const int x = cvRound(p.x * c - p.y * s);
            const int y = cvRound(p.x * s + p.y * c);
            dx[size_t(done)] = x;
            dy[size_t(done)] = y;
            off[size_t(done)] = int(y * row + 2 * x);
            gx[size_t(done)] = p.gx * c - p.gy * s;
            gy[size_t(done)] = p.gx * s + p.gy * c;
        }
    }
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
    t.c = float(std::cos(a));
    t.s = float(std::sin(a));
    t.level = &level;
    t.row = long(rowFloats);
    t.done = 0;
    // Every point lies in the extent, so its turned position lies in the turned corners'
    // box; one pixel more on each side covers the rounding.
    const cv::Rect2f &e = level.extent;
    float x0 = std::numeric_limits<float>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const cv::Point2f q : {e.tl(), cv::Point2f(e.x + e.width, e.y), cv::Point2f(e.x, e.y + e.height), e.br()}) {
        const float x = q.x * t.c - q.y * t.s, y = q.x * t.s + q.y * t.c;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    t.minX = int(std::floor(x0)) - 1;
    t.maxX = int(std::ceil(x1)) + 1;
    t.minY = int(std::floor(y0)) - 1;
    t.maxY = int(std::ceil(y1)) + 1;
}

// Sum of dot products at (X, Y). Returns -infinity when the placement is abandoned because
// the remaining points (each adds at most 1) can no longer reach `beat`. `pad`: the gradient
// image is a view with that many zero pixels around it inside its parent, so points falling
// there add nothing without a check.
float sumAt(const cv::Mat &grad, Turned &t, int X, int Y, float beat, int pad = 0)
{
    const int n = t.size();
    const bool abandon = beat > -std::numeric_limits<float>::infinity();
    float sum = 0.f;
    const bool inside = X + t.minX >= -pad && X + t.maxX < grad.cols + pad && Y + t.minY >= -pad
                        && Y + t.maxY < grad.rows + pad;
    const float *base = inside ? grad.ptr<float>(Y) + 2 * X : nullptr;
    int i = 0;
    while (i < n) {
        const int end = std::min(n, i + 16);
        t.upTo(end);
        if (inside) {
            const int *off = t.off.data();
            const float *gx = t.gx.data(), *gy = t.gy.data();
            for (; i < end; ++i) {
                const float *g = base + off[i];
                sum += g[0] * gx[i] + g[1] * gy[i];
            }
        } else {
            for (; i < end; ++i) {
                const int x = X + t.dx[size_t(i)], y = Y + t.dy[size_t(i)];
                if (x >= 0 && y >= 0 && x < grad.cols && y < grad.rows) {
                    const float *g = grad.ptr<float>(y) + 2 * x;
                    sum += g[0] * t.gx[size_t(i)] + g[1] * t.gy[size_t(i)];
                }
            }
        }
        if (abandon && sum + float(n - i) < beat)
            return -std::numeric_limits<float>::infinity();
    }
    return sum;
}

// Zero border of a level's gradient image that every turned model point of a placement inside
// the image stays within: the radius of the points' extent, plus the rounding and the +-2
// refinement steps.
int borderFor(const ShapeLevel &level)
{
    const cv::Rect2f &e = level.extent;
    const float ax = std::max(std::abs(e.x), std::abs(e.x + e.width));
    const float ay = std::max(std::abs(e.y), std::abs(e.y + e.height));
    return int(std::ceil(std::sqrt(ax * ax + ay * ay))) + 4;
}

// Unit gradients of `image` written into a view of a per-thread buffer that keeps a zero
// border of `border` pixels around it. Buffers are kept per image size and border (the steps
// of a camera alternate, each with its own sizes), at most 16; a border is cleared only when
// its buffer is allocated, as nothing ever writes there.
void paddedGradients(const cv::Mat &image, int border, cv::Mat &view)
{
    struct Buffer {
        cv::Size image;
        int border;
        cv::Mat data;
    };
    thread_local std::vector<Buffer> buffers;
    Buffer *found = nullptr;
    for (Buffer &b : buffers)
        if (b.image == image.size() && b.border == border)
            found = &b;
    if (!found) {
        if (buffers.size() >= 16)
            buffers.erase(buffers.begin());
        const cv::Size size(image.cols + 2 * border, image.rows + 2 * border);
        buffers.push_back({image.size(), border, cv::Mat(size, CV_32FC2, cv::Scalar::all(0))});
        found = &buffers.back();
    }
    // The view shares the buffer's data, so it stays valid whatever happens to the list.
    view = found->data(cv::Rect(border, border, image.cols, image.rows));
    ShapePyramid::unitGradients(image, view);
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
        if (!level.points.empty()) {
            float x0 = level.points[0].x, x1 = x0, y0 = level.points[0].y, y1 = y0;
            for (const ShapePoint &p : level.points) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            level.extent = cv::Rect2f(x0, y0, x1 - x0, y1 - y0);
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
    return double(sum) / double(t.size());
}

namespace {

// A pose under consideration: sum of dot products at its level, centre and angle.
struct Candidate {
    float sum;
    int x, y;
    double angle;
};

// Several poses are followed down the pyramid, not only the best of the coarsest level: at
// 1/16 scale a cluttered or partly covered scene can score a wrong pose (often a few degrees
// off) above the right one, and from there the +-2 step refinement cannot get back.
// At the coarsest level: the best cells that reach kCoarseKeep of the best, each more than
// one position or angle step away from every better one taken, at most kCoarseCandidates.
// At every finer level: the distinct refined poses that reach kKeep of that level's best, at
// most kFineCandidates (kLastCandidates go on to level 0, where the best one wins).
constexpr int kCoarseCandidates = 4;
constexpr int kFineCandidates = 2;
constexpr int kLastCandidates = 1;
constexpr float kCoarseKeep = 0.8f;
constexpr float kKeep = 0.8f;

float atLeast(float fraction, float best)
{
    return best > 0.f ? fraction * best : -std::numeric_limits<float>::infinity();
}

bool byScore(const Candidate &a, const Candidate &b) { return a.sum > b.sum; }

} // namespace

ShapeModel::Match ShapeModel::search(const cv::Mat &image) const
{
    Match best;
    if (empty() || image.type() != CV_8UC1)
        return best;
    const int L = levelCount();
    const cv::Size model = m_levels[0].size;
    if (image.cols < model.width || image.rows < model.height)
        return best;

    // Work images of the search: kept per thread and reused while their sizes fit, so that a
    // search per capture does not map and fault in fresh pages for them every time.
    thread_local std::vector<cv::Mat> pyr;
    std::vector<cv::Mat> grads(static_cast<size_t>(L));
    ShapePyramid::build(image, L, pyr);
    struct Release { // level 0 is the caller's image: do not keep it alive
        cv::Mat &m;
        ~Release() { m.release(); }
    } release{pyr[0]};
    const bool rotate = m_range > 0;
    const float none = -std::numeric_limits<float>::infinity();
    Turned coarse;

    // Coarsest level: every position where the model fits, every angle of the coarse step;
    // the score map is kept for the choice of candidates.
    const int c = L - 1;
    const ShapeLevel &lc = m_levels[size_t(c)];
    const int coarseBorder = borderFor(lc);
    paddedGradients(pyr[size_t(c)], coarseBorder, grads[size_t(c)]);
    const cv::Mat &grad = grads[size_t(c)];
    const int w = lc.size.width, h = lc.size.height;
    const int x0 = w / 2, x1 = grad.cols - w + w / 2;
    const int y0 = h / 2, y1 = grad.rows - h + h / 2;
    const int nx = x1 - x0 + 1, ny = y1 - y0 + 1;
    if (nx <= 0 || ny <= 0)
        return best;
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
    const int na = int(angles.size());
    std::vector<float> map(size_t(na) * size_t(ny) * size_t(nx), none);
    auto cell = [&](int a, int y, int x) -> float & { return map[(size_t(a) * ny + y) * nx + x]; };
    float bestSum = none;
    for (int a = 0; a < na; ++a) {
        turn(lc, angles[size_t(a)], grad.step1(), coarse);
        for (int Y = y0; Y <= y1; ++Y) {
            for (int X = x0; X <= x1; ++X) {
                // A placement that cannot reach half the best can be neither the answer nor a
                // candidate: abandon it early.
                const float s = sumAt(grad, coarse, X, Y, rotate ? atLeast(kCoarseKeep, bestSum) : none,
                                      coarseBorder);
                cell(a, Y - y0, X - x0) = s;
                bestSum = std::max(bestSum, s);
            }
        }
    }
    if (bestSum == none)
        return best;
    // Candidates: the best cells, each at least two positions or two angle steps away from
    // every better one taken (a ridge along the angle gives several, a single peak one).
    struct Cell {
        float sum;
        int index;
    };
    std::vector<Cell> cells;
    const float floor = atLeast(kCoarseKeep, bestSum);
    for (size_t k = 0; k < map.size(); ++k)
        if (map[k] != none && map[k] >= floor)
            cells.push_back({map[k], int(k)});
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &p, const Cell &q) { return p.sum > q.sum; });
    std::vector<Candidate> candidates;
    std::vector<int> taken; // cell indices of the candidates
    for (const Cell &cl : cells) {
        const int a = cl.index / (nx * ny), y = (cl.index / nx) % ny, x = cl.index % nx;
        bool near = false;
        for (int k : taken) {
            const int ka = k / (nx * ny), ky = (k / nx) % ny, kx = k % nx;
            if (std::abs(ka - a) <= 1 && std::abs(ky - y) <= 1 && std::abs(kx - x) <= 1) {
                near = true;
                break;
            }
        }
        if (near)
            continue;
        taken.push_back(cl.index);
        candidates.push_back({cl.sum, x + x0, y + y0, angles[size_t(a)]});
        if (int(candidates.size()) >= kCoarseCandidates)
            break;
    }

    // Finer levels: +-2 around twice each candidate's position, +-2 coarser angle steps.
    std::vector<Candidate> refined;
    for (int i = L - 2; i >= 0; --i) {
        const ShapeLevel &lv = m_levels[size_t(i)];
        const int border = borderFor(lv);
        paddedGradients(pyr[size_t(i)], border, grads[size_t(i)]);
        const cv::Mat &grad = grads[size_t(i)];
        const double step = angleStep(i);
        const int half = rotate ? int(std::lround(2 * angleStep(i + 1) / step)) : 0;
        float levelBest = none;
        refined.clear();
        std::map<long, Turned> turns;
        for (const Candidate &cand : candidates) {
            // Abandoning cannot change a candidate's own winner (a placement is dropped only
            // when it can no longer exceed the best so far) nor keep a candidate that the
            // choice below would drop.
            Candidate own{none, 2 * cand.x, 2 * cand.y, cand.angle};
            auto turned = [&](double a) -> Turned & {
                // Candidates near each other share angles (all multiples of 0.1 degree):
                // each turn of the level's points is made once.
                Turned &t = turns[std::lround(a * 10.0)];
                if (!t.level)
                    turn(lv, a, grad.step1(), t);
                return t;
            };
            // The candidate's own pose first: a good score early lets the other placements
            // be abandoned sooner. It keeps ties, as the first placement would.
            own.sum = sumAt(grad, turned(rotate ? cand.angle : 0.0), own.x, own.y, atLeast(kKeep, levelBest),
                            border);
            own.angle = rotate ? cand.angle : 0.0;
            // Angles from the candidate's outwards (0, -1, +1, -2, ...): the best is usually
            // near, and the sooner it is seen the sooner the rest is abandoned.
            for (int k = 0; k <= 2 * half; ++k) {
                const int j = (k % 2 ? -1 : 1) * ((k + 1) / 2);
                const double a = rotate ? cand.angle + j * step : 0.0;
                Turned &t = turned(a);
                for (int Y = 2 * cand.y - 2; Y <= 2 * cand.y + 2; ++Y) {
                    for (int X = 2 * cand.x - 2; X <= 2 * cand.x + 2; ++X) {
                        if (j == 0 && X == 2 * cand.x && Y == 2 * cand.y)
                            continue;
                        const float s = sumAt(grad, t, X, Y, std::max(own.sum, atLeast(kKeep, levelBest)), border);
                        if (s > own.sum)
                            own = {s, X, Y, a};
                    }
                }
            }
            if (own.sum == none)
                continue;
            levelBest = std::max(levelBest, own.sum);
            refined.push_back(own);
        }
        std::stable_sort(refined.begin(), refined.end(), byScore);
        candidates.clear();
        const int limit = i == 0 ? 1 : i == 1 ? kLastCandidates : kFineCandidates;
        for (const Candidate &r : refined) {
            if (int(candidates.size()) >= limit || r.sum < atLeast(kKeep, levelBest))
                break;
            bool same = false;
            for (const Candidate &k : candidates)
                same = same || (std::abs(k.x - r.x) <= 2 && std::abs(k.y - r.y) <= 2
                                && std::abs(k.angle - r.angle) <= 2 * step + 1e-9);
            if (!same)
                candidates.push_back(r);
        }
        if (candidates.empty())
            return best;
    }
    const Candidate &win = candidates.front();
    best.valid = true;
    best.score = double(win.sum) / double(m_levels[0].points.size());
    best.x = win.x;
    best.y = win.y;
    // Angles are multiples of 0.1 degree; drop the rounding noise of the sums that made them.
    best.angle = std::round(win.angle * 1e6) / 1e6;
    return best;
}

} // namespace alignment
