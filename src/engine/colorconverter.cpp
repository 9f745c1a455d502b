#include "colorconverter.h"

#include <algorithm>

namespace {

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
            for (int x = 0; x < src.cols; ++x, in += 4)
                out[x] = hue(in[0], in[1], in[2]);
        }
    }
}
