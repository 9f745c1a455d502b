/*
 * Learns from one region's template cut-outs which pixel values fit, and marks the cut-out pixels
 * that do not. init sizes the sum and copies the mask, then addSample clones each cut-out and adds
 * it to a float sum. finalise either keeps the samples for a nearest-sample comparison (k = 4) or
 * turns them into a per-pixel low/high band and drops them. detect follows the mode finalise
 * chose.
 */
#include "defectmodel.h"

#include "pixelkernels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

void DefectModel::reset()
{
    m_trained = false;
    m_samples.clear();
    m_outputs.clear();
}

void DefectModel::init(int width, int height, const cv::Mat &mask)
{
    m_sum = cv::Mat::zeros(height, width, CV_32F);
    m_mean = cv::Mat::zeros(height, width, CV_32F);
    m_spread = cv::Mat::zeros(height, width, CV_32F);
    m_high = cv::Mat::zeros(height, width, CV_8U);
    m_low = cv::Mat::zeros(height, width, CV_8U);
    mask.copyTo(m_mask);
    m_mode = BandMode;
}

void DefectModel::addSample(const cv::Mat &cutOut)
{
    // The clone makes the sample own its pixels rather than share them with the cut-out it was
    // given. accumulate needs m_sum to be created by init at the same size.
    m_samples.push_back(cutOut.clone());
    cv::accumulate(m_samples.back(), m_sum);
}

void DefectModel::finalise(int s, int k, double edge1, double edge2)
{
    m_edge1 = edge1;
    m_edge2 = edge2;
    const int n = int(m_samples.size());
    if (n == 0 || m_mask.empty())
        return;
    cv::bitwise_not(m_mask, m_notMask);
    if (k == 4) {
        m_mode = NearestMode;
        m_tolerance = s;
        m_outputs.assign(size_t(n), cv::Mat());
        for (cv::Mat &out : m_outputs)
            out.create(m_mask.size(), CV_8U);
        m_trained = true;
        return;
    }

    m_mode = BandMode;
    // With one sample there is no spread, so dilated Canny edges stand in: 255 near edges and 0
    // elsewhere. With k = 2 and s = 10, an edge pixel gets o = 510 (band 0..255), and a flat pixel
    // gets mean ± 10.
    if (n == 1) {
        m_samples[0].convertTo(m_mean, CV_32F);
        cv::Mat edges;
        cv::Canny(m_samples[0], edges, edge1, edge2, 3, false);
        const int size = std::max(k, 1);
        cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)),
                   cv::Point(-1, -1), 1, cv::BORDER_CONSTANT);
        edges.convertTo(m_spread, CV_32F);
    } else {
        m_mean = m_sum / double(n);
        cv::Mat acc = cv::Mat::zeros(m_mean.size(), CV_32F), f, d;
        for (const cv::Mat &sample : m_samples) {
            sample.convertTo(f, CV_32F);
            cv::subtract(f, m_mean, d);
            cv::accumulateSquare(d, acc);
        }
        acc /= double(n);
        cv::sqrt(acc, m_spread);
    }

    cv::Mat lo, hi;
    // With k = 0 and several samples, the band comes from the per-pixel minimum and maximum
    // widened by s. For example, a maximum of 200 with s = 70 clamps to 255.
    if (k == 0 && n >= 2) {
        lo = m_samples[0].clone();
        hi = m_samples[0].clone();
        for (int i = 1; i < n; ++i) {
            cv::min(lo, m_samples[size_t(i)], lo);
            cv::max(hi, m_samples[size_t(i)], hi);
        }
    }
    const float f = k >= 1 ? float(k) : 2.0f;
    for (int y = 0; y < m_mask.rows; ++y) {
        const uchar *mk = m_mask.ptr<uchar>(y);
        const float *mean = m_mean.ptr<float>(y);
        const float *spread = m_spread.ptr<float>(y);
        uchar *high = m_high.ptr<uchar>(y);
        uchar *low = m_low.ptr<uchar>(y);
        for (int x = 0; x < m_mask.cols; ++x) {
            if (!mk[x])
                continue;
            if (k == 0 && n >= 2) {
                high[x] = uchar(std::min(int(hi.at<uchar>(y, x)) + s, 255));
                low[x] = uchar(std::max(int(lo.at<uchar>(y, x)) - s, 0));
            } else {
                // Example: mean 120, spread 3, k = 2 and s = 10 give o = max(6, 10) = 10, so low
                // is 110 and high is 130.
                const float o = std::max(f * spread[x], float(s));
                high[x] = uchar(int(std::max(std::min(mean[x] + o, 255.0f), 0.0f)));
                low[x] = uchar(int(std::min(std::max(mean[x] - o, 0.0f), 255.0f)));
            }
        }
    }
    // Outside the mask nothing may differ: open the detection band there.
    m_high.copyTo(m_detectHigh);
    m_low.copyTo(m_detectLow);
    m_detectHigh.setTo(255, m_notMask);
    m_detectLow.setTo(0, m_notMask);
    m_samples.clear();
    m_sum.release();
    m_trained = true;
}

bool DefectModel::detect(const cv::Mat &cutOut, cv::Mat &S, RegionAlgorithms::Work *work,
                         cv::Rect *bounds)
{
    S.create(cutOut.size(), CV_8U);
    if (bounds)
        *bounds = cv::Rect();
    // An untrained model, or a cut-out that is not the mask's size, yields an all-zero S and
    // false.
    if (!m_trained || cutOut.size() != m_mask.size()) {
        S.setTo(0);
        return false;
    }
    if (m_mode == BandMode) {
        // One pass: outside [low, high] (opened to 0..255 outside the mask) differs.
        const bool note = work && bounds;
        if (note)
            work->clearNotes(S.cols, S.rows);
        const bool any = PixelKernels::outsideBand({cutOut.ptr<uint8_t>(0), cutOut.step},
                                                   {m_detectLow.ptr<uint8_t>(0), m_detectLow.step},
                                                   {m_detectHigh.ptr<uint8_t>(0), m_detectHigh.step},
                                                   S.ptr<uint8_t>(0), S.step, S.cols, S.rows,
                                                   note ? work->rowOr.data() : nullptr,
                                                   note ? work->colOr.data() : nullptr) != 0;
        if (note && any)
            *bounds = work->notedBounds(S.cols, S.rows);
        return any;
    }
    int best = -1;
    int bestCount = 0;
    for (size_t i = 0; i < m_samples.size(); ++i) {
        cv::Mat &out = m_outputs[i];
        cv::absdiff(cutOut, m_samples[i], out);
        // THRESH_BINARY sets a pixel to 255 only when its difference exceeds the tolerance. With a
        // tolerance of 20, a difference of 21 is marked and 20 is not.
        cv::threshold(out, out, m_tolerance, 255, cv::THRESH_BINARY);
        out.setTo(0, m_notMask);
        const int count = cv::countNonZero(out);
        // The sample with the fewest differing pixels wins; on a tie the earlier one stays.
        if (best < 0 || count < bestCount) {
            best = int(i);
            bestCount = count;
        }
    }
    // best is valid here because nearest mode is only trained with at least one sample.
    m_outputs[size_t(best)].copyTo(S);
    if (bounds && work && bestCount > 0)
        *bounds = RegionAlgorithms::nonZeroBounds(S, *work);
    return bestCount > 0;
}
