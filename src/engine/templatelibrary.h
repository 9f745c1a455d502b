#pragma once

#include "base/systemlimits.h"

// The per-camera picture store beside the detection set: per step a library of template
// slots, the ignore-point image and the ring of the three latest NG pictures.
//
// Files (working directory, %1 = camera + 1, %2 = step + 1):
//   cammer%1%2/template%3.bmp   slot %3, 8-bit grey BMP (monochrome) or 32-bit BMP (colour)
//   cammer%1%2/ignorepoint.bmp  ignore image, 8-bit grey BMP; non-zero = ignored point
//
// Memory: an invalid slot, an all-zero ignore image and an unused NG ring place hold no
// pixels (an empty cv::Mat stands for "zero-filled"); only valid templates cost a frame.

#include <QRect>
#include <QString>

#include <opencv2/core.hpp>

#include <vector>

class TemplateLibrary {
public:
    static constexpr int kSteps = SystemLimits::kSteps;
    static constexpr int kNgRing = 3;

    // Result of addTemplate.
    enum AddResult { AddRefusedSingleSlot = -1, AddBadImage = -2, AddWriteFailed = -3 };

    // colour: frames of 4 bytes per pixel (b, g, r, 0); else 1 byte.
    TemplateLibrary(int cameraIndex, int width, int height, bool colour, int maxTemplates,
                    const QString &workDir = QStringLiteral("."));

    // Loads templates and ignore images of steps 0..steps-1 from the files. Later steps have no
    // template (count 0) and a zero ignore image.
    void load(int steps);

    int cameraIndex() const { return m_camera; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isColour() const { return m_colour; }
    int frameType() const { return m_colour ? CV_8UC4 : CV_8UC1; }
    int slotCount() const { return m_slots; }
    QString folder(int step) const;
    QString templatePath(int step, int slot) const;
    QString ignorePath(int step) const;

    bool isValid(int step, int slot) const;
    // The slot's pixels; empty for an invalid slot.
    const cv::Mat &image(int step, int slot) const;
    int templateCount(int step) const;
    int shownTemplate(int step) const;
    void setShownTemplate(int step, int slot);

    // The frame becomes slot 0 (valid) and is written to template0.bmp.
    bool resample(int step, const cv::Mat &frame);
    // Adds an image as a template: the first invalid slot, or (all valid) the slot of the
    // oldest template file other than template0.bmp. Returns the slot or an AddResult.
    int addTemplate(int step, const cv::Mat &image);
    // Slot 0 and an empty slot cannot be deleted (false). Otherwise the slot becomes invalid and
    // its file goes.
    bool deleteTemplate(int step, int slot);
    // Every step: all slots but 0 become invalid, the shown template becomes 0, and every
    // "template*" file of the step's folder is removed.
    void deleteAll();

    // Ignore image of a step: empty means all zero.
    const cv::Mat &ignoreImage(int step) const;
    // The ignore image for writing (allocated zero-filled on first use).
    cv::Mat &editIgnoreImage(int step);
    void clearIgnore(int step, const QRect &rect);
    void clearIgnoreAll(int step);
    bool saveIgnore(int step) const;

    // NG ring: place counter mod 3 receives a copy of the frame; the counter moves on.
    void storeNgPicture(int step, const cv::Mat &frame);
    // A ring place (a zero frame while it was never written).
    cv::Mat ngPicture(int step, int place) const;
    int ngCounter(int step) const;

    // Bytes held by pixel buffers (templates, ignore images, NG ring).
    size_t pixelBytes() const;

private:
    bool stepOk(int step) const { return step >= 0 && step < kSteps; }
    bool slotOk(int slot) const { return slot >= 0 && slot < m_slots; }
    cv::Mat syntheticTemplate() const;
    void recount(int step);
    int slotFromFiles(int step) const;

    int m_camera;
    int m_width;
    int m_height;
    bool m_colour;
    int m_slots;
    QString m_dir;
    std::vector<cv::Mat> m_templates[kSteps];
    int m_count[kSteps] = {};
    int m_shown[kSteps] = {};
    cv::Mat m_ignore[kSteps];
    cv::Mat m_ng[kSteps][kNgRing];
    int m_ngCounter[kSteps] = {};
    cv::Mat m_empty;
};
