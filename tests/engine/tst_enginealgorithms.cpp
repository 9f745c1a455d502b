// The algorithms on their own: colour conversion, the defect model's band and nearest-template
// modes, the similarity score, the grey range and the region measurement; the run's own
// passes against OpenCV's functions on random images.

#include "engine/colorconverter.h"
#include "engine/defectmodel.h"
#include "engine/regionalgorithms.h"
#include "engine/similaritymodel.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

namespace {

// Uniform single-channel image; 40 x 30 is the size every model in these tests is set up with.
cv::Mat flat(int value, int w = 40, int h = 30)
{
    return cv::Mat(h, w, CV_8UC1, cv::Scalar(value));
}

// Mask of 255 everywhere, so every pixel lies inside it.
cv::Mat fullMask(int w = 40, int h = 30)
{
    return cv::Mat(h, w, CV_8UC1, cv::Scalar(255));
}

// Trains in the order the tests always use: reset, init with the mask's size, one addSample per
// image, then finalise with tolerance s and k. Each sample must therefore have the mask's size.
// The returned Mat is empty.
cv::Mat train(DefectModel &m, const std::vector<cv::Mat> &samples, int s, int k,
              const cv::Mat &mask = fullMask())
{
    m.reset();
    m.init(mask.cols, mask.rows, mask);
    for (const cv::Mat &sample : samples)
        m.addSample(sample);
    m.finalise(s, k, 100, 150);
    return cv::Mat();
}

// Counts the pixels that detect marks in S, that is, the pixels judged to differ from the model.
int differing(DefectModel &m, const cv::Mat &cut)
{
    cv::Mat S;
    m.detect(cut, S);
    return cv::countNonZero(S);
}

// Each pixel's value is x * 5 + y. The largest, at x 39 and y 29, is 195 + 29 = 224, so no value
// wraps and the image has texture throughout.
cv::Mat gradient(int w = 40, int h = 30)
{
    cv::Mat g(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.at<uchar>(y, x) = uchar(x * 5 + y);
    return g;
}

} // namespace

class TestAlgorithms : public QObject {
    Q_OBJECT
private slots:
    void colourPixels_data();
    void colourPixels();
    void colourFrame();
    void oneTemplateToleratesEdges();
    void bandWidths_data();
    void bandWidths();
    void nearestTemplate();
    void outsideMaskNeverDiffers();
    void untrainedFindsNothing();
    void similarity_data();
    void similarity();
    void similarityEmptyMask();
    void greyRange_data();
    void greyRange();
    void measureCapsBoxes();
    void filterAndMeasureMatchOpenCV_data();
    void filterAndMeasureMatchOpenCV();
    void passesMatchOpenCV_data();
    void passesMatchOpenCV();
};

void TestAlgorithms::colourPixels_data()
{
    QTest::addColumn<int>("b0");
    QTest::addColumn<int>("b1");
    QTest::addColumn<int>("b2");
    QTest::addColumn<int>("grey");
    QTest::addColumn<int>("hue");
    // The grey weights of a single full channel are 76, 149 and 29. They sum to 254, so white maps
    // to 254, not 255.
    QTest::newRow("white") << 255 << 255 << 255 << 254 << 0;
    QTest::newRow("black") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("b0 only") << 255 << 0 << 0 << 76 << 0;
    // A full b1 alone gives hue 85 and a full b2 alone gives 170, a third and two thirds of 255.
    QTest::newRow("b1 only") << 0 << 255 << 0 << 149 << 85;
    QTest::newRow("b2 only") << 0 << 0 << 255 << 29 << 170;
    // b0 maximum with b1 < b2: (0 - 128) / 255 + 6 = 5.498 -> 233.
    QTest::newRow("b0 max, b1 < b2") << 255 << 0 << 128 << 90 << 233;
    // b1 maximum: (b2 - b0) / delta + 2 = (50 - 10) / 190 + 2 -> 93.
    QTest::newRow("b1 max") << 10 << 200 << 50 << 126 << 93;
}

void TestAlgorithms::colourPixels()
{
    QFETCH(int, b0);
    QFETCH(int, b1);
    QFETCH(int, b2);
    QFETCH(int, grey);
    QFETCH(int, hue);
    QCOMPARE(int(ColorConverter::greyOf(uchar(b0), uchar(b1), uchar(b2))), grey);
    QCOMPARE(int(ColorConverter::hueOf(uchar(b0), uchar(b1), uchar(b2))), hue);
}

void TestAlgorithms::colourFrame()
{
    // Every colour: the frame conversion equals the per-pixel formula.
    cv::Mat bgra(256, 256, CV_8UC4), grey, hue;
    // With x giving b0, y giving b1 and this loop giving b2, all 2^24 colours are checked.
    for (int b2 = 0; b2 < 256; ++b2) {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                bgra.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(x), uchar(y), uchar(b2), 0);
        // The flag picks the channel: true gives grey, false gives hue.
        ColorConverter::toGrey8(bgra, grey, true);
        ColorConverter::toGrey8(bgra, hue, false);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Stops at the first pixel where the frame conversion and the per-pixel functions
                // disagree, and names its colour.
                if (grey.at<uchar>(y, x) != ColorConverter::greyOf(uchar(x), uchar(y), uchar(b2)) ||
                    hue.at<uchar>(y, x) != ColorConverter::hueOf(uchar(x), uchar(y), uchar(b2)))
                    QFAIL(qPrintable(QStringLiteral("pixel %1 %2 %3").arg(x).arg(y).arg(b2)));
            }
    }
}

void TestAlgorithms::oneTemplateToleratesEdges()
{
    // One template, k = 0: pixels away from edges tolerate +-s, pixels on the dilated edges
    // tolerate everything.
    cv::Mat t = flat(100);
    cv::rectangle(t, cv::Rect(10, 10, 20, 10), cv::Scalar(200), cv::FILLED);
    DefectModel m;
    train(m, {t}, 20, 0);
    QVERIFY(m.trained());
    QCOMPARE(m.mode(), 0);
    // The flat background is 100 and s is 20, so the band is 100 - 20 .. 100 + 20 = 80..120.
    QCOMPARE(m.low().at<uchar>(2, 2), uchar(80));
    QCOMPARE(m.high().at<uchar>(2, 2), uchar(120));
    // On the block's top edge (row 9 or 10, whichever the edge map marks) the band is 0..255.
    int edgeRow = -1;
    // The block starts at row 10. This searches rows 8 to 11 in column 15 for a band of 0..255 and
    // keeps the last row that has one.
    for (int y = 8; y <= 11; ++y)
        if (m.low().at<uchar>(y, 15) == 0 && m.high().at<uchar>(y, 15) == 255)
            edgeRow = y;
    QVERIFY(edgeRow >= 9 && edgeRow <= 10);
    cv::Mat frame = t.clone();
    // 121 is one above the band's top of 120, so it must be flagged.
    frame.at<uchar>(2, 2) = 121;
    // 0 lies far outside the plain band, yet it lies on the edge where everything is tolerated.
    // The count below therefore stays at 1.
    frame.at<uchar>(edgeRow, 15) = 0;
    cv::Mat S;
    m.detect(frame, S);
    QCOMPARE(cv::countNonZero(S), 1);
    QCOMPARE(S.at<uchar>(2, 2), uchar(255));
    QCOMPARE(m.sampleCount(), 0);  // band mode keeps no samples
}

void TestAlgorithms::bandWidths_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // Two identical samples of 100 with s = 10 give 90..110.
    QTest::newRow("identical, k = 3: mean +- s") << 3 << 10 << 100 << 100 << 90 << 110;
    QTest::newRow("k = 0: min - s .. max + s") << 0 << 10 << 90 << 130 << 80 << 140;
    // 10 - 30 = -20 is clipped to 0, and 240 + 30 = 270 is clipped to 255.
    QTest::newRow("k = 0 clipped") << 0 << 30 << 10 << 240 << 0 << 255;
    // mean 110, spread 20: o = max(2 x 20, 5) = 40 (k = 2).
    QTest::newRow("k = 2: mean +- k x spread") << 2 << 5 << 90 << 130 << 70 << 150;
    // No spread and no tolerance collapse the band to the single value 77.
    QTest::newRow("s = 0, zero spread: exact") << 1 << 0 << 77 << 77 << 77 << 77;
}

void TestAlgorithms::bandWidths()
{
    QFETCH(int, k);
    QFETCH(int, s);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, low);
    QFETCH(int, high);
    DefectModel m;
    train(m, {flat(a), flat(b)}, s, k);
    QCOMPARE(int(m.low().at<uchar>(5, 5)), low);
    QCOMPARE(int(m.high().at<uchar>(5, 5)), high);
    // Both bounds are inclusive: low and high pass, and one step beyond either one flags all 40 x
    // 30 pixels.
    QCOMPARE(differing(m, flat(low)), 0);
    // The outer checks are skipped when the bound is 0 or 255, because no grey level lies beyond
    // it.
    if (low > 0)
        QCOMPARE(differing(m, flat(low - 1)), 40 * 30);
    if (high < 255)
        QCOMPARE(differing(m, flat(high + 1)), 40 * 30);
    QCOMPARE(differing(m, flat(high)), 0);
}

void TestAlgorithms::nearestTemplate()
{
    // k = 4: S is the difference image against the template that differs in fewest pixels.
    cv::Mat t1 = flat(100), t2 = flat(100), t3 = flat(100);
    // Against a flat 100 frame, t1 differs in 20 x 30 = 600 pixels and t3 in 10 x 30 = 300, since
    // 0 is more than 15 below 100. t2 differs in only 5 x 5 = 25 pixels, so t2 must be the nearest
    // template.
    t1(cv::Rect(0, 0, 20, 30)).setTo(200);
    t2(cv::Rect(0, 0, 5, 5)).setTo(200);
    t3(cv::Rect(30, 0, 10, 30)).setTo(0);
    DefectModel m;
    train(m, {t1, t2, t3}, 15, 4);
    QCOMPARE(m.mode(), 2);
    QCOMPARE(m.tolerance(), 15);
    QCOMPARE(m.sampleCount(), 3);
    cv::Mat frame = flat(100);
    // 110 lies within 15 of every template's 100 at this pixel, so it adds no flagged pixel.
    frame.at<uchar>(20, 20) = 110;  // within the tolerance
    cv::Mat S;
    m.detect(frame, S);
    QCOMPARE(cv::countNonZero(S), 25);  // against t2
    QCOMPARE(S.at<uchar>(2, 2), uchar(255));
}

void TestAlgorithms::outsideMaskNeverDiffers()
{
    cv::Mat mask = fullMask();
    // Only the left 20 columns lie outside the mask.
    mask(cv::Rect(0, 0, 20, 30)).setTo(0);
    // Repeats the check for each k value with the same samples.
    for (int k : {0, 3, 4}) {
        DefectModel m;
        train(m, {flat(100), flat(100)}, 10, k, mask);
        cv::Mat S;
        // 250 lies beyond 100 + 10 everywhere. Only the 20 x 30 = 600 pixels inside the mask may
        // be flagged, and none of them in the left half.
        m.detect(flat(250), S);
        QCOMPARE(cv::countNonZero(S), 20 * 30);
        QCOMPARE(cv::countNonZero(S(cv::Rect(0, 0, 20, 30))), 0);
    }
}

void TestAlgorithms::untrainedFindsNothing()
{
    DefectModel m;
    m.reset();
    m.init(40, 30, fullMask());
    // finalise is called here with two arguments, so the other two take their defaults.
    m.finalise(10, 3);  // no sample: stays untrained
    QVERIFY(!m.trained());
    // An untrained model flags nothing, even for a frame far from any sample.
    QCOMPARE(differing(m, flat(0)), 0);
}

void TestAlgorithms::similarity_data()
{
    QTest::addColumn<QString>("templateKind");
    QTest::addColumn<QString>("cutKind");
    QTest::addColumn<float>("score");
    // A flat template against a flat cut scores 100, while a flat template against a textured cut
    // scores 0.
    QTest::newRow("flat, flat") << "flat" << "flat" << 100.0f;
    QTest::newRow("flat template, textured cut") << "flat" << "gradient" << 0.0f;
    QTest::newRow("identical") << "gradient" << "gradient" << 100.0f;
    // Adding a constant does not change the score. An inverted copy scores 0, not a negative
    // value.
    QTest::newRow("brighter copy") << "gradient" << "gradient+20" << 100.0f;
    QTest::newRow("negative") << "gradient" << "negative" << 0.0f;
}

void TestAlgorithms::similarity()
{
    QFETCH(QString, templateKind);
    QFETCH(QString, cutKind);
    QFETCH(float, score);
    auto make = [](const QString &kind) {
        if (kind == "flat")
            return flat(120);
        cv::Mat g = gradient();
        if (kind == "gradient+20")
            return cv::Mat(g + 20);
        if (kind == "negative")
            return cv::Mat(255 - g);
        return g;
    };
    SimilarityModel m;
    m.reset();
    m.init(40, 30, fullMask());
    m.addSample(make(templateKind));
    m.finalise();
    QCOMPARE(m.vectorCount(), 1);
    QCOMPARE(m.score(make(cutKind)), score);
}

void TestAlgorithms::similarityEmptyMask()
{
    SimilarityModel m;
    m.reset();
    // A mask of zeros leaves no pixel inside it. The vector length is then 0 and the score is 0.
    m.init(40, 30, flat(0));
    m.addSample(gradient());
    m.finalise();
    QCOMPARE(m.vectorLength(), 0);
    QCOMPARE(m.score(gradient()), 0.0f);
    SimilarityModel untrained;
    // A model that was never initialised or trained also scores 0.
    QCOMPARE(untrained.score(gradient()), 0.0f);
    // The best of several templates counts; a partial mask uses only its pixels.
    cv::Mat half = fullMask();
    half(cv::Rect(20, 0, 20, 30)).setTo(0);
    SimilarityModel two;
    two.reset();
    two.init(40, 30, half);
    // The inverted template scores 0, so the 100 below must come from the second template.
    two.addSample(255 - gradient());
    cv::Mat t = gradient();
    // Zeroing the right half changes only pixels outside the mask, so the second template matches
    // the gradient exactly over the mask.
    t(cv::Rect(20, 0, 20, 30)).setTo(0);  // differs only outside the mask
    two.addSample(t);
    two.finalise();
    QCOMPARE(two.score(gradient()), 100.0f);
    // The arguments are sum x, sum x², sum y, sum y², sum xy and n, as in passesMatchOpenCV: 6,
    // 14, 6, 14, 14 and 3 for 1, 2, 3. Perfect agreement gives r = 1.
    const double r = SimilarityModel::correlation(6, 14, 6, 14, 14, 3);  // x = y = 1, 2, 3
    QCOMPARE(r, 1.0);
}

void TestAlgorithms::greyRange_data()
{
    QTest::addColumn<int>("lo");
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("count");
    // Row of grey levels 0..255 (one pixel each).
    QTest::newRow("inclusive bounds") << 40 << 200 << 161;
    QTest::newRow("black only") << 0 << 0 << 1;
    QTest::newRow("white from 200") << 200 << 255 << 56;
    // When lo is above hi, no value passes.
    QTest::newRow("empty when reversed") << 200 << 40 << 0;
}

void TestAlgorithms::greyRange()
{
    QFETCH(int, lo);
    QFETCH(int, hi);
    QFETCH(int, count);
    cv::Mat row(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        row.at<uchar>(0, i) = uchar(i);
    cv::Mat out;
    RegionAlgorithms::greyRange(row, lo, hi, out);
    QCOMPARE(cv::countNonZero(out), count);
    cv::Mat mask(1, 256, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(0, 0, 128, 1)).setTo(255);
    // The full range 0..255 keeps only the 128 columns the mask marks.
    RegionAlgorithms::greyRange(row, 0, 255, out, mask);
    QCOMPARE(cv::countNonZero(out), 128);
}

void TestAlgorithms::measureCapsBoxes()
{
    cv::Mat image(200, 300, CV_8UC1, cv::Scalar(0));
    // 15 squares per row, 10 rows, on a pitch of 19. The last square ends at x 5 + 14 * 19 + 4 =
    // 280 and y 5 + 9 * 19 + 4 = 180, inside 300 x 200.
    for (int i = 0; i < 150; ++i)
        image(cv::Rect(5 + (i % 15) * 19, 5 + (i / 15) * 19, 4, 4)).setTo(255);
    RegionAlgorithms::Work work;
    RegionAlgorithms::Box boxes[RegionAlgorithms::kMaxBoxes];
    // The offset is added to every box, so box corners are in the larger image's coordinates.
    const auto m = RegionAlgorithms::measure(image, cv::Point(1000, 2000), boxes, work);
    QCOMPARE(m.contours, 150);
    // All 150 contours are counted and added to the area, but only 99 boxes are filled.
    QCOMPARE(m.boxCount, 99);
    QCOMPARE(m.area, 150 * 9);  // a 4 x 4 square's contour encloses 3 x 3
    for (const auto &b : boxes) {
        // Each left and top edge lies at the square's position plus the offset (1005, 2005) plus a
        // multiple of 19. Right and bottom are exclusive, so the difference is 4.
        QCOMPARE((b.left - 1005) % 19, 0);
        QCOMPARE((b.top - 2005) % 19, 0);
        QCOMPARE(b.right - b.left, 4);
        QCOMPARE(b.bottom - b.top, 4);
    }
    // A 1 x 1 opening changes nothing; a 5 x 5 one removes 4 x 4 squares.
    cv::Mat out;
    // An opening of size 1 keeps all 150 x 16 = 2400 pixels.
    RegionAlgorithms::open(image, out, 1, work);
    QCOMPARE(cv::countNonZero(out), 150 * 16);
    RegionAlgorithms::open(image, out, 5, work);
    QCOMPARE(cv::countNonZero(out), 0);
}

namespace {

// What the run computed before it had passes of its own: cv::dilate / cv::erode with the
// elliptic kernel, then cv::findContours, cv::contourArea and cv::boundingRect.
struct Reference {
    cv::Mat image;
    int area = 0, contours = 0;
    std::vector<cv::Rect> boxes;
};

// A size of 0 or 1 skips that step. A closing runs as dilate then erode and comes before the
// opening, which runs as erode then dilate. Both use an elliptic kernel of that size.
Reference openCvFilter(const cv::Mat &src, int closeSize, int openSize)
{
    Reference r;
    cv::Mat a = src.clone(), b;
    auto kernel = [](int size) { return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size)); };
    if (closeSize > 1) {
        cv::dilate(a, b, kernel(closeSize));
        cv::erode(b, a, kernel(closeSize));
    }
    if (openSize > 1) {
        cv::erode(a, b, kernel(openSize));
        cv::dilate(b, a, kernel(openSize));
    }
    r.image = a;
    std::vector<std::vector<cv::Point>> contours;
    // RETR_EXTERNAL takes outer contours only, so holes in rings add neither a contour nor a box.
    cv::findContours(a, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    double area = 0;
    for (const auto &c : contours) {
        // The running total is truncated after each contour, so fractions are dropped at every
        // step, not once at the end.
        area = std::trunc(area + cv::contourArea(c));
        // Boxes are kept only for the first kMaxBoxes contours. The area and the count still cover
        // every contour.
        if (r.boxes.size() < size_t(RegionAlgorithms::kMaxBoxes))
            r.boxes.push_back(cv::boundingRect(c));
    }
    r.area = int(area);
    r.contours = int(contours.size());
    return r;
}

// Blobs, lines, rings, single pixels and speckle, touching the borders or not; non-zero
// pixels are 255 or, now and then, another value.
cv::Mat randomTwoLevel(cv::RNG &rng, int w, int h)
{
    cv::Mat image(h, w, CV_8UC1, cv::Scalar(0));
    const int shapes = rng.uniform(0, 12);
    for (int i = 0; i < shapes; ++i) {
        // Centres reach 5 pixels beyond each side, so shapes cross or touch the borders.
        const cv::Point c(rng.uniform(-5, w + 5), rng.uniform(-5, h + 5));
        // One shape in eight has a random value from 1 to 254 instead of 255.
        const int v = rng.uniform(0, 8) == 0 ? rng.uniform(1, 255) : 255;
        switch (rng.uniform(0, 5)) {
        case 0: cv::circle(image, c, rng.uniform(0, 20), cv::Scalar(v), cv::FILLED); break;
        case 1: cv::circle(image, c, rng.uniform(2, 20), cv::Scalar(v), rng.uniform(1, 3)); break;
        case 2: cv::line(image, c, c + cv::Point(rng.uniform(-30, 30), rng.uniform(-30, 30)), cv::Scalar(v), 1); break;
        case 3: cv::rectangle(image, cv::Rect(c.x, c.y, rng.uniform(1, 30), rng.uniform(1, 30)), cv::Scalar(v), cv::FILLED); break;
        // The single pixel is clamped into the image, so an off-image centre lands on the border.
        default: image.at<uchar>(std::clamp(c.y, 0, h - 1), std::clamp(c.x, 0, w - 1)) = uchar(v); break;
        }
    }
    // In one round in three, speckle sets each pixel to 255 where the noise exceeds a threshold
    // between 150 and 249.
    if (rng.uniform(0, 3) == 0) {
        cv::Mat noise(h, w, CV_8UC1);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
        image.setTo(255, noise > rng.uniform(150, 250));
    }
    return image;
}

} // namespace

void TestAlgorithms::filterAndMeasureMatchOpenCV_data()
{
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 6; ++seed)
        QTest::addRow("seed %d", seed) << seed;
}

// Random two-level images of many sizes (narrower and wider than a vector block), in the
// middle of a larger image (as a region's rectangle in a frame): the opening (after the white
// count's closing) and the measure give exactly what OpenCV gives.
void TestAlgorithms::filterAndMeasureMatchOpenCV()
{
    QFETCH(int, seed);
    // A fixed seed makes each data row replay the same 150 rounds.
    cv::RNG rng{uint64(seed)};
    RegionAlgorithms::Work work;
    for (int round = 0; round < 150; ++round) {
        const int w = rng.uniform(1, 120), h = rng.uniform(1, 90);
        const cv::Mat src = randomTwoLevel(rng, w, h);
        // A closing runs in about one round in three, with size 1..7. The opening size is always
        // 1..9, and 1 means no opening.
        const int closeSize = rng.uniform(0, 3) == 0 ? rng.uniform(1, 8) : 0;
        const int openSize = rng.uniform(1, 10);
        const Reference expected = openCvFilter(src, closeSize, openSize);

        // The region's rectangle in a larger result image that holds something else around it.
        cv::Mat result(h + 6, w + 9, CV_8UC1, cv::Scalar(77));
        // out sits 3 rows and 4 columns into a frame of 77s. The checks below make sure the filter
        // writes nothing outside out.
        cv::Mat out = result(cv::Rect(4, 3, w, h));
        const cv::Rect win = RegionAlgorithms::filter(src, out, closeSize, openSize, work, true);
        const QByteArray what = QStringLiteral("round %1: %2 x %3, closing %4, opening %5")
                                    .arg(round).arg(w).arg(h).arg(closeSize).arg(openSize).toUtf8();
        QVERIFY2(cv::countNonZero(out != expected.image) == 0, what.constData());
        QVERIFY2(cv::countNonZero(result.row(0) != 77) == 0, what.constData());
        QVERIFY2(cv::countNonZero(result.col(w + 8) != 77) == 0, what.constData());
        // If the expected output has any non-zero pixel, the returned window must contain all of
        // them.
        QVERIFY2(cv::countNonZero(expected.image) == 0 || (win & cv::boundingRect(expected.image)) == cv::boundingRect(expected.image),
                 what.constData());

        RegionAlgorithms::Box boxes[RegionAlgorithms::kMaxBoxes];
        // The offset changes each round, so a wrong offset cannot pass by chance.
        const cv::Point offset(1000 + round, 2000);
        const RegionAlgorithms::Measure m = RegionAlgorithms::measure(out, offset, boxes, work);
        QVERIFY2(m.area == expected.area, what.constData());
        QVERIFY2(m.contours == expected.contours, what.constData());
        QVERIFY2(m.boxCount == int(expected.boxes.size()), what.constData());
        for (int i = 0; i < m.boxCount; ++i) {
            const cv::Rect &e = expected.boxes[size_t(i)];
            // Box right and bottom are exclusive: x + width and y + height, plus the offset.
            QVERIFY2(boxes[i].left == e.x + offset.x && boxes[i].top == e.y + offset.y &&
                         boxes[i].right == e.x + e.width + offset.x && boxes[i].bottom == e.y + e.height + offset.y,
                     what.constData());
        }
        // The same measure on the window the filter returned, placed by its corner.
        if (!win.empty()) {
            const cv::Rect all(0, 0, win.width, win.height);
            const RegionAlgorithms::Measure inWin =
                RegionAlgorithms::measure(out(win), offset + win.tl(), boxes, work, &all);
            QVERIFY2(inWin.area == m.area && inWin.contours == m.contours, what.constData());
            if (inWin.boxCount > 0)
                QVERIFY2(boxes[0].left == expected.boxes[0].x + offset.x, what.constData());
        }
    }
}

void TestAlgorithms::passesMatchOpenCV_data()
{
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 3; ++seed)
        QTest::addRow("seed %d", seed) << seed;
}

// The grey range with two masks, the defect band and the similarity score over rows cut from a
// wide frame, of widths around the vector blocks: the same as inRange / bitwise_and, the band
// through inRange, and the score from cv::sum and Mat::dot.
void TestAlgorithms::passesMatchOpenCV()
{
    QFETCH(int, seed);
    // The seed is scaled by 31 so this test's random streams differ from
    // filterAndMeasureMatchOpenCV's.
    cv::RNG rng{uint64(seed) * 31};
    cv::Mat frame(300, 700, CV_8UC1);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    RegionAlgorithms::Work work;
    for (int round = 0; round < 120; ++round) {
        const int w = rng.uniform(1, 140), h = rng.uniform(1, 60);
        // The rectangle always fits, since its corner is drawn from 0 to the frame size minus w or
        // h.
        const cv::Rect r(rng.uniform(0, frame.cols - w), rng.uniform(0, frame.rows - h), w, h);
        const cv::Mat patch = frame(r);
        const QByteArray what = QStringLiteral("round %1: %2 x %3").arg(round).arg(w).arg(h).toUtf8();

        cv::Mat m1(h, w, CV_8UC1), m2(h, w, CV_8UC1);
        rng.fill(m1, cv::RNG::UNIFORM, 0, 256);
        // Values 60..100 stay as they are. The comparison with bitwise_and therefore also demands
        // that a mask byte which is not 255 passes through unchanged.
        m1.setTo(255, m1 > 100);
        m1.setTo(0, m1 < 60);
        // m2 is 0 or 255 per pixel.
        rng.fill(m2, cv::RNG::UNIFORM, 0, 2);
        m2 *= 255;
        // lo and hi are drawn independently, so empty ranges with lo > hi occur too.
        const int lo = rng.uniform(0, 256), hi = rng.uniform(0, 256);
        cv::Mat expected, mine;
        cv::inRange(patch, cv::Scalar(lo), cv::Scalar(hi), expected);
        cv::bitwise_and(expected, m1, expected);
        cv::bitwise_and(expected, m2, expected);
        cv::Rect bounds;
        // greyRange must report whether any pixel passed and, when one did, its bounding
        // rectangle.
        const bool any = RegionAlgorithms::greyRange(patch, lo, hi, mine, m1, m2, &work, &bounds);
        QVERIFY2(cv::countNonZero(mine != expected) == 0, what.constData());
        QVERIFY2(any == (cv::countNonZero(expected) > 0), what.constData());
        if (any)
            QVERIFY2(bounds == cv::boundingRect(expected), what.constData());

        // Defect band from two random templates.
        cv::Mat t1 = frame(cv::Rect(frame.cols - w, frame.rows - h, w, h)).clone(), t2;
        cv::add(t1, cv::Scalar(rng.uniform(0, 30)), t2);
        cv::Mat mask(h, w, CV_8UC1, cv::Scalar(255));
        // The top-left quarter is masked out only when both sides exceed 2.
        if (w > 2 && h > 2)
            mask(cv::Rect(0, 0, w / 2, h / 2)).setTo(0);
        DefectModel model;
        // k is 0..3 and s is 0..39.
        train(model, {t1, t2}, rng.uniform(0, 40), rng.uniform(0, 4), mask);
        cv::Mat S;
        const bool differs = model.detect(patch, S, &work, &bounds);
        cv::Mat inside, open = model.high().clone(), openLow = model.low().clone();
        // Outside the mask the band is opened to 0..255, so those pixels always count as inside. S
        // must be exactly the complement of inRange over the band.
        open.setTo(255, mask == 0);
        openLow.setTo(0, mask == 0);
        cv::inRange(patch, openLow, open, inside);
        QVERIFY2(cv::countNonZero(S != ~inside) == 0, what.constData());
        QVERIFY2(differs == (cv::countNonZero(S) > 0), what.constData());
        if (differs)
            QVERIFY2(bounds == cv::boundingRect(S), what.constData());

        // Similarity against two templates over the mask.
        SimilarityModel similarity;
        similarity.reset();
        similarity.init(w, h, mask);
        similarity.addSample(t1);
        similarity.addSample(t2);
        similarity.finalise();
        // Pixels outside the mask are zeroed in y and in both templates, so they add nothing to
        // the sums, while n counts only the pixels inside the mask.
        cv::Mat y = cv::Mat::zeros(h, w, CV_8UC1), x1 = y.clone(), x2 = y.clone();
        patch.copyTo(y, mask);
        t1.copyTo(x1, mask);
        t2.copyTo(x2, mask);
        const double n = cv::countNonZero(mask);
        // best starts at 0, so a negative correlation scores 0.
        double best = 0;
        for (const cv::Mat &x : {x1, x2})
            best = std::max(best, SimilarityModel::correlation(cv::sum(x)[0], x.dot(x), cv::sum(y)[0],
                                                               y.dot(y), x.dot(y), n));
        // The score must equal 100 times the best correlation exactly, as a float.
        QVERIFY2(similarity.score(patch) == float(100.0 * best), what.constData());
    }
}

QTEST_GUILESS_MAIN(TestAlgorithms)
#include "tst_enginealgorithms.moc"
