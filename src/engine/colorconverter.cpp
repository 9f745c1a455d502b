/*
 * Converts 4-byte pixels into one 8-bit channel: either a fixed-point weighted grey of the first
 * three bytes, or their hue scaled to 0..255. Grey uses three lookup tables that are built once on
 * first use and shared by the single-pixel and whole-image paths. Image hue uses a branch-free row
 * loop that gives the same bytes as hue().
 */
#include "colorconverter.h"

#include <algorithm>

namespace {

// Each entry is the channel value times its weight in 1/1024 units, truncated. For example, 100
// gives 30617, 60108 and 11673; their sum, 102398, divided by 1024 yields grey 99.
struct GreyTables {
    int t0[256], t1[256], t2[256];
    GreyTables()
    {
        for (int i = 0; i < 256; ++i) {
            t0[i] = int(i * 0.299 * 1024);
            t1[i] = int(i * 0.587 * 1024);
            t2[i] = int(i * 0.114 * 1024);
        }
    }
};

const GreyTables &tables()
{
    static const GreyTables t;
    return t;
}

inline uchar hue(int b0, int b1, int b2)
{
    const int mx = std::max(b0, std::max(b1, b2));
    const int mn = std::min(b0, std::min(b1, b2));
    const int delta = mx - mn;
    if (mx == 0 || delta == 0)
        return 0;
    float h;
    if (b0 == mx) {
        h = float(b1 - b2) / float(delta);
        if (b1 < b2)
            h += 6.0f;
    } else if (b1 == mx) {
        h = float(b2 - b0) / float(delta) + 2.0f;
    } else {
        h = float(b0 - b1) / float(delta) + 4.0f;
    }
    // h lies in [0, 6), so h times 42.5 stays below 255. For example, (0, 255, 0) gives h = 2 and
    // hue 85, and (255, 0, 128) gives -0.502 + 6 = 5.498 and hue 233.
    return uchar(int(h * 42.5f));
}

} // namespace

uchar ColorConverter::greyOf(uchar b0, uchar b1, uchar b2)
{
    const GreyTables &t = tables();
    return uchar((t.t0[b0] + t.t1[b1] + t.t2[b2]) / 1024);
}

uchar ColorConverter::hueOf(uchar b0, uchar b1, uchar b2)
{
    return hue(b0, b1, b2);
}

// The hue of a row without branches, so the compiler can vectorise it. Every candidate is
// computed with the same float operations in the same order as hue(), then selected.
static void hueRow(const uchar *in, uchar *out, int n)
{
    for (int x = 0; x < n; ++x) {
        const int b0 = in[4 * x], b1 = in[4 * x + 1], b2 = in[4 * x + 2];
        const int mx = std::max(b0, std::max(b1, b2));
        const int mn = std::min(b0, std::min(b1, b2));
        const int delta = mx - mn;
        // A grey pixel has delta 0. Dividing by 1 keeps the unused candidates finite, and the
        // final select turns them into 0 just as hue() does.
        const float fd = float(delta > 0 ? delta : 1);
        const float h0 = float(b1 - b2) / fd + (b1 < b2 ? 6.0f : 0.0f);
        const float h1 = float(b2 - b0) / fd + 2.0f;
        const float h2 = float(b0 - b1) / fd + 4.0f;
        const float h = b0 == mx ? h0 : (b1 == mx ? h1 : h2);
        const int value = int(h * 42.5f);
        out[x] = uchar(delta > 0 ? value : 0);
    }
}

void ColorConverter::toGrey8(const cv::Mat &src, cv::Mat &dst, bool greyChannel)
{
    CV_Assert(src.type() == CV_8UC4);
    dst.create(src.size(), CV_8UC1);
    const GreyTables &t = tables();
    for (int y = 0; y < src.rows; ++y) {
        const uchar *in = src.ptr<uchar>(y);
        uchar *out = dst.ptr<uchar>(y);
        if (greyChannel) {
            for (int x = 0; x < src.cols; ++x, in += 4)
                out[x] = uchar((t.t0[in[0]] + t.t1[in[1]] + t.t2[in[2]]) >> 10);
        } else {
            hueRow(in, out, src.cols);
        }
    }
}
