/*
 * Builds the deterministic benchmark fixture. sceneFrame makes repeatable grey frames,
 * referenceRegions lays out the region grid with each region's function and parameters, and
 * ReferenceScene wires them into one camera's SysParam, DetectionSet, TemplateLibrary and
 * DetectionEngine. The template library is filled and the regions are added before the engine is
 * created, and the tested frame is made last.
 */
#pragma once

// The detection engine's reference scene, shared by the benchmarks: a 1920 x 1080 grey frame
// with 20 regions of 200 x 200 (10 defect with 5 templates, 4 spot, 3 black/white area,
// 3 similarity), and one small part left in the first defect region of the tested frame.

#include "engine/clustomrect.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"

#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

namespace reference_scene {

constexpr int W = 1920;
constexpr int H = 1080;

inline cv::Mat sceneFrame(int seed)
{
    cv::Mat image(H, W, CV_8UC1, cv::Scalar(110));
    // The shapes use a fixed seed, so every frame has the same layout. Only the noise below
    // depends on `seed`, which makes templates and tested frame near-identical.
    cv::RNG shapes(12345);
    for (int i = 0; i < 60; ++i) {
        const cv::Point c(shapes.uniform(0, W), shapes.uniform(0, H));
        if (i % 2)
            cv::circle(image, c, shapes.uniform(10, 60), cv::Scalar(shapes.uniform(30, 220)), cv::FILLED);
        else
            cv::rectangle(image, cv::Rect(c.x, c.y, shapes.uniform(20, 120), shapes.uniform(20, 80)),
                          cv::Scalar(shapes.uniform(30, 220)), cv::FILLED);
    }
    // The noise is added in 16-bit signed so negative values survive the sum. The conversion back
    // to 8 bits then saturates to 0..255.
    cv::Mat noise(H, W, CV_16SC1), wide;
    cv::RNG rng(uint64(seed) * 7919 + 3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.0);
    image.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(image, CV_8UC1);
    return image;
}

struct Region {
    cv::Rect rect;
    int function;
    int a, b, c;
};

inline std::vector<Region> referenceRegions()
{
    std::vector<Region> regions;
    for (int i = 0; i < 20; ++i) {
        // Six regions per row at 310 px steps, rows 260 px apart. For example, i = 19 gives column
        // 1, row 3, so x = 370 and y = 820; the farthest edges reach 1810 and 1020, inside the
        // frame.
        const cv::Rect r(60 + (i % 6) * 310, 40 + (i / 6) * 260, 200, 200);
        if (i < 10)
            regions.push_back({r, DetectionSet::FnDefect, 3, 25, 100});
        else if (i < 14)
            regions.push_back({r, DetectionSet::FnSpot, 180 | (255 << 8), 0, 40000});
        else if (i < 16)
            regions.push_back({r, DetectionSet::FnBlackArea, 0, 60, 40000});
        else if (i < 17)
            regions.push_back({r, DetectionSet::FnWhiteArea, 0, 200, 40000});
        else
            regions.push_back({r, DetectionSet::FnSimilarity, 0, 80, 0});
    }
    return regions;
}

struct ReferenceScene {
    ReferenceScene()
        : p(initialSysParam()), set(0), pictures(0, W, H, false, 10, dir.path())
    {
        p.detectEnable[0] = 1;
        p.cameraEnable[0] = 1;
        p.amplify = 3;
        p.filterSize = 3;
        p.alarmArea = 100;
        p.minSpot = 3;
        pictures.load(2);
        pictures.resample(0, sceneFrame(1));
        for (int t = 2; t <= 5; ++t)
            pictures.addTemplate(0, sceneFrame(t));
        for (const Region &r : referenceRegions()) {
            auto *shape = new ClustomRect;
            // The corners are inclusive. Region 0 becomes (60,40)-(259,239), which contains the 30
            // x 30 patch drawn at (100,80).
            shape->setCoords(r.rect.x, r.rect.y, r.rect.x + r.rect.width - 1, r.rect.y + r.rect.height - 1);
            set.addShape(0, shape, p, false);
            const int k = set.roiCount[0] - 1;
            set.function[0][k] = r.function;
            set.paramA[0][k] = r.a;
            set.paramB[0][k] = r.b;
            set.paramC[0][k] = r.c;
        }
        engine = std::make_unique<DetectionEngine>(&set, &pictures, &p);
        frame = sceneFrame(9);
        // One small part left in the first defect region.
        cv::rectangle(frame, cv::Rect(100, 80, 30, 30), cv::Scalar(250), cv::FILLED);
    }
    QTemporaryDir dir;
    SysParam p;
    DetectionSet set;
    TemplateLibrary pictures;
    std::unique_ptr<DetectionEngine> engine;
    cv::Mat frame;
};

} // namespace reference_scene
