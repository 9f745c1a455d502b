#pragma once

// Builds what the annotated result picture needs from the detection engine: the corrected
// frame, every region's shape (drawn with its own draw()), result, found boxes, function,
// parameters and value of the step's last run. The shapes and the frame's pixels are referenced,
// not copied: paint the picture at once, before the detection set or the frame change.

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
    // frame: the corrected frame of the run (CV_8UC1 or CV_8UC4).
    static StepAnnotation build(const DetectionSet &set, const DetectionEngine::Results &results,
                                int step, const cv::Mat &frame, bool doorTriggered, const SysParam &params);
    // Wraps the frame's pixels without copying: use the result while frame lives.
    static QImage toImage(const cv::Mat &frame);
};
