// The AVX2 forms of the region passes that are worth writing by hand: the rows of a region
// are short (a few hundred pixels), so each row ends with an overlapping block instead of a
// scalar tail, and the sums stay in vector registers across rows. Built with -mavx2; called
// only when the processor has AVX2 (pixelkernels.cpp decides). Everything here has internal
// linkage or lives in the avx2 namespace, and no library template is used, so no AVX2 code
// can stand in for a shared inline function elsewhere.

#include "pixelkernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace PixelKernels {
namespace avx2 {

namespace {

// The same row prefetch as the scalar file, issued here with the SSE intrinsic at the T0 hint.
inline void prefetchRow(const uint8_t *row, int bytes)
{
    for (int i = 0; i < bytes; i += 64)
        _mm_prefetch(reinterpret_cast<const char *>(row + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(row + bytes - 1), _MM_HINT_T0);
}

// The same lookahead as the scalar kernels: row y + 4 is requested while row y is processed.
constexpr int kAhead = 4;

inline void prefetchStart(const Plane &p, int width, int height)
{
    for (int y = 0; y < kAhead && y < height; ++y)
        prefetchRow(p.data + size_t(y) * p.step, width);
}

inline void prefetchNext(const Plane &p, int width, int height, int y)
{
    if (y + kAhead < height)
        prefetchRow(p.data + size_t(y + kAhead) * p.step, width);
}

// Unaligned load and store, because row starts, row steps and the moved-back final block can fall
// at any byte offset.
inline __m256i load(const uint8_t *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

inline void store(uint8_t *p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// The block starts of a row of width >= 32: every 32, the last one moved back to end at width.
template <typename F>
inline void blocks(int width, F f)
{
    // For width 40, f is called at 0 and then at 8. The second block covers bytes 8 to 39, so
    // bytes 8 to 31 are processed twice. The caller must guarantee width >= 32, or the moved-back
    // start becomes negative.
    int x = 0;
    for (; x + 32 <= width; x += 32)
        f(x);
    if (x < width)
        f(width - 32);
}

// 0xFF lanes for the last n bytes of a 32-byte block, 0 for the others.
inline __m256i lastLanes(int n)
{
    alignas(32) static const uint8_t ramp[64] = {
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Callers pass n from 1 to 31: the bytes of a row past its last full block. Any n from 0 to 32
    // keeps the 32-byte load inside the 64-byte table.
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ramp + n));
}

inline uint8_t anyByte(__m256i v)
{
    // Returns 0xFF when any bit of the vector is set, else 0. This matches the 0/255 bytes of the
    // scalar results.
    return _mm256_testz_si256(v, v) ? 0 : 0xFF;
}

} // namespace

uint8_t outsideBand(Plane src, Plane low, Plane high, uint8_t *dst, size_t dstStep, int width,
                    int height, uint8_t *rowOr, uint8_t *colOr)
{
    __m256i all = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(char(0xFF));
    prefetchStart(src, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(src, width, height, y);
        const uint8_t *p = src.data + size_t(y) * src.step;
        const uint8_t *lo = low.data + size_t(y) * low.step;
        const uint8_t *hi = high.data + size_t(y) * high.step;
        uint8_t *d = dst + size_t(y) * dstStep;
        __m256i any = _mm256_setzero_si256();
        blocks(width, [&](int x) {
            const __m256i v = load(p + x);
            // AVX2 has no unsigned byte compare, so v >= lo is tested as max(v, lo) == v, and v <=
            // hi as min(v, hi) == v. For example, v = 10 with lo = 20 gives max = 20, not v, so
            // the pixel is outside.
            const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(v, load(lo + x)), v),
                                                    _mm256_cmpeq_epi8(_mm256_min_epu8(v, load(hi + x)), v));
            // Inverts the inside mask, giving 0xFF for pixels outside the band and 0 elsewhere, as
            // in the scalar form.
            const __m256i r = _mm256_andnot_si256(inside, ones);
            store(d + x, r);
            any = _mm256_or_si256(any, r);
            // Here rowOr and colOr are each checked on their own, so either can be given alone.
            if (colOr)
                store(colOr + x, _mm256_or_si256(load(colOr + x), r));
        });
        if (rowOr)
            rowOr[y] = anyByte(any);
        all = _mm256_or_si256(all, any);
    }
    return anyByte(all);
}

uint8_t greyRange(Plane src, Plane mask1, Plane mask2, uint8_t *dst, size_t dstStep, int width,
                  int height, uint8_t lo, uint8_t hi, uint8_t *rowOr, uint8_t *colOr)
{
    __m256i all = _mm256_setzero_si256();
    const __m256i vlo = _mm256_set1_epi8(char(lo)), vhi = _mm256_set1_epi8(char(hi));
    prefetchStart(src, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(src, width, height, y);
        const uint8_t *p = src.data + size_t(y) * src.step;
        const uint8_t *a = mask1.data ? mask1.data + size_t(y) * mask1.step : nullptr;
        const uint8_t *b = mask2.data ? mask2.data + size_t(y) * mask2.step : nullptr;
        uint8_t *d = dst + size_t(y) * dstStep;
        __m256i any = _mm256_setzero_si256();
        blocks(width, [&](int x) {
            const __m256i v = load(p + x);
            // The same max/min equality trick as outsideBand tests lo <= v <= hi against the
            // broadcast bounds, giving 0xFF inside the range.
            __m256i r = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(v, vlo), v),
                                         _mm256_cmpeq_epi8(_mm256_min_epu8(v, vhi), v));
            // A null mask is skipped for the whole call. The pointers are fixed per row, so this
            // branch always goes the same way.
            if (a)
                r = _mm256_and_si256(r, load(a + x));
            if (b)
                r = _mm256_and_si256(r, load(b + x));
            store(d + x, r);
            any = _mm256_or_si256(any, r);
            if (colOr)
                store(colOr + x, _mm256_or_si256(load(colOr + x), r));
        });
        if (rowOr)
            rowOr[y] = anyByte(any);
        all = _mm256_or_si256(all, any);
    }
    return anyByte(all);
}

namespace {

// Sums the eight signed 32-bit lanes into 64 bits, so lanes near the 31-bit limit cannot overflow
// when added together.
inline int64_t sum64(__m256i v)  // eight 32-bit lanes
{
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), v);
    int64_t s = 0;
    for (int32_t l : lanes)
        s += l;
    return s;
}

} // namespace

int64_t sum(Plane a, int width, int height)
{
    int64_t total = 0;
    // The sum of absolute differences against zero adds each group of 8 bytes into one 64-bit
    // lane. A block adds at most 8 × 255 = 2040 to a lane, so the lanes never wrap.
    __m256i acc = _mm256_setzero_si256();  // four 64-bit lanes of byte sums
    const __m256i zero = _mm256_setzero_si256();
    prefetchStart(a, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(a, width, height, y);
        const uint8_t *p = a.data + size_t(y) * a.step;
        int x = 0;
        for (; x + 32 <= width; x += 32)
            acc = _mm256_add_epi64(acc, _mm256_sad_epu8(load(p + x), zero));
        if (x < width) {
            // The tail block is moved back to end at width, and its leading bytes were already
            // counted. For width 40, the block loads bytes 8 to 39, and masking with the last 8
            // lanes keeps only bytes 32 to 39.
            const __m256i v = _mm256_and_si256(load(p + width - 32), lastLanes(width - x));
            acc = _mm256_add_epi64(acc, _mm256_sad_epu8(v, zero));
        }
    }
    alignas(32) int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), acc);
    total = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    return total;
}

int64_t dot(Plane a, Plane b, int width, int height)
{
    int64_t total = 0;
    __m256i acc = _mm256_setzero_si256();
    // Each step adds at most 4 x 65025 to a lane: emptied every 4096 steps.
    int steps = 0;
    // Widens each 16-byte half to 16-bit values, and madd multiplies adjacent pairs and adds them.
    // Two madd results added together give each of the 8 lanes 4 products per step, at most 4 ×
    // 65025 = 260100.
    auto add = [&](__m256i va, __m256i vb) {
        const __m256i a0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(va));
        const __m256i a1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(va, 1));
        const __m256i b0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(vb));
        const __m256i b1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(vb, 1));
        acc = _mm256_add_epi32(acc, _mm256_add_epi32(_mm256_madd_epi16(a0, b0), _mm256_madd_epi16(a1, b1)));
        // Flushing after 4096 steps keeps a lane at most 4096 × 260100 = 1065369600, which is
        // below 2^31.
        if (++steps == 4096) {
            total += sum64(acc);
            acc = _mm256_setzero_si256();
            steps = 0;
        }
    };
    prefetchStart(a, width, height);
    prefetchStart(b, width, height);
    for (int y = 0; y < height; ++y) {
        prefetchNext(a, width, height, y);
        prefetchNext(b, width, height, y);
        const uint8_t *p = a.data + size_t(y) * a.step;
        const uint8_t *q = b.data + size_t(y) * b.step;
        int x = 0;
        for (; x + 32 <= width; x += 32)
            add(load(p + x), load(q + x));
        if (x < width) {
            const __m256i keep = lastLanes(width - x);
            // Only a's tail is masked, because a product with a zero byte is zero whatever b
            // holds.
            add(_mm256_and_si256(load(p + width - 32), keep), load(q + width - 32));
        }
    }
    // Adds whatever the accumulator gathered since its last flush.
    return total + sum64(acc);
}

namespace {

template <bool Erode>
inline __m256i op(__m256i a, __m256i b)
{
    return Erode ? _mm256_min_epu8(a, b) : _mm256_max_epu8(a, b);
}

template <bool Erode>
inline uint8_t op(uint8_t a, uint8_t b)
{
    return Erode ? (a < b ? a : b) : (a < b ? b : a);
}

template <bool Erode>
void crossImpl(Plane src, const uint8_t *above, const uint8_t *below, uint8_t left, uint8_t right,
               uint8_t *d, size_t dStep, int width, int height)
{
    // Column 0 and the last column are done in scalar code after the block loop, because their
    // left or right neighbour comes from a border value, not from the row.
    const int last = width - 1;
    for (int y = 0; y < height; ++y) {
        const uint8_t *c = src.data + size_t(y) * src.step;
        const uint8_t *up = y > 0 ? c - src.step : above;
        const uint8_t *down = y + 1 < height ? c + src.step : below;
        uint8_t *o = d + size_t(y) * dStep;
        // Columns 1 .. width - 2 in blocks, the last one moved back to end at width - 1.
        for (int x = 1;; x += 32) {
            // For width 40 (last = 39), the first block covers columns 1 to 32. The next start,
            // 33, would pass the end, so it moves back to 7 and covers columns 7 to 38. Width >=
            // 34 keeps the moved-back start at 1 or more.
            if (x + 32 > last)
                x = last - 32;
            const __m256i v = op<Erode>(op<Erode>(load(up + x), load(down + x)),
                                        op<Erode>(load(c + x - 1), load(c + x + 1)));
            store(o + x, op<Erode>(v, load(c + x)));
            // The loop stops after the block that ends just before the last column. For width 34
            // (last = 33), this happens after the first block.
            if (x + 32 == last)
                break;
        }
        // The blocks write only columns 1 to last - 1, so these two scalar writes are never
        // overwritten.
        o[0] = op<Erode>(op<Erode>(op<Erode>(up[0], down[0]), op<Erode>(left, c[1])), c[0]);
        o[last] = op<Erode>(op<Erode>(op<Erode>(up[last], down[last]), op<Erode>(c[last - 1], right)), c[last]);
    }
}

} // namespace

void cross(bool erode, Plane src, const uint8_t *above, const uint8_t *below, uint8_t left,
           uint8_t right, uint8_t *d, size_t dStep, int width, int height)
{
    if (erode)
        crossImpl<true>(src, above, below, left, right, d, dStep, width, height);
    else
        crossImpl<false>(src, above, below, left, right, d, dStep, width, height);
}

} // namespace avx2
} // namespace PixelKernels

#endif
