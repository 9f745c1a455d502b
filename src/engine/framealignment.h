#pragma once

// The stage between the captured frame and the detection run: image registration and
// target positioning. The engine calls prepare() whenever it trains a step and align() for
// every capture; an implementation lives outside the engine and is plugged in with
// DetectionEngine::setAlignment(). Without one, the run works on the raw frame.

#include <opencv2/core.hpp>

class FrameAlignment {
public:
    virtual ~FrameAlignment() = default;
    // Builds the registration and positioning models of a step (after its training).
    virtual void prepare(int step) = 0;
    // raw frame -> corrected frame (same size and type). Returns false when the raw frame is
    // to be used as it is (switches off, colour camera, nothing found); corrected is then
    // left untouched.
    virtual bool align(int step, const cv::Mat &raw, cv::Mat &corrected) = 0;
};
