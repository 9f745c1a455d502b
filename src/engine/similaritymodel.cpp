/*
 * Calls go init, then addSample for each template cut-out, then finalise, then score for each test
 * cut-out; reset drops the templates and n. finalise masks each sample, stores it with its sum and
 * sum of squares, and frees the samples. score masks the cut-out the same way, gets its sums from
 * PixelKernels and passes each template's set to correlation.
 */
#include "similaritymodel.h"

#include "pixelkernels.h"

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
    // Compares the count with width x height, not with the mask's size; when it is true, score
    // reads the cut-out directly and skips the masking copy.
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

// vx and vy are n times the variances. For x = (0, 2), y = (0, 4), n = 2: vx = 4 - 2 = 2, vy = 16
// - 8 = 8, covariance term 8 - 4 = 4, r = 4 / sqrt(16) = 1.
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
    const PixelKernels::Plane yp{y->ptr<uint8_t>(0), y->step};
    const int64_t sy = PixelKernels::sum(yp, y->cols, y->rows);
    const int64_t syy = PixelKernels::dot(yp, yp, y->cols, y->rows);
    m_sums.resize(m_vectors.size());
    for (size_t t = 0; t < m_vectors.size(); ++t)
        m_sums[t] = PixelKernels::dot(yp, {m_vectors[t].values.ptr<uint8_t>(0), m_vectors[t].values.step},
                                      y->cols, y->rows);
    // Starting at 0 turns every negative coefficient into a score of 0.
    double best = 0.0;
    for (size_t t = 0; t < m_vectors.size(); ++t) {
        const Vector &v = m_vectors[t];
        const double r = correlation(v.sum, v.sumSq, double(sy), double(syy), double(m_sums[t]), double(m_n));
        best = std::max(best, r);
    }
    return float(100.0 * best);
}
