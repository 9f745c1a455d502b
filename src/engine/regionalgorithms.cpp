#include "regionalgorithms.h"

#include "pixelkernels.h"

#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// Kernels wider than this go through cv::erode / cv::dilate on the whole image.
constexpr int kMaxFastKernel = 63;

// An elliptic kernel as horizontal runs: the run covers offsets dx .. dx + len - 1 from the
// anchor on row offset dy.
struct KernelRuns {
    struct Run {
        int dy, dx, len;
    };
    std::vector<Run> runs;
    int margin = 0;      // padding that covers every offset
    int maxLen = 0;
};

const KernelRuns &kernelRuns(int size)
{
    thread_local std::map<int, KernelRuns> cache;
    auto it = cache.find(size);
    if (it != cache.end())
        return it->second;
    const cv::Mat &k = RegionAlgorithms::ellipse(size);
    const int ax = k.cols / 2, ay = k.rows / 2;
    KernelRuns runs;
    runs.margin = size;
    for (int i = 0; i < k.rows; ++i) {
        const uchar *row = k.ptr<uchar>(i);
        for (int j = 0; j < k.cols;) {
            if (!row[j]) {
                ++j;
                continue;
            }
            int e = j;
            while (e < k.cols && row[e])
                ++e;
            runs.runs.push_back({i - ay, j - ax, e - j});
            runs.maxLen = std::max(runs.maxLen, e - j);
            j = e;
        }
    }
    return cache.emplace(size, std::move(runs)).first->second;
}

template <bool Erode>
inline void rowOp(const uchar *a, const uchar *b, uchar *d, int n)
{
    if (Erode)
        PixelKernels::minOf(a, b, d, size_t(n));
    else
        PixelKernels::maxOf(a, b, d, size_t(n));
}

// P = the image around win (win expanded by margin on every side) in the coordinates of an
// image of size full: src (the content of win) inside win, 0 elsewhere inside full, and
// outside beyond full.
void fillPadded(const cv::Mat &src, const cv::Rect &win, const cv::Size &full, int margin,
                uchar outside, RegionAlgorithms::Work &work)
{
    cv::Mat &P = RegionAlgorithms::Work::sized(work.pad, work.padStore, win.height + 2 * margin,
                                               win.width + 2 * margin);
    const int pw = P.cols;
    const int fx0 = win.x - margin;  // full-image column of P's column 0
    // Columns of P inside full, and inside win.
    const int inL = std::max(0, -fx0), inR = std::min(pw, full.width - fx0);
    const int winL = margin, winR = margin + win.width;
    for (int py = 0; py < P.rows; ++py) {
        uchar *row = P.ptr<uchar>(py);
        const int fy = win.y - margin + py;
        if (fy < 0 || fy >= full.height) {
            std::memset(row, outside, size_t(pw));
            continue;
        }
        if (inL > 0)
            std::memset(row, outside, size_t(inL));
        if (inR < pw)
            std::memset(row + inR, outside, size_t(pw - inR));
        const int sy = fy - win.y;
        if (sy < 0 || sy >= win.height) {
            std::memset(row + inL, 0, size_t(inR - inL));
            continue;
        }
        if (winL > inL)
            std::memset(row + inL, 0, size_t(winL - inL));
        if (inR > winR)
            std::memset(row + winR, 0, size_t(inR - winR));
        std::memcpy(row + winL, src.ptr<uchar>(sy), size_t(win.width));
    }
}

// A row of n bytes of value v (0 or 255), valid until the next call for a longer row.
const uint8_t *constantRow(uint8_t v, int n)
{
    thread_local std::vector<uint8_t> rows[2];
    std::vector<uint8_t> &row = rows[v ? 1 : 0];
    if (int(row.size()) < n)
        row.assign(size_t(n), v);
    return row.data();
}

// dst (win's size) = erosion or dilation of src (the content of win inside an image of size
// full, 0 elsewhere inside it) by the elliptic kernel of size; the border beyond full reads
// as 255 for an erosion and 0 for a dilation (OpenCV's default border for both).
template <bool Erode>
void morph(const cv::Mat &src, const cv::Rect &win, const cv::Size &full, int size,
           cv::Mat &dst, RegionAlgorithms::Work &work)
{
    dst.create(win.height, win.width, CV_8UC1);
    // The 3 x 3 ellipse is the cross: one pass straight from src; beyond win the image holds
    // 0 inside full and the border value outside it.
    if (size == 3) {
        const uint8_t border = Erode ? 255 : 0;
        const uint8_t left = win.x == 0 ? border : 0;
        const uint8_t right = win.x + win.width == full.width ? border : 0;
        const uint8_t *above = win.y == 0 ? constantRow(border, win.width) : constantRow(0, win.width);
        const uint8_t *below = win.y + win.height == full.height ? constantRow(border, win.width)
                                                                 : constantRow(0, win.width);
        PixelKernels::cross(Erode, {src.ptr<uint8_t>(0), src.step}, above, below, left, right,
                            dst.ptr<uint8_t>(0), dst.step, win.width, win.height);
        return;
    }
    const KernelRuns &k = kernelRuns(size);
    const int m = k.margin;
    fillPadded(src, win, full, m, Erode ? 255 : 0, work);
    const cv::Mat &P = work.pad;
    const int pw = P.cols, ph = P.rows;

    // Horizontal minima (maxima) over every run length: by doubling, then any length from
    // the largest power of two below it.
    std::array<const cv::Mat *, kMaxFastKernel + 2> byLength{};
    byLength[1] = &P;
    // Pointers into work.runs are kept: it must not grow while they are.
    if (work.runs.size() < size_t(kMaxFastKernel + 8)) {
        work.runs.resize(size_t(kMaxFastKernel + 8));
        work.runStores.resize(size_t(kMaxFastKernel + 8));
    }
    size_t used = 0;
    auto buffer = [&]() -> cv::Mat & {
        const size_t i = used++;
        return RegionAlgorithms::Work::sized(work.runs[i], work.runStores[i], ph, pw);
    };
    int pow2 = 1;
    while (pow2 * 2 <= k.maxLen) {
        // The rows are continuous: one pass over all of them (what it computes across a
        // row's end is never read).
        const cv::Mat &from = *byLength[size_t(pow2)];
        cv::Mat &to = buffer();
        rowOp<Erode>(from.data, from.data + pow2, to.data, pw * ph - pow2);
        pow2 *= 2;
        byLength[size_t(pow2)] = &to;
    }
    for (const KernelRuns::Run &r : k.runs) {
        if (byLength[size_t(r.len)])
            continue;
        int p = 1;
        while (p * 2 <= r.len)
            p *= 2;
        const cv::Mat &from = *byLength[size_t(p)];
        cv::Mat &to = buffer();
        rowOp<Erode>(from.data, from.data + (r.len - p), to.data, pw * ph - (r.len - p));
        byLength[size_t(r.len)] = &to;
    }

    bool first = true;
    for (const KernelRuns::Run &r : k.runs) {
        const cv::Mat &h = *byLength[size_t(r.len)];
        const PixelKernels::Plane in{h.ptr<uint8_t>(m + r.dy) + m + r.dx, h.step};
        if (first) {
            for (int y = 0; y < win.height; ++y)
                std::memcpy(dst.ptr<uint8_t>(y), in.data + size_t(y) * in.step, size_t(win.width));
            first = false;
        } else if (Erode) {
            PixelKernels::minInto(in, dst.ptr<uint8_t>(0), dst.step, win.width, win.height);
        } else {
            PixelKernels::maxInto(in, dst.ptr<uint8_t>(0), dst.step, win.width, win.height);
        }
    }
}

// The whole-image fallback for kernels too wide for the run tables.
void morphWide(bool erode, const cv::Mat &src, cv::Mat &dst, int size)
{
    const cv::Mat &kernel = RegionAlgorithms::ellipse(size);
    if (erode)
        cv::erode(src, dst, kernel);
    else
        cv::dilate(src, dst, kernel);
}

// First column at or after x where row differs from prev (or a column >= end). The row
// may be read up to 15 bytes beyond end.
inline int skipEqual(const schar *row, int x, int end, int prev)
{
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi8(char(prev));
    while (x < end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
        const int same = _mm_movemask_epi8(_mm_cmpeq_epi8(v, pattern));
        if (same != 0xFFFF)
            return x + __builtin_ctz(~unsigned(same));
        x += 16;
    }
    return x;
#else
    while (x < end && row[x] == prev)
        ++x;
    return x;
#endif
}

// Follows the outer border that starts at i0 (point (x, y)) the way OpenCV's contour scanner
// does (8-connected, labels 2 and -126 on the border pixels), and notes the shoelace sum and
// the bounding box of the chain's points.
void followBorder(schar *i0, const int *deltas, int x, int y, RegionAlgorithms::Work::Found &f)
{
    static const int codeDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int codeDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    constexpr int kMaxSize = 16;
    f.left = f.right = x;
    f.top = f.bottom = y;
    f.twiceArea = 0;
    int left = x, right = x, top = y, bottom = y;
    int s = 4, sEnd = 4;
    schar *i1;
    do {
        s = (s - 1) & 7;
        i1 = i0 + deltas[s];
    } while (*i1 == 0 && s != sEnd);
    if (s == sEnd) {  // a single pixel
        *i0 = schar(2 | -128);
        return;
    }
    schar *i3 = i0, *i4 = nullptr;
    const int firstX = x, firstY = y;
    int lastX = x, lastY = y;
    bool any = false;
    int64_t sum = 0;
    for (;;) {
        sEnd = s;
        s = std::min(s, kMaxSize - 1);
        while (s < kMaxSize - 1) {
            i4 = i3 + deltas[++s];
            if (*i4 != 0)
                break;
        }
        s &= 7;
        if (unsigned(s - 1) < unsigned(sEnd))
            *i3 = schar(2 | -128);
        else if (*i3 == 1)
            *i3 = 2;
        if (any)
            sum += int64_t(lastX) * y - int64_t(lastY) * x;
        any = true;
        lastX = x;
        lastY = y;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        x += codeDx[s];
        y += codeDy[s];
        if (i4 == i0 && i3 == i1)
            break;
        i3 = i4;
        s = (s + 4) & 7;
    }
    sum += int64_t(lastX) * firstY - int64_t(lastY) * firstX;
    f.twiceArea = sum < 0 ? -sum : sum;
    f.left = left;
    f.right = right;
    f.top = top;
    f.bottom = bottom;
}

// The outermost contours of the 0/1 image in T (zero first and last row and column; w1, h1 =
// its width and height less one), in the order they are found (raster order of their first
// pixel); the scan follows OpenCV's for external contours.
void scanOuter(cv::Mat &T, int w1, int h1, std::vector<RegionAlgorithms::Work::Found> &found)
{
    schar *img0 = T.ptr<schar>(0);
    const int step = int(T.step);
    const int deltas[16] = {1, -step + 1, -step, -step - 1, -1, step - 1, step, step + 1,
                            1, -step + 1, -step, -step - 1, -1, step - 1, step, step + 1};
    for (int y = 1; y < h1; ++y) {
        schar *row = img0 + size_t(y) * size_t(step);
        int lnbdX = 0;
        const int lnbdY = y;
        int prev = 0;
        for (int x = 1; x < w1; ++x) {
            x = skipEqual(row, x, w1, prev);
            if (x >= w1)
                break;
            const int p = row[x];
            bool trace = prev == 0 && p == 1;
            if (!trace) {
                // Not the start of an outer border: a hole's border starts here when p is 0
                // and prev is a foreground pixel; outer contours only, so it is passed over.
                if (!(p != 0 || prev < 1) && (prev & -2))
                    lnbdX = x - 1;
            } else if (img0[size_t(lnbdY) * size_t(step) + size_t(lnbdX)] > 0) {
                trace = false;  // inside a border already followed
            }
            if (trace) {
                lnbdX = x;
                found.emplace_back();
                followBorder(row + x, deltas, x, y, found.back());
                prev = row[x];
                continue;
            }
            prev = p;
            if (prev & -2)
                lnbdX = x;
        }
    }
}

} // namespace

cv::Mat &RegionAlgorithms::Work::sized(cv::Mat &view, cv::Mat &store, int rows, int cols, int type)
{
    const size_t bytes = size_t(rows) * size_t(cols) * CV_ELEM_SIZE(type);
    if (store.empty() || store.total() * store.elemSize() < bytes)
        store.create(1, int(std::max<size_t>(bytes, 1)), CV_8UC1);
    view = cv::Mat(rows, cols, type, store.data);
    return view;
}

void RegionAlgorithms::Work::clearNotes(int width, int height)
{
    rowOr.assign(size_t(std::max(height, 1)), 0);
    colOr.assign(size_t(std::max(width, 1)), 0);
}

cv::Rect RegionAlgorithms::Work::notedBounds(int width, int height) const
{
    int top = 0, bottom = height - 1, left = 0, right = width - 1;
    while (top < height && !rowOr[size_t(top)])
        ++top;
    if (top == height)
        return cv::Rect();
    while (!rowOr[size_t(bottom)])
        --bottom;
    while (!colOr[size_t(left)])
        ++left;
    while (!colOr[size_t(right)])
        --right;
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

namespace {

PixelKernels::Plane plane(const cv::Mat &m)
{
    return {m.empty() ? nullptr : m.ptr<uint8_t>(0), m.step};
}

} // namespace

bool RegionAlgorithms::greyRange(const cv::Mat &src, int lo, int hi, cv::Mat &dst,
                                 const cv::Mat &mask, const cv::Mat &mask2, Work *work,
                                 cv::Rect *bounds)
{
    CV_Assert(src.type() == CV_8UC1);
    dst.create(src.size(), CV_8UC1);
    lo = std::max(lo, 0);
    hi = std::min(hi, 255);
    if (lo > hi || src.empty()) {
        dst.setTo(0);
        if (bounds)
            *bounds = cv::Rect();
        return false;
    }
    const bool note = work && bounds;
    if (note)
        work->clearNotes(src.cols, src.rows);
    const bool any = PixelKernels::greyRange(plane(src), plane(mask), plane(mask2), dst.ptr<uint8_t>(0), dst.step,
                                             src.cols, src.rows, uint8_t(lo), uint8_t(hi),
                                             note ? work->rowOr.data() : nullptr,
                                             note ? work->colOr.data() : nullptr) != 0;
    if (note)
        *bounds = any ? work->notedBounds(src.cols, src.rows) : cv::Rect();
    return any;
}

const cv::Mat &RegionAlgorithms::ellipse(int size)
{
    if (size < 1)
        size = 1;
    thread_local std::map<int, cv::Mat> kernels;
    auto it = kernels.find(size);
    if (it == kernels.end())
        it = kernels.emplace(size, cv::getStructuringElement(cv::MORPH_ELLIPSE,
                                                             cv::Size(size, size)))
                 .first;
    return it->second;
}

cv::Rect RegionAlgorithms::nonZeroBounds(const cv::Mat &image, Work &work)
{
    CV_Assert(image.type() == CV_8UC1);
    const int w = image.cols;
    auto rowAny = [&](int y) {
        const uchar *p = image.ptr<uchar>(y);
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            uint64_t v;
            std::memcpy(&v, p + x, sizeof v);
            if (v)
                return true;
        }
        for (; x < w; ++x)
            if (p[x])
                return true;
        return false;
    };
    int top = 0;
    while (top < image.rows && !rowAny(top))
        ++top;
    if (top == image.rows)
        return cv::Rect();
    int bottom = image.rows - 1;
    while (bottom > top && !rowAny(bottom))
        --bottom;
    // The columns: the maximum over the rows in between.
    work.colOr.assign(size_t(w), 0);
    for (int y = top; y <= bottom; ++y)
        PixelKernels::maxOf(work.colOr.data(), image.ptr<uint8_t>(y), work.colOr.data(), size_t(w));
    int left = 0, right = w - 1;
    while (!work.colOr[size_t(left)])
        ++left;
    while (!work.colOr[size_t(right)])
        --right;
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

cv::Rect RegionAlgorithms::filter(const cv::Mat &src, cv::Mat &dst, int closeSize, int openSize,
                                  Work &work, bool clearOutside, const cv::Rect *known)
{
    CV_Assert(src.type() == CV_8UC1);
    dst.create(src.size(), CV_8UC1);
    if (closeSize > kMaxFastKernel || openSize > kMaxFastKernel) {
        // Wide kernels: the whole image through OpenCV.
        cv::Mat &a = work.stage[0], &b = work.stage[1];
        const cv::Mat *cur = &src;
        if (closeSize > 1) {
            morphWide(false, *cur, a, closeSize);
            morphWide(true, a, b, closeSize);
            cur = &b;
        }
        if (openSize > 1) {
            morphWide(true, *cur, a, openSize);
            morphWide(false, a, dst, openSize);
        } else {
            cur->copyTo(dst);
        }
        return cv::Rect(0, 0, src.cols, src.rows);
    }

    const cv::Rect bounds = known ? *known : nonZeroBounds(src, work);
    const cv::Rect all(0, 0, src.cols, src.rows);
    if (bounds.empty()) {
        if (clearOutside)
            dst.setTo(0);
        return cv::Rect();
    }
    // Every step grows what it finds by at most half its kernel, so the result lies within
    // the found pixels' bounds grown by both kernels.
    const int grow = std::max(closeSize, 1) + std::max(openSize, 1);
    const cv::Rect win = cv::Rect(bounds.x - grow, bounds.y - grow, bounds.width + 2 * grow,
                                  bounds.height + 2 * grow) & all;
    cv::Mat out = dst(win);
    const cv::Size full = src.size();
    cv::Mat cur = src(win);
    Work::sized(work.stage[0], work.stageStore[0], win.height, win.width);
    Work::sized(work.stage[1], work.stageStore[1], win.height, win.width);
    if (closeSize > 1) {
        morph<false>(cur, win, full, closeSize, work.stage[0], work);
        morph<true>(work.stage[0], win, full, closeSize, work.stage[1], work);
        cur = work.stage[1];
    }
    if (openSize > 1) {
        morph<true>(cur, win, full, openSize, work.stage[0], work);
        morph<false>(work.stage[0], win, full, openSize, out, work);
    } else if (out.data != cur.data) {
        cur.copyTo(out);
    }
    if (clearOutside && win != all) {
        dst(cv::Rect(0, 0, all.width, win.y)).setTo(0);
        dst(cv::Rect(0, win.y + win.height, all.width, all.height - win.y - win.height)).setTo(0);
        dst(cv::Rect(0, win.y, win.x, win.height)).setTo(0);
        dst(cv::Rect(win.x + win.width, win.y, all.width - win.x - win.width, win.height)).setTo(0);
    }
    return win;
}

void RegionAlgorithms::open(const cv::Mat &src, cv::Mat &dst, int size, Work &work)
{
    if (dst.data == src.data) {
        cv::Mat copy = src.clone();
        filter(copy, dst, 0, size, work, true);
        return;
    }
    filter(src, dst, 0, size, work, true);
}

void RegionAlgorithms::close(const cv::Mat &src, cv::Mat &dst, int size, Work &work)
{
    if (dst.data == src.data) {
        cv::Mat copy = src.clone();
        filter(copy, dst, size, 0, work, true);
        return;
    }
    filter(src, dst, size, 0, work, true);
}

RegionAlgorithms::Measure RegionAlgorithms::measure(const cv::Mat &image, const cv::Point &offset,
                                                    Box *boxes, Work &work, const cv::Rect *within)
{
    CV_Assert(image.type() == CV_8UC1);
    Measure m;
    work.found.clear();
    const cv::Rect b = within ? (*within & cv::Rect(0, 0, image.cols, image.rows))
                              : nonZeroBounds(image, work);
    if (b.empty())
        return m;
    // The found pixels' bounds with a zero frame of one pixel, as 0/1 bytes; sixteen spare
    // columns let the scan read whole blocks.
    const int tw = b.width + 2, th = b.height + 2;
    Work::sized(work.trace, work.traceStore, th, tw + 16, CV_8SC1);
    const size_t step = work.trace.step;
    std::memset(work.trace.ptr(0), 0, step);
    std::memset(work.trace.ptr(th - 1), 0, step);
    for (int y = 0; y < b.height; ++y) {
        schar *row = work.trace.ptr<schar>(y + 1);
        row[0] = 0;
        std::memset(row + tw - 1, 0, step - size_t(tw - 1));
    }
    const cv::Mat inner = image(b);
    PixelKernels::toOnes(plane(inner), work.trace.ptr<uint8_t>(1) + 1, step, b.width, b.height);
    scanOuter(work.trace, tw - 1, th - 1, work.found);

    // OpenCV lists the contours last found first.
    double area = 0;
    const int dx = offset.x + b.x - 1, dy = offset.y + b.y - 1;
    for (auto it = work.found.rbegin(); it != work.found.rend(); ++it) {
        area = std::trunc(area + std::fabs(double(it->twiceArea) * 0.5));
        if (m.boxCount < kMaxBoxes) {
            if (boxes) {
                Box &box = boxes[m.boxCount];
                box.left = it->left + dx;
                box.top = it->top + dy;
                box.right = it->right + 1 + dx;
                box.bottom = it->bottom + 1 + dy;
            }
            ++m.boxCount;
        }
    }
    m.contours = int(work.found.size());
    m.area = int(area);
    return m;
}
