// Alignment speed on the reference scene: 1920 x 1080 grey frame, model area 300 x 300 in
// the middle, offset 100. Every case has its plain OpenCV baseline in the same run.
// CPU time is that of the whole process (OpenCV runs parts of SIFT, matching and warps on
// worker threads), so it reads as work done even on a busy machine.
#include "engine/alignment/framealigner.h"
#include "engine/alignment/framewarp.h"
#include "engine/alignment/positioningmodel.h"
#include "engine/alignment/registrationmodel.h"
#include "engine/alignment/shapemodel.h"
#include "previoussearch.h"
#include "syntheticscene.h"

#ifdef MM_BENCH_WITH_ENGINE
#include "engine/alignment/enginealignment.h"
#include "engine/clustomrect.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"

#include <QTemporaryDir>
#endif

#include <benchmark/benchmark.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

using namespace alignment;
namespace sc = syntheticscene;

namespace {

const cv::Size kFrame(1920, 1080);
const cv::Point kHome(960, 540);
const cv::Rect kModel(kHome.x - 150, kHome.y - 150, 300, 300);
const int kOffset = 100;
const cv::Rect kSearch(kModel.x - kOffset, kModel.y - kOffset, 300 + 2 * kOffset, 300 + 2 * kOffset);

// A mould with a flat cavity floor and the part on it.
cv::Mat scene(cv::Point2d part, double angle)
{
    cv::Mat img = sc::texturedScene(kFrame, 21);
    img(cv::Rect(kHome.x - 250, kHome.y - 250, 500, 500)).setTo(sc::backgroundLevel);
    sc::drawPart(img, part, angle);
    return img;
}

struct Scene {
    cv::Mat templ;
    cv::Mat shifted;  // part moved by (37, -22)
    cv::Mat turned;   // part moved by (-28, 31) and turned by 17.3 degrees
    cv::Mat shaken;   // the camera moved: template through a small homography
    cv::Mat shake;    // that map, 3 x 3, template -> frame
    PositioningModel translate, rotate;
    Scene()
    {
        templ = scene(kHome, 0);
        shifted = scene(cv::Point2d(kHome) + cv::Point2d(37, -22), 0);
        turned = scene(cv::Point2d(kHome) + cv::Point2d(-28, 31), 17.3);
        sc::addNoise(shifted, 4, 1);
        sc::addNoise(turned, 4, 2);
        cv::Mat H = cv::getRotationMatrix2D(cv::Point2f(960, 540), 1.5, 1.01);
        H.at<double>(0, 2) += 12;
        H.at<double>(1, 2) -= 7;
        cv::warpAffine(templ, shaken, H, kFrame, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        shake = cv::Mat::eye(3, 3, CV_64F);
        H.copyTo(shake.rowRange(0, 2));
        sc::addNoise(shaken, 4, 3);
        translate.prepare(templ, AlignmentArea(kModel), 0, kOffset);
        rotate.prepare(templ, AlignmentArea(kModel), 30, kOffset);
    }
};

const Scene &ref()
{
    static Scene s;
    return s;
}

// Largest distance, over the frame corners and centre, between a template point and where
// the found homography (frame -> template) puts its image in the frame.
double cornerError(const cv::Mat &found)
{
    if (found.empty())
        return -1;
    std::vector<cv::Point2d> p = {{0, 0}, {1919, 0}, {0, 1079}, {1919, 1079}, {960, 540}}, q, back;
    cv::perspectiveTransform(p, q, ref().shake);
    cv::perspectiveTransform(q, back, found);
    double worst = 0;
    for (size_t i = 0; i < p.size(); ++i)
        worst = std::max(worst, cv::norm(back[i] - p[i]));
    return worst;
}

void BM_FrameCopy(benchmark::State &state)
{
    ref(); // the scene is drawn once, outside every timed loop
    cv::Mat out;
    for (auto _ : state) {
        ref().shifted.copyTo(out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Position_Translate(benchmark::State &state)
{
    PositioningResult r;
    for (auto _ : state) {
        r = ref().translate.search(ref().shifted);
        benchmark::DoNotOptimize(r);
    }
    state.counters["dx"] = r.dx;
    state.counters["dy"] = r.dy;
    state.counters["score"] = r.score;
}
BENCHMARK(BM_Position_Translate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MatchTemplate_Translate(benchmark::State &state)
{
    const cv::Mat model = ref().templ(kModel);
    cv::Mat result;
    cv::Point best;
    for (auto _ : state) {
        cv::matchTemplate(ref().shifted(kSearch), model, result, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(result, nullptr, nullptr, nullptr, &best);
        benchmark::DoNotOptimize(best);
    }
    state.counters["dx"] = kModel.x - (kSearch.x + best.x);
    state.counters["dy"] = kModel.y - (kSearch.y + best.y);
}
BENCHMARK(BM_MatchTemplate_Translate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Position_Rotate30(benchmark::State &state)
{
    PositioningResult r;
    for (auto _ : state) {
        r = ref().rotate.search(ref().turned);
        benchmark::DoNotOptimize(r);
    }
    state.counters["dx"] = r.dx;
    state.counters["dy"] = r.dy;
    state.counters["angle"] = r.angle;
    state.counters["score"] = r.score;
}
BENCHMARK(BM_Position_Rotate30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The model turned in the coarsest angle step of the search across +-30 degrees, each
// matched over the search rectangle (the turned models are made once, outside the loop).
void BM_MatchTemplate_Rotate30(benchmark::State &state)
{
    const int L = ref().rotate.shape().levelCount();
    const double step = ShapeModel::angleStep(L - 1);
    const cv::Mat model = ref().templ(kModel);
    std::vector<cv::Mat> turned;
    std::vector<double> angles;
    for (double a = -30; a <= 30 + 1e-9; a += step) {
        cv::Mat m, t;
        m = cv::getRotationMatrix2D(cv::Point2f(150, 150), -a, 1.0);
        cv::warpAffine(model, t, m, model.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        turned.push_back(t);
        angles.push_back(a);
    }
    cv::Mat result;
    double bestScore = -2, bestAngle = 0;
    for (auto _ : state) {
        bestScore = -2;
        for (size_t i = 0; i < turned.size(); ++i) {
            double v;
            cv::matchTemplate(ref().turned(kSearch), turned[i], result, cv::TM_CCOEFF_NORMED);
            cv::minMaxLoc(result, nullptr, &v);
            if (v > bestScore) {
                bestScore = v;
                bestAngle = angles[i];
            }
        }
        benchmark::DoNotOptimize(bestScore);
    }
    state.counters["angles"] = double(turned.size());
    state.counters["angle"] = bestAngle;
}
BENCHMARK(BM_MatchTemplate_Rotate30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Positioning on the three hard scenes (textured part on fixed clutter; the reference scene
// at 20 % lower contrast with noise sigma 8; the part a quarter covered by a flat block), over
// 200 random poses each (offsets within +-60 px, angles within +-29 degrees, fixed seeds),
// model area 300 x 300, offset 100, rotation range 30. Frames are drawn outside the timing.
// On every frame the search and its baseline, the previous search that refined only the
// coarsest level's best (previoussearch.h), run one after the other on the same model and
// cut-out; searchMs and previousMs are their process CPU times per pose, timeRatio their
// ratio (at most 1.2 wanted). wrong / previousWrong = answers off by more than 3 px or
// 2 degrees; weakestRight = lowest score of a right answer; absentScore = highest score on
// frames of the scene without the part; absentRatio = absentScore / weakestRight (below 0.5).
constexpr int kHardPoses = 200;

struct HardModel {
    cv::Mat templ;
    PositioningModel model;
    explicit HardModel(sc::HardScene kind)
    {
        templ = sc::hardTemplate(kind, kFrame, kHome);
        model.prepare(templ, AlignmentArea(kModel), 30, kOffset);
    }
};

const HardModel &hardModel(sc::HardScene kind)
{
    static HardModel clutter(sc::HardScene::Clutter), dim(sc::HardScene::LowContrast),
        covered(sc::HardScene::Occluded);
    return kind == sc::HardScene::Clutter ? clutter : kind == sc::HardScene::LowContrast ? dim : covered;
}

double processCpuMs();

void BM_Position_HardSweep(benchmark::State &state)
{
    const auto kind = sc::HardScene(state.range(0));
    const HardModel &hm = hardModel(kind);
    const cv::Rect search = hm.model.searchRect();
    const cv::Point centre = hm.model.centre();
    state.SetLabel(sc::hardSceneName(kind));
    int wrong = 0, previousWrong = 0, poses = 0;
    double weakest = 2, searchMs = 0, previousMs = 0, worstPx = 0, worstDeg = 0, absent = -2;
    for (auto _ : state) {
        cv::RNG rng(1000 + uint64(state.range(0)));
        for (int i = 0; i < kHardPoses; ++i) {
            const double ox = rng.uniform(-60.0, 60.0), oy = rng.uniform(-60.0, 60.0);
            const double angle = rng.uniform(-29.0, 29.0);
            const cv::Mat frame = sc::hardFrame(kind, kFrame, kHome, cv::Point2d(kHome) + cv::Point2d(ox, oy),
                                                angle, true, uint64(i) + 1);
            // Alternate which search goes first, so neither always finds the caches warm.
            PositioningResult r;
            ShapeModel::Match m;
            for (int k = 0; k < 2; ++k) {
                const double t0 = processCpuMs();
                if ((i + k) % 2 == 0)
                    r = hm.model.search(frame);
                else
                    m = previous_search::search(hm.model.shape(), frame(search));
                ((i + k) % 2 == 0 ? searchMs : previousMs) += processCpuMs() - t0;
            }
            ++poses;
            const double px = std::hypot(r.dx + ox, r.dy + oy), deg = std::abs(r.angle - angle);
            worstPx = std::max(worstPx, px);
            worstDeg = std::max(worstDeg, deg);
            if (!r.found || px > 3.0 || deg > 2.0)
                ++wrong;
            else
                weakest = std::min(weakest, r.score);
            const double ppx = std::hypot(centre.x - m.x - search.x + ox, centre.y - m.y - search.y + oy);
            if (m.score < PositioningModel::minScore || ppx > 3.0 || std::abs(m.angle - angle) > 2.0)
                ++previousWrong;
        }
        for (int i = 0; i < 5; ++i) {
            const cv::Mat frame = sc::hardFrame(kind, kFrame, kHome, cv::Point2d(kHome), 0, false, 500 + uint64(i));
            absent = std::max(absent, hm.model.search(frame).score);
        }
    }
    state.counters["wrong"] = wrong;
    state.counters["previousWrong"] = previousWrong;
    state.counters["searchMs"] = searchMs / std::max(1, poses);
    state.counters["previousMs"] = previousMs / std::max(1, poses);
    state.counters["timeRatio"] = searchMs / previousMs;
    state.counters["worstPx"] = worstPx;
    state.counters["worstDeg"] = worstDeg;
    state.counters["weakestRight"] = weakest;
    state.counters["absentScore"] = absent;
    state.counters["absentRatio"] = absent / weakest;
}
BENCHMARK(BM_Position_HardSweep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->Iterations(1);

void BM_Correct_Rotate(benchmark::State &state)
{
    cv::Mat out;
    for (auto _ : state) {
        PositioningModel::rotateFrame(ref().turned, out, cv::Point2d(kHome), 28, -31, 17.3);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_Correct_Rotate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Correct_Shift(benchmark::State &state)
{
    cv::Mat out;
    for (auto _ : state) {
        PositioningModel::shiftFrame(ref().shifted, out, -37, 22);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_Correct_Shift)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WarpAffine_Frame(benchmark::State &state)
{
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(960, 540), 17.3, 1.0);
    cv::Mat out;
    for (auto _ : state) {
        cv::warpAffine(ref().turned, out, m, kFrame, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_WarpAffine_Frame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Registration of the shaken frame onto the template, as the program runs it: the model is
// prepared once (the template's SIFT features, the corners to track) outside the timed loop,
// then every iteration registers the frame.
void BM_Register(benchmark::State &state)
{
    RegistrationModel model;
    model.prepare(ref().templ, AlignmentArea::frameMask(kFrame, {}));
    cv::Mat out, H;
    int pairs = 0;
    bool ok = false;
    for (auto _ : state) {
        ok = model.registerFrame(ref().shaken, out, &H, &pairs);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["warped"] = ok;
    state.counters["tracked"] = model.lastTracked();
    state.counters["pairs"] = pairs;
    state.counters["cornerErrPx"] = cornerError(H);
    state.counters["templateKeypoints"] = model.templateKeypoints();
}
BENCHMARK(BM_Register)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The like-for-like baseline of BM_Register: the same model, prepared the same way outside the
// timed loop, on the same frame, without its tracking fast path (SIFT on the frame at every
// capture: what every frame cost before, and what a frame costs that the fast path cannot
// verify). BM_Register_VersusSiftOnly times the two alternately.
void BM_Register_SiftOnly(benchmark::State &state)
{
    RegistrationModel model;
    model.prepare(ref().templ, AlignmentArea::frameMask(kFrame, {}));
    model.setTracking(false);
    cv::Mat out, H;
    int pairs = 0;
    bool ok = false;
    for (auto _ : state) {
        ok = model.registerFrame(ref().shaken, out, &H, &pairs);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["warped"] = ok;
    state.counters["tracked"] = model.lastTracked();
    state.counters["pairs"] = pairs;
    state.counters["cornerErrPx"] = cornerError(H);
    state.counters["templateKeypoints"] = model.templateKeypoints();
}
BENCHMARK(BM_Register_SiftOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The plain pipeline: the template's SIFT features computed once (as the model keeps them),
// then for every frame SIFT on the frame (same scale and area as above, so the accuracy is the
// same), brute-force matching with Lowe's ratio test, RANSAC homography, warp.
struct PlainRegistration {
    float scale;
    cv::Mat mask = AlignmentArea::frameMask(kFrame, {});
    cv::Mat scaledMask;
    cv::Ptr<cv::SIFT> sift = cv::SIFT::create(0, 3, 0.04, 10, 1.6);
    cv::BFMatcher matcher{cv::NORM_L2};
    std::vector<cv::KeyPoint> templateKeypoints;
    cv::Mat templateDescriptors;
    cv::Mat out, H;

    PlainRegistration(float s, const cv::Mat &templ) : scale(s)
    {
        cv::Mat b;
        if (scale != 1.f) {
            cv::resize(templ, b, cv::Size(), scale, scale, cv::INTER_LINEAR_EXACT);
            cv::resize(mask, scaledMask, cv::Size(), scale, scale, cv::INTER_LINEAR_EXACT);
        } else {
            b = templ;
            scaledMask = mask;
        }
        sift->detectAndCompute(b, scaledMask, templateKeypoints, templateDescriptors);
    }
    size_t run(const cv::Mat &frame)
    {
        cv::Mat a;
        if (scale != 1.f)
            cv::resize(frame, a, cv::Size(), scale, scale, cv::INTER_LINEAR_EXACT);
        else
            a = frame;
        std::vector<cv::KeyPoint> ka;
        cv::Mat da;
        sift->detectAndCompute(a, scaledMask, ka, da);
        std::vector<std::vector<cv::DMatch>> knn;
        matcher.knnMatch(da, templateDescriptors, knn, 2);
        std::vector<cv::Point2f> from, to;
        for (const auto &m : knn)
            if (m.size() == 2 && m[0].distance < 0.75f * m[1].distance) {
                from.push_back(ka[size_t(m[0].queryIdx)].pt / scale);
                to.push_back(templateKeypoints[size_t(m[0].trainIdx)].pt / scale);
            }
        H.release();
        if (from.size() >= 4) {
            H = cv::findHomography(from, to, cv::RANSAC, 3.0, cv::noArray(), 2000, 0.995);
            if (!H.empty())
                cv::warpPerspective(frame, out, H, kFrame, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        }
        return from.size();
    }
};

void plainRegistration(benchmark::State &state, float scale)
{
    PlainRegistration plain(scale, ref().templ);
    size_t good = 0;
    for (auto _ : state) {
        good = plain.run(ref().shaken);
        benchmark::DoNotOptimize(plain.out.data);
    }
    state.counters["pairs"] = double(good);
    state.counters["cornerErrPx"] = cornerError(plain.H);
}

void BM_Register_Baseline(benchmark::State &state)
{
    plainRegistration(state, RegistrationModel::scaleFor(kFrame));
}
BENCHMARK(BM_Register_Baseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Two registrations alternately in every iteration, on the same frame, each prepared once
// before the loop, timed by the process CPU clock, so a machine busy with other work slows both
// alike; the counters give the ratio (ours / baseline).
double processCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

template <typename Ours, typename Theirs>
void alternate(benchmark::State &state, Ours ours, Theirs theirs)
{
    double oursMs = 0, theirsMs = 0;
    for (auto _ : state) {
        const double t0 = processCpuMs();
        ours();
        const double t1 = processCpuMs();
        theirs();
        const double t2 = processCpuMs();
        oursMs += t1 - t0;
        theirsMs += t2 - t1;
    }
    state.counters["oursMs"] = oursMs / double(state.iterations());
    state.counters["baselineMs"] = theirsMs / double(state.iterations());
    state.counters["ratio"] = oursMs / theirsMs;
}

// The model with its fast path against the same model without it (BM_Register over
// BM_Register_SiftOnly).
void BM_Register_VersusSiftOnly(benchmark::State &state)
{
    RegistrationModel model, siftOnly;
    model.prepare(ref().templ, AlignmentArea::frameMask(kFrame, {}));
    siftOnly.prepare(ref().templ, AlignmentArea::frameMask(kFrame, {}));
    siftOnly.setTracking(false);
    cv::Mat out, outSift;
    alternate(
        state, [&] { model.registerFrame(ref().shaken, out); },
        [&] { siftOnly.registerFrame(ref().shaken, outSift); });
}
BENCHMARK(BM_Register_VersusSiftOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(10);

// The model with its fast path against the plain pipeline (BM_Register over
// BM_Register_Baseline).
void BM_Register_VersusBaseline(benchmark::State &state)
{
    RegistrationModel model;
    model.prepare(ref().templ, AlignmentArea::frameMask(kFrame, {}));
    PlainRegistration plain(RegistrationModel::scaleFor(kFrame), ref().templ);
    cv::Mat out;
    alternate(
        state, [&] { model.registerFrame(ref().shaken, out); }, [&] { plain.run(ref().shaken); });
}
BENCHMARK(BM_Register_VersusBaseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(10);

// The plain pipeline at full resolution, for scale.
void BM_Register_BaselineFullResolution(benchmark::State &state)
{
    plainRegistration(state, 1.f);
}
BENCHMARK(BM_Register_BaselineFullResolution)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// The whole alignment of one capture: registration, then positioning with +-30 degrees and
// the correction, in one warp (as a capture runs).
void BM_Capture_Align(benchmark::State &state)
{
    AlignmentSettings s;
    s.motionCorrection = 0;
    s.angle = 30;
    s.offset = kOffset;
    s.angleCorrection = true;
    FrameAligner aligner;
    aligner.prepare(s, ref().templ, {AlignmentArea(kModel)}, {});
    cv::Mat raw;
    const cv::Mat H = cv::getRotationMatrix2D(cv::Point2f(960, 540), 1.0, 1.0);
    cv::warpAffine(ref().turned, raw, H, kFrame, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat corrected;
    for (auto _ : state) {
        aligner.align(s, raw, corrected);
        benchmark::DoNotOptimize(corrected.data);
    }
    state.counters["warped"] = aligner.lastRegistered();
    state.counters["found"] = aligner.lastPosition().found;
    state.counters["angle"] = aligner.lastPosition().angle;
}
BENCHMARK(BM_Capture_Align)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

#ifdef MM_BENCH_WITH_ENGINE
// One capture of one camera through the detection engine: alignment (registration, then
// positioning over +-30 degrees and the correction) and the run over a step with four defect
// regions 130 x 130 over the part and one positioning region. The run alone for comparison.
struct EngineRig {
    QTemporaryDir dir;
    SysParam p = initialSysParam();
    DetectionSet set{0};
    TemplateLibrary pictures{0, kFrame.width, kFrame.height, false, 5, dir.path()};
    DetectionEngine engine{&set, &pictures, &p};
    EngineAlignment alignment{&set, &pictures, &p};
    cv::Mat raw;
    EngineRig(bool align)
    {
        p.detectEnable[0] = 1;
        p.cameraEnable[0] = 1;
        p.colorCamera[0] = 0;
        p.defectEnable = 1;
        p.motionCorrection = align ? 0 : -1;
        p.angle = 30;
        p.offset = kOffset;
        p.angleCorrection = align ? 1 : 0;
        pictures.load(1);
        pictures.resample(0, ref().templ);
        if (align)
            engine.setAlignment(&alignment);
        add(kModel, DetectionSet::FnPosition);
        for (const cv::Point d : {cv::Point(-135, -135), cv::Point(5, -135), cv::Point(-135, 5), cv::Point(5, 5)})
            add(cv::Rect(kHome + d, cv::Size(130, 130)), DetectionSet::FnDefect);
        engine.prepareStep(0);
        const cv::Mat H = cv::getRotationMatrix2D(cv::Point2f(960, 540), 1.0, 1.0);
        cv::warpAffine(ref().turned, raw, H, kFrame, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
    void add(const cv::Rect &r, int function)
    {
        auto *shape = new ClustomRect;
        shape->setCoords(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
        set.addShape(0, shape, p, false);
        const int k = set.roiCount[0] - 1;
        set.function[0][k] = function;
        DetectionSet::applyDefaults(function, true, p, set.paramA[0][k], set.paramB[0][k], set.paramC[0][k]);
    }
};

void BM_Capture_PartScene_Sequence(benchmark::State &state)
{
    EngineRig rig(true);
    for (auto _ : state) {
        const cv::Mat &used = rig.engine.processCapture(0, rig.raw);
        benchmark::DoNotOptimize(used.data);
    }
    state.counters["stepOK"] = rig.engine.results().stepOK;
    state.counters["found"] = rig.alignment.aligner(0).lastPosition().found;
    state.counters["warped"] = rig.alignment.aligner(0).lastRegistered();
}
BENCHMARK(BM_Capture_PartScene_Sequence)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The capture of BM_Capture_PartScene_Sequence stage by stage, each timed by the process CPU
// clock inside the one-thread scope processCapture runs in: registration's homography
// (locateMs: resize, tracking, RANSAC), the warp of the search rectangle (cutWarpMs), the
// positioning search (searchMs), the one warp of the frame with the composed map (warpMs), the
// detection run (runMs), the warps with positions in single precision as the capture makes
// them. For comparison, on the same frames: the two warps of the stage-by-stage form
// (twoWarpsMs: registration's full-frame warp, then the correction's, both OpenCV's pixels),
// the one warp with OpenCV's positions (exactWarpMs) and OpenCV's own cv::warpPerspective with
// the composed map (cvWarpMs).
void BM_Capture_PartScene_Stages(benchmark::State &state)
{
    EngineRig rig(true);
    FrameAligner &aligner = rig.alignment.aligner(0);
    RegistrationModel &registration = aligner.registration();
    const PositioningModel &positioning = aligner.positioning();
    const cv::Rect search = positioning.searchRect();
    cv::Mat registered, corrected, cut, warped, H;
    PositioningResult r;
    double ms[8] = {};
    for (auto _ : state) {
        cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range &) {
            double t = processCpuMs();
            auto lap = [&t](double &sum) {
                const double now = processCpuMs();
                sum += now - t;
                t = now;
            };
            registration.locate(rig.raw, H);
            lap(ms[0]);
            const cv::Matx33d toCut(1, 0, -search.x, 0, 1, -search.y, 0, 0, 1);
            FrameWarp::perspective(rig.raw, cut, toCut * cv::Matx33d(H), search.size(), FrameWarp::Positions::Single);
            lap(ms[1]);
            r = positioning.searchWithin(cut);
            lap(ms[2]);
            const cv::Matx33d map = positioning.correctionMap(r, true) * cv::Matx33d(H);
            FrameWarp::perspective(rig.raw, corrected, map, rig.raw.size(), FrameWarp::Positions::Single);
            lap(ms[3]);
            rig.engine.run(0, corrected);
            lap(ms[4]);
            FrameWarp::perspective(rig.raw, registered, cv::Matx33d(H), rig.raw.size());
            PositioningModel::rotateFrame(registered, warped, cv::Point2d(positioning.centre()), r.dx, r.dy, r.angle);
            lap(ms[5]);
            cv::warpPerspective(rig.raw, warped, cv::Mat(map), rig.raw.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
            lap(ms[6]);
            FrameWarp::perspective(rig.raw, warped, map, rig.raw.size());
            lap(ms[7]);
        });
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["locateMs"] = ms[0] / n;
    state.counters["cutWarpMs"] = ms[1] / n;
    state.counters["searchMs"] = ms[2] / n;
    state.counters["warpMs"] = ms[3] / n;
    state.counters["runMs"] = ms[4] / n;
    state.counters["twoWarpsMs"] = ms[5] / n;
    state.counters["cvWarpMs"] = ms[6] / n;
    state.counters["exactWarpMs"] = ms[7] / n;
    state.counters["found"] = r.found;
    state.counters["tracked"] = registration.lastTracked();
}
BENCHMARK(BM_Capture_PartScene_Stages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Capture_PartScene_RunOnly(benchmark::State &state)
{
    EngineRig rig(false);
    for (auto _ : state) {
        const cv::Mat &used = rig.engine.processCapture(0, rig.raw);
        benchmark::DoNotOptimize(used.data);
    }
    state.counters["stepOK"] = rig.engine.results().stepOK;
}
BENCHMARK(BM_Capture_PartScene_RunOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Four cameras of one step side by side, each on its own thread as the cycle would run them,
// on whatever cores the machine has: wall time of one step of all four. Arg 0: registration
// with SIFT on every frame (as before the tracking fast path), arg 1: as it runs now.
void BM_Capture_PartScene_FourCameras(benchmark::State &state)
{
    std::vector<std::unique_ptr<EngineRig>> rigs;
    for (int i = 0; i < 4; ++i) {
        rigs.push_back(std::make_unique<EngineRig>(true));
        rigs.back()->alignment.aligner(0).registration().setTracking(state.range(0) != 0);
    }
    double cpuMs = 0, wallMs = 0;
    for (auto _ : state) {
        const double c0 = processCpuMs();
        const auto w0 = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (auto &r : rigs)
            threads.emplace_back([&r] { r->engine.processCapture(0, r->raw); });
        for (auto &t : threads)
            t.join();
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
        cpuMs += processCpuMs() - c0;
    }
    // CPU time of the whole process per step of four cameras, and the share of the cores it
    // kept busy over the step's wall time (1 = every core all the time).
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    state.counters["cpuMs"] = cpuMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["coreUse"] = wallMs > 0 ? cpuMs / (wallMs * cores) : 0;
    state.counters["tracked"] = rigs[0]->alignment.aligner(0).registration().lastTracked();
    state.counters["found"] = rigs[0]->alignment.aligner(0).lastPosition().found;
}
BENCHMARK(BM_Capture_PartScene_FourCameras)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

BENCHMARK_MAIN();
