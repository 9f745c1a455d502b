/*
 * Turns one step's detection results into a StepAnnotation for painting. build first tries to wrap
 * the frame as a read-only image that holds a reference to the Mat's buffer. Failing that, it
 * wraps the frame's pixels directly, and both give a null image for other pixel types. It then
 * adds one AnnotatedRegion per region of the step, carrying a copied shape, its verdict, value,
 * function, parameters and found boxes.
 */
#include "stepannotationbuilder.h"

#include "engine/detectionset.h"
#include "engine/roiinterface.h"
#include "params/sysparam.h"

#include <QPainter>

#include <memory>

AnnotatedRegion StepAnnotationBuilder::region(const ROIInterface *shape)
{
    AnnotatedRegion r;
    if (!shape)
        return r;
    r.bounds = *shape;
    // The set's shape may be edited or deleted before the picture is painted: draw a copy.
    std::shared_ptr<const ROIInterface> copy(shape->duplicate());
    // The lambda holds the shared_ptr, so the copied shape lives as long as any copy of drawShape.
    r.drawShape = [copy](QPainter &p) { copy->draw(p); };
    return r;
}

QImage StepAnnotationBuilder::toImage(const cv::Mat &frame)
{
    if (frame.empty())
        return QImage();
    // Only 8-bit gray and 8-bit four-channel frames are wrapped, and any other type gives a null
    // image; rows use the Mat's step, so padded rows are honoured.
    if (frame.type() == CV_8UC1)
        return QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_Grayscale8);
    if (frame.type() == CV_8UC4)
        return QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_RGB32);
    return QImage();
}

QImage StepAnnotationBuilder::shareImage(const cv::Mat &frame)
{
    if (frame.empty() || !frame.u || (frame.type() != CV_8UC1 && frame.type() != CV_8UC4))
        return QImage();
    // The heap Mat shares frame's reference-counted buffer, and the image's cleanup function
    // deletes it, releasing that reference when the last image copy goes.
    auto *kept = new cv::Mat(frame);
    // The const constructor makes the image read-only: writing through it copies first.
    const uchar *pixels = kept->data;
    return QImage(pixels, kept->cols, kept->rows, int(kept->step),
                  kept->type() == CV_8UC1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32,
                  [](void *m) { delete static_cast<cv::Mat *>(m); }, kept);
}

StepAnnotation StepAnnotationBuilder::build(const DetectionSet &set, const DetectionEngine::Results &results,
                                            int step, const cv::Mat &frame, bool doorTriggered,
                                            const SysParam &params, bool shareFrame)
{
    StepAnnotation a;
    if (shareFrame)
        a.frame = shareImage(frame);
    // frameShared only records whether shareImage succeeded; otherwise the image merely borrows
    // frame's pixels.
    a.frameShared = !a.frame.isNull();
    if (!a.frameShared)
        a.frame = toImage(frame);
    a.doorTriggered = doorTriggered;
    a.showAllParams = params.showAllParams != 0;
    a.alarmArea = params.alarmArea;
    // An out-of-range step still returns the frame and display settings, just with no regions.
    if (step < 0 || step >= DetectionSet::kSteps)
        return a;
    // The stored count is clamped to 0..kMaxRois, so a bad count never indexes past the per-step
    // arrays.
    const int count = qBound(0, int(set.roiCount[step]), DetectionSet::kMaxRois);
    for (int k = 0; k < count; ++k) {
        AnnotatedRegion r = region(set.roi(step, k));
        r.ok = results.roiOK[step][k] != 0;
        r.value = results.roiValue[step][k];
        r.function = set.function[step][k];
        r.paramB = set.paramB[step][k];
        r.paramC = set.paramC[step][k];
        const DetectionEngine::BlobBoxes &boxes = results.blobBoxes[step][k];
        // Boxes beyond kMaxBoxes are dropped even when the count reports more.
        for (int b = 0; b < boxes.count && b < RegionAlgorithms::kMaxBoxes; ++b)
            r.blobBoxes.append({boxes.boxes[b].left, boxes.boxes[b].top, boxes.boxes[b].right, boxes.boxes[b].bottom});
        a.regions.append(r);
    }
    return a;
}
