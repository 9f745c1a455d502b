/*
 * Trains a shape model on the template's model area, searches it in each frame within that area
 * grown by the offset, and moves (or turns) the frame back so the part sits where it does in the
 * template. prepare() sets every member and must succeed before search(), searchWithin() or
 * correct() return anything found; clear() resets them so trained() is false. search() cuts the
 * frame to m_search and passes it to searchWithin(), which turns the match into a shift towards
 * the model centre. correct() then applies that shift with shiftFrame(), or with rotateFrame()
 * through correctionMatrix() and FrameWarp::affine.
 */
#include "engine/alignment/positioningmodel.h"

#include "engine/alignment/framewarp.h"

#include <glog/logging.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace alignment {

void PositioningModel::clear()
{
    m_shape.clear();
    m_centre = cv::Point();
    m_area = m_search = cv::Rect();
    m_frame = cv::Size();
}

bool PositioningModel::prepare(const cv::Mat &templ, const AlignmentArea &area, int rotationRange,
                               int offset)
{
    clear();
    if (templ.empty() || templ.type() != CV_8UC1)
        return false;
    const cv::Size frame = templ.size();
    const AlignmentArea a = area.empty() ? AlignmentArea::defaultArea(frame)
                                         : AlignmentArea::combine(frame, {area});
    if (a.empty())
        return false;
    m_frame = frame;
    m_area = a.rect;
    // Centre of the clipped area, not of the requested one; the correction shifts and turns
    // everything relative to this point.
    m_centre = cv::Point(a.rect.x + a.rect.width / 2, a.rect.y + a.rect.height / 2);
    const int o = std::max(0, offset);
    // Grown by o on every side, then clipped: an area at x = 10, width 20, with o = 15 spans
    // -5..45, which the frame clips to x = 0, width 45.
    m_search = cv::Rect(a.rect.x - o, a.rect.y - o, a.rect.width + 2 * o, a.rect.height + 2 * o)
               & cv::Rect(0, 0, frame.width, frame.height);
    // On failure clear() resets the frame size, area and search rectangle too, so no half-trained
    // state remains.
    if (!m_shape.build(templ(a.rect), a.mask, std::max(0, rotationRange))) {
        LOG(WARNING) << "positioning model not trained: area " << a.rect.x << "," << a.rect.y << " "
                     << a.rect.width << "x" << a.rect.height;
        clear();
        return false;
    }
    return true;
}

PositioningResult PositioningModel::search(const cv::Mat &frame) const
{
    PositioningResult r;
    // The frame size must match the template exactly, because m_search is in template coordinates.
    if (!trained() || frame.type() != CV_8UC1 || frame.size() != m_frame || m_search.empty())
        return r;
    return searchWithin(frame(m_search));
}

PositioningResult PositioningModel::searchWithin(const cv::Mat &cut) const
{
    PositioningResult r;
    if (!trained() || cut.type() != CV_8UC1 || cut.size() != m_search.size() || m_search.empty())
        return r;
    const ShapeModel::Match m = m_shape.search(cut);
    if (!m.valid)
        return r;
    r.score = m.score;
    r.position = cv::Point(m.x + m_search.x, m.y + m_search.y);
    // A weak match still reports its score and position, but found stays false, so correct()
    // copies the frame unchanged.
    if (m.score < minScore)
        return r;
    r.found = true;
    // Shift from the found position to the model centre: with centre x 100, search x 40 and match
    // x 50, the match lies at 90, so dx = 10.
    r.dx = m_centre.x - m.x - m_search.x;
    r.dy = m_centre.y - m.y - m_search.y;
    r.angle = m.angle;
    return r;
}

PositioningResult PositioningModel::correct(const cv::Mat &frame, cv::Mat &corrected,
                                            bool rotate) const
{
    const PositioningResult r = search(frame);
    if (!r.found)
        frame.copyTo(corrected);
    else if (rotate)
        rotateFrame(frame, corrected, cv::Point2d(m_centre), r.dx, r.dy, r.angle);
    else
        shiftFrame(frame, corrected, r.dx, r.dy);
    return r;
}

void PositioningModel::shiftFrame(const cv::Mat &input, cv::Mat &corrected, int dx, int dy)
{
    // Writing into the frame itself would read moved pixels: work from a copy then.
    const cv::Mat frame = (corrected.data == input.data && !input.empty()) ? input.clone() : input;
    corrected.create(frame.size(), frame.type());
    const cv::Rect all(0, 0, frame.cols, frame.rows);
    // Where the shifted frame lands: a 100 x 80 frame with dx = 10 and dy = -5 gives (10, 0, 90,
    // 75), read from the source block (0, 5, 90, 75).
    const cv::Rect dst = cv::Rect(dx, dy, frame.cols, frame.rows) & all;
    if (dst.empty()) {
        // The shift moves the whole frame outside itself, so nothing is copied.
        corrected.setTo(cv::Scalar::all(0));
        return;
    }
    // Clear only the uncovered bands, then copy the moved block once.
    corrected(cv::Rect(0, 0, frame.cols, dst.y)).setTo(cv::Scalar::all(0));
    corrected(cv::Rect(0, dst.br().y, frame.cols, frame.rows - dst.br().y)).setTo(cv::Scalar::all(0));
    corrected(cv::Rect(0, dst.y, dst.x, dst.height)).setTo(cv::Scalar::all(0));
    corrected(cv::Rect(dst.br().x, dst.y, frame.cols - dst.br().x, dst.height)).setTo(cv::Scalar::all(0));
    frame(dst - cv::Point(dx, dy)).copyTo(corrected(dst));
}

cv::Matx33d PositioningModel::correctionMap(const PositioningResult &r, bool rotate) const
{
    // The third row stays (0, 0, 1), so the map stays affine when it is composed with a
    // homography.
    cv::Matx33d map = cv::Matx33d::eye();
    if (rotate) {
        const cv::Matx23d m = correctionMatrix(cv::Point2d(m_centre), r.dx, r.dy, r.angle);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                map(i, j) = m(i, j);
    } else {
        map(0, 2) = r.dx;
        map(1, 2) = r.dy;
    }
    return map;
}

cv::Matx23d PositioningModel::correctionMatrix(cv::Point2d centre, int dx, int dy, double angle)
{
    const cv::Mat rot = cv::getRotationMatrix2D(centre, angle, 1.0);
    cv::Matx23d m;
    for (int r = 0; r < 2; ++r) {
        m(r, 0) = rot.at<double>(r, 0);
        m(r, 1) = rot.at<double>(r, 1);
        // rotation(p + d) = A p + (A d + b)
        m(r, 2) = rot.at<double>(r, 0) * dx + rot.at<double>(r, 1) * dy + rot.at<double>(r, 2);
    }
    return m;
}

void PositioningModel::rotateFrame(const cv::Mat &input, cv::Mat &corrected, cv::Point2d centre,
                                   int dx, int dy, double angle)
{
    const cv::Mat frame = (corrected.data == input.data && !input.empty()) ? input.clone() : input;
    // cv::warpAffine's pixels (bilinear, border 0), on this thread.
    FrameWarp::affine(frame, corrected, correctionMatrix(centre, dx, dy, angle), frame.size());
}

} // namespace alignment
