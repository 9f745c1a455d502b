// The camera view painted into a QImage: frames drawn with OpenCV, regions and results built
// here, and the pixels (or the label texts and boxes) of what the view shows checked.

#include "base/language.h"
#include "params/parammanager.h"
#include "engine/circle.h"
#include "engine/detectionset.h"
#include "engine/roiinterface.h"
#include "present/alarmblink.h"
#include "present/cameraviewpainter.h"
#include "present/viewzoom.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The frame size every test draws at; views are built as this size times 0.5, 1 or 2, so a frame
// pixel maps onto a whole block of view pixels.
constexpr int W = 320;
constexpr int H = 240;
// Each rendered or expected image is filled with this colour first, so a view pixel the painter
// never touches, or one that falls outside the frame, still shows it when compared.
const QRgb kSentinel = qRgb(1, 2, 3);

// A textured grey frame: a gradient, noise and a few shapes, so that any wrong mapping of
// frame pixels to view pixels shows.
cv::Mat greyFrame()
{
    // Values follow (x * 3 + y * 5) % 200 + 20, so they run from 20 to 219; at (10, 4) that is 50
    // + 20 = 70 before noise.
    cv::Mat f(H, W, CV_8UC1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            f.at<uchar>(y, x) = uchar((x * 3 + y * 5) % 200 + 20);
    cv::Mat noise(H, W, CV_8UC1);
    // A fixed seed gives the same noise on every call, which the tests need: the fixture,
    // colourFrame and expectedView each call greyFrame and must all get identical pixels.
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 30);
    // The noise is below 30, and cv::Mat addition saturates, so the 219 peak plus noise clips at
    // 255 and does not wrap.
    f += noise;
    cv::circle(f, {90, 150}, 30, cv::Scalar(250), cv::FILLED);
    cv::rectangle(f, {200, 160}, {260, 220}, cv::Scalar(10), cv::FILLED);
    return f;
}

// The same scene in colour: blue, green, red, 0 in memory order.
cv::Mat colourFrame()
{
    // Builds on the grey frame, so a grey value v shows up in a known way in each channel.
    const cv::Mat g = greyFrame();
    cv::Mat f(H, W, CV_8UC4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uchar v = g.at<uchar>(y, x);
            // For v = 100 memory holds (100, 155, 50, 0); framePixel then reads it as red 50,
            // green 155, blue 100.
            f.at<cv::Vec4b>(y, x) = cv::Vec4b(v, uchar(255 - v), uchar(v / 2), 0);
        }
    return f;
}

// The colour a view should show for one frame pixel: a grey byte goes into all three channels, and
// any other type is read as four bytes in blue, green, red order.
QRgb framePixel(const cv::Mat &frame, int x, int y)
{
    if (frame.type() == CV_8UC1) {
        const int v = frame.at<uchar>(y, x);
        return qRgb(v, v, v);
    }
    const cv::Vec4b p = frame.at<cv::Vec4b>(y, x);
    return qRgb(p[2], p[1], p[0]);
}

// What a view of `view` pixels shows of the frame under zoom z and offset off: every view
// pixel takes the frame pixel under its centre.
QImage expectedView(const cv::Mat &frame, QSize view, double z = 1.0, QPointF off = QPointF())
{
    // The reference image: each view pixel takes the frame pixel under its centre, or keeps the
    // sentinel when that point lies outside the frame.
    QImage out(view, QImage::Format_RGB32);
    out.fill(kSentinel);
    // Scale from frame to view: for a 640-wide view of the 320-wide frame at zoom 2, sx = 640 /
    // 320 * 2 = 4.
    const double sx = double(view.width()) / frame.cols * z;
    const double sy = double(view.height()) / frame.rows * z;
    for (int v = 0; v < view.height(); ++v)
        for (int u = 0; u < view.width(); ++u) {
            // With sx = 4 and an offset of -160, u = 0 gives (0.5 + 160) / 4 = 40.125, so frame
            // column 40; floor (not truncation) sends points just left of the frame to -1, so they
            // keep the sentinel.
            const int x = int(std::floor((u + 0.5 - off.x()) / sx));
            const int y = int(std::floor((v + 0.5 - off.y()) / sy));
            if (x >= 0 && x < frame.cols && y >= 0 && y < frame.rows)
                out.setPixel(u, v, framePixel(frame, x, y));
        }
    return out;
}

// Regions and results of one camera, as the station holds them.
struct Fixture {
    // One camera's regions, results and frame, owned here; the scene holds raw pointers to them,
    // so the fixture must outlive every render.
    std::unique_ptr<DetectionSet> set = std::make_unique<DetectionSet>(0);
    std::unique_ptr<DetectionEngine::Results> results = std::make_unique<DetectionEngine::Results>();
    cv::Mat frame = greyFrame();
    CameraViewScene scene;

    Fixture()
    {
        // memset fills every byte with 1, so each region starts OK; tests turn single regions NG
        // by writing 0.
        std::memset(results->roiOK, 1, sizeof results->roiOK);
        // With every value 0 the labels show 0 unless a test sets a value.
        std::memset(results->roiValue, 0, sizeof results->roiValue);
        // An all-black result image means no spots; tests draw 255 rectangles into it where spots
        // should be.
        results->resultImage = cv::Mat::zeros(H, W, CV_8UC1);
        scene.frame = frame;
        scene.running = set.get();
        scene.results = results.get();
    }

    // Appends a rectangle region to a step and returns its index; roiCount is kept equal to the
    // list length, so the region k returned is the one the function and parameter arrays describe.
    int add(int step, const QRect &r, int function, int a = 0, int b = 0, int c = 0)
    {
        ROIInterface *shape = ROIInterface::create(ROIInterface::RectangleType);
        // The shape is assigned through its QRect base, which gives it its position and size.
        static_cast<QRect &>(*shape) = r;
        const int k = int(set->rois[step].size());
        set->rois[step].emplace_back(shape);
        set->roiCount[step] = k + 1;
        set->function[step][k] = function;
        set->shapeType[step][k] = ROIInterface::RectangleType;
        set->paramA[step][k] = a;
        set->paramB[step][k] = b;
        set->paramC[step][k] = c;
        return k;
    }

    // Paints the whole scene into a sentinel-filled image of the view size, so the pixels left
    // untouched can be told from the frame's.
    QImage render(QSize view)
    {
        QImage out(view, QImage::Format_RGB32);
        out.fill(kSentinel);
        QPainter p(&out);
        painter.paint(p, view, scene);
        return out;
    }

    CameraViewPainter painter;
};

// A point on the left edge of region r, half way down, in view pixels.
QPoint leftEdge(const QRect &r, double s)
{
    // Frame coordinates of the left edge at half height, times s; for (60, 60, 120, 100) at s = 2
    // this is (120, 220), where an outline should be.
    return QPoint(int(r.left() * s), int((r.top() + r.height() / 2) * s));
}

QRgb rgb(const QImage &img, QPoint p)
{
    // The alpha byte is masked off so pixels compare on colour alone.
    return img.pixel(p) & 0xFFFFFF;
}

QRgb rgb(QColor c)
{
    return c.rgb() & 0xFFFFFF;
}

} // namespace

// Each slot builds its own fixture, so no regions, results or scene settings carry over between
// slots or rows.
class TestCameraViewPainter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One language for the whole run, set before the first slot, as the label texts and boxes
        // checked below come from the painter under this setting.
        ParameterManager::instance()->setLanguage(1);
    }

    // Every label colour stands on its plate with a contrast of at least 4.5 : 1, whether the
    // picture under the plate is black or white.
    void labelPlateContrasts_data()
    {
        // Each row is a label colour; the plate is what the painter puts behind labels of that
        // colour.
        QTest::addColumn<QColor>("text");
        QTest::newRow("monitoring: dark blue") << QColor(Qt::darkBlue);
        QTest::newRow("OK: green") << QColor(Qt::green);
        QTest::newRow("NG: red") << QColor(Qt::red);
        QTest::newRow("cleared") << CameraViewPainter::clearedColour();
    }
    void labelPlateContrasts()
    {
        QFETCH(QColor, text);
        // Converts a colour channel in 0..1 to linear light with the standard sRGB curve, as
        // relative luminance needs.
        auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        auto luminance = [&](const QColor &c) {
            // Relative luminance with the usual red, green and blue weights, so pure white gives 1
            // and black 0.
            return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
        };
        // The plate is partly transparent, so its colour on screen depends on what lies under it.
        const QColor plate = QColor::fromRgba(CameraViewPainter::labelPlate(text));
        for (const QColor &under : {QColor(Qt::black), QColor(Qt::white)}) {
            const double a = plate.alphaF();
            // Blends the plate over the picture by its alpha: a plate of alpha 0.5 in black over
            // white is seen as a mid grey.
            const QColor seen = QColor::fromRgbF(a * plate.redF() + (1 - a) * under.redF(),
                                                 a * plate.greenF() + (1 - a) * under.greenF(),
                                                 a * plate.blueF() + (1 - a) * under.blueF());
            const double lt = luminance(text), lp = luminance(seen);
            // Contrast is (lighter + 0.05) / (darker + 0.05); black on white gives 1.05 / 0.05 =
            // 21, and 4.5 is the lowest allowed.
            const double ratio = (std::max(lt, lp) + 0.05) / (std::min(lt, lp) + 0.05);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), seen.name()).arg(ratio)));
        }
    }

    void ngSpotsBlink_data()
    {
        // Each tick while the camera is NG flips the phase: one tick gives 1, two give 0, three
        // give 1 again.
        QTest::addColumn<int>("ngTicks");       // ticks of the blink timer while the camera is NG
        QTest::addColumn<bool>("okTick");       // then the camera is OK and one more tick
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("red");
        QTest::newRow("first tick: red") << 1 << false << 1.0 << 1 << true << true;
        QTest::newRow("second tick: plain") << 2 << false << 1.0 << 0 << true << false;
        QTest::newRow("third tick: red, view twice the frame") << 3 << false << 2.0 << 1 << true << true;
        // After one NG tick the phase is 1; the tick with the camera OK brings it back to 0 and
        // stops the timer.
        QTest::newRow("camera OK: plain, stopped") << 1 << true << 1.0 << 0 << false << false;
        // Already at phase 0 after two NG ticks, the OK tick leaves it at 0 and still stops the
        // timer.
        QTest::newRow("camera OK at phase 0: plain, stopped") << 2 << true << 2.0 << 0 << false << false;
    }

    void ngSpotsBlink()
    {
        QFETCH(int, ngTicks);
        QFETCH(bool, okTick);
        QFETCH(double, scale);
        QFETCH(int, phase);
        QFETCH(bool, active);
        QFETCH(bool, red);

        Fixture f;
        // Two defect regions side by side, of which only the first is NG.
        const int ng = f.add(0, QRect(40, 40, 100, 80), DetectionSet::FnDefect, 3, 25, 10);
        const int ok = f.add(0, QRect(180, 40, 100, 80), DetectionSet::FnDefect, 3, 25, 10);
        f.results->roiOK[0][ng] = 0;
        f.results->roiOK[0][ok] = 1;
        // Spots in both regions and one outside every region.
        cv::rectangle(f.results->resultImage, {80, 70}, {100, 90}, cv::Scalar(255), cv::FILLED);
        cv::rectangle(f.results->resultImage, {220, 70}, {240, 90}, cv::Scalar(255), cv::FILLED);
        cv::rectangle(f.results->resultImage, {20, 200}, {40, 220}, cv::Scalar(255), cv::FILLED);

        bool cameraOk = false;
        // The lambda reads cameraOk by reference, so setting it to true before the last tick
        // changes what the blink sees on that tick.
        AlarmBlink blink([&] { return cameraOk; });
        QSignalSpy repaints(&blink, &AlarmBlink::sigRepaint);
        blink.restart();
        for (int i = 0; i < ngTicks; ++i)
            blink.TimerBlink();
        if (okTick) {
            cameraOk = true;
            blink.TimerBlink();
        }
        QCOMPARE(blink.blinkPhase(), phase);
        QCOMPARE(blink.isActive(), active);
        // Each tick emits one repaint, including the tick that finds the camera OK and stops.
        QCOMPARE(repaints.count(), ngTicks + (okTick ? 1 : 0));

        // The NG alarm view shows the live frame with whatever phase the blink reached.
        f.scene.screenMode = ScreenMode::NgAlarm;
        f.scene.pictureSource = CameraViewScene::SourceLive;
        f.scene.blinkPhase = blink.blinkPhase();
        f.scene.cameraOk = cameraOk;
        const QImage img = f.render(QSize(int(W * scale), int(H * scale)));
        // Frame coordinates to view pixels; at scale 2 the spot's (90, 80) is read at (180, 160).
        auto at = [&](int x, int y) { return QPoint(int(x * scale), int(y * scale)); };

        // The spot is pure red only at phase 1; at phase 0 it shows the frame as it is.
        const QRgb spot = rgb(img, at(90, 80));
        if (red)
            QCOMPARE(spot, qRgb(255, 0, 0) & 0xFFFFFF);
        else
            QCOMPARE(spot, framePixel(f.frame, 90, 80) & 0xFFFFFF);
        // The spots of an OK region and those outside every region are never marked.
        QCOMPARE(rgb(img, at(230, 80)), framePixel(f.frame, 230, 80) & 0xFFFFFF);
        // The spot outside every region is never marked, in any phase.
        QCOMPARE(rgb(img, at(30, 210)), framePixel(f.frame, 30, 210) & 0xFFFFFF);
        // Next to the spot inside the NG region: plain.
        QCOMPARE(rgb(img, at(110, 100)), framePixel(f.frame, 110, 100) & 0xFFFFFF);
    }

    // One tick gives phase 1; a reset returns it to 0 with one repaint and keeps the timer
    // running, and a second reset at phase 0 emits no repaint, so the count stays at 2.
    void blinkPhaseResetByEditor()
    {
        AlarmBlink blink([] { return false; });
        QSignalSpy repaints(&blink, &AlarmBlink::sigRepaint);
        blink.restart();
        blink.TimerBlink();
        QCOMPARE(blink.blinkPhase(), 1);
        blink.resetPhase();
        QCOMPARE(blink.blinkPhase(), 0);
        QVERIFY(blink.isActive());
        QCOMPARE(repaints.count(), 2);
        blink.resetPhase();
        QCOMPARE(repaints.count(), 2);
    }

    void labelTexts_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<int>("regions");
        QTest::addColumn<QString>("text");
        // A temperature region packs two values in each parameter: the high 16 bits and the low 16
        // bits.
        const int tempB = (1 << 16) | 80;                  // type 1, low limit 80
        const int tempC = (20 << 16) | 120;                // reflection 20, high limit 120
        // The low half 0xFFEC is 65536 - 20, read as a signed 16-bit value, so the label shows
        // -20.
        const int tempBNeg = (1 << 16) | 0xFFEC;           // low limit -20
        // Without all parameters a defect label shows the scene's alarm area (500), not the
        // region's C (900); with them, C.
        QTest::newRow("defect: system alarm area") << 0 << 25 << 900 << false << 10 << "1: 500 / 37 ";
        QTest::newRow("defect, all parameters: C") << 0 << 25 << 900 << true << 10 << "1: 900 / 37 ";
        QTest::newRow("spot: B--C") << 1 << 80 << 500 << false << 1 << "1: 80--500 / 37 ";
        QTest::newRow("similarity: B") << 6 << 75 << 0 << false << 3 << "1: 75 / 37 ";
        QTest::newRow("temperature: low halves") << 9 << tempB << tempC << false << 2 << "1: 80--120 / 37 ";
        QTest::newRow("temperature below zero") << 9 << tempBNeg << tempC << false << 2
                                                << QString::fromUtf8("1: -20\u2013120 / 37 ");
        QTest::newRow("black area: C") << 4 << 50 << 100 << false << 10 << "1: 100 / 37 ";
        // With 11 regions or more a label holds only the number and the value; with 10 it still
        // carries its limits.
        QTest::newRow("11 regions: no limits") << 1 << 80 << 500 << false << 11 << "1: 37";
        QTest::newRow("50 regions: no limits") << 0 << 25 << 900 << true << 50 << "1: 37";
    }

    void labelTexts()
    {
        QFETCH(int, function);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(bool, showAll);
        QFETCH(int, regions);
        QFETCH(QString, text);

        Fixture f;
        // Region 1 is the one under test; the rest are white areas laid out ten to a row, 30
        // pixels apart across and 40 down, so 50 regions still fit the frame.
        f.add(0, QRect(40, 60, 30, 30), function, 3, b, c);
        for (int k = 1; k < regions; ++k)
            f.add(0, QRect(10 + (k % 10) * 30, 40 + (k / 10) * 40, 20, 20), DetectionSet::FnWhiteArea, 0, 200, 7);
        // The first region's value is 37 and the last one's 12, so both ends of the label list can
        // be checked.
        f.results->roiValue[0][0] = 37;
        if (regions > 1)
            f.results->roiValue[0][regions - 1] = 12;
        f.scene.screenMode = ScreenMode::ResultShown;
        f.scene.showAllParams = showAll;
        f.scene.alarmArea = 500;

        const QVector<CameraViewPainter::Label> labels = CameraViewPainter::labels(f.scene, QSize(W, H));
        QCOMPARE(labels.size(), regions);
        QCOMPARE(labels.first().roi, 0);
        QCOMPARE(labels.first().text, text);
        // A white area label shows its C, 7, while there are fewer than 11 regions; from 11 on
        // only its value, 12.
        const QString last = regions < 11 ? QStringLiteral("%1: 7 / 12 ").arg(regions) : QStringLiteral("%1: 12").arg(regions);
        if (regions > 1)
            QCOMPARE(labels.last().text, last);
    }

    void labelPlacement_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("topLeft");
        // The box starts 10 view pixels right of the region; if the region's top is at least 27
        // view pixels down the box sits 26 above it (40 gives 14), otherwise at the region's own
        // top.
        QTest::newRow("well below the top: above the region") << 40 << 40 << 1.0 << QPoint(50, 14);
        QTest::newRow("27 below the top: above") << 40 << 27 << 1.0 << QPoint(50, 1);
        QTest::newRow("26 below the top: own height") << 40 << 26 << 1.0 << QPoint(50, 26);
        QTest::newRow("near the top: own height") << 40 << 10 << 1.0 << QPoint(50, 10);
        // At scale 0.5 a region at (100, 60) is at (50, 30) in the view, so the box is at (60, 30
        // - 26 = 4).
        QTest::newRow("scaled 0.5: 60 -> 30, above") << 100 << 60 << 0.5 << QPoint(60, 4);
        QTest::newRow("scaled 0.5: 52 -> 26, own height") << 100 << 52 << 0.5 << QPoint(60, 26);
        // At scale 2, y = 13 becomes 26, one short of 27, so the box keeps the region's top; y =
        // 14 becomes 28, giving 28 - 26 = 2.
        QTest::newRow("scaled 2: 13 -> 26, own height") << 20 << 13 << 2.0 << QPoint(50, 26);
        QTest::newRow("scaled 2: 14 -> 28, above") << 20 << 14 << 2.0 << QPoint(50, 2);
    }

    void labelPlacement()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, scale);
        QFETCH(QPoint, topLeft);

        Fixture f;
        f.add(0, QRect(x, y, 40, 40), DetectionSet::FnSpot, 0, 1, 2);
        f.scene.screenMode = ScreenMode::Monitoring;
        f.scene.realtimeRoi = true;
        const QVector<CameraViewPainter::Label> labels =
            CameraViewPainter::labels(f.scene, QSize(int(W * scale), int(H * scale)));
        QCOMPARE(labels.size(), 1);
        // The box is 400 by 25 at every scale; only its position follows the view.
        QCOMPARE(labels[0].box, QRect(topLeft, QSize(400, 25)));
        QCOMPARE(labels[0].colour, QColor(Qt::darkBlue));
    }

    void regionOutlines_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("realtime");
        QTest::addColumn<bool>("roiOk");
        QTest::addColumn<bool>("cameraOk");
        QTest::addColumn<int>("function");
        // An invalid colour means the view must equal the bare frame, with no outline, label or
        // mark anywhere.
        QTest::addColumn<QColor>("outline");  // invalid: the bare frame
        const QColor bare;
        QTest::newRow("monitoring, realtime off: bare grey frame") << false << 0 << -1 << false << true << true << 0 << bare;
        QTest::newRow("monitoring, realtime off: bare colour frame") << true << 0 << -1 << false << true << true << 0 << bare;
        QTest::newRow("monitoring, realtime on: dark blue") << false << 0 << -1 << true << false << false << 0 << QColor(Qt::darkBlue);
        QTest::newRow("result shown, realtime off: green") << true << 1 << -1 << false << true << true << 0 << QColor(Qt::green);
        QTest::newRow("result shown, NG region, NG camera: red") << false << 1 << -1 << false << false << false << 0 << QColor(Qt::red);
        QTest::newRow("result shown, NG region, OK camera: green") << false << 1 << -1 << false << false << true << 0 << QColor(Qt::green);
        // A temperature region that is NG stays red even when the camera is OK, whereas a defect
        // region in the row above turns green.
        QTest::newRow("result shown, NG temperature, OK camera: red") << false << 1 << -1 << false << false << true << 9 << QColor(Qt::red);
        QTest::newRow("NG view, live source: red") << false << 2 << 1 << false << false << false << 0 << QColor(Qt::red);
        QTest::newRow("NG view, NG pictures: bare") << false << 2 << 2 << true << false << false << 0 << bare;
        QTest::newRow("editing, live source: bare") << false << 3 << 1 << true << false << false << 0 << bare;
        // A region of function 3 gets no outline even in the result view with realtime regions on.
        QTest::newRow("positioning region: never outlined") << false << 1 << -1 << true << true << true << 3 << bare;
    }

    void regionOutlines()
    {
        QFETCH(bool, colour);
        QFETCH(int, mode);
        QFETCH(int, source);
        QFETCH(bool, realtime);
        QFETCH(bool, roiOk);
        QFETCH(bool, cameraOk);
        QFETCH(int, function);
        QFETCH(QColor, outline);

        Fixture f;
        if (colour)
            f.scene.frame = colourFrame();
        // The view is twice the frame, so the outline's left edge is probed at (120, 220).
        const QRect r(60, 60, 120, 100);
        f.add(0, r, function, 3, 25, 10);
        f.results->roiOK[0][0] = roiOk ? 1 : 0;
        f.scene.screenMode = ScreenMode(mode);
        f.scene.pictureSource = source;
        f.scene.realtimeRoi = realtime;
        f.scene.cameraOk = cameraOk;
        const QSize view(2 * W, 2 * H);
        const QImage img = f.render(view);
        // The bare cases compare the whole image, so any stray drawing fails them.
        if (!outline.isValid()) {
            QCOMPARE(img, expectedView(f.scene.frame, view));
            return;
        }
        QCOMPARE(rgb(img, leftEdge(r, 2)), rgb(outline));
        // The label is drawn in the outline's colour inside its box.
        const QVector<CameraViewPainter::Label> labels = CameraViewPainter::labels(f.scene, view);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].colour, outline);
        int inked = 0;
        // The 400-wide box can run past the image, so it is clipped before its pixels are counted.
        const QRect box = labels[0].box & img.rect();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                inked += rgb(img, QPoint(x, y)) == rgb(outline);
        // More than 50 pixels of the outline's colour inside the box shows that text was drawn
        // there, not just a frame line.
        QVERIFY2(inked > 50, qPrintable(QString::number(inked)));
        // Inside the region the frame stays.
        const QPoint inside(2 * (r.left() + 20), 2 * (r.top() + 50));
        QCOMPARE(rgb(img, inside), framePixel(f.scene.frame, r.left() + 20, r.top() + 50) & 0xFFFFFF);
    }

    void templateSelection_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("moveMode");
        QTest::addColumn<QVector<bool>>("outlined");
        QTest::addColumn<QVector<int>>("labelled");
        // With nothing selected every region is outlined and labelled, the positioning one too.
        QTest::newRow("nothing selected: all, positioning too") << -1 << 0 << QVector<bool>{true, true, true} << QVector<int>{0, 1, 2};
        QTest::newRow("one selected: only it") << 1 << 0 << QVector<bool>{false, true, false} << QVector<int>{1};
        // Moving every area outlines all three, but only the selected one is labelled.
        QTest::newRow("moving every area: all outlined") << 1 << 2 << QVector<bool>{true, true, true} << QVector<int>{1};
    }

    void templateSelection()
    {
        QFETCH(int, selected);
        QFETCH(int, moveMode);
        QFETCH(QVector<bool>, outlined);
        QFETCH(QVector<int>, labelled);

        Fixture f;
        // The edited set lives on the stack; the scene points at it until the slot ends.
        DetectionSet edited(0);
        f.scene.edited = &edited;
        // The running set holds other regions: the template source must not show them.
        f.add(1, QRect(5, 20, 20, 20), DetectionSet::FnSpot);
        const QRect rects[3] = {QRect(30, 80, 60, 60), QRect(130, 80, 60, 60), QRect(230, 80, 60, 60)};
        const int functions[3] = {DetectionSet::FnSpot, DetectionSet::FnWhiteArea, DetectionSet::FnPosition};
        for (int k = 0; k < 3; ++k) {
            ROIInterface *shape = ROIInterface::create(ROIInterface::RectangleType);
            static_cast<QRect &>(*shape) = rects[k];
            shape->setSelected(k == selected);
            edited.rois[1].emplace_back(shape);
            edited.roiCount[1] = k + 1;
            edited.function[1][k] = functions[k];
            // Distinct B and C per region, so the label shows which parameter it took: region 1, a
            // white area, shows C = 21.
            edited.paramB[1][k] = 10 + k;
            edited.paramC[1][k] = 20 + k;
        }
        f.scene.pictureSource = CameraViewScene::SourceTemplate;
        f.scene.screenMode = ScreenMode::Editing;
        f.scene.editedStep = 1;
        f.scene.currentDetect = 0;
        f.scene.selectedRoi = selected;
        f.scene.moveMode = moveMode;

        const QImage img = f.render(QSize(W, H));
        for (int k = 0; k < 3; ++k) {
            const QPoint p = leftEdge(rects[k], 1);
            const QRgb plain = framePixel(f.frame, p.x(), p.y()) & 0xFFFFFF;
            if (!outlined[k]) {
                QCOMPARE(rgb(img, p), plain);
                continue;
            }
            // The selected region is outlined in magenta, the others in green.
            const QColor expected = k == selected ? QColor(Qt::magenta) : QColor(Qt::green);
            QCOMPARE(rgb(img, p), rgb(expected));
        }
        // The running set's region of the same step is not drawn.
        QCOMPARE(rgb(img, leftEdge(QRect(5, 20, 20, 20), 1)), framePixel(f.frame, 5, 30) & 0xFFFFFF);

        const QVector<CameraViewPainter::Label> labels = CameraViewPainter::labels(f.scene, QSize(W, H));
        QCOMPARE(labels.size(), labelled.size());
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labels[i].roi, labelled[i]);
        if (selected >= 0) {
            // The selected region's label is moved to the top of the view at x = W / 2 - 100 = 60,
            // and reads its C (21) with the value 0 the fixture left.
            QCOMPARE(labels[0].box, QRect(W / 2 - 100, 5, 400, 25));
            QCOMPARE(labels[0].text, QStringLiteral("2: 21 / 0 "));
        }
    }

    void ignoredPointsAndPreviewCyan_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("ignoreShown");
        // Ignored points are marked cyan from the template source, but not over the live picture.
        QTest::newRow("template source") << 0 << true;
        QTest::newRow("live source in the editor") << 1 << false;
    }

    void ignoredPointsAndPreviewCyan()
    {
        QFETCH(int, source);
        QFETCH(bool, ignoreShown);

        Fixture f;
        f.add(0, QRect(40, 40, 100, 100), DetectionSet::FnSpot);
        f.add(0, QRect(180, 40, 100, 100), DetectionSet::FnSpot);
        // The mask marks any nonzero byte, not only 255: the 1 and the 7 set below must show too.
        cv::Mat ignore = cv::Mat::zeros(H, W, CV_8UC1);
        cv::rectangle(ignore, {60, 60}, {80, 80}, cv::Scalar(255), cv::FILLED);   // in region 0
        cv::rectangle(ignore, {150, 60}, {165, 80}, cv::Scalar(255), cv::FILLED); // between the regions
        // Row 40, column 41, that is view point (41, 40): the top row of region 0.
        ignore.at<uchar>(40, 41) = 1;    // first row of region 0
        // Region 0 spans 40 to 139, so (139, 139) is its last pixel; (138, 139) next to it is 0 in
        // the mask and stays plain.
        ignore.at<uchar>(139, 139) = 7;  // its last pixel
        // A spot in region 1, the selected one, which the preview marks cyan from either source.
        cv::rectangle(f.results->resultImage, {200, 100}, {220, 120}, cv::Scalar(255), cv::FILLED);
        f.scene.ignoreImage = ignore;
        f.scene.pictureSource = source;
        f.scene.screenMode = ScreenMode::Editing;
        f.scene.selectedRoi = 1;
        f.scene.previewMarked = true;

        const QImage img = f.render(QSize(W, H));
        const QRgb cyan = qRgb(0, 255, 255) & 0xFFFFFF;
        QCOMPARE(rgb(img, QPoint(70, 70)), ignoreShown ? cyan : framePixel(f.frame, 70, 70) & 0xFFFFFF);
        QCOMPARE(rgb(img, QPoint(41, 40)), ignoreShown ? cyan : framePixel(f.frame, 41, 40) & 0xFFFFFF);
        QCOMPARE(rgb(img, QPoint(139, 139)), ignoreShown ? cyan : framePixel(f.frame, 139, 139) & 0xFFFFFF);
        QCOMPARE(rgb(img, QPoint(138, 139)), framePixel(f.frame, 138, 139) & 0xFFFFFF);
        // Only the regions' rectangles are marked.
        QCOMPARE(rgb(img, QPoint(158, 70)), framePixel(f.frame, 158, 70) & 0xFFFFFF);
        // The live preview of the selected region.
        QCOMPARE(rgb(img, QPoint(210, 110)), cyan);
        // (230, 110) is inside region 1 but outside its spot, so the preview covers spot pixels
        // only.
        QCOMPARE(rgb(img, QPoint(230, 110)), framePixel(f.frame, 230, 110) & 0xFFFFFF);
    }

    void zoomAndPan_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("panFirst");  // zoomed in and panned before
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("press");  // view point the zoom is centred on
        QTest::addColumn<double>("expectedZoom");
        QTest::addColumn<QPointF>("expectedOffset");
        // Zoom 1 brings back the fitted view with no offset, even after a zoom and a pan.
        QTest::newRow("1.00 after a pan: fitted") << true << true << 1.0 << QPointF(100, 100) << 1.0 << QPointF();
        QTest::newRow("2.00 about the top-left") << true << false << 2.0 << QPointF(0, 0) << 2.0 << QPointF(0, 0);
        // Zooming about a view point p keeps it in place: the offset is p * (1 - zoom), so (320,
        // 240) at zoom 2 gives (-160, -120).
        QTest::newRow("2.00 about the middle") << true << false << 2.0 << QPointF(320, 240) << 2.0 << QPointF(-160, -120);
        // A camera that is not the one shown is always drawn fitted, whatever zoom it was given.
        QTest::newRow("not the camera shown: fitted") << false << false << 2.0 << QPointF(320, 240) << 1.0 << QPointF();
    }

    void zoomAndPan()
    {
        QFETCH(bool, shown);
        QFETCH(bool, panFirst);
        QFETCH(double, zoom);
        QFETCH(QPointF, press);
        QFETCH(double, expectedZoom);
        QFETCH(QPointF, expectedOffset);

        Fixture f;
        const QSize view(2 * W, 2 * H);
        ViewZoom z;
        if (panFirst) {
            // Zoom 3 about (300, 200), then a drag that must be accepted, so the final press
            // starts from a zoomed and panned state.
            z.press(QPointF(300, 200), view, QSize(W, H));
            z.zoomTo(3.0);
            QVERIFY(z.drag(QPointF(340, 230)));
        }
        z.press(press, view, QSize(W, H));
        z.zoomTo(zoom);
        f.scene.setZoom(z);
        f.scene.shownCamera = shown;
        f.scene.pictureSource = CameraViewScene::SourceLive;
        f.scene.screenMode = ScreenMode::Monitoring;
        const QImage img = f.render(view);
        QCOMPARE(img, expectedView(f.frame, view, expectedZoom, expectedOffset));
    }

    void storedPictures_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("loaded");
        // Sources 3 and 4 draw stored record pictures; with none loaded the painter leaves the
        // image as the sentinel fill.
        QTest::newRow("OK record, nothing loaded") << 3 << false;
        QTest::newRow("NG record, nothing loaded") << 4 << false;
        QTest::newRow("OK record, loaded") << 3 << true;
        QTest::newRow("NG record, loaded") << 4 << true;
        // Source 2 draws the scene's own frame, so nothing needs loading for it.
        QTest::newRow("NG pictures in the capture buffer") << 2 << true;
    }

    void storedPictures()
    {
        QFETCH(int, source);
        QFETCH(bool, loaded);

        Fixture f;
        f.add(0, QRect(60, 60, 120, 100), DetectionSet::FnDefect);
        f.results->roiOK[0][0] = 0;
        cv::rectangle(f.results->resultImage, {80, 80}, {120, 120}, cv::Scalar(255), cv::FILLED);
        f.scene.screenMode = ScreenMode::NgAlarm;
        f.scene.pictureSource = source;
        // NG mode, phase 1 and realtime regions would add outlines and red spots to a live view;
        // the stored pictures must show none of them.
        f.scene.blinkPhase = 1;
        f.scene.realtimeRoi = true;
        const cv::Mat record = colourFrame();
        if (loaded && source != CameraViewScene::SourceNgPictures)
            f.scene.recordPicture = CameraViewPainter::frameImage(record).copy();
        const QSize view(2 * W, 2 * H);
        const QImage img = f.render(view);
        if (!loaded) {
            QImage untouched(view, QImage::Format_RGB32);
            untouched.fill(kSentinel);
            QCOMPARE(img, untouched);
            return;
        }
        // Bare: no outline, no label, no red spot.
        QCOMPARE(img, expectedView(source == CameraViewScene::SourceNgPictures ? f.frame : record, view));
    }

    void editingAids()
    {
        Fixture f;
        f.scene.pictureSource = CameraViewScene::SourceTemplate;
        f.scene.screenMode = ScreenMode::Editing;
        std::unique_ptr<ROIInterface> drawn(ROIInterface::create(ROIInterface::CircleType));
        // The circle being drawn has centre (200, 120) and radius 40, so its leftmost point is
        // (160, 120), (320, 240) in the view.
        static_cast<Circle &>(*drawn).setCircle(200, 120, 40, 0);
        f.scene.newShape = drawn.get();
        // Three points with no closing side: the side back from (130, 90) to (30, 40) would cross
        // (80, 65), which must stay plain.
        f.scene.polygon = {QPoint(30, 40), QPoint(130, 40), QPoint(130, 90)};

        const QImage img = f.render(QSize(2 * W, 2 * H));
        const QRgb magenta = rgb(QColor(Qt::magenta));
        QCOMPARE(rgb(img, QPoint(2 * 160, 2 * 120)), magenta);  // left of the circle being drawn
        QCOMPARE(rgb(img, QPoint(2 * 80, 2 * 40)), magenta);    // first side of the polygon
        QCOMPARE(rgb(img, QPoint(2 * 130, 2 * 65)), magenta);   // second side
        // The first vertex is at (60, 80) in the view; 5 pixels to its left lies the cyan ring.
        QCOMPARE(rgb(img, QPoint(2 * 30 - 5, 2 * 40)), rgb(QColor(Qt::cyan)));  // ring around the first vertex
        // Open polygon: no closing side.
        QCOMPARE(rgb(img, QPoint(2 * 80, 2 * 65)), framePixel(f.frame, 80, 65) & 0xFFFFFF);
    }

    void defectGuidesAndLegend_data()
    {
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<int>("filterSide");
        QTest::addColumn<int>("areaSide");
        // System values: filter size 12, and an alarm area of 400, whose square has a side of 20.
        QTest::newRow("system values") << false << 12 << 20;  // filterSize 12, alarmArea 400
        // The region's own: A = 24 for the filter, and C = 900, whose square has a side of 30.
        QTest::newRow("the region's own") << true << 24 << 30; // A 24, C 900
    }

    void defectGuidesAndLegend()
    {
        QFETCH(bool, showAll);
        QFETCH(int, filterSide);
        QFETCH(int, areaSide);

        Fixture f;
        const QRect r(40, 60, 200, 80);
        f.add(0, r, DetectionSet::FnDefect, 24, 25, 900);
        f.scene.pictureSource = CameraViewScene::SourceTemplate;
        f.scene.screenMode = ScreenMode::Editing;
        f.scene.showAllParams = showAll;
        f.scene.filterSize = 12;
        f.scene.alarmArea = 400;
        const QSize view(2 * W, 2 * H);
        const QImage img = f.render(view);

        // Centres in view pixels: a quarter width left and right of the region's middle.
        const QPoint leftCentre(2 * (r.x() + r.width() / 2 - r.width() / 4), 2 * (r.y() + r.height() / 2));
        const QPoint rightCentre(2 * (r.x() + r.width() / 2 + r.width() / 4), 2 * (r.y() + r.height() / 2));
        const QRgb blue = rgb(QColor(Qt::blue));
        const QRgb salmon = rgb(QColor(QStringLiteral("#E9967A")));
        // Probed in view pixels: blue just inside half a filter side from the left centre, the
        // frame two pixels beyond it.
        QCOMPARE(rgb(img, leftCentre + QPoint(filterSide / 2 - 1, 0)), blue);
        const QPoint outside = leftCentre + QPoint(filterSide / 2 + 2, 0);
        // At twice the frame size, halving a view point gives the frame pixel under it.
        QCOMPARE(rgb(img, outside), framePixel(f.frame, outside.x() / 2, outside.y() / 2) & 0xFFFFFF);
        // The salmon square is probed below the right centre, half a side down and then just
        // beyond it.
        QCOMPARE(rgb(img, rightCentre + QPoint(0, areaSide / 2 - 1)), salmon);
        const QPoint below = rightCentre + QPoint(0, areaSide / 2 + 2);
        QCOMPARE(rgb(img, below), framePixel(f.frame, below.x() / 2, below.y() / 2) & 0xFFFFFF);

        // Legend squares at the bottom left.
        QCOMPARE(rgb(img, QPoint(172, view.height() - 68)), blue);
        QCOMPARE(rgb(img, QPoint(172, view.height() - 28)), salmon);
    }
};

QTEST_MAIN(TestCameraViewPainter)
#include "tst_cameraviewpainter.moc"
