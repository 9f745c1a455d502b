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
    };

    // Asks for a row of a frame ahead of its use. The regions' rows are short pieces of long
    // frame rows, a pattern the processor does not prefetch by itself: reading them row after
    // row would wait for memory on every row.
    static inline void prefetchRow(const void *row, int bytes)
    {
        const char *p = static_cast<const char *>(row);
        for (int i = 0; i < bytes; i += 64)
            __builtin_prefetch(p + i);
        __builtin_prefetch(p + bytes - 1);
    }
    // The rows of image from ahead on (up to a few rows) when they exist.
    static constexpr int kPrefetchRows = 4;
    static inline void prefetchAhead(const cv::Mat &image, int y)
    {
        if (y + kPrefetchRows < image.rows)
            prefetchRow(image.ptr(y + kPrefetchRows), int(image.cols * image.elemSize()));
    }
    static inline void prefetchFirst(const cv::Mat &image)
    {
        for (int y = 0; y < kPrefetchRows && y < image.rows; ++y)
            prefetchRow(image.ptr(y), int(image.cols * image.elemSize()));
    }

    // dst = 255 where lo <= grey <= hi, 0 elsewhere; then ANDed with mask (and mask2) when
    // given. Returns the number of non-zero pixels of dst.
    static int greyRange(const cv::Mat &src, int lo, int hi, cv::Mat &dst,
                         const cv::Mat &mask = cv::Mat(), const cv::Mat &mask2 = cv::Mat());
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
    static cv::Rect filter(const cv::Mat &src, cv::Mat &dst, int closeSize, int openSize,
                           Work &work, bool clearOutside);
    // Bounding rectangle of the non-zero pixels (empty when there is none).
    static cv::Rect nonZeroBounds(const cv::Mat &image);
    // Measures the regions of a two-level image; boxes (may be null) receive the first 99
    // bounding boxes shifted by offset, as (left, top, left + width, top + height), in the
    // order cv::findContours lists the contours.
    static Measure measure(const cv::Mat &image, const cv::Point &offset, Box *boxes, Work &work);
};
