// The AVX2 forms of the warp rows (warpkernels.h): eight output pixels at a time. Source
// positions are computed with the same double (homography) or integer (affine) operations as
// the plain loops, lane by lane, so they are the same numbers; where all eight pixels have
// their four neighbours inside the source, the neighbours are gathered and weighted in
// vector registers, else each of the eight goes through samplePixel. Built with -mavx2 and
// without floating-point contraction; called only when the processor has AVX2. Everything
// here has internal linkage or lives in the avx2 namespace, and no library template is used
// (an AVX2 copy of one could stand in for the shared one elsewhere).

#include "engine/alignment/warpkernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <climits>

namespace WarpKernels {
namespace avx2 {

namespace {

inline int smaller(int a, int b) { return a < b ? a : b; }
// OpenCV's clamp of a position to the int range: max(INT_MIN, min(INT_MAX, v)), compared
// the same way.
inline double clampToInt(double v)
{
    const double hi = double(INT_MAX), lo = double(INT_MIN);
    const double m = v < hi ? v : hi;
    return lo < m ? m : lo;
}

// Weighted sum of the four neighbours of eight pixels, all inside: sx, sy the top-left
// neighbours, fx, fy the fractions (0..31). Returns the eight results in the low 64 bits.
inline __m128i interpolate(const Source &s, __m256i sx, __m256i sy, __m256i fx, __m256i fy)
{
    const __m256i step = _mm256_set1_epi32(int(s.step));
    const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(sy, step), sx);
    // The neighbour pairs, loaded one by one (two bytes each): on most processors quicker
    // than gathering.
    alignas(32) int o[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(o), off);
    auto pair = [&s](int at) {
        uint16_t v;
        __builtin_memcpy(&v, s.data + at, 2);
        return int(v);
    };
    const __m256i top = _mm256_setr_epi32(pair(o[0]), pair(o[1]), pair(o[2]), pair(o[3]), pair(o[4]),
                                          pair(o[5]), pair(o[6]), pair(o[7]));
    const int st = int(s.step);
    const __m256i bottom = _mm256_setr_epi32(pair(o[0] + st), pair(o[1] + st), pair(o[2] + st), pair(o[3] + st),
                                             pair(o[4] + st), pair(o[5] + st), pair(o[6] + st), pair(o[7] + st));
    // Bytes 0 and 1 of every lane as two 16-bit numbers.
    const __m256i pairs = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1,
                                           0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
    const __m256i full = _mm256_set1_epi32(kFraction);
    const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 16));
    const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(full, fy), _mm256_slli_epi32(fy, 16));
    const __m256i t = _mm256_madd_epi16(_mm256_shuffle_epi8(top, pairs), wx);    // <= 8160
    const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(bottom, pairs), wx); // <= 8160
    __m256i sum = _mm256_madd_epi16(_mm256_or_si256(t, _mm256_slli_epi32(b, 16)), wy);
    sum = _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(512)), 10);
    // 8 x 32 bits (each 0..255) -> 8 bytes.
    const __m256i words = _mm256_packus_epi32(sum, sum);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0)));
}

// Eight pixels from their positions X, Y (1/32 pixel): vector form when all are well inside,
// else one by one.
inline void store8(const Source &s, uint8_t *dst, __m256i X, __m256i Y)
{
    const __m256i sx = _mm256_srai_epi32(X, kFractionBits), sy = _mm256_srai_epi32(Y, kFractionBits);
    // Inside: 0 <= sx <= width - 4 (the four bytes gathered stay in the row) and
    // 0 <= sy <= height - 2, as unsigned comparisons.
    const __m256i maxX = _mm256_set1_epi32(s.width - 4), maxY = _mm256_set1_epi32(s.height - 2);
    const __m256i okX = _mm256_cmpeq_epi32(_mm256_max_epu32(sx, maxX), maxX);
    const __m256i okY = _mm256_cmpeq_epi32(_mm256_max_epu32(sy, maxY), maxY);
    if (s.width >= 4 && s.height >= 2 && _mm256_movemask_epi8(_mm256_and_si256(okX, okY)) == -1) {
        const __m256i mask = _mm256_set1_epi32(kFraction - 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst),
                         interpolate(s, sx, sy, _mm256_and_si256(X, mask), _mm256_and_si256(Y, mask)));
        return;
    }
    alignas(32) int xs[8], ys[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(xs), X);
    _mm256_store_si256(reinterpret_cast<__m256i *>(ys), Y);
    for (int i = 0; i < 8; ++i)
        dst[i] = samplePixel(s, xs[i], ys[i]);
}

// Four source positions of the homography: OpenCV's clamp((start + M * x1) * (32 / W)).
inline __m128i position4(__m256d start, __m256d m, __m256d w, __m256d x1)
{
    const __m256d lo = _mm256_set1_pd(double(INT_MIN)), hi = _mm256_set1_pd(double(INT_MAX));
    const __m256d v = _mm256_mul_pd(_mm256_add_pd(start, _mm256_mul_pd(m, x1)), w);
    return _mm256_cvtpd_epi32(_mm256_max_pd(lo, _mm256_min_pd(hi, v)));
}

} // namespace

void perspectiveRow(const Source &src, uint8_t *dst, int from, int to, int row, const double *M, int blockWidth)
{
    const __m256d m0 = _mm256_set1_pd(M[0]), m3 = _mm256_set1_pd(M[3]), m6 = _mm256_set1_pd(M[6]);
    const __m256d zero = _mm256_setzero_pd(), tab = _mm256_set1_pd(double(kFraction));
    const __m256d four = _mm256_set1_pd(4.0);
    for (int bx = from; bx < to; bx += blockWidth) {
        const int bw = smaller(blockWidth, to - bx);
        const double X0 = M[0] * bx + M[1] * row + M[2];
        const double Y0 = M[3] * bx + M[4] * row + M[5];
        const double W0 = M[6] * bx + M[7] * row + M[8];
        const __m256d x0 = _mm256_set1_pd(X0), y0 = _mm256_set1_pd(Y0), w0 = _mm256_set1_pd(W0);
        int x1 = 0;
        __m256d lane = _mm256_setr_pd(0, 1, 2, 3);
        for (; x1 + 8 <= bw; x1 += 8) {
            __m128i xs[2], ys[2];
            for (int h = 0; h < 2; ++h) {
                __m256d w = _mm256_add_pd(w0, _mm256_mul_pd(m6, lane));
                // W ? 32 / W : 0
                w = _mm256_andnot_pd(_mm256_cmp_pd(w, zero, _CMP_EQ_OQ), _mm256_div_pd(tab, w));
                xs[h] = position4(x0, m0, w, lane);
                ys[h] = position4(y0, m3, w, lane);
                lane = _mm256_add_pd(lane, four);
            }
            store8(src, dst + bx + x1, _mm256_setr_m128i(xs[0], xs[1]), _mm256_setr_m128i(ys[0], ys[1]));
        }
        for (; x1 < bw; ++x1) {
            double W = W0 + M[6] * x1;
            W = W != 0.0 ? double(kFraction) / W : 0.0;
            const double fX = clampToInt((X0 + M[0] * x1) * W);
            const double fY = clampToInt((Y0 + M[3] * x1) * W);
            dst[bx + x1] = samplePixel(src, roundToInt(fX), roundToInt(fY));
        }
    }
}

void perspectiveRowSingle(const Source &src, uint8_t *dst, int from, int to, int row, const double *M,
                          int blockWidth)
{
    const __m256 m0 = _mm256_set1_ps(float(M[0])), m3 = _mm256_set1_ps(float(M[3])), m6 = _mm256_set1_ps(float(M[6]));
    const __m256 zero = _mm256_setzero_ps(), tab = _mm256_set1_ps(float(kFraction));
    const __m256 eight = _mm256_set1_ps(8.f);
    for (int bx = from; bx < to; bx += blockWidth) {
        const int bw = smaller(blockWidth, to - bx);
        const double X0 = M[0] * bx + M[1] * row + M[2];
        const double Y0 = M[3] * bx + M[4] * row + M[5];
        const double W0 = M[6] * bx + M[7] * row + M[8];
        const __m256 x0 = _mm256_set1_ps(float(X0)), y0 = _mm256_set1_ps(float(Y0)), w0 = _mm256_set1_ps(float(W0));
        __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
        int x1 = 0;
        for (; x1 + 8 <= bw; x1 += 8) {
            const __m256 w = _mm256_add_ps(w0, _mm256_mul_ps(m6, lane));
            // W ? 32 / W : 0, as the double form
            const __m256 scale = _mm256_andnot_ps(_mm256_cmp_ps(w, zero, _CMP_EQ_OQ), _mm256_div_ps(tab, w));
            // Out of the int range (or not a number) converts to INT_MIN: outside, as the
            // clamped double form's far positions are.
            const __m256i X = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_add_ps(x0, _mm256_mul_ps(m0, lane)), scale));
            const __m256i Y = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_add_ps(y0, _mm256_mul_ps(m3, lane)), scale));
            lane = _mm256_add_ps(lane, eight);
            store8(src, dst + bx + x1, X, Y);
        }
        for (; x1 < bw; ++x1) {
            double W = W0 + M[6] * x1;
            W = W != 0.0 ? double(kFraction) / W : 0.0;
            const double fX = clampToInt((X0 + M[0] * x1) * W);
            const double fY = clampToInt((Y0 + M[3] * x1) * W);
            dst[bx + x1] = samplePixel(src, roundToInt(fX), roundToInt(fY));
        }
    }
}

void affineRow(const Source &src, uint8_t *dst, int from, int to, int X0, int Y0, const int *adelta,
               const int *bdelta)
{
    constexpr int shift = kAffineBits - kFractionBits;
    const __m256i x0 = _mm256_set1_epi32(X0), y0 = _mm256_set1_epi32(Y0);
    int x = from;
    for (; x + 8 <= to; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(adelta + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bdelta + x));
        store8(src, dst + x, _mm256_srai_epi32(_mm256_add_epi32(x0, a), shift),
               _mm256_srai_epi32(_mm256_add_epi32(y0, b), shift));
    }
    for (; x < to; ++x) {
        const int X = int(unsigned(X0) + unsigned(adelta[x])) >> shift;
        const int Y = int(unsigned(Y0) + unsigned(bdelta[x])) >> shift;
        dst[x] = samplePixel(src, X, Y);
    }
}

} // namespace avx2
} // namespace WarpKernels

#endif
