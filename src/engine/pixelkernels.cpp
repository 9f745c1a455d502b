/*
 * Supplies the per-pixel region loops as plain scalar code and routes each public call either to
 * the hand-written AVX2 forms or to these loops. The scalar forms take their mask and found
 * choices as template parameters, so the inner loops have no per-pixel branches. The *Any wrappers
 * pick the instantiation once per call, and MM_KERNEL clones them for AVX2 where the toolchain
 * allows. The public greyRange, outsideBand, sum, dot and cross calls go to the avx2 namespace
 * only when MM_KERNELS_AVX2 is defined, the processor reports AVX2, and the row is wide enough for
 * a 32-byte block. Every row loop requests rows kAhead lines ahead.
 */
#include "pixelkernels.h"

#include <algorithm>

// Plain loops without branches, which the compiler vectorises; every function is cloned for AVX2 where the compiler
// and the system's loader can dispatch at start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define MM_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define MM_KERNEL
#endif

namespace PixelKernels {

namespace {

constexpr int kAhead = 4;  // rows prefetched ahead: short rows of a long frame are not
                           // prefetched by the processor on its own

inline void prefetchRow(const uint8_t *row, int bytes)
{
    // One prefetch for every 64 bytes of the row. This assumes 64-byte cache lines.
    for (int i = 0; i < bytes; i += 64)
        __builtin_prefetch(row + i);
    __builtin_prefetch(row + bytes - 1);
}

// Requests the first kAhead rows, or all of them when height is smaller, before row 0 is
// processed.
inline void prefetchStart(const Plane &p, int width, int height)
{
    for (int y = 0; y < kAhead && y < height; ++y)
        prefetchRow(p.data + size_t(y) * p.step, width);
}

// Called at row y, it requests row y + kAhead. Together with prefetchStart, every row of the plane
// is requested exactly once, and nothing past the last row is requested.
inline void prefetchNext(const Plane &p, int width, int height, int y)
{
    if (y + kAhead < height)
        prefetchRow(p.data + size_t(y + kAhead) * p.step, width);
}

// Mask1, Mask2 and Found are compile-time choices, so each instantiation's inner loop is
// straight-line code. An unused mask plane is passed but never read.
template <bool Mask1, bool Mask2, bool Found>
inline uint8_t greyRangeImpl(Plane src, Plane m1, Plane m2, uint8_t *dst, size_t dstStep,
                             int width, int height, uint8_t lo, uint8_t hi, uint8_t *rowOr,
                             uint8_t *colOr)
{
    uint8_t all = 0;
    prefetchStart(src, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(src, width, height, y);
        const uint8_t *__restrict p = src.data + size_t(y) * src.step;
        const uint8_t *__restrict a = Mask1 ? m1.data + size_t(y) * m1.step : nullptr;
        const uint8_t *__restrict b = Mask2 ? m2.data + size_t(y) * m2.step : nullptr;
        uint8_t *__restrict d = dst + size_t(y) * dstStep;
        uint8_t *__restrict c = colOr;
        uint8_t any = 0;
        for (int x = 0; x < width; ++x) {
            // The two comparisons give 0 or 1, and their AND is 1 only inside [lo, hi].
            // Subtracting that from 0u wraps 1 to all ones, which truncates to 255, while 0 stays
            // 0. For example, p = 100 with lo = 50 and hi = 200 gives 1, so 255; p = 20 gives 0.
            uint8_t r = uint8_t(0u - unsigned((p[x] >= lo) & (p[x] <= hi)));
            // A mask byte of 255 keeps the result and a byte of 0 clears it. Any other byte value
            // keeps only the bits it has.
            if (Mask1)
                r &= a[x];
            if (Mask2)
                r &= b[x];
            // The destination is written for every pixel, not only where the result is non-zero,
            // so dst needs no clearing beforehand.
            d[x] = r;
            any |= r;
            if (Found)
                c[x] |= r;
        }
        // rowOr[y] is assigned, not ORed, so only colOr needs clearing by the caller.
        if (Found)
            rowOr[y] = any;
        all |= any;
    }
    // The return value is non-zero exactly when some result pixel in the region is non-zero.
    return all;
}

template <bool Found>
inline uint8_t outsideBandImpl(Plane src, Plane low, Plane high, uint8_t *dst, size_t dstStep,
                               int width, int height, uint8_t *rowOr, uint8_t *colOr)
{
    uint8_t all = 0;
    prefetchStart(src, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(src, width, height, y);
        const uint8_t *__restrict p = src.data + size_t(y) * src.step;
        const uint8_t *__restrict lo = low.data + size_t(y) * low.step;
        const uint8_t *__restrict hi = high.data + size_t(y) * high.step;
        uint8_t *__restrict d = dst + size_t(y) * dstStep;
        uint8_t *__restrict c = colOr;
        uint8_t any = 0;
        for (int x = 0; x < width; ++x) {
            // Both comparisons are strict, so a pixel equal to its low or high bound counts as
            // inside and gives 0. Only values strictly outside the per-pixel band give 255.
            const uint8_t r = uint8_t(0u - unsigned((p[x] < lo[x]) | (p[x] > hi[x])));
            d[x] = r;
            any |= r;
            if (Found)
                c[x] |= r;
        }
        if (Found)
            rowOr[y] = any;
        all |= any;
    }
    return all;
}

} // namespace

MM_KERNEL
static uint8_t greyRangeAny(Plane src, Plane mask1, Plane mask2, uint8_t *dst, size_t dstStep, int width,
                  int height, uint8_t lo, uint8_t hi, uint8_t *rowOr, uint8_t *colOr)
{
    // In this path, the found outputs are written only when both pointers are given; one pointer
    // alone is ignored.
    const bool found = rowOr && colOr;
    if (mask1.data && mask2.data)
        return found ? greyRangeImpl<true, true, true>(src, mask1, mask2, dst, dstStep, width, height, lo, hi, rowOr, colOr)
                     : greyRangeImpl<true, true, false>(src, mask1, mask2, dst, dstStep, width, height, lo, hi, rowOr, colOr);
    if (mask1.data || mask2.data) {
        // A single mask is passed in both plane slots. Mask2 is false in this instantiation, so
        // the second copy is never read.
        const Plane m = mask1.data ? mask1 : mask2;
        return found ? greyRangeImpl<true, false, true>(src, m, m, dst, dstStep, width, height, lo, hi, rowOr, colOr)
                     : greyRangeImpl<true, false, false>(src, m, m, dst, dstStep, width, height, lo, hi, rowOr, colOr);
    }
    return found ? greyRangeImpl<false, false, true>(src, mask1, mask2, dst, dstStep, width, height, lo, hi, rowOr, colOr)
                 : greyRangeImpl<false, false, false>(src, mask1, mask2, dst, dstStep, width, height, lo, hi, rowOr, colOr);
}

MM_KERNEL
static uint8_t outsideBandAny(Plane src, Plane low, Plane high, uint8_t *dst, size_t dstStep, int width,
                    int height, uint8_t *rowOr, uint8_t *colOr)
{
    // As in greyRangeAny, rowOr and colOr are filled only when both are non-null.
    if (rowOr && colOr)
        return outsideBandImpl<true>(src, low, high, dst, dstStep, width, height, rowOr, colOr);
    return outsideBandImpl<false>(src, low, high, dst, dstStep, width, height, rowOr, colOr);
}

MM_KERNEL
static int64_t sumAny(Plane a, int width, int height)
{
    int64_t total = 0;
    prefetchStart(a, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(a, width, height, y);
        const uint8_t *__restrict p = a.data + size_t(y) * a.step;
        // 255 per pixel: a row's partial sum stays in 32 bits for rows up to 8 M pixels.
        uint32_t row = 0;
        for (int x = 0; x < width; ++x)
            row += p[x];
        // Each row's 32-bit partial sum is added to a 64-bit total, so the frame total cannot wrap
        // even when many row sums together pass 32 bits.
        total += row;
    }
    return total;
}

MM_KERNEL
static int64_t dotAny(Plane a, Plane b, int width, int height)
{
    int64_t total = 0;
    prefetchStart(a, width, height);
    prefetchStart(b, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(a, width, height, y);
        prefetchNext(b, width, height, y);
        const uint8_t *__restrict p = a.data + size_t(y) * a.step;
        const uint8_t *__restrict q = b.data + size_t(y) * b.step;
        // 65025 per pixel: pieces of 32768 pixels keep the partial sum in 31 bits.
        for (int x0 = 0; x0 < width; x0 += 32768) {
            // The last piece is shorter when the width is not a multiple of 32768. A width of
            // 70000, for example, gives pieces of 32768, 32768 and 4464 pixels.
            const int x1 = std::min(width, x0 + 32768);
            int32_t piece = 0;
            for (int x = x0; x < x1; ++x)
                piece += int32_t(p[x]) * int32_t(q[x]);
            // Each piece's sum is at most 32768 × 65025, which is below 2^31, before it is widened
            // into the 64-bit total.
            total += piece;
        }
    }
    return total;
}

#if defined(MM_KERNELS_AVX2)
namespace avx2 {
// Declarations of the hand-written forms in pixelkernels_avx2.cpp. They are compiled only into
// builds that define MM_KERNELS_AVX2.
uint8_t greyRange(Plane src, Plane mask1, Plane mask2, uint8_t *dst, size_t dstStep, int width,
                  int height, uint8_t lo, uint8_t hi, uint8_t *rowOr, uint8_t *colOr);
uint8_t outsideBand(Plane src, Plane low, Plane high, uint8_t *dst, size_t dstStep, int width,
                    int height, uint8_t *rowOr, uint8_t *colOr);
int64_t sum(Plane a, int width, int height);
int64_t dot(Plane a, Plane b, int width, int height);
void cross(bool erode, Plane src, const uint8_t *above, const uint8_t *below, uint8_t left,
           uint8_t right, uint8_t *d, size_t dStep, int width, int height);
} // namespace avx2

// The hand-written AVX2 passes take rows of at least one block.
static bool useAvx2(int width)
{
    // A function-local static, so the processor query runs once, on the first call, and C++ makes
    // that initialisation safe when threads race to do it.
    static const bool has = __builtin_cpu_supports("avx2");
    // The AVX2 passes load full 32-byte blocks and finish a row with a block moved back to end at
    // width. A row narrower than 32 bytes would make that block start before the row, so such rows
    // take the scalar path.
    return has && width >= 32;
}
#else
// Without MM_KERNELS_AVX2, every public kernel uses the scalar forms.
static bool useAvx2(int)
{
    return false;
}
#endif

// Both paths produce the same dst, rowOr and colOr. The AVX2 form returns 0 or 0xFF, while the
// scalar form returns the OR of the result bytes; both are non-zero in the same cases.
uint8_t greyRange(Plane src, Plane mask1, Plane mask2, uint8_t *dst, size_t dstStep, int width,
                  int height, uint8_t lo, uint8_t hi, uint8_t *rowOr, uint8_t *colOr)
{
#if defined(MM_KERNELS_AVX2)
    if (useAvx2(width))
        return avx2::greyRange(src, mask1, mask2, dst, dstStep, width, height, lo, hi, rowOr, colOr);
#endif
    return greyRangeAny(src, mask1, mask2, dst, dstStep, width, height, lo, hi, rowOr, colOr);
}

uint8_t outsideBand(Plane src, Plane low, Plane high, uint8_t *dst, size_t dstStep, int width,
                    int height, uint8_t *rowOr, uint8_t *colOr)
{
#if defined(MM_KERNELS_AVX2)
    if (useAvx2(width))
        return avx2::outsideBand(src, low, high, dst, dstStep, width, height, rowOr, colOr);
#endif
    return outsideBandAny(src, low, high, dst, dstStep, width, height, rowOr, colOr);
}

int64_t sum(Plane a, int width, int height)
{
#if defined(MM_KERNELS_AVX2)
    if (useAvx2(width))
        return avx2::sum(a, width, height);
#endif
    return sumAny(a, width, height);
}

int64_t dot(Plane a, Plane b, int width, int height)
{
#if defined(MM_KERNELS_AVX2)
    if (useAvx2(width))
        return avx2::dot(a, b, width, height);
#endif
    return dotAny(a, b, width, height);
}

MM_KERNEL
void minOf(const uint8_t *a, const uint8_t *b, uint8_t *d, size_t n)
{
    // Each byte is read before the byte at the same index is written, so d may alias a or b.
    for (size_t i = 0; i < n; ++i)
        d[i] = std::min(a[i], b[i]);
}

MM_KERNEL
void maxOf(const uint8_t *a, const uint8_t *b, uint8_t *d, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        d[i] = std::max(a[i], b[i]);
}

namespace {

template <bool Erode>
inline uint8_t op(uint8_t a, uint8_t b)
{
    return Erode ? std::min(a, b) : std::max(a, b);
}

// Accumulates into d in place: each destination pixel becomes the min (Erode) or max of itself and
// src.
template <bool Erode>
inline void intoImpl(Plane src, uint8_t *d, size_t dStep, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t *__restrict p = src.data + size_t(y) * src.step;
        uint8_t *__restrict o = d + size_t(y) * dStep;
        for (int x = 0; x < width; ++x)
            o[x] = op<Erode>(o[x], p[x]);
    }
}

template <bool Erode>
inline void crossImpl(Plane src, const uint8_t *above, const uint8_t *below, uint8_t left,
                      uint8_t right, uint8_t *d, size_t dStep, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t *__restrict c = src.data + size_t(y) * src.step;
        // Row 0 takes its upper neighbours from above[], and the last row takes its lower ones
        // from below[]. A single-row region uses both.
        const uint8_t *__restrict up = y > 0 ? c - src.step : above;
        const uint8_t *__restrict down = y + 1 < height ? c + src.step : below;
        uint8_t *__restrict o = d + size_t(y) * dStep;
        // With one column, both horizontal neighbours come from the left and right border values,
        // and c[1] does not exist.
        if (width == 1) {
            o[0] = op<Erode>(op<Erode>(op<Erode>(up[0], down[0]), op<Erode>(left, right)), c[0]);
            continue;
        }
        // Column 0 takes its left neighbour from the left border value, and the last column takes
        // its right one from the right border value. Every read stays inside the row and the given
        // border arrays.
        o[0] = op<Erode>(op<Erode>(op<Erode>(up[0], down[0]), op<Erode>(left, c[1])), c[0]);
        for (int x = 1; x < width - 1; ++x)
            o[x] = op<Erode>(op<Erode>(op<Erode>(up[x], down[x]), op<Erode>(c[x - 1], c[x + 1])), c[x]);
        const int x = width - 1;
        o[x] = op<Erode>(op<Erode>(op<Erode>(up[x], down[x]), op<Erode>(c[x - 1], right)), c[x]);
    }
}

} // namespace

MM_KERNEL
void minInto(Plane src, uint8_t *d, size_t dStep, int width, int height)
{
    intoImpl<true>(src, d, dStep, width, height);
}

MM_KERNEL
void maxInto(Plane src, uint8_t *d, size_t dStep, int width, int height)
{
    intoImpl<false>(src, d, dStep, width, height);
}

MM_KERNEL
static void crossAny(bool erode, Plane src, const uint8_t *above, const uint8_t *below, uint8_t left,
           uint8_t right, uint8_t *d, size_t dStep, int width, int height)
{
    if (erode)
        crossImpl<true>(src, above, below, left, right, d, dStep, width, height);
    else
        crossImpl<false>(src, above, below, left, right, d, dStep, width, height);
}

// The AVX2 form needs at least 34 columns, so that the 32-byte block loop over the inner columns
// fits between column 0 and the last column.
void cross(bool erode, Plane src, const uint8_t *above, const uint8_t *below, uint8_t left,
           uint8_t right, uint8_t *d, size_t dStep, int width, int height)
{
#if defined(MM_KERNELS_AVX2)
    // The block loop covers the columns between the first and the last.
    if (useAvx2(width - 2))
        return avx2::cross(erode, src, above, below, left, right, d, dStep, width, height);
#endif
    // Narrower regions, including widths of 1 and 2, take the scalar form, which handles every
    // width from 1 up.
    crossAny(erode, src, above, below, left, right, d, dStep, width, height);
}

// Turns any non-zero pixel (255 from the passes above, for example) into 1, so sum() over the
// result counts the non-zero pixels.
MM_KERNEL
void toOnes(Plane src, uint8_t *dst, size_t dstStep, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t *__restrict p = src.data + size_t(y) * src.step;
        uint8_t *__restrict d = dst + size_t(y) * dstStep;
        for (int x = 0; x < width; ++x)
            d[x] = p[x] != 0;
    }
}

} // namespace PixelKernels
