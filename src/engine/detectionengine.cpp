#include "detectionengine.h"
#include "judgedfunctions.h"

#include "colorconverter.h"
#include "detectionset.h"
#include "framealignment.h"
#include "params/sysparam.h"
#include "templatelibrary.h"


#include <glog/logging.h>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

inline int low16(int32_t v)
{
    return int(int16_t(uint16_t(uint32_t(v) & 0xFFFFu)));
}

} // namespace

DetectionEngine::DetectionEngine(DetectionSet *set, TemplateLibrary *pictures,
                                 const SysParam *params)
    : m_set(set), m_pictures(pictures), m_params(params), m_width(pictures->width()),
      m_height(pictures->height()), m_colour(pictures->isColour())
{
    std::memset(m_results.roiOK, 1, sizeof(m_results.roiOK));
    std::memset(m_results.roiValue, 0, sizeof(m_results.roiValue));
    m_results.resultImage = cv::Mat(m_height, m_width, CV_8UC1, cv::Scalar(0));
    m_resultAllDirty = false;
    m_dirty.reserve(kMaxRois);
}

DetectionEngine::~DetectionEngine() = default;

int DetectionEngine::cameraIndex() const
{
    return m_set->cameraIndex;
}

const cv::Mat &DetectionEngine::to8Bit(const SysParam &params, const cv::Mat &frame, cv::Mat &buffer)
{
    if (frame.type() == CV_8UC4) {
        ColorConverter::toGrey8(frame, buffer, params.grayChannel != 0);
        return buffer;
    }
    return frame;
}

void DetectionEngine::create()
{
    for (int s = 0; s < 4; ++s)
        if (m_params->detectEnable[s])
            prepareStep(s);
}

void DetectionEngine::prepareStep(int step)
{
    train(step);
}

int DetectionEngine::regionGeometry(const DetectionSet &set, int step, int k, cv::Rect &rect,
                                    cv::Mat &mask) const
{
    const ROIInterface *shape = set.roi(step, k);
    const cv::Mat &full = set.masks[step][k];
    if (!shape || full.empty())
        return ErrorEmptyMask;
    if (m_permission[step].empty())
        return ErrorEmptyMap;
    const cv::Rect r(shape->x(), shape->y(), shape->width(), shape->height());
    if (r.width <= 0 || r.height <= 0)
        return ErrorEmptyRect;
    if (full.cols != r.width || full.rows != r.height)
        return ErrorEmptyMask;
    // A region reaching past the frame (a set drawn for another frame size) is cut to it.
    rect = r & cv::Rect(0, 0, m_width, m_height);
    if (rect.width <= 0 || rect.height <= 0)
        return ErrorEmptyRect;
    mask = full(cv::Rect(rect.x - r.x, rect.y - r.y, rect.width, rect.height));
    return ErrorNone;
}

void DetectionEngine::train(int s)
{
    if (s < 0 || s >= kSteps)
        return;
    for (int k = 0; k < kMaxRois; ++k) {
        m_defect[s][k].reset();
        m_similarity[s][k].reset();
    }

    // Permission map: 255 where detection is allowed.
    cv::Mat &map = m_permission[s];
    map.create(m_height, m_width, CV_8UC1);
    // Any non-zero ignore pixel is an ignored point, whatever its value: the map is built
    // from the two-level form of the ignore image.
    const cv::Mat &ignore = m_pictures->ignoreImage(s);
    if (ignore.empty())
        map.setTo(0);
    else
        cv::compare(ignore, 0, map, cv::CMP_NE);
    const int count = std::min(m_set->roiCount[s], int(m_set->rois[s].size()));
    for (int k = 0; k < count; ++k) {
        if (m_set->function[s][k] != DetectionSet::FnIgnore)
            continue;
        cv::Rect r;
        cv::Mat mask;
        // Only the shape itself is ignored: the corners of a circle's or a polygon's bounding
        // rectangle keep what the ignore image and the other ignore areas put there.
        if (regionGeometry(*m_set, s, k, r, mask) == ErrorNone)
            map(r).setTo(255, mask);
    }
    cv::bitwise_not(map, map);

    // Templates in slot order, at most templateCount of them, converted once.
    std::vector<cv::Mat> templates;
    std::vector<double> norms;
    const int wanted = m_pictures->templateCount(s);
    for (int i = 0; i < m_pictures->slotCount() && int(templates.size()) < wanted; ++i) {
        if (!m_pictures->isValid(s, i))
            continue;
        const cv::Mat &image = m_pictures->image(s, i);
        if (image.type() == CV_8UC4) {
            cv::Mat grey;
            ColorConverter::toGrey8(image, grey, m_params->grayChannel != 0);
            templates.push_back(grey);
        } else {
            templates.push_back(image);
        }
        norms.push_back(-1.0);
    }

    // Without a defect or similarity region the brightness match has no target: norm 0 means
    // the frame is not scaled.
    m_templateNorm[s] = 0.0;
    for (int k = 0; k < count; ++k) {
        const int f = m_set->function[s][k];
        if (f != DetectionSet::FnDefect && f != DetectionSet::FnSimilarity)
            continue;
        cv::Rect r;
        cv::Mat mask;
        if (regionGeometry(*m_set, s, k, r, mask) != ErrorNone)
            continue;
        Work &work = m_work[s][k];
        cv::bitwise_and(mask, map(r), work.effective);
        if (f == DetectionSet::FnDefect)
            m_defect[s][k].init(r.width, r.height, work.effective);
        else
            m_similarity[s][k].init(r.width, r.height, work.effective);
        // The norm ends as the one of the last template used; the earlier ones are overwritten
        // at once, so only that one is computed.
        if (!templates.empty()) {
            if (norms.back() < 0)
                norms.back() = cv::norm(templates.back(), cv::NORM_L2);
            m_templateNorm[s] = norms.back();
        }
        for (size_t t = 0; t < templates.size(); ++t) {
            const cv::Mat cut = templates[t](r);
            if (f == DetectionSet::FnDefect)
                m_defect[s][k].addSample(cut);
            else
                m_similarity[s][k].addSample(cut);
        }
        if (f == DetectionSet::FnDefect)
            m_defect[s][k].finalise(m_set->paramB[s][k], m_params->amplify, 100, 150);
        else
            m_similarity[s][k].finalise();
    }

    // Registration and positioning models are built with every training of the step.
    if (m_alignment)
        m_alignment->prepare(s);
}

void DetectionEngine::clearResultImage()
{
    if (m_resultAllDirty) {
        m_results.resultImage.setTo(0);
        m_resultAllDirty = false;
    } else {
        for (const cv::Rect &r : m_dirty)
            for (int y = r.y; y < r.y + r.height; ++y)
                std::memset(m_results.resultImage.ptr<uchar>(y) + r.x, 0, size_t(r.width));
    }
    m_dirty.clear();
}

int DetectionEngine::temperature(int step, int k)
{
    return m_temperature ? int(m_temperature(step, k)) : 0;
}

bool DetectionEngine::greyRangePixels(const SysParam &params, int f, int32_t A, int32_t B, const cv::Mat &patch,
                                      const cv::Mat &map, const cv::Mat &mask, cv::Mat &S, int &closing,
                                      int &opening, RegionAlgorithms::Work *work, cv::Rect *bounds)
{
    int lo = 0, hi = 255;
    if (f == DetectionSet::FnSpot) {
        const int a = A & 0xFF, b = (A >> 8) & 0xFF;
        lo = std::min(a, b);
        hi = std::max(a, b);
    } else if (f == DetectionSet::FnBlackArea) {
        hi = B & 0xFF;
    } else {  // white area, white count
        lo = B & 0xFF;
    }
    const bool found = RegionAlgorithms::greyRange(patch, lo, hi, S, map, mask, work, bounds);
    if (f == DetectionSet::FnWhiteCount) {
        closing = opening = std::max(A, 1);
    } else {
        closing = 0;
        opening = params.minSpot;
    }
    return found;
}

const cv::Mat &DetectionEngine::processCapture(int step, const cv::Mat &input)
{
    // The whole capture runs as the one item of an OpenCV parallel loop: OpenCV runs the
    // parallel loops nested in it (resize, pyramids, optical flow) on this thread instead of
    // handing them to its worker threads. Cameras captured side by side then each keep to
    // their own thread, and no camera waits for a worker that another camera's work keeps
    // off the processor; the results are the same either way.
    cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range &) { capture(step, input); });
    return m_lastFrame;
}

void DetectionEngine::capture(int step, const cv::Mat &input)
{
    const cv::Mat raw = input;  // input may be the last frame itself
    // The last frame may still be read by whoever kept it (a result picture waiting to be
    // written): the corrected frame goes into a buffer nobody holds.
    m_lastFrame.release();
    cv::Mat &corrected = m_corrected.writable(raw.rows, raw.cols, raw.type());
    if (m_alignment && m_alignment->align(step, raw, corrected)) {
        m_corrected.commit();
        m_lastFrame = m_corrected.current();
    } else {
        m_lastFrame = raw;
    }
    run(step, m_lastFrame);
}

cv::Mat &DetectionEngine::patchImage(const cv::Size &size)
{
    const size_t bytes = size_t(size.area());
    if (m_patchStore.total() < bytes)
        m_patchStore.create(1, int(bytes), CV_8UC1);
    m_patch = cv::Mat(size, CV_8UC1, m_patchStore.data);
    return m_patch;
}

cv::Mat &DetectionEngine::foundImage(const cv::Size &size)
{
    // One buffer for the largest region so far; each region takes a continuous view of it.
    const size_t bytes = size_t(size.area());
    if (m_foundStore.total() < bytes)
        m_foundStore.create(1, int(bytes), CV_8UC1);
    m_found = cv::Mat(size, CV_8UC1, m_foundStore.data);
    return m_found;
}

void DetectionEngine::run(int s, const cv::Mat &frame)
{
    if (s < 0 || s >= kSteps)
        return;
    Results &res = m_results;
    res.stepOK = 1;
    res.okNonTemperature = 1;
    res.okTemperature = 1;
    std::memset(res.roiOK[s], 1, sizeof(res.roiOK[s]));
    const int camera = cameraIndex();
    if (camera >= 0 && camera < 8 && !m_params->cameraEnable[camera])
        return;
    if (frame.empty() || frame.cols != m_width || frame.rows != m_height ||
        (frame.type() != CV_8UC1 && frame.type() != CV_8UC4)) {
        LOG(ERROR) << "camera " << camera << " step " << s << ": frame of "
                   << frame.cols << " x " << frame.rows << " for " << m_width << " x " << m_height;
        res.stepOK = 0;
        res.okNonTemperature = 0;
        return;
    }

    DetectionRecord &record = res.record;
    record.camera = camera;
    record.step = s;
    record.cycleStart = m_cycleStart;
    record.detectStart = QDateTime::currentDateTime();
    record.entries.resize(0);
    record.roiOK.resize(0);

    // The 8-bit frame and the brightness match are made region by region, only where the
    // regions are: each pixel comes out as converting or scaling the whole frame gives it.
    // Scaling needs the norm of the whole 8-bit frame (cv::normalize's factor).
    const bool colour = frame.type() == CV_8UC4;
    const cv::Mat *image = &frame;
    bool scale = false;
    double factor = 0.0;
    if (m_params->matchTemplateBrightness && m_templateNorm[s] > 0) {
        image = &to8Bit(*m_params, frame, m_grey);
        const double norm = cv::norm(*image, cv::NORM_L2);
        factor = norm > DBL_EPSILON ? m_templateNorm[s] / norm : 0.0;
        scale = true;
    }
    const bool convert = colour && !scale;
    clearResultImage();

    const SysParam &p = *m_params;
    const int count = std::min(m_set->roiCount[s], int(m_set->rois[s].size()));
    int evaluated = 0;
    for (int k = 0; k < count; ++k) {
        const int f = m_set->function[s][k];
        BlobBoxes &boxes = res.blobBoxes[s][k];
        if (!isJudgedFunction(f)) {
            res.roiValue[s][k] = 0;
            boxes.count = 0;
            continue;
        }
        cv::Rect r;
        cv::Mat roiMask;
        const int error = regionGeometry(*m_set, s, k, r, roiMask);
        if (error != ErrorNone) {
            res.stepOK = 0;
            const QString line = QStringLiteral("REG RUN ERROR = %1, %2, %3").arg(camera).arg(s).arg(error);
            LOG(WARNING) << line.toStdString();
            if (m_recorder)
                m_recorder->insertRecord(line);
            continue;
        }
        ++evaluated;
        const int32_t A = m_set->paramA[s][k];
        const int32_t B = m_set->paramB[s][k];
        const int32_t C = m_set->paramC[s][k];
        cv::Mat patch = (*image)(r);
        if (f != DetectionSet::FnTemperature && (scale || convert)) {
            cv::Mat &own = patchImage(r.size());
            if (scale)
                patch.convertTo(own, CV_8U, factor, 0);
            else
                ColorConverter::toGrey8(patch, own, m_params->grayChannel != 0);
            patch = own;
        }
        bool ok = true;
        int value = 0;

        if (f == DetectionSet::FnTemperature) {
            value = temperature(s, k);
            res.stepTemperatures.append(value);
            boxes.count = 0;
            const int lowLimit = low16(B), highLimit = low16(C);
            ok = !(value < std::min(lowLimit, highLimit) || value > std::max(lowLimit, highLimit));
        } else if (f == DetectionSet::FnSimilarity) {
            // No regions: the result image keeps zeros over the rectangle.
            boxes.count = 0;
            value = int(m_similarity[s][k].score(patch));
            ok = value >= B;
        } else {
            int closing = 0, opening = 1;
            bool found = false;
            cv::Rect bounds;
            cv::Mat &S = foundImage(r.size());
            if (f == DetectionSet::FnDefect) {
                found = m_defect[s][k].detect(patch, S, &m_steps, &bounds);
                opening = p.showAllParams ? A : p.filterSize;
            } else {
                found = greyRangePixels(*m_params, f, A, B, patch, m_permission[s](r), roiMask, S,
                                        closing, opening, &m_steps, &bounds);
            }
            RegionAlgorithms::Measure m;
            // Nothing found before the filter: nothing after it either, and the result image
            // is already clear over the rectangle.
            if (found) {
                // Where an earlier region of the step wrote, this region's result replaces
                // it over the whole rectangle; elsewhere only the part that can hold
                // something is written.
                bool overlaps = false;
                for (const cv::Rect &d : m_dirty)
                    overlaps = overlaps || (d & r).area() > 0;
                cv::Mat out = res.resultImage(r);
                const cv::Rect win =
                    RegionAlgorithms::filter(S, out, closing, opening, m_steps, overlaps, &bounds);
                if (overlaps || win == cv::Rect(0, 0, r.width, r.height))
                    m_dirty.push_back(r);
                else if (!win.empty())
                    m_dirty.push_back(win + r.tl());
                if (!win.empty()) {
                    const cv::Rect all(0, 0, win.width, win.height);
                    m = RegionAlgorithms::measure(out(win), r.tl() + win.tl(), boxes.boxes, m_steps, &all);
                }
            }
            boxes.count = m.boxCount;
            value = m.area;
            switch (f) {
            case DetectionSet::FnSpot: ok = !(value < B || value > C); break;
            case DetectionSet::FnBlackArea:
            case DetectionSet::FnWhiteArea: ok = value <= C; break;
            case DetectionSet::FnWhiteCount:
                value = boxes.count;
                ok = value <= C;
                break;
            case DetectionSet::FnDefect: {
                const int alarm = p.showAllParams ? C : p.alarmArea;
                ok = p.showNgImage ? value >= alarm : value <= alarm;
                break;
            }
            default: break;
            }
        }

        res.roiValue[s][k] = value;
        res.roiOK[s][k] = ok ? 1 : 0;
        if (f == DetectionSet::FnTemperature)
            res.okTemperature &= res.roiOK[s][k];
        else
            res.okNonTemperature &= res.roiOK[s][k];
        if (!ok && !(f == DetectionSet::FnTemperature && p.tempAlarmNoStop))
            res.stepOK = 0;

        QVector<int> entry;
        switch (f) {
        case DetectionSet::FnSpot: {
            const int a = A & 0xFF, b = (A >> 8) & 0xFF;
            entry = {f, value, B, C, std::min(a, b), std::max(a, b)};
            break;
        }
        case DetectionSet::FnTemperature:
            entry = {f, value, low16(B), low16(C), low16(A)};
            break;
        case DetectionSet::FnDefect:
            entry = {f, value, B, p.showAllParams ? C : p.alarmArea, A};
            break;
        default: break;
        }
        record.entries.append(entry);
        record.roiOK.append(res.roiOK[s][k]);
    }

    if (evaluated > 0) {
        record.stepOK = res.stepOK;
        if (m_recorder)
            m_recorder->recordDetection(record);
    }
}

DetectionEngine::Preview DetectionEngine::preview(const DetectionSet &edited, int s, int k,
                                                  const cv::Mat &source)
{
    m_results.resultImage.setTo(0);
    m_dirty.clear();
    m_resultAllDirty = false;
    if (source.cols != m_width || source.rows != m_height || s < 0 || s >= kSteps)
        return Preview();
    const Preview result = previewRegion(*m_params, edited, s, k, source, m_permission[s], m_results.resultImage);
    if (const ROIInterface *shape = result.computed ? edited.roi(s, k) : nullptr)
        m_dirty.push_back(cv::Rect(shape->x(), shape->y(), shape->width(), shape->height()) &
                          cv::Rect(0, 0, m_width, m_height));
    return result;
}

DetectionEngine::Preview DetectionEngine::previewRegion(const SysParam &params, const DetectionSet &edited, int s,
                                                        int k, const cv::Mat &source, const cv::Mat &permission,
                                                        cv::Mat &resultImage)
{
    Preview result;
    const ROIInterface *shape = edited.roi(s, k);
    if (!shape || source.empty() || resultImage.size() != source.size() || resultImage.type() != CV_8UC1)
        return result;
    const int f = edited.function[s][k];
    if (f != DetectionSet::FnSpot && f != DetectionSet::FnBlackArea &&
        f != DetectionSet::FnWhiteArea && f != DetectionSet::FnWhiteCount)
        return result;
    const cv::Mat &full = edited.masks[s][k];
    const cv::Rect r0(shape->x(), shape->y(), shape->width(), shape->height());
    if (r0.width <= 0 || r0.height <= 0 || full.cols != r0.width || full.rows != r0.height)
        return result;
    const cv::Rect r = r0 & cv::Rect(0, 0, source.cols, source.rows);
    if (r.area() <= 0)
        return result;
    const cv::Mat mask = full(cv::Rect(r.x - r0.x, r.y - r0.y, r.width, r.height));

    cv::Mat converted;
    const cv::Mat &image = to8Bit(params, source, converted);
    const cv::Mat patch = image(r);
    cv::Mat S;
    int closing = 0, opening = 1;
    const bool mapFits = permission.size() == source.size();
    greyRangePixels(params, f, edited.paramA[s][k], edited.paramB[s][k], patch, mapFits ? permission(r) : cv::Mat(),
                    mask, S, closing, opening);
    cv::Mat out = resultImage(r);
    RegionAlgorithms::Work work;
    const cv::Rect win = RegionAlgorithms::filter(S, out, closing, opening, work, false);
    RegionAlgorithms::Measure m;
    if (!win.empty())
        m = RegionAlgorithms::measure(out(win), r.tl() + win.tl(), nullptr, work);
    result.value = f == DetectionSet::FnWhiteCount ? m.contours : m.area;
    result.boxCount = m.boxCount;
    result.computed = true;
    return result;
}

DetectionEngine::Preview DetectionEngine::previewShown(const DetectionSet &edited, int s, int k,
                                                       const cv::Mat &currentFrame)
{
    if (m_colour)
        return preview(edited, s, k, currentFrame);
    return preview(edited, s, k, m_pictures->image(s, m_pictures->shownTemplate(s)));
}
