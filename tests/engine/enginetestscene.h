#pragma once

// Synthetic mould scenes for the engine tests and a small rig holding a camera's set,
// templates and engine in a temporary working directory.

#include "engine/clustomrect.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "frame/thermalregion.h"
#include "params/sysparam.h"

#include <QHash>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace scene {

constexpr int W = 640;
constexpr int H = 480;

// An empty cavity: grey 100 with a raised block, a round pocket, and sensor noise.
inline cv::Mat cavity(int seed, double noise = 2.0)
{
    cv::Mat image(H, W, CV_8UC1, cv::Scalar(100));
    cv::rectangle(image, cv::Rect(100, 100, 120, 60), cv::Scalar(160), cv::FILLED);
    cv::circle(image, cv::Point(450, 300), 50, cv::Scalar(60), cv::FILLED);
    if (noise > 0) {
        cv::Mat n(H, W, CV_16SC1);
        cv::RNG rng(uint64(seed) * 7919 + 1);
        rng.fill(n, cv::RNG::NORMAL, 0, noise);
        cv::Mat wide;
        image.convertTo(wide, CV_16SC1);
        wide += n;
        wide.convertTo(image, CV_8UC1);
    }
    return image;
}

// The same cavity with a part left in it (a bright 40 x 40 block at (300, 200)).
inline cv::Mat withPart(const cv::Mat &frame)
{
    cv::Mat out = frame.clone();
    cv::rectangle(out, cv::Rect(300, 200, 40, 40), cv::Scalar(230), cv::FILLED);
    return out;
}

inline cv::Mat toColour(const cv::Mat &grey, const cv::Scalar &tint)
{
    cv::Mat bgra(grey.size(), CV_8UC4);
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            const int g = grey.at<uchar>(y, x);
            bgra.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(g * tint[0]),
                                                 cv::saturate_cast<uchar>(g * tint[1]),
                                                 cv::saturate_cast<uchar>(g * tint[2]), 0);
        }
    return bgra;
}

class Recorder : public DetectionRecorder {
public:
    void recordDetection(const DetectionRecord &r) override { records.append(r); }
    void insertRecord(const QString &line) override { lines.append(line); }
    QVector<DetectionRecord> records;
    QStringList lines;
};

// A camera's temperature readings as the engine queries them.
class ThermalStub {
public:
    TemperatureQuery query()
    {
        return [this](int step, int roi) {
            queries.append({step, roi});
            return temperatures.value(step * 100 + roi);
        };
    }
    QHash<int, double> temperatures;  // key step * 100 + region
    QVector<QPair<int, int>> queries; // step, region
};

inline SysParam params()
{
    SysParam p = initialSysParam();
    p.detectEnable[0] = 1;
    p.detectEnable[1] = 1;
    p.cameraEnable[0] = 1;
    p.amplify = 3;
    p.filterSize = 3;
    p.alarmArea = 100;
    p.minSpot = 3;
    p.showAllParams = 0;
    p.showNgImage = 0;
    p.matchTemplateBrightness = 0;
    p.tempAlarmNoStop = 0;
    p.grayChannel = 0;
    p.defectEnable = 1;
    return p;
}

struct Rig {
    explicit Rig(bool colour = false, int maxTemplates = 5)
        : p(params()), set(0), pictures(0, W, H, colour, maxTemplates, dir.path())
    {
        pictures.load(2);
        engine = std::make_unique<DetectionEngine>(&set, &pictures, &p);
        engine->setRecorder(&recorder);
    }
    // Adds a rectangle region with a function and parameters (returns its index).
    int add(int step, const cv::Rect &r, int function, int a, int b, int c)
    {
        auto *shape = new ClustomRect;
        shape->setCoords(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
        set.addShape(step, shape, p, false);
        const int k = set.roiCount[step] - 1;
        set.function[step][k] = function;
        set.paramA[step][k] = a;
        set.paramB[step][k] = b;
        set.paramC[step][k] = c;
        return k;
    }
    QTemporaryDir dir;
    SysParam p;
    DetectionSet set;
    TemplateLibrary pictures;
    Recorder recorder;
    std::unique_ptr<DetectionEngine> engine;
};

} // namespace scene
