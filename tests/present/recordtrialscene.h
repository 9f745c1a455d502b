#pragma once

// The record trial's test scene, shared by its tests: a 320 x 240 grey cavity with three
// regions (defect, white area, ignore area) and a black-area region the edited set adds, the
// faults a picture can show, templates in a temporary working directory, and pictures judged
// by the running set and painted as the saver paints them into the step's OK or NG record.

#include "engine/clustomrect.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"
#include "present/recordtrial.h"
#include "records/resultimagepainter.h"
#include "records/stepannotationbuilder.h"

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace record_trial_scene {

constexpr int W = 320;
constexpr int H = 240;
constexpr int kCamera = 0;
constexpr int kStep = 1;
constexpr int kLanguage = 1;
constexpr int kWaitMs = 60000;   // a generous bound for a signal, not a measured time

// Regions, all below the result word and with room for their labels above them.
const cv::Rect kDefectRect(20, 60, 120, 100);     // 1: defect
const cv::Rect kWhiteRect(180, 60, 120, 80);      // 2: white area, min grey 200
const cv::Rect kBlackRect(180, 160, 120, 70);     // 3 (edited set only): black area, max grey 40
const cv::Rect kIgnoreRect(30, 180, 60, 40);      // an ignore area (both sets)
constexpr int kWhiteAlarmRunning = 100;
constexpr int kWhiteAlarmEdited = 1000;

// The faults a picture shows.
const cv::Rect kPart(60, 90, 30, 30);        // a part left in the defect region
const cv::Rect kWhiteBlob(220, 80, 20, 20);  // 400 pixels: NG at 100, OK at 1000
const cv::Rect kDarkBlob(220, 180, 15, 15);  // 225 pixels in the new black-area region
const cv::Rect kIgnored(40, 185, 30, 25);    // inside the ignore area: never seen

inline cv::Mat cavity(int seed)
{
    cv::Mat image(H, W, CV_8UC1, cv::Scalar(100));
    cv::rectangle(image, cv::Rect(40, 80, 60, 40), cv::Scalar(150), cv::FILLED);
    cv::circle(image, cv::Point(250, 120), 15, cv::Scalar(70), cv::FILLED);
    cv::Mat noise(H, W, CV_16SC1), wide;
    cv::RNG rng(uint64(seed) * 7919 + 1);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.0);
    image.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(image, CV_8UC1);
    return image;
}

enum Fault { None = 0, Part = 1, White = 2, Dark = 4, InIgnored = 8 };

inline cv::Mat picture(int seed, int faults)
{
    cv::Mat f = cavity(seed);
    if (faults & Part)
        cv::rectangle(f, kPart, cv::Scalar(230), cv::FILLED);
    if (faults & White)
        cv::rectangle(f, kWhiteBlob, cv::Scalar(240), cv::FILLED);
    if (faults & Dark)
        cv::rectangle(f, kDarkBlob, cv::Scalar(10), cv::FILLED);
    if (faults & InIgnored)
        cv::rectangle(f, kIgnored, cv::Scalar(250), cv::FILLED);
    return f;
}

inline SysParam params()
{
    SysParam p = initialSysParam();
    p.detectEnable[0] = p.detectEnable[1] = 1;
    p.cameraEnable[kCamera] = 1;
    p.amplify = 3;
    p.filterSize = 3;
    p.alarmArea = 100;
    p.minSpot = 3;
    p.showAllParams = 0;
    p.showNgImage = 0;
    p.matchTemplateBrightness = 0;
    p.grayChannel = 0;
    p.maxTemplates = 5;
    return p;
}

inline int addRegion(DetectionSet &set, const SysParam &p, const cv::Rect &r, int function, int a, int b, int c)
{
    auto *shape = new ClustomRect;
    shape->setCoords(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
    set.addShape(kStep, shape, p, false);
    const int k = set.roiCount[kStep] - 1;
    set.function[kStep][k] = function;
    set.paramA[kStep][k] = a;
    set.paramB[kStep][k] = b;
    set.paramC[kStep][k] = c;
    return k;
}

inline QString recordFolder(const QString &root, const char *pattern)
{
    return QDir(root).filePath(QString::fromLatin1(pattern).arg(kCamera + 1).arg(kStep + 1));
}

struct Scene {
    QTemporaryDir dir;
    SysParam p = params();
    std::shared_ptr<DetectionSet> running = std::make_shared<DetectionSet>(kCamera);
    std::shared_ptr<DetectionSet> edited = std::make_shared<DetectionSet>(kCamera);

    Scene()
    {
        TemplateLibrary library(kCamera, W, H, false, p.maxTemplates, dir.path());
        library.load(kStep + 1);
        library.resample(kStep, cavity(1));
        library.addTemplate(kStep, cavity(2));
        library.addTemplate(kStep, cavity(3));
        addRegion(*running, p, kDefectRect, DetectionSet::FnDefect, 3, 25, 100);
        addRegion(*running, p, kWhiteRect, DetectionSet::FnWhiteArea, 0, 200, kWhiteAlarmRunning);
        addRegion(*running, p, kIgnoreRect, DetectionSet::FnIgnore, 0, 0, 0);
        edited->copyFrom(*running);
        edited->paramC[kStep][1] = kWhiteAlarmEdited;
        addRegion(*edited, p, kBlackRect, DetectionSet::FnBlackArea, 0, 40, 50);
        QDir().mkpath(recordFolder(dir.path(), RecordTrial::kNgFolder));
        QDir().mkpath(recordFolder(dir.path(), RecordTrial::kOkFolder));
    }

    // Judges the frame with the running set and writes the annotated picture into the NG or
    // OK record as the saver does. Returns the path.
    QString store(const cv::Mat &frame, const QString &name)
    {
        TemplateLibrary library(kCamera, W, H, false, p.maxTemplates, dir.path());
        library.load(kStep + 1);
        DetectionEngine engine(running.get(), &library, &p);
        engine.train(kStep);
        engine.run(kStep, frame);
        const bool ok = engine.results().stepOK;
        const StepAnnotation step =
            StepAnnotationBuilder::build(*running, engine.results(), kStep, frame, false, p);
        const QImage image = ResultImagePainter::paint(step, ok ? 1 : 0, kLanguage);
        const QString path = QDir(recordFolder(dir.path(), ok ? RecordTrial::kOkFolder
                                                               : RecordTrial::kNgFolder))
                                 .filePath(name + QStringLiteral(".jpg"));
        if (!image.save(path, "JPG"))
            return QString();
        return path;
    }

    RecordTrial::Input input(const QVector<RecordTrial::Picture> &pictures) const
    {
        RecordTrial::Input in;
        in.camera = kCamera;
        in.step = kStep;
        in.frame = QSize(W, H);
        in.colour = false;
        in.params = p;
        in.running = running;
        in.edited = edited;
        in.workDir = dir.path();
        in.pictures = pictures;
        return in;
    }
};

} // namespace record_trial_scene
