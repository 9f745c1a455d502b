#include "similaritymodel.h"

#include "regionalgorithms.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>

void SimilarityModel::reset()
{
    m_vectors.clear();
    m_samples.clear();
    m_n = 0;
}

void SimilarityModel::init(int width, int height, const cv::Mat &mask)
{
    mask.copyTo(m_mask);
    m_n = m_mask.empty() ? 0 : cv::countNonZero(m_mask);
    m_fullMask = m_n == width * height;
}

void SimilarityModel::addSample(const cv::Mat &cutOut)
{
    m_samples.push_back(cutOut.clone());
}

void SimilarityModel::finalise()
{
    m_vectors.clear();
    for (const cv::Mat &sample : m_samples) {
        Vector v;
        v.values = cv::Mat::zeros(sample.size(), CV_8U);
        sample.copyTo(v.values, m_mask);
        v.sum = cv::sum(v.values)[0];
        v.sumSq = v.values.dot(v.values);
        m_vectors.push_back(v);
    }
    m_samples.clear();
}

double SimilarityModel::correlation(double sx, double sxx, double sy, double syy, double sxy,
                                    double n)
{
    const double eps = 2.220446049250313e-16;
    const double vx = sxx - sx * sx / n;
    const double vy = syy - sy * sy / n;
    const double product = vx * vy;
    if (std::fabs(product) <= eps || product < 0)
        return (vx < eps && vy < eps) ? 1.0 : 0.0;
    return (sxy - sx * sy / n) / std::sqrt(product);
}

namespace {

// Sum and dot products of grey rows, exact in 64 bits (a row's partial sums stay in 32).
inline int64_t rowSum(const uchar *a, int n)
{
    int x = 0;
    int64_t sum = 0;
#if CV_SIMD128
    for (; x + 16 <= n; x += 16)
        sum += cv::v_reduce_sum(cv::v_load(a + x));
#endif
    for (; x < n; ++x)
        sum += a[x];
    return sum;
}

inline int64_t rowDot(const uchar *a, const uchar *b, int n)
{
    int x = 0;
    int64_t sum = 0;
#if CV_SIMD128
    // 255 x 255 x 2 per lane and step: 8000 steps stay below 2^31.
    while (x + 16 <= n) {
        cv::v_int32x4 acc = cv::v_setzero_s32();
        const int end = std::min(n, x + 16 * 8000);
        for (; x + 16 <= end; x += 16) {
            cv::v_uint16x8 a0, a1, b0, b1;
            cv::v_expand(cv::v_load(a + x), a0, a1);
            cv::v_expand(cv::v_load(b + x), b0, b1);
            acc += cv::v_dotprod(cv::v_reinterpret_as_s16(a0), cv::v_reinterpret_as_s16(b0));
            acc += cv::v_dotprod(cv::v_reinterpret_as_s16(a1), cv::v_reinterpret_as_s16(b1));
        }
        sum += cv::v_reduce_sum(acc);
    }
#endif
    for (; x < n; ++x)
        sum += int(a[x]) * int(b[x]);
    return sum;
}

} // namespace

float SimilarityModel::score(const cv::Mat &cutOut)
{
    if (m_vectors.empty() || m_n == 0 || cutOut.size() != m_mask.size())
        return 0.0f;
    const cv::Mat *y = &cutOut;
    if (!m_fullMask) {
        m_masked.create(cutOut.size(), CV_8U);
        m_masked.setTo(0);
        cutOut.copyTo(m_masked, m_mask);
        y = &m_masked;
    }
    // One pass over the rows for every sum.
    m_sums.assign(m_vectors.size(), 0);
    int64_t sy = 0, syy = 0;
    const int n = y->cols;
    RegionAlgorithms::prefetchFirst(*y);
    for (int r = 0; r < y->rows; ++r) {
        RegionAlgorithms::prefetchAhead(*y, r);
        const uchar *row = y->ptr<uchar>(r);
        sy += rowSum(row, n);
        syy += rowDot(row, row, n);
        for (size_t t = 0; t < m_vectors.size(); ++t)
            m_sums[t] += rowDot(row, m_vectors[t].values.ptr<uchar>(r), n);
    }
    double best = 0.0;
    for (size_t t = 0; t < m_vectors.size(); ++t) {
        const Vector &v = m_vectors[t];
        const double r = correlation(v.sum, v.sumSq, double(sy), double(syy), double(m_sums[t]), double(m_n));
        best = std::max(best, r);
    }
    return float(100.0 * best);
}
