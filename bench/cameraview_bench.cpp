// Painting one camera view of 1920 x 1080 from a 1920 x 1080 frame (grey and colour) with 50
// regions, against the least any view must do in the same run (BM_Baseline): the frame made a
// 32-bit image as the painter makes it (a grey frame widened into a reused BGRA buffer at every
// paint, a colour one drawn from its own memory), drawn scaled to the view with
// QPainter::drawImage, plus the 50 outlines. The difference is what the painter adds: colours,
// labels, marks.

#include "engine/detectionset.h"
#include "engine/roiinterface.h"
#include "params/parammanager.h"
#include "present/cameraviewpainter.h"
#include "present/regioneditor.h"
#include "present/screendialogs.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>

namespace {

constexpr int W = 1920;
constexpr int H = 1080;
constexpr int kRegions = 50;

cv::Mat makeFrame(bool colour)
{
    cv::Mat grey(H, W, CV_8UC1);
    cv::RNG rng(11);
    rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(grey, grey, cv::Size(9, 9), 0);
    cv::circle(grey, {600, 500}, 200, cv::Scalar(240), cv::FILLED);
    if (!colour)
        return grey;
    cv::Mat bgra;
    cv::cvtColor(grey, bgra, cv::COLOR_GRAY2BGRA);
    return bgra;
}

// 50 rectangles on a 10 x 5 grid, every fifth one NG with a found spot.
struct Scene {
    DetectionSet set{0};
    std::unique_ptr<DetectionEngine::Results> results = std::make_unique<DetectionEngine::Results>();
    cv::Mat frame;
    CameraViewScene scene;
    QImage view{W, H, QImage::Format_RGB32};

    explicit Scene(bool colour, ScreenMode mode)
        : frame(makeFrame(colour))
    {
        std::memset(results->roiOK, 1, sizeof results->roiOK);
        std::memset(results->roiValue, 0, sizeof results->roiValue);
        results->resultImage = cv::Mat::zeros(H, W, CV_8UC1);
        for (int k = 0; k < kRegions; ++k) {
            const QRect r(40 + (k % 10) * 185, 60 + (k / 10) * 200, 150, 150);
            ROIInterface *shape = ROIInterface::create(ROIInterface::RectangleType);
            static_cast<QRect &>(*shape) = r;
            set.rois[0].emplace_back(shape);
            set.roiCount[0] = k + 1;
            set.function[0][k] = k % 3 == 0 ? DetectionSet::FnSpot : DetectionSet::FnDefect;
            set.paramB[0][k] = 25;
            set.paramC[0][k] = 100;
            results->roiValue[0][k] = 10 * k;
            if (k % 5 == 0) {
                results->roiOK[0][k] = 0;
                cv::circle(results->resultImage, {r.center().x(), r.center().y()}, 30, cv::Scalar(255), cv::FILLED);
            }
        }
        scene.frame = frame;
        scene.running = &set;
        scene.results = results.get();
        scene.screenMode = mode;
        scene.pictureSource = mode == ScreenMode::NgAlarm ? CameraViewScene::SourceLive
                                                          : CameraViewScene::SourceClosed;
        scene.blinkPhase = 1;
        scene.cameraOk = false;
        scene.realtimeRoi = true;
        scene.alarmArea = 100;
    }
};

void BM_Baseline(benchmark::State &state)
{
    Scene s(state.range(0) != 0, ScreenMode::ResultShown);
    cv::Mat display;  // allocated once, as the painter's display image
    const float sx = float(W) / float(s.frame.cols);
    const float sy = float(H) / float(s.frame.rows);
    for (auto _ : state) {
        const cv::Mat *shown = &s.frame;
        if (s.frame.type() != CV_8UC4) {
            display.create(s.frame.rows, s.frame.cols, CV_8UC4);
            cv::cvtColor(s.frame, display, s.frame.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
            shown = &display;
        }
        const QImage frame = CameraViewPainter::frameImage(*shown);
        QPainter p(&s.view);
        p.drawImage(QRect(0, 0, W, H), frame);
        p.setPen(QPen(Qt::green, 3));
        for (const auto &shape : s.set.rois[0])
            shape->drawScaled(p, sx, sy);
        p.end();
        benchmark::DoNotOptimize(s.view.constBits());
    }
}

void paintView(benchmark::State &state, ScreenMode mode)
{
    Scene s(state.range(0) != 0, mode);
    CameraViewPainter painter;
    for (auto _ : state) {
        QPainter p(&s.view);
        painter.paint(p, QSize(W, H), s.scene);
        p.end();
        benchmark::DoNotOptimize(s.view.constBits());
    }
}

// The verdict shown: outlines in their colours and 50 labels.
void BM_CameraView_Result(benchmark::State &state)
{
    paintView(state, ScreenMode::ResultShown);
}

// The NG alarm view in its red phase: the spots of 10 NG regions on top.
void BM_CameraView_NgBlink(benchmark::State &state)
{
    paintView(state, ScreenMode::NgAlarm);
}

// The region editor's boxes: nothing is asked while a region is dragged or saved.
struct SilentDialogs : ScreenDialogs {
    void showMessage(const QString &) override {}
    void hideMessage() override {}
    void ask(const QString &, Answer) override {}
    void askPassword(PasswordAnswer, const QString &) override {}
};

// The editor over the scene's 50 regions, on the template source, region 0 grabbed.
struct EditorScene {
    Scene s{false, ScreenMode::Editing};
    SysParam params = initialSysParam();
    SilentDialogs dialogs;
    RegionEditor editor{params, &dialogs};
    CameraViewPainter painter;
    QPoint at{115, 135};  // inside region 0

    EditorScene()
    {
        auto base = std::make_shared<DetectionSet>(0);
        base->copyFrom(s.set);
        for (int k = 0; k < kRegions; ++k)
            base->rebuildMask(0, k);
        editor.open({RegionEditor::Camera{base, QSize(W, H), false, true}}, 0, 0, false);
        editor.press(at);
    }
    void paint()
    {
        CameraViewScene scene = s.scene;
        scene.pictureSource = CameraViewScene::SourceTemplate;
        scene.edited = &editor.current()->edited();
        scene.editedStep = 0;
        scene.selectedRoi = editor.current()->selected();
        QPainter p(&s.view);
        painter.paint(p, QSize(W, H), scene);
        p.end();
        benchmark::DoNotOptimize(s.view.constBits());
    }
};

// One pointer move while a region is dragged: the move applied to the edited copy (mask
// rebuilt) and the view painted again with all 50 regions.
void BM_EditorDrag(benchmark::State &state)
{
    EditorScene e;
    int i = 0;
    for (auto _ : state) {
        e.at += QPoint((i++ % 2) ? -4 : 4, 0);
        e.editor.move(e.at, true);
        e.paint();
    }
}

// What a save costs the window's thread: the copies handed to the cycle with their change
// records, and taking back what it saved (training runs on the cycle's thread).
void BM_EditorSaveOnWindowThread(benchmark::State &state)
{
    EditorScene e;
    e.editor.move(e.at + QPoint(10, 10), true);
    e.editor.release(e.at + QPoint(10, 10));
    for (auto _ : state) {
        const auto requests = e.editor.requests();
        RegionSave::Saved saved;
        saved.camera = 0;
        saved.running = requests.value(0)->base;  // the copy stays changed for the next round
        e.editor.saved({saved});
        benchmark::DoNotOptimize(requests.size());
    }
}

} // namespace

BENCHMARK(BM_EditorDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSaveOnWindowThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(0)->Arg(1)->ArgName("colour")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraView_Result)->Arg(0)->Arg(1)->ArgName("colour")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraView_NgBlink)->Arg(0)->Arg(1)->ArgName("colour")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
