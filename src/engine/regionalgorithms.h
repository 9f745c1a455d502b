#pragma once

// The image steps shared by the detection run and the live preview: grey range, opening and
// closing with an elliptic kernel, and the measurement of the regions left (external
// contours).
//
// They give exactly what cv::inRange + cv::bitwise_and, cv::erode / cv::dilate (elliptic
// kernel, anchor at the centre, constant default border) and cv::findContours (external,
// no approximation) with cv::contourArea and cv::boundingRect give, but work only where
// something was found, in single fused passes, and allocate nothing once their work images
// have reached their size.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

class RegionAlgorithms {
public:
    static constexpr int kMaxBoxes = 99;

    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Measure {
        int area = 0;         // sum of the contour areas, truncated after each addition
        int contours = 0;     // number of external contours (not limited)
        int boxCount = 0;     // boxes stored (at most 99)
    };

    // Work images kept by the caller between calls (one per region in the run).
    struct Work {
        cv::Mat pad;                  // padded input of a morphology pass
        cv::Mat stage[2];             // window-sized intermediate results
        std::vector<cv::Mat> runs;    // horizontal minima / maxima per run length
        cv::Mat trace;                // padded 0/1 (then labelled) image of the contour tracing
        struct Found {
            int64_t twiceArea;
            int left, top, right, bottom;
        };
        std::vector<Found> found;
        std::vector<uint8_t> rowOr, colOr;  // where a pass found something
        // Storage behind the images above, which only grows: the images are views of it.
        cv::Mat padStore, stageStore[2], traceStore;
        std::vector<cv::Mat> runStores;
        // A continuous rows x cols view of store (grown when too small) into view.
        static cv::Mat &sized(cv::Mat &view, cv::Mat &store, int rows, int cols, int type = CV_8UC1);
        // Cleared row and column notes for an image of width x height.
        void clearNotes(int width, int height);
        // The bounding rectangle the notes give (empty when nothing was noted).
        cv::Rect notedBounds(int width, int height) const;
    };

    // dst = 255 where lo <= grey <= hi, 0 elsewhere; then ANDed with mask (and mask2) when
    // given. Returns whether dst has a non-zero pixel; with work, the bounding rectangle of
    // those pixels goes to bounds.
    static bool greyRange(const cv::Mat &src, int lo, int hi, cv::Mat &dst,
                          const cv::Mat &mask = cv::Mat(), const cv::Mat &mask2 = cv::Mat(),
                          Work *work = nullptr, cv::Rect *bounds = nullptr);
    // The elliptic size x size structuring element (cached per size; size < 1 reads as 1).
    static const cv::Mat &ellipse(int size);
    // dst = opening of src (elliptic kernel, one iteration, default border).
    static void open(const cv::Mat &src, cv::Mat &dst, int size, Work &work);
    // dst = closing of src.
    static void close(const cv::Mat &src, cv::Mat &dst, int size, Work &work);
    // The run's filter of a two-level image: a closing with closeSize (when above 1), then an
    // opening with openSize, written into dst (src's size). dst is written only inside the
    // returned window (relative to src); outside it the result is 0 and dst is left as it is
    // unless clearOutside. An empty window: the result is 0 everywhere.
    // bounds, when given, is the bounding rectangle of src's non-zero pixels.
    static cv::Rect filter(const cv::Mat &src, cv::Mat &dst, int closeSize, int openSize,
                           Work &work, bool clearOutside, const cv::Rect *bounds = nullptr);
    // Bounding rectangle of the non-zero pixels (empty when there is none).
    static cv::Rect nonZeroBounds(const cv::Mat &image, Work &work);
    // Measures the regions of a two-level image; boxes (may be null) receive the first 99
    // bounding boxes shifted by offset, as (left, top, left + width, top + height), in the
    // order cv::findContours lists the contours.
    // within, when given, holds every non-zero pixel of image.
    static Measure measure(const cv::Mat &image, const cv::Point &offset, Box *boxes, Work &work,
                           const cv::Rect *within = nullptr);
};
