// Template library: BMP files, loading with the synthetic slot 0, resample, adding with the
// slot chosen by file age, deleting, ignore images, the NG ring and the memory held.

#include "engine/bmpfile.h"
#include "engine/enginetexts.h"
#include "engine/templatelibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <sys/stat.h>

namespace {

// A uniform random image in [seed, seed + 100) for each channel. The RNG state comes from the
// seed, so the same seed always gives the same pixels.
cv::Mat pattern(int w, int h, int seed, int type = CV_8UC1)
{
    cv::Mat m(h, w, type);
    cv::RNG rng(uint64(seed) + 1);
    rng.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(seed), cv::Scalar::all(seed + 100));
    return m;
}

// Moves the file's modification time back. A failed QVERIFY here returns from this helper only.
void setAge(const QString &path, int secondsAgo)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                          QFileDevice::FileModificationTime));
}

} // namespace

class TestTemplateLibrary : public QObject {
    Q_OBJECT
private slots:
    void bmpRoundTrip_data();
    void bmpRoundTrip();
    void bmpIsReadableElsewhere();
    void loadValidatesAndSynthesises();
    void resampleWritesSlotZero();
    void addTakesFirstFreeSlot();
    void addWhenFullReplacesOldestFile_data();
    void addWhenFullReplacesOldestFile();
    void addRefusedWithOneSlot();
    void deleteTemplates();
    void ngRing();
    void memoryHoldsOnlyValidTemplates();
};

void TestTemplateLibrary::bmpRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    // A 37-byte grey row is not a multiple of 4, so the file's rows carry padding. read reports
    // the bit depth, 8 or 32.
    QTest::newRow("grey, padded rows") << int(CV_8UC1) << 37 << 8;
    QTest::newRow("colour") << int(CV_8UC4) << 37 << 32;
}

void TestTemplateLibrary::bmpRoundTrip()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, depth);
    QTemporaryDir dir;
    const cv::Mat image = pattern(width, 23, 10, type);
    const QString path = dir.filePath("t.bmp");
    QVERIFY(BmpFile::write(path, image));
    cv::Mat back;
    int got = 0;
    QVERIFY(BmpFile::read(path, back, &got));
    QCOMPARE(got, depth);
    QCOMPARE(back.type(), type);
    QCOMPARE(cv::norm(image, back, cv::NORM_INF), 0.0);
    // Cut to 100 bytes, the file can no longer be read.
    QFile::resize(path, 100);
    QVERIFY(!BmpFile::read(path, back));
}

void TestTemplateLibrary::bmpIsReadableElsewhere()
{
    // The grey file carries the grey colour table: another reader sees the same grey levels.
    QTemporaryDir dir;
    cv::Mat image(4, 5, CV_8UC1);
    for (int i = 0; i < 20; ++i)
        image.data[i] = uchar(i * 12);
    QVERIFY(BmpFile::write(dir.filePath("g.bmp"), image));
    QImage q(dir.filePath("g.bmp"));
    QCOMPARE(q.format(), QImage::Format_Indexed8);
    QCOMPARE(q.colorCount(), 256);
    // Pixel (3, 2) is byte 2 * 5 + 3 = 13 of the row-major data, so it holds 13 * 12 = 156.
    QCOMPARE(qGray(q.pixel(3, 2)), 13 * 12);
    QCOMPARE(q.color(200), qRgb(200, 200, 200));

    cv::Mat colour(2, 2, CV_8UC4, cv::Scalar(10, 20, 30, 0));  // b, g, r, 0
    QVERIFY(BmpFile::write(dir.filePath("c.bmp"), colour));
    QImage c(dir.filePath("c.bmp"));
    QCOMPARE(c.depth(), 32);
    QCOMPARE(QColor(c.pixel(1, 1)), QColor(30, 20, 10));
    // A 24-bit file is not a template of either camera kind.
    QVERIFY(QImage(5, 5, QImage::Format_RGB888).save(dir.filePath("24.bmp")));
    cv::Mat out;
    int depth = 0;
    // The 24-bit file is refused, but its depth is still reported.
    QVERIFY(!BmpFile::read(dir.filePath("24.bmp"), out, &depth));
    QCOMPARE(depth, 24);
}

void TestTemplateLibrary::loadValidatesAndSynthesises()
{
    QTemporaryDir dir;
    // The fifth argument is the slot count and the fourth chooses a colour camera. Step 0 gets:
    // slot 1 a pipe, slot 2 valid, slot 3 the wrong size, slot 4 the wrong depth, and slot 0 no
    // file.
    TemplateLibrary lib(1, 64, 48, false, 5, dir.path());
    QDir().mkpath(lib.folder(0));
    QCOMPARE(lib.folder(0), dir.filePath("cammer21"));
    QVERIFY(BmpFile::write(lib.templatePath(0, 2), pattern(64, 48, 1)));
    QVERIFY(BmpFile::write(lib.templatePath(0, 3), pattern(32, 48, 1)));            // wrong size
    QVERIFY(BmpFile::write(lib.templatePath(0, 4), pattern(64, 48, 1, CV_8UC4)));   // wrong depth
    // A pipe in a template's place is refused, never waited on.
    QCOMPARE(::mkfifo(QFile::encodeName(lib.templatePath(0, 1)).constData(), 0600), 0);
    cv::Mat ignore(48, 64, CV_8UC1, cv::Scalar(0));
    ignore(cv::Rect(5, 5, 4, 4)).setTo(255);
    QVERIFY(BmpFile::write(lib.ignorePath(0), ignore));
    // load(2) reads steps 0 and 1. Step 1 has no folder at all.
    lib.load(2);

    // The count is the valid slots: the synthetic slot 0 and slot 2.
    QCOMPARE(lib.templateCount(0), 2);
    QVERIFY(lib.isValid(0, 0));
    QVERIFY(!lib.isValid(0, 1));
    QVERIFY(lib.isValid(0, 2));
    QVERIFY(!lib.isValid(0, 3));
    QVERIFY(!lib.isValid(0, 4));
    QVERIFY(lib.image(0, 3).empty());
    // Synthetic slot 0: 255 for 16 <= x <= 48 and 12 <= y <= 36.
    const cv::Mat &synthetic = lib.image(0, 0);
    QCOMPARE(synthetic.at<uchar>(12, 16), uchar(255));
    QCOMPARE(synthetic.at<uchar>(36, 48), uchar(255));
    QCOMPARE(synthetic.at<uchar>(11, 16), uchar(0));
    QCOMPARE(synthetic.at<uchar>(36, 49), uchar(0));
    QCOMPARE(cv::countNonZero(synthetic), 33 * 25);
    QCOMPARE(cv::countNonZero(lib.ignoreImage(0)), 16);
    // A camera with no files: one valid (synthetic) template in every loaded step.
    QCOMPARE(lib.templateCount(1), 1);
    QVERIFY(lib.ignoreImage(1).empty());
    QCOMPARE(lib.templateCount(2), 0);
}

void TestTemplateLibrary::resampleWritesSlotZero()
{
    QTemporaryDir dir;
    // This library is for a colour camera, so only a four-channel frame is accepted.
    TemplateLibrary lib(0, 64, 48, true, 5, dir.path());
    lib.load(2);
    const cv::Mat frame = pattern(64, 48, 50, CV_8UC4);
    QVERIFY(lib.resample(1, frame));
    QVERIFY(!lib.resample(1, pattern(64, 48, 50)));  // grey frame for a colour camera
    // A second library on the same folder proves that resample wrote slot 0 to disk unchanged.
    TemplateLibrary again(0, 64, 48, true, 5, dir.path());
    again.load(2);
    QCOMPARE(cv::norm(again.image(1, 0), frame, cv::NORM_INF), 0.0);
    QCOMPARE(again.templateCount(1), 1);
}

void TestTemplateLibrary::addTakesFirstFreeSlot()
{
    QTemporaryDir dir;
    TemplateLibrary lib(0, 64, 48, false, 5, dir.path());
    lib.load(2);
    // The first add takes slot 1, since slot 0 is not a free slot.
    QCOMPARE(lib.addTemplate(0, pattern(64, 48, 1)), 1);
    QCOMPARE(lib.addTemplate(0, pattern(64, 48, 2)), 2);
    QVERIFY(lib.deleteTemplate(0, 1));
    // Deleting slot 1 freed it, so the next add reuses it before any higher slot. Three counts
    // slot 0 with slots 1 and 2.
    QCOMPARE(lib.addTemplate(0, pattern(64, 48, 3)), 1);
    QCOMPARE(lib.templateCount(0), 3);
    QVERIFY(QFile::exists(lib.templatePath(0, 1)));
    QCOMPARE(lib.addTemplate(0, pattern(32, 48, 3)), int(TemplateLibrary::AddBadImage));
}

void TestTemplateLibrary::addWhenFullReplacesOldestFile_data()
{
    QTest::addColumn<QVector<int>>("agesOfSlots");  // seconds ago, per slot 0..4
    QTest::addColumn<int>("expectedSlot");
    // With all five slots full, the slot with the oldest file is replaced, but never slot 0. The
    // first row falls back to slot 2, the next oldest at 400 s.
    QTest::newRow("oldest is template0: second oldest") << QVector<int>{500, 100, 400, 300, 200} << 2;
    QTest::newRow("oldest is another slot") << QVector<int>{100, 200, 300, 600, 400} << 3;
}

void TestTemplateLibrary::addWhenFullReplacesOldestFile()
{
    QFETCH(QVector<int>, agesOfSlots);
    QFETCH(int, expectedSlot);
    QTemporaryDir dir;
    TemplateLibrary lib(0, 64, 48, false, 5, dir.path());
    QDir().mkpath(lib.folder(0));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(BmpFile::write(lib.templatePath(0, i), pattern(64, 48, i)));
        // The age is set after writing, since the write itself stamps the file with the current
        // time.
        setAge(lib.templatePath(0, i), agesOfSlots[i]);
    }
    lib.load(1);
    QCOMPARE(lib.templateCount(0), 5);
    const cv::Mat image = pattern(64, 48, 120);
    QCOMPARE(lib.addTemplate(0, image), expectedSlot);
    QCOMPARE(cv::norm(lib.image(0, expectedSlot), image, cv::NORM_INF), 0.0);
    QCOMPARE(lib.templateCount(0), 5);
}

void TestTemplateLibrary::addRefusedWithOneSlot()
{
    QTemporaryDir dir;
    TemplateLibrary lib(0, 64, 48, false, 1, dir.path());
    lib.load(2);
    // With a single slot only slot 0 exists, so there is no slot that add could fill.
    QCOMPARE(lib.addTemplate(0, pattern(64, 48, 1)), int(TemplateLibrary::AddRefusedSingleSlot));
    QCOMPARE(Text(EngineTexts::MaxTemplatesOne, 1),
             QStringLiteral("Warning: The maximum template \r\n number is 1, operation failed!"));
}

void TestTemplateLibrary::deleteTemplates()
{
    QTemporaryDir dir;
    TemplateLibrary lib(0, 64, 48, false, 5, dir.path());
    lib.load(2);
    lib.resample(0, pattern(64, 48, 9));
    lib.addTemplate(0, pattern(64, 48, 1));
    lib.addTemplate(1, pattern(64, 48, 1));
    lib.addTemplate(1, pattern(64, 48, 2));
    // Slot 0 cannot be deleted on its own.
    QVERIFY(!lib.deleteTemplate(0, 0));
    QCOMPARE(lib.templateCount(0), 2);
    lib.setShownTemplate(1, 2);
    // deleteAll empties every loaded step down to slot 0 and resets the shown template. Its file
    // on disk goes too, as the entryList check shows.
    lib.deleteAll();
    for (int s = 0; s < 2; ++s) {
        QCOMPARE(lib.templateCount(s), 1);
        QVERIFY(lib.isValid(s, 0));
        QCOMPARE(lib.shownTemplate(s), 0);
        QVERIFY(QDir(lib.folder(s)).entryList({"template*"}, QDir::Files).isEmpty());
    }
    // Template 0 stays valid in memory with its pixels.
    QCOMPARE(cv::norm(lib.image(0, 0), pattern(64, 48, 9), cv::NORM_INF), 0.0);
}

void TestTemplateLibrary::ngRing()
{
    QTemporaryDir dir;
    TemplateLibrary lib(0, 64, 48, false, 5, dir.path());
    // Before any store the NG picture is already there and all zero.
    QCOMPARE(cv::countNonZero(lib.ngPicture(0, 1)), 0);
    for (int i = 1; i <= 4; ++i)
        lib.storeNgPicture(0, cv::Mat(48, 64, CV_8UC1, cv::Scalar(i)));
    QCOMPARE(lib.ngCounter(0), 4);
    // Four stores into a ring of three: the fourth overwrote index 0, while indexes 1 and 2 still
    // hold the second and third.
    QCOMPARE(lib.ngPicture(0, 0).at<uchar>(0, 0), uchar(4));
    QCOMPARE(lib.ngPicture(0, 1).at<uchar>(0, 0), uchar(2));
    QCOMPARE(lib.ngPicture(0, 2).at<uchar>(0, 0), uchar(3));
}

void TestTemplateLibrary::memoryHoldsOnlyValidTemplates()
{
    // 2 steps x 3 valid templates of 1920 x 1080 with 100 slots: the store holds those 6 frames.
    QTemporaryDir dir;
    const int w = 1920, h = 1080;
    TemplateLibrary lib(0, w, h, false, 100, dir.path());
    lib.load(2);
    for (int s = 0; s < 2; ++s) {
        lib.resample(s, pattern(w, h, s));
        lib.addTemplate(s, pattern(w, h, 1));
        lib.addTemplate(s, pattern(w, h, 2));
    }
    TemplateLibrary loaded(0, w, h, false, 100, dir.path());
    loaded.load(2);
    QCOMPARE(loaded.templateCount(0), 3);
    // 6 * 1920 * 1080 grey bytes, about 12.4 MB, where room for every slot would be 200 frames.
    QCOMPARE(loaded.pixelBytes(), size_t(6) * w * h);
}

QTEST_GUILESS_MAIN(TestTemplateLibrary)
#include "tst_templatelibrary.moc"
