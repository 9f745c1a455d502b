#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace alignment {

// One edge point of the model: offset from the model centre and unit gradient.
struct ShapePoint {
    float x, y;
    float gx, gy;
};

struct ShapeLevel {
    cv::Size size;                  // model size at this level
    std::vector<ShapePoint> points; // edge pixels inside the mask
    cv::Rect2f extent;              // bounding box of the points' offsets
};

// Edge-gradient shape model over an image pyramid and its coarse-to-fine search.
//
// The score of the model placed at (X, Y) of a level with its points turned by angle a is
// the mean over all model points of the dot product between the turned model gradient and
// the image's unit gradient at the turned, rounded point (points falling outside the image
// add nothing), so it lies in -1..1.
class ShapeModel
{
public:
    struct Match {
        bool valid = false;   // false when the image is too small for the model
        double score = 0.0;
        int x = 0, y = 0;     // model centre at level 0, image coordinates
        double angle = 0.0;   // degrees, in the sense of the point rotation used by the score
    };

    // Builds the model from an 8-bit image and a mask of the same size (non-zero = inside;
    // empty = everything). rotationRange 0 builds a translation-only model, otherwise the
    // search covers -range..+range degrees. Returns false (and leaves the model empty) when
    // the input is unusable or some level has no edge point inside the mask.
    bool build(const cv::Mat &image, const cv::Mat &mask, int rotationRange);
    void clear();

    bool empty() const { return m_levels.empty(); }
    int levelCount() const { return int(m_levels.size()); }
    const ShapeLevel &level(int i) const { return m_levels[size_t(i)]; }
    int rotationRange() const { return m_range; }
    cv::Size size() const { return m_levels.empty() ? cv::Size() : m_levels[0].size; }

    // Angle step of the search at a level: 0.1 * 2^level degrees.
    static double angleStep(int level) { return 0.1 * double(1 << level); }

    // Searches an 8-bit image (normally the frame cut to the search rectangle): exhaustive at
    // the coarsest level (early abandoning when rotating), then +-2 positions and, when
    // rotating, +-2 coarser angle steps at every finer level around each of a few candidate
    // poses taken from the coarsest level; the best at level 0 wins.
    Match search(const cv::Mat &image) const;

    // The score at one placement, for checks: `gradients` from ShapePyramid::unitGradients
    // of the image at `level`.
    double score(const cv::Mat &gradients, int level, int x, int y, double angle) const;

private:
    std::vector<ShapeLevel> m_levels;
    int m_range = 0;
};

} // namespace alignment
