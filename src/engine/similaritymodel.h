#pragma once

// Similarity model of one region: the correlation coefficient of the cut-out's grey values
// with each template's, over the pixels of the effective mask; score = 100 x the best positive
// coefficient.
//
// A template "vector" is kept as the template cut-out with zeros outside the mask, so the
// sums over the mask's pixels are plain dot products over the region.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

class SimilarityModel {
public:
    void reset();
    void init(int width, int height, const cv::Mat &mask);
    void addSample(const cv::Mat &cutOut);
    void finalise();
    // 0..100; 0 for an untrained model or an empty mask.
    float score(const cv::Mat &cutOut);

    int vectorCount() const { return int(m_vectors.size()); }
    int vectorLength() const { return m_n; }

    // The coefficient from the five sums over n values (flat data handled as described:
    // both flat -> 1, one flat -> 0).
    static double correlation(double sx, double sxx, double sy, double syy, double sxy, double n);

private:
    struct Vector {
        cv::Mat values;  // cut-out with 0 outside the mask
        double sum = 0;
        double sumSq = 0;
    };
    cv::Mat m_mask;
    bool m_fullMask = false;
    int m_n = 0;
    std::vector<cv::Mat> m_samples;
    std::vector<Vector> m_vectors;
    cv::Mat m_masked;  // work image of the cut-out's masked values
    std::vector<int64_t> m_sums;  // the cut-out's dot product with each template
};
