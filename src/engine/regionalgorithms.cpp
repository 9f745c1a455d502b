#include "regionalgorithms.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <map>

void RegionAlgorithms::greyRange(const cv::Mat &src, int lo, int hi, cv::Mat &dst,
                                 const cv::Mat &mask)
{
    cv::inRange(src, cv::Scalar(lo), cv::Scalar(hi), dst);
    if (!mask.empty())
        cv::bitwise_and(dst, mask, dst);
}

const cv::Mat &RegionAlgorithms::ellipse(int size)
{
    if (size < 1)
        size = 1;
    thread_local std::map<int, cv::Mat> kernels;
    auto it = kernels.find(size);
    if (it == kernels.end())
        it = kernels.emplace(size, cv::getStructuringElement(cv::MORPH_ELLIPSE,
                                                             cv::Size(size, size)))
                 .first;
    return it->second;
}

void RegionAlgorithms::open(const cv::Mat &src, cv::Mat &dst, int size, cv::Mat &work)
{
    if (size <= 1) {
        // A 1 x 1 kernel changes nothing.
        if (dst.data != src.data)
            src.copyTo(dst);
        return;
    }
    const cv::Mat &kernel = ellipse(size);
    cv::erode(src, work, kernel);
    cv::dilate(work, dst, kernel);
}

void RegionAlgorithms::close(const cv::Mat &src, cv::Mat &dst, int size, cv::Mat &work)
{
    if (size <= 1) {
        if (dst.data != src.data)
            src.copyTo(dst);
        return;
    }
    const cv::Mat &kernel = ellipse(size);
    cv::dilate(src, work, kernel);
    cv::erode(work, dst, kernel);
}

RegionAlgorithms::Measure RegionAlgorithms::measure(const cv::Mat &image, const cv::Point &offset,
                                                    Box *boxes,
                                                    std::vector<std::vector<cv::Point>> &contours)
{
    Measure m;
    contours.clear();
    if (cv::countNonZero(image) == 0)
        return m;
    cv::findContours(image, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    double area = 0;
    for (const auto &c : contours) {
        area = std::trunc(area + cv::contourArea(c));
        if (m.boxCount < kMaxBoxes) {
            const cv::Rect r = cv::boundingRect(c);
            if (boxes) {
                Box &b = boxes[m.boxCount];
                b.left = r.x + offset.x;
                b.top = r.y + offset.y;
                b.right = b.left + r.width;
                b.bottom = b.top + r.height;
            }
            ++m.boxCount;
        }
    }
    m.contours = int(contours.size());
    m.area = int(area);
    return m;
}
