#pragma once

// Builds what the annotated result picture needs from the detection engine: the corrected
// frame, every region's shape (a copy, drawn with its own draw()), result, found boxes,
// function, parameters and value of the step's last run. The frame's pixels are referenced,
// not copied: unless the frame is shared (see build), paint the picture or hand it to a slot
// before the frame changes.

#include "engine/detectionengine.h"
#include "resultimagepainter.h"

#include <opencv2/core.hpp>

class DetectionSet;
class ROIInterface;
struct SysParam;

class StepAnnotationBuilder {
public:
    // A region drawn through the shape's own draw().
    static AnnotatedRegion region(const ROIInterface *shape);
    // frame: the corrected frame of the run (CV_8UC1 or CV_8UC4). shareFrame: the frame's
    // buffer is never written again while a copy of it lives (a FramePool frame); the picture
    // then keeps a reference to it (frameShared) and a slot keeps that instead of copying.
    static StepAnnotation build(const DetectionSet &set, const DetectionEngine::Results &results,
                                int step, const cv::Mat &frame, bool doorTriggered, const SysParam &params,
                                bool shareFrame = false);
    // Wraps the frame's pixels without copying: use the result while frame lives.
    static QImage toImage(const cv::Mat &frame);
    // Wraps them read-only with a reference to frame's buffer, which lives as long as the image
    // and its copies; a null image when frame has no reference-counted buffer or format.
    static QImage shareImage(const cv::Mat &frame);
};
