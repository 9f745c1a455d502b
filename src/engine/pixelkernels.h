#pragma once

// The per-pixel loops of the detection run over a region's rows (pointer and row step per
// image). Each is built for the baseline processor and for AVX2, and the program picks the
// one the processor has when it starts.
//
// The "found" outputs note where a result is non-zero: rowOr[y] (height bytes) and colOr[x]
// (width bytes, ORed into, so the caller clears them first) when given; the return value is
// the OR of every result pixel.

#include <cstddef>
#include <cstdint>

namespace PixelKernels {

struct Plane {
    const uint8_t *data;
    size_t step;
};

// dst = 255 where lo <= src <= hi, then ANDed with mask1 and mask2 (null: none).
uint8_t greyRange(Plane src, Plane mask1, Plane mask2, uint8_t *dst, size_t dstStep, int width,
                  int height, uint8_t lo, uint8_t hi, uint8_t *rowOr, uint8_t *colOr);
// dst = 255 where src < low or src > high (per pixel bounds), 0 elsewhere.
uint8_t outsideBand(Plane src, Plane low, Plane high, uint8_t *dst, size_t dstStep, int width,
                    int height, uint8_t *rowOr, uint8_t *colOr);
// Exact sums of grey values and of their products.
int64_t sum(Plane a, int width, int height);
int64_t dot(Plane a, Plane b, int width, int height);
// d = min (max) of a and b over n bytes; d may be a.
void minOf(const uint8_t *a, const uint8_t *b, uint8_t *d, size_t n);
void maxOf(const uint8_t *a, const uint8_t *b, uint8_t *d, size_t n);
// d = min (max) of d and src over a width x height area.
void minInto(Plane src, uint8_t *d, size_t dStep, int width, int height);
void maxInto(Plane src, uint8_t *d, size_t dStep, int width, int height);
// Erosion (erode) or dilation by the 3 x 3 cross: d(x, y) = min (max) of src at (x, y) and
// its four neighbours. Beyond src the row above is above[], the row below is below[] (width
// bytes each), the column left of it is left and the one right of it is right.
void cross(bool erode, Plane src, const uint8_t *above, const uint8_t *below, uint8_t left,
           uint8_t right, uint8_t *d, size_t dStep, int width, int height);
// dst = 1 where src is non-zero, 0 elsewhere.
void toOnes(Plane src, uint8_t *dst, size_t dstStep, int width, int height);

} // namespace PixelKernels
