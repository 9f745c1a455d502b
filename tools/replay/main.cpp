// replay --workdir DIR --camera C --step S [--json] IMAGE...
//
// Loads DIR's PARAM.db (system parameters and the table of camera C), the templates and the
// ignore image of step S exactly as the monitor does at start-up, trains the step, and runs it
// on each image (image registration and target positioning first, then the detection): per image the verdict, each region's value and OK flag, and the run time.
// Colour handling follows colorCamera[C]. With --json one JSON object per line:
//   {"image": ..., "stepOK": 0|1, "rois": [{"function": f, "value": v, "ok": 0|1}, ...], "ms": t}
//
// replay --make-demo DIR writes a demo working directory (camera 0, step 1, images/).

#include "democase.h"

#include "engine/alignment/enginealignment.h"

#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/enginetexts.h"
#include "engine/templatelibrary.h"
#include "params/parammanager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <memory>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// Reads an image the way the camera of this kind delivers frames: grey, or b, g, r, 0.
cv::Mat readFrame(const QString &path, bool colour)
{
    const std::string name = QFile::encodeName(path).toStdString();
    if (!colour)
        return cv::imread(name, cv::IMREAD_GRAYSCALE);
    cv::Mat bgr = cv::imread(name, cv::IMREAD_COLOR);
    if (bgr.empty())
        return bgr;
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    std::vector<cv::Mat> planes;
    cv::split(bgra, planes);
    planes[3].setTo(0);
    cv::merge(planes, bgra);
    return bgra;
}

int usage(const QCommandLineParser &parser, const QString &message)
{
    err << "replay: " << message << "\n" << parser.helpText();
    err.flush();
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("replay"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one detection step over image files."));
    parser.addHelpOption();
    const QCommandLineOption workdirOption("workdir", "Working directory with PARAM.db.", "DIR");
    const QCommandLineOption cameraOption("camera", "Camera index, 0-based.", "C");
    const QCommandLineOption stepOption("step", "Detection step, 0-based.", "S");
    const QCommandLineOption jsonOption("json", "One JSON object per image.");
    const QCommandLineOption demoOption("make-demo", "Write a demo working directory.", "DIR");
    parser.addOptions({workdirOption, cameraOption, stepOption, jsonOption, demoOption});
    parser.addPositionalArgument("IMAGE", "Image files to judge.", "IMAGE...");
    parser.process(app);

    if (parser.isSet(demoOption)) {
        const QString factory = QDir(QCoreApplication::applicationDirPath()).filePath("paraGroup/default");
        const QString error = writeDemoCase(parser.value(demoOption), factory);
        if (!error.isEmpty()) {
            err << "replay: " << error << "\n";
            return 1;
        }
        out << "demo written to " << parser.value(demoOption) << " (camera 0, step 1)\n";
        return 0;
    }

    bool okCamera = false, okStep = false;
    const int camera = parser.value(cameraOption).toInt(&okCamera);
    const int step = parser.value(stepOption).toInt(&okStep);
    const QString dir = parser.value(workdirOption);
    const QStringList images = parser.positionalArguments();
    if (dir.isEmpty() || !okCamera || !okStep)
        return usage(parser, QStringLiteral("--workdir, --camera and --step are required"));
    if (camera < 0 || camera > 7 || step < 0 || step > 7)
        return usage(parser, QStringLiteral("camera and step must lie in 0..7"));
    if (images.isEmpty())
        return usage(parser, QStringLiteral("no image given"));
    // Never let the parameter store fall back to a factory copy in someone's folder.
    if (!QFileInfo(QDir(dir).filePath("PARAM.db")).isFile())
        return usage(parser, QStringLiteral("%1 holds no PARAM.db").arg(dir));

    ParameterManager *pm = ParameterManager::instance();
    pm->init(dir);
    const SysParam *params = pm->activeParams;
    const bool colour = params->colorCamera[camera] != 0;

    // The frame size comes from the first readable image.
    cv::Mat first;
    for (const QString &path : images) {
        first = readFrame(path, colour);
        if (!first.empty())
            break;
    }
    if (first.empty()) {
        err << "replay: none of the images can be read\n";
        return 1;
    }
    const int width = first.cols, height = first.rows;

    DetectionSet set(camera);
    QStringList warnings;
    set.load(pm->paramDb, width, height, &warnings, pm->language());
    for (const QString &w : warnings)
        err << "replay: " << w << "\n";
    TemplateLibrary pictures(camera, width, height, colour, params->maxTemplates, dir);
    pictures.load(std::max(detectionsPerCamera, step + 1));
    auto engine = std::make_unique<DetectionEngine>(&set, &pictures, params);
    // Registration and positioning as the monitor runs them before the detection.
    alignment::EngineAlignment alignment(&set, &pictures, params);
    engine->setAlignment(&alignment);
    engine->prepareStep(step);
    if (!params->cameraEnable[camera])
        err << "replay: detection of camera " << camera << " is switched off (every step is OK)\n";

    const bool json = parser.isSet(jsonOption);
    int failures = 0;
    for (const QString &path : images) {
        const cv::Mat frame = readFrame(path, colour);
        if (frame.empty() || frame.cols != width || frame.rows != height) {
            err << "replay: " << path << ": not readable or not " << width << " x " << height << "\n";
            ++failures;
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        engine->processCapture(step, frame);
        const double ms = timer.nsecsElapsed() / 1e6;
        const DetectionEngine::Results &res = engine->results();
        const int count = std::min(set.roiCount[step], int(set.rois[step].size()));
        if (json) {
            QJsonArray rois;
            for (int k = 0; k < count; ++k)
                rois.append(QJsonObject{{"function", set.function[step][k]},
                                        {"value", res.roiValue[step][k]},
                                        {"ok", int(res.roiOK[step][k])}});
            // Keys in the documented order: image, stepOK, rois, ms.
            const QByteArray name = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
            out << "{\"image\":" << name.mid(1, name.size() - 2) << ",\"stepOK\":" << int(res.stepOK)
                << ",\"rois\":" << QJsonDocument(rois).toJson(QJsonDocument::Compact)
                << ",\"ms\":" << QString::number(ms, 'f', 3) << "}\n";
        } else {
            out << path << ": " << (res.stepOK ? "OK" : "NG") << "  ("
                << QString::number(ms, 'f', 3) << " ms)\n";
            for (int k = 0; k < count; ++k)
                out << "  ROI " << k << "  " << EngineTexts::functionLabel(set.function[step][k], pm->language())
                    << "  value " << res.roiValue[step][k] << "  "
                    << (res.roiOK[step][k] ? "OK" : "NG") << "\n";
        }
        out.flush();
    }
    return failures ? 1 : 0;
}
