#pragma once

// Difference detection model of one defect region: from the region's cut-out of every valid
// template it learns a per-pixel tolerance band (mode 0) or keeps the cut-outs for a
// nearest-template comparison (mode 2, amplify = 4). detect() marks the pixels of a cut-out
// that fall outside.
//
// Order per training: reset, init, addSample per template, finalise.

#include "regionalgorithms.h"

#include <opencv2/core.hpp>

#include <vector>

class DefectModel {
public:
    enum Mode { BandMode = 0, NearestMode = 2 };

    void reset();
    void init(int width, int height, const cv::Mat &mask);
    void addSample(const cv::Mat &cutOut);
    // sensitivity: parameter B; k: the system value amplify; edge thresholds 100 and 150.
    // A model that received no sample stays untrained (it finds nothing).
    void finalise(int sensitivity, int k, double edge1 = 100, double edge2 = 150);
    // S (created at the region size when needed): 255 = differs, 0 = fits. Returns whether
    // a pixel differs; with work, their bounding rectangle goes to bounds.
    bool detect(const cv::Mat &cutOut, cv::Mat &S, RegionAlgorithms::Work *work = nullptr,
                cv::Rect *bounds = nullptr);

    bool trained() const { return m_trained; }
    int mode() const { return m_mode; }
    int tolerance() const { return m_tolerance; }
    int sampleCount() const { return int(m_samples.size()); }
    const cv::Mat &mean() const { return m_mean; }
    const cv::Mat &spread() const { return m_spread; }
    const cv::Mat &high() const { return m_high; }
    const cv::Mat &low() const { return m_low; }
    const cv::Mat &mask() const { return m_mask; }

private:
    bool m_trained = false;
    int m_mode = BandMode;
    int m_tolerance = 0;
    double m_edge1 = 100, m_edge2 = 150;
    cv::Mat m_sum, m_mean, m_spread;  // float, region size
    cv::Mat m_high, m_low, m_mask;    // 8-bit
    cv::Mat m_detectLow, m_detectHigh;  // the band with outside-mask pixels opened to 0..255
    cv::Mat m_notMask;
    std::vector<cv::Mat> m_samples;
    std::vector<cv::Mat> m_outputs;
};
