#pragma once

#include "engine/alignment/alignmentarea.h"
#include "engine/alignment/shapemodel.h"

#include <opencv2/core.hpp>

namespace alignment {

// Result of one positioning search.
struct PositioningResult {
    bool found = false;  // score >= PositioningModel::minScore
    double score = 0.0;  // -1..1 (0 when nothing could be searched)
    int dx = 0, dy = 0;  // shift that moves the part back onto the model (frame pixels)
    double angle = 0.0;  // degrees; the turn that the correction undoes (0 without rotation)
    cv::Point position;  // where the model centre was found, frame coordinates
};

// Target positioning of one detection step: a shape model of the model area of template 0,
// searched in every frame within the model area grown by `offset`; the frame is then moved
// (and turned) back so that the part lies where it lies in the template.
//
// Typical use (one object per step, owned by the detection engine):
//   prepare(template0, area, settings.rotationRange(), settings.searchMargin());
//   per capture: correct(registered, corrected, rotate = settings.rotationOn());
// Every failure (untrained, wrong size or type, not found) leaves `corrected` an exact copy.
class PositioningModel
{
public:
    static constexpr double minScore = 0.1;

    // Builds the model from an 8-bit template and the model area (its rectangle in frame
    // coordinates and mask; an empty area means the default area). The area is clipped to
    // the template. rotationRange 0 = translation only. Returns whether the model is trained.
    bool prepare(const cv::Mat &templ, const AlignmentArea &area, int rotationRange, int offset);
    void clear();

    bool trained() const { return !m_shape.empty(); }
    bool rotation() const { return m_shape.rotationRange() > 0; }
    int rotationRange() const { return m_shape.rotationRange(); }
    cv::Point centre() const { return m_centre; }
    cv::Rect modelArea() const { return m_area; }
    cv::Rect searchRect() const { return m_search; }
    cv::Size frameSize() const { return m_frame; }
    const ShapeModel &shape() const { return m_shape; }

    // Searches an 8-bit frame of the template's size. Not found when untrained or the frame
    // does not fit.
    PositioningResult search(const cv::Mat &frame) const;
    // The same search on the frame already cut to searchRect() (an image of that size, for
    // instance only that part of a warped frame). Not found when untrained or the size differs.
    PositioningResult searchWithin(const cv::Mat &cut) const;

    // Search plus correction: `corrected` (reused when it has the right size and type) is the
    // frame moved back by the result, turned about the model centre when `rotate` is true,
    // or an exact copy when nothing was found. Returns the search result.
    PositioningResult correct(const cv::Mat &frame, cv::Mat &corrected, bool rotate) const;

    // The correction of a found result as a 3 x 3 map from frame to corrected coordinates:
    // the shift (dx, dy), followed by the turn about the model centre when `rotate` is true
    // (correctionMatrix). It moves the frame as correct() does, so that it can be composed
    // with another map and applied in one warp.
    cv::Matx33d correctionMap(const PositioningResult &r, bool rotate) const;

    // corrected(x, y) = frame(x - dx, y - dy), 0 where that lies outside the frame.
    static void shiftFrame(const cv::Mat &frame, cv::Mat &corrected, int dx, int dy);

    // The single affine map of the correction: shift by (dx, dy), then the rotation of
    // cv::getRotationMatrix2D about `centre` by `angle` degrees, scale 1.
    static cv::Matx23d correctionMatrix(cv::Point2d centre, int dx, int dy, double angle);

    // Shift and rotation in one cv::warpAffine of the frame-sized output (bilinear, constant
    // border 0). This gives the same frame as padding to a square of 1.414 x the larger side,
    // shifting, rotating about the moved centre and cutting the frame back out, without
    // touching four times the pixels.
    static void rotateFrame(const cv::Mat &frame, cv::Mat &corrected, cv::Point2d centre, int dx,
                            int dy, double angle);

private:
    ShapeModel m_shape;
    cv::Point m_centre;
    cv::Rect m_area;
    cv::Rect m_search;
    cv::Size m_frame;
};

} // namespace alignment
