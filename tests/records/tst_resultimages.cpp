// Result pictures in real folders: the folder layout, the saver's folder choice, pruning and
// names, the annotated picture and the alarm-clear notes, the hand-over of a step to a slot (the
// saver paints what was handed over, exactly as painting at once would have), test images,
// folders deleted or impossible to make. The
// saver runs its passes directly with a fake clock that the (recorded) sleeps advance.

#include "frame/framepool.h"
#include "engine/circle.h"
#include "engine/clustomrect.h"
#include "engine/repolygon.h"
#include "records/recordstexts.h"
#include "records/resultimagepainter.h"
#include "records/resultimagestore.h"
#include "records/savefialimagethread.h"
#include "records/stepannotationbuilder.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <set>

namespace {

// The texts the assertions read are the English ones.
constexpr int kEnglish = 1;

// One frame size for every camera slot in most tests; the stores are built with a list holding
// this size once per camera, so the list's length decides how many cameras the store knows.
const QSize kFrame(320, 240);

// A solid picture in the 32-bit RGB format, handed to fillSlot so that the saver has a known
// colour to write and the JPEG can be checked by a single pixel.
QImage filled(QRgb colour, QSize size = kFrame)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Writes one byte and then sets the modification time, because the pruning order follows that time
// rather than the name; a failed QVERIFY here only leaves this helper, so the calling test goes on
// and fails at its later checks.
void touch(const QString &path, const QDateTime &time)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// Only .jpg names, sorted by name, so that pictures named by their timestamp come out oldest first
// and the notes.txt and keep.png files of the pruning test stay out of the list.
QStringList jpgs(const QString &folder)
{
    return QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
}

// Counts the matching pixels of a rectangle with both edges included, since QRect's bottom() and
// right() are the last row and column; e.g. QRect(0, 0, 60, 30) covers columns 0 to 59 and rows 0
// to 29, 1800 pixels.
int countColour(const QImage &image, const QRect &area, bool (*match)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}
// The wide margins accept the colour shifts of JPEG compression and of antialiased text edges; a
// colour is red only when the other two channels stay below 60.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

} // namespace

// Most tests drive the saver with savePass on the test thread; fake() gives it a clock and sleeper
// of the test's own, so file names and waits can be compared exactly.
class ResultImagesTest : public QObject {
    Q_OBJECT

    QMutex m_mutex;
    // The time the fake clock returns; each test sets it before its pass, and every recorded sleep
    // moves it forward.
    QDateTime m_now;
    // The millisecond sleeps that the saver requested during the passes since fake() was last
    // called, in order.
    QList<int> m_sleeps;

    // Without this the saver would read the real time and really sleep, so names such as
    // 2024-05-01_08.15.30 and the sleep list could not be checked.
    void fake(SaveFialImageThread &saver)
    {
        m_sleeps.clear();
        // The lambda captures this, so a test can change m_now at any point and the saver sees the
        // new time on its next call.
        saver.setClock([this] { return m_now; });
        saver.setSleeper([this](int ms) {
            m_sleeps << ms;
            // Advancing the clock by each sleep is what makes the second of two pictures from one
            // pass carry a name one second later.
            m_now = m_now.addMSecs(ms);
        });
    }

private slots:

    // createFolders builds the tree for the cameras given (two here) and removes half-written
    // files of the form <name>.jpg.<suffix>, while complete pictures in the same folder stay.
    void foldersAreCreatedAndLeftoversRemoved()
    {
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame, kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        // camera2/detect8/NG is made by hand before createFolders so that the leftover and the
        // finished picture are already there when the cleanup runs.
        QDir().mkpath(dir.filePath("alarmimage/camera2/detect8/NG"));
        touch(dir.filePath("alarmimage/camera2/detect8/NG/2024-05-01_08.00.00.jpg.Ab12Cd"), QDateTime::currentDateTime());
        touch(dir.filePath("alarmimage/camera2/detect8/NG/2024-05-01_08.00.00.jpg"), QDateTime::currentDateTime());
        store.createFolders();
        for (int c = 1; c <= 2; ++c) {
            // Eight detection folders are expected for each camera, whatever step count the store
            // was built with; that count only limits which slots the saver writes.
            for (int d = 1; d <= 8; ++d) {
                QVERIFY(QDir(dir.filePath(QString("alarmimage/camera%1/detect%2/NG").arg(c).arg(d))).exists());
                QVERIFY(QDir(dir.filePath(QString("alarmimage/camera%1/detect%2/OK").arg(c).arg(d))).exists());
                QVERIFY(QDir(dir.filePath(QString("originalimage/cammer%1%2").arg(c).arg(d))).exists());
            }
        }
        // No folder is made for a camera that is not in the size list.
        QVERIFY(!QDir(dir.filePath("alarmimage/camera3")).exists());
        QCOMPARE(QDir(dir.filePath("alarmimage/camera2/detect8/NG")).entryList(QDir::Files),
                 QStringList{"2024-05-01_08.00.00.jpg"});
        // Indices are zero-based and the folders one-based: camera 0 and step 1 lead to
        // camera1/detect2/OK, given as an absolute path.
        QCOMPARE(store.resultFolder(0, 1, ResultImageStore::OkKind), QDir(dir.path()).absoluteFilePath("alarmimage/camera1/detect2/OK"));
    }

    // keptOld is the number of old pictures expected to survive one write: the newest limit-1 of
    // them, because the new picture takes the last place; when fewer are old, all of them stay.
    void pruningKeepsLimitMinusOneOldest_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("old");
        QTest::addColumn<int>("keptOld");
        // Limit 3 with 5 old pictures: old3 and old4 stay, old0 to old2 go, and the new picture
        // brings the folder back to 3.
        QTest::newRow("limit 3, 5 old") << 3 << 5 << 2;
        // Limit 1: every old picture goes, and only the new one remains.
        QTest::newRow("limit 1, 4 old") << 1 << 4 << 0;
        QTest::newRow("limit 5, 2 old") << 5 << 2 << 2;
        // Limit 3 with exactly 3 old pictures: the oldest, old0, is removed to make room for the
        // new one.
        QTest::newRow("limit 3, 3 old") << 3 << 3 << 2;
    }
    void pruningKeepsLimitMinusOneOldest()
    {
        QFETCH(int, limit);
        QFETCH(int, old);
        QFETCH(int, keptOld);
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, limit, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        const QString ng = store.resultFolder(0, 0, ResultImageStore::NgKind);
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        // Each file is one minute newer than the one before it, so old<old-1> is the newest; the
        // names alone would give the same order.
        for (int i = 0; i < old; ++i)
            touch(QString("%1/old%2.jpg").arg(ng).arg(i), base.addSecs(i * 60));  // old<old-1> newest
        // Files that are not .jpg are not counted towards the limit and are never removed.
        touch(ng + "/notes.txt", base);
        touch(ng + "/keep.png", base);

        m_now = QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        // fillSlot only puts the picture in the slot; markPending is what makes the next pass
        // write it, and savePass returns the number of pictures written.
        QVERIFY(store.fillSlot(0, 0, ResultImageStore::NgKind, filled(qRgb(255, 0, 0))));
        store.markPending(0, 0, true, false);
        QCOMPARE(saver.savePass(), 1);

        QStringList expected;
        for (int i = old - keptOld; i < old; ++i)
            expected << QString("old%1.jpg").arg(i);
        expected << "2024-05-01_09.00.00.jpg";
        expected.sort();
        QCOMPARE(jpgs(ng), expected);
        QVERIFY(QFile::exists(ng + "/notes.txt"));
        QVERIFY(QFile::exists(ng + "/keep.png"));
        // After writing, the pending mark of that slot is cleared, so a second pass would write
        // nothing.
        QVERIFY(!store.isPending(0, 0, ResultImageStore::NgKind));
    }

    // The file name is prefixed with the first region noted as failing, followed by an underscore;
    // with no region noted there is no prefix at all.
    void namesCarryTheFirstFailingRegion_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("name");
        QTest::newRow("region 3") << 3 << "3_2024-05-01_08.15.30.jpg";
        QTest::newRow("none") << 0 << "2024-05-01_08.15.30.jpg";
    }
    void namesCarryTheFirstFailingRegion()
    {
        QFETCH(int, region);
        QFETCH(QString, name);
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        m_now = QDateTime(QDate(2024, 5, 1), QTime(8, 15, 30));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        store.fillSlot(0, 1, ResultImageStore::NgKind, filled(qRgb(255, 0, 0)));
        if (region > 0) {
            store.noteNgRegion(0, 1, region);
            // The second note is ignored: noteNgRegion keeps the first failing region of a slot.
            store.noteNgRegion(0, 1, 7);  // only the first failing region counts
        }
        store.markPending(0, 1, true, false);
        QCOMPARE(saver.savePass(), 1);
        QCOMPARE(jpgs(store.resultFolder(0, 1, ResultImageStore::NgKind)), QStringList{name});
        // Writing the picture resets the noted region to 0, so the next picture of this slot
        // starts without a prefix.
        QCOMPARE(store.firstNgRegion(0, 1), 0);
        // One written picture leads to exactly one sleep of 200 ms with this setup.
        QCOMPARE(m_sleeps, (QList<int>{200}));
    }

    // With both kinds pending for one slot, both pictures are written to the NG folder under the
    // same region prefix; the NG one comes first.
    void bothPendingGoToNgFolderOneSecondApart()
    {
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        m_now = QDateTime(QDate(2024, 5, 1), QTime(8, 15, 30));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        store.fillSlot(0, 1, ResultImageStore::NgKind, filled(qRgb(255, 0, 0)));
        store.fillSlot(0, 1, ResultImageStore::OkKind, filled(qRgb(0, 255, 0)));
        store.noteNgRegion(0, 1, 2);
        store.markPending(0, 1, true, true);
        QCOMPARE(saver.savePass(), 2);
        // The 1000 ms sleep between the two writes moves the fake clock forward one second, which
        // is what separates 08.15.30 from 08.15.31; the pass ends with the usual 200 ms.
        QCOMPARE(m_sleeps, (QList<int>{1000, 200}));
        const QString ng = store.resultFolder(0, 1, ResultImageStore::NgKind);
        QCOMPARE(jpgs(ng), (QStringList{"2_2024-05-01_08.15.30.jpg", "2_2024-05-01_08.15.31.jpg"}));
        QVERIFY(jpgs(store.resultFolder(0, 1, ResultImageStore::OkKind)).isEmpty());
        // The later one is the OK picture.
        QVERIFY(isRed(QImage(ng + "/2_2024-05-01_08.15.30.jpg").pixel(10, 10)));
        QVERIFY(isGreen(QImage(ng + "/2_2024-05-01_08.15.31.jpg").pixel(10, 10)));
    }

    // Limit 0 switches OK pictures off completely: nothing is written and nothing is pruned.
    void okPicturesAndLimitZero_data()
    {
        QTest::addColumn<int>("okLimit");
        QTest::addColumn<int>("written");
        QTest::newRow("OK limit 1") << 1 << 1;
        QTest::newRow("OK limit 0") << 0 << 0;
    }
    void okPicturesAndLimitZero()
    {
        QFETCH(int, okLimit);
        QFETCH(int, written);
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame, kFrame}, 10, okLimit, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        const QString ok = store.resultFolder(1, 0, ResultImageStore::OkKind);
        // A picture from a day earlier, so that limit 1 has to remove it to make room.
        touch(ok + "/earlier.jpg", QDateTime::currentDateTime().addDays(-1));
        m_now = QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        store.fillSlot(1, 0, ResultImageStore::OkKind, filled(qRgb(0, 255, 0)));
        store.markPending(1, 0, false, true);
        QCOMPARE(saver.savePass(), written);
        // Limit 1 replaces the earlier picture; limit 0 leaves the folder as it is.
        QCOMPARE(jpgs(ok).size(), 1);
        QCOMPARE(jpgs(ok).contains("earlier.jpg"), okLimit == 0);
        QVERIFY(!store.isPending(1, 0, ResultImageStore::OkKind));
    }

    // A saver built for 2 steps leaves the slot of step index 3 pending rather than writing it or
    // clearing it; a saver built for 4 steps over the same store writes it.
    void onlyDetectionsInUseAreWritten()
    {
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        m_now = QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        // No slot was filled here; the assertions only concern which steps a saver looks at.
        store.markPending(0, 3, true, false);
        QCOMPARE(saver.savePass(), 0);
        QVERIFY(store.isPending(0, 3, ResultImageStore::NgKind));
        SaveFialImageThread fourSteps(&store, 4);
        fake(fourSteps);
        QCOMPARE(fourSteps.savePass(), 1);
    }

    // The whole picture tree deleted while running: the next picture makes its folder again
    // and lands in it, and that is told.
    void folderDeletedWhileRunningIsMadeAgainAtTheNextWrite()
    {
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        m_now = QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        const QString ng = store.resultFolder(0, 1, ResultImageStore::NgKind);
        store.fillSlot(0, 1, ResultImageStore::NgKind, filled(qRgb(255, 0, 0)));
        store.markPending(0, 1, true, false);
        QCOMPARE(saver.savePass(), 1);
        // takeNotices returns the notices gathered since the last call; a normal write gathers
        // none.
        QVERIFY(store.takeNotices().isEmpty());

        QVERIFY(QDir(dir.filePath("alarmimage")).removeRecursively());
        // The blue picture must land in the recreated NG folder, and the recreation is reported as
        // one notice carrying the folder path.
        store.fillSlot(0, 1, ResultImageStore::NgKind, filled(qRgb(0, 0, 255)));
        store.markPending(0, 1, true, false);
        QCOMPARE(saver.savePass(), 1);
        QCOMPARE(jpgs(ng).size(), 1);
        QCOMPARE(store.takeNotices(), QStringList{Text(RecordsTexts::StoreRecreated, kEnglish).arg(ng)});
        // A folder that could be made again is not counted as a write problem.
        QVERIFY(store.writeProblem().isEmpty());
    }

    // A regular file where a camera's folders belong (no folder can be made there, also for
    // root): the store names the folder from the start, the picture is dropped as before, and
    // once the file is gone the folders are made and the problem ends.
    void folderThatCannotBeMadeIsToldUntilItCanBe()
    {
        QTemporaryDir dir;
        // With camera1 a plain file, no folder can be made below it, whatever the rights of the
        // process.
        QVERIFY(QDir(dir.path()).mkpath("alarmimage"));
        const QString blocker = dir.filePath("alarmimage/camera1");
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // With the sixth argument given, the store is built with two steps in use; the four
        // notices at the end belong to those two detections.
        ResultImageStore store(dir.path(), {kFrame, kFrame}, 10, 10, &m_mutex, 2);
        store.setLanguage(kEnglish);
        store.createFolders();
        const QString ng = store.resultFolder(0, 0, ResultImageStore::NgKind);
        // The problem text is ready right after createFolders, before any picture is tried, and
        // names the first folder that could not be made.
        QCOMPARE(store.writeProblem(), Text(RecordsTexts::PicturesCannotWrite, kEnglish).arg(ng));
        // The blocked camera does not stop the other camera from getting its folders.
        QVERIFY(QDir(store.resultFolder(1, 0, ResultImageStore::NgKind)).exists());

        m_now = QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        store.fillSlot(0, 0, ResultImageStore::NgKind, filled(qRgb(255, 0, 0)));
        store.markPending(0, 0, true, false);
        // The picture cannot be written: the pass returns 0, yet the pending mark is cleared, so
        // the picture is dropped rather than tried again.
        QCOMPARE(saver.savePass(), 0);
        QVERIFY(!store.isPending(0, 0, ResultImageStore::NgKind));
        QVERIFY(!store.writeProblem().isEmpty());
        QVERIFY(store.takeNotices().isEmpty());

        // Once the blocking file is gone, the next write makes the folders itself and the problem
        // text becomes empty.
        QVERIFY(QFile::remove(blocker));
        store.fillSlot(0, 0, ResultImageStore::NgKind, filled(qRgb(255, 0, 0)));
        store.markPending(0, 0, true, false);
        QCOMPARE(saver.savePass(), 1);
        QCOMPARE(jpgs(ng).size(), 1);
        QVERIFY2(store.writeProblem().isEmpty(), qPrintable(store.writeProblem()));
        // The four folders of the two detections in use were made.
        QCOMPARE(store.takeNotices().size(), 4);
    }

    // The only test with the real thread, clock and sleeper: the test waits up to 10 s for the
    // first write, then stops the thread and waits for it to end.
    void saverThreadRunsUntilStopped()
    {
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        SaveFialImageThread saver(&store, 2);
        store.fillSlot(0, 0, ResultImageStore::NgKind, filled(qRgb(255, 0, 0)));
        store.markPending(0, 0, true, false);
        saver.start();
        QTRY_COMPARE_WITH_TIMEOUT(saver.writtenCount(), 1, 10000);
        saver.requestStop();
        QVERIFY(saver.wait(10000));
        QCOMPARE(jpgs(store.resultFolder(0, 0, ResultImageStore::NgKind)).size(), 1);
    }

    // function chooses which parameter is the limit; paramB and paramC are the region's
    // parameters; showAll and the 55 passed to limitText decide the defect case.
    void limitText_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("paramB");
        QTest::addColumn<int>("paramC");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QString>("text");
        QTest::newRow("similarity") << 6 << 80 << 5 << false << "80";
        // A range is written as paramB, two hyphens, then paramC.
        QTest::newRow("spot") << 1 << 3 << 40 << false << "3--40";
        // For the temperature function only the low 16 bits of each parameter are used: 7<<16|120
        // gives 120 and 9<<16|180 gives 180.
        QTest::newRow("temperature, low halves") << 9 << (7 << 16 | 120) << (9 << 16 | 180) << false << "120--180";
        QTest::newRow("temperature below zero") << 9 << -20 << 120 << false << QString::fromUtf8("-20\u2013120");
        // The low half is taken as signed: 0xffec is -20, so this row gives the same text as the
        // plain -20 row, joined by an en dash as every range here with a negative bound.
        QTest::newRow("temperature, signed low halves") << 9 << (3 << 16 | 0xffec) << (5 << 16 | 120) << false
                                                        << QString::fromUtf8("-20\u2013120");
        QTest::newRow("temperature, both below zero") << 9 << -30 << -5 << false << QString::fromUtf8("-30\u2013-5");
        // The defect function shows the value passed to limitText (55) unless showAll is set, in
        // which case it shows paramC.
        QTest::newRow("defect, system area") << 0 << 1 << 2 << false << "55";
        QTest::newRow("defect, all parameters") << 0 << 1 << 2 << true << "2";
        QTest::newRow("black area") << 4 << 1 << 300 << false << "300";
    }
    void limitText()
    {
        QFETCH(int, function);
        QFETCH(int, paramB);
        QFETCH(int, paramC);
        QFETCH(bool, showAll);
        QFETCH(QString, text);
        AnnotatedRegion r;
        r.function = function;
        r.paramB = paramB;
        r.paramC = paramC;
        QCOMPARE(ResultImagePainter::limitText(r, showAll, 55), text);
    }

    // The long label, region:limit/value, fits only when there are at most 10 regions and the
    // region's left edge lies at least 165 pixels from the picture's right edge; otherwise it
    // falls back to region:value.
    void labelText_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("long") << 10 << 10 << "4:300/17";
        QTest::newRow("more than 10 regions") << 10 << 11 << "4:17";
        // 640-164 puts the left edge at 476, one pixel too close to the right edge, so the short
        // form is chosen; at 475 the long form fits.
        QTest::newRow("164 from the right edge") << 640 - 164 << 3 << "4:17";
        QTest::newRow("165 from the right edge") << 640 - 165 << 3 << "4:300/17";
    }
    void labelText()
    {
        QFETCH(int, left);
        QFETCH(int, count);
        QFETCH(QString, text);
        AnnotatedRegion r;
        r.bounds = QRect(left, 50, 40, 40);
        r.function = 4;
        r.paramC = 300;
        r.value = 17;
        // Region number 4 and a picture 640 wide; the limit 300 comes from paramC because function
        // 4 uses paramC, as the black-area row of limitText shows.
        QCOMPARE(ResultImagePainter::labelText(r, 4, count, 640, false, 0), text);
    }

    void annotatedPictureDrawsRegionsWithTheirShapes()
    {
        QMutex mutex;
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &mutex);
        store.setLanguage(kEnglish);
        // A grey frame, widened: g becomes g * 0x010101.
        QImage grey(kFrame, QImage::Format_Grayscale8);
        grey.fill(40);
        ClustomRect okShape, ngShape;
        okShape.setCoords(20, 100, 80, 160);
        ngShape.setCoords(200, 100, 280, 180);
        StepAnnotation step;
        step.frame = grey;
        step.regions << StepAnnotationBuilder::region(&okShape) << StepAnnotationBuilder::region(&ngShape)
                     << StepAnnotationBuilder::region(&okShape);
        // Regions 2 and 3 both fail, so firstNgRegion must report 2, the one-based number of the
        // first.
        step.regions[1].ok = false;
        step.regions[1].blobBoxes = {{220, 120, 240, 140}};
        step.regions[2].ok = false;
        step.doorTriggered = true;

        QVERIFY(store.SaveFailImage(0, 1, ResultImageStore::NgKind, step));
        QCOMPARE(store.firstNgRegion(0, 1), 2);
        QVERIFY(!store.isPending(0, 1, ResultImageStore::NgKind));  // filling does not mark
        const QImage picture = store.slotImage(0, 1, ResultImageStore::NgKind);
        // Every check below reads the painted slot; SaveFailImage painted it without the saver and
        // without writing a file.
        QCOMPARE(picture.pixel(150, 220), qRgb(40, 40, 40));
        QVERIFY(isRed(picture.pixel(280, 140)));     // the NG shape's right edge
        // y 120 is the top edge of the blob box; y 130 lies inside it and stays unpainted.
        QVERIFY(isRed(picture.pixel(230, 120)));     // the found box's top edge
        QVERIFY(!isRed(picture.pixel(230, 130)));
        QVERIFY(countColour(picture, QRect(0, 0, 60, 30), isRed) > 10);   // "NG"
        QVERIFY(countColour(picture, QRect(0, 36, 200, 24), isRed) > 10); // door note
        // The label of the NG shape sits in the rows just above its top edge at y 100.
        QVERIFY(countColour(picture, QRect(200, 74, 120, 25), isRed) > 5);  // label above the NG shape

        // An OK picture without the door note, the OK region's outline green.
        step.doorTriggered = false;
        // The static paint makes the same kind of picture without a store; here its title is green
        // for the OK kind and, with doorTriggered false, no door note is drawn.
        const QImage ok = ResultImagePainter::paint(step, ResultImageStore::OkKind, kEnglish);
        QVERIFY(countColour(ok, QRect(0, 0, 60, 30), isGreen) > 10);
        QCOMPARE(countColour(ok, QRect(0, 36, 200, 24), isRed) + countColour(ok, QRect(0, 36, 200, 24), isGreen), 0);
        // Regions 1 and 3 share one outline; whichever colour is drawn last shows, so the bottom
        // edge may be green or red.
        QVERIFY(isGreen(ok.pixel(50, 160)) || isRed(ok.pixel(50, 160)));  // region 1 green, region 3 red on top
    }

    // The slot keeps its own copy of a frame that is not shared, and the regions draw copies of
    // their shapes: the caller's frame buffer is reused by the next run and the detection set
    // may change before the saver paints, and the picture must still be the one painting at
    // once gave.
    void handedOverStepPaintsAsPaintingAtOnce_data()
    {
        // Codes used in the rows: 1 rectangle, 2 polygon, 4 circle.
        QTest::addColumn<int>("shape");  // ROIInterface type code
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("door");
        QTest::addColumn<int>("kind");
        QTest::newRow("rectangle, grey, NG, door") << 1 << false << true << true << 0;
        QTest::newRow("rectangle selected, colour, OK") << 1 << true << false << false << 1;
        QTest::newRow("polygon, grey, NG") << 2 << false << true << false << 0;
        QTest::newRow("circle, colour, NG, door") << 4 << false << false << true << 0;
        QTest::newRow("circle selected, grey, OK") << 4 << true << true << false << 1;
    }
    void handedOverStepPaintsAsPaintingAtOnce()
    {
        QFETCH(int, shape);
        QFETCH(bool, selected);
        QFETCH(bool, grey);
        QFETCH(bool, door);
        QFETCH(int, kind);
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        // A pattern that varies in every pixel, so that any change or reuse of the frame buffer
        // would show in the comparison.
        QImage frame(kFrame, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, grey ? uint((x + 3 * y) % 256) : qRgb(x % 256, y % 256, (x * y) % 256));
        std::unique_ptr<ROIInterface> first, second;
        if (shape == 2) {
            auto *poly = new RePolygon;
            poly->setPoints({{30, 40}, {150, 60}, {120, 170}, {40, 140}});
            first.reset(poly);
        } else if (shape == 4) {
            auto *circle = new Circle;
            circle->setCircle(100, 120, 60, 25);
            first.reset(circle);
        } else {
            auto *rect = new ClustomRect;
            rect->setCoords(30, 50, 140, 160);
            first.reset(rect);
        }
        first->setSelected(selected);
        auto *rect = new ClustomRect;
        rect->setCoords(180, 30, 300, 200);
        second.reset(rect);
        StepAnnotation step;
        step.frame = frame;
        step.doorTriggered = door;
        step.regions << StepAnnotationBuilder::region(first.get())
                     << StepAnnotationBuilder::region(second.get());
        step.regions[0].ok = false;
        step.regions[0].blobBoxes = {{60, 70, 90, 100}};
        step.regions[0].value = 321;
        step.regions[1].value = 12;
        step.regions[1].function = 1;
        step.regions[1].paramB = 3;
        step.regions[1].paramC = 40;
        // The reference picture is painted before the hand-over, while the caller's frame and
        // shapes are still intact.
        const QImage expected = ResultImagePainter::paint(step, kind, kEnglish);

        QVERIFY(store.SaveFailImage(0, 0, kind, step));
        QCOMPARE(store.firstNgRegion(0, 0), 1);
        // The caller's frame is overwritten and the shapes change or go before the saver runs.
        frame.fill(grey ? 0u : qRgb(0, 0, 255));
        first->moveBy(40, 40, kFrame.width(), kFrame.height());
        second.reset();
        const QImage painted = store.slotImage(0, 0, kind);
        // The slot picture is RGB32 even when the frame was greyscale.
        QCOMPARE(painted.format(), QImage::Format_RGB32);
        QVERIFY(painted == expected);

        // The saver writes the same picture: the same JPEG file as the picture painted at once.
        m_now = QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        // Only the kind under test is marked, so exactly one file is written; its prefix is 1
        // because the first region failed.
        store.markPending(0, 0, kind == 0, kind == 1);
        QCOMPARE(saver.savePass(), 1);
        const QString folder = store.resultFolder(0, 0, kind);
        const QStringList files = jpgs(folder);
        QCOMPARE(files, QStringList{"1_2024-05-01_09.00.00.jpg"});
        // writeJpeg encodes the reference with the saver's own encoder, so equal bytes mean the
        // saver painted a picture equal to the reference.
        QVERIFY(SaveFialImageThread::writeJpeg(expected, dir.filePath("expected.jpg")));
        QFile written(folder + "/" + files.first()), reference(dir.filePath("expected.jpg"));
        QVERIFY(written.open(QIODevice::ReadOnly) && reference.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll() == reference.readAll());
    }

    // The frame is copied into the slot's own buffer, which later frames of the same size and
    // format reuse; the notes of an earlier picture go with it.
    void slotBuffersAreReusedAndNotesFollowThePicture()
    {
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        QImage frame(kFrame, QImage::Format_Grayscale8);
        frame.fill(30);
        StepAnnotation step;
        step.frame = frame;
        // slotLocked may only be called with m_mutex held, the mutex given to the store, hence the
        // locker inside the lambda.
        auto slotBits = [&] {
            QMutexLocker lock(&m_mutex);
            return store.slotLocked(0, 1, 0)->content.step.frame.constBits();
        };
        QVERIFY(store.SaveFailImage(0, 1, 0, step));
        const uchar *bits = slotBits();
        // A frame that is not marked shared is copied into a buffer of the slot.
        QVERIFY(bits != frame.constBits());
        int state = 7;
        // The note for state 7 is drawn onto the slot picture, and the state moves on to 8 by
        // reference.
        QVERIFY(store.UpdateFailImage(0, 1, 0, state));
        QCOMPARE(state, 8);
        QVERIFY(countColour(store.slotImage(0, 1, 0), QRect(55, 5, 200, 25), isRed) > 10);
        frame.fill(31);
        step.frame = frame;
        QVERIFY(store.SaveFailImage(0, 1, 0, step));
        // A second frame of the same size and format is copied into the same slot buffer rather
        // than a new one.
        QCOMPARE(slotBits(), bits);
        const QImage next = store.slotImage(0, 1, 0);
        // Refilling the slot drops the earlier note together with the earlier frame.
        QCOMPARE(next.pixel(150, 20), qRgb(31, 31, 31));  // the new frame, without the old note
        QCOMPARE(countColour(next, QRect(55, 5, 200, 25), isRed), 0);
        // A frame of the wrong size is refused and leaves the slot as it was.
        QImage small(QSize(16, 16), QImage::Format_Grayscale8);
        small.fill(200);
        step.frame = small;
        // SaveFailImage returns false for a frame of a size other than the slot's, and the slot
        // keeps the 31 frame.
        QVERIFY(!store.SaveFailImage(0, 1, 0, step));
        QCOMPARE(store.slotImage(0, 1, 0).pixel(150, 20), qRgb(31, 31, 31));
    }

    // A frame of the capture or engine pool is kept by reference, not copied: the producer
    // writes its next frames into other buffers, and the picture is the frame of the hand-over.
    // Once the slot lets go (a copied frame replaces it, the saver has written it), the buffer
    // goes back to the producer.
    void sharedFrameIsKeptWhileTheProducerWritesOn()
    {
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        FramePool pool;
        std::set<const uchar *> buffers;
        // Each call writes a frame into a pool buffer, commits it and records the buffer's
        // address, so the test can count how many distinct buffers the pool ever used.
        auto produce = [&pool, &buffers](uchar value) {
            cv::Mat &m = pool.writable(kFrame.height(), kFrame.width(), CV_8UC1);
            m.setTo(value);
            pool.commit();
            buffers.insert(pool.current().data);
        };
        produce(40);
        StepAnnotation step;
        // shareImage wraps the pool's Mat without copying it, and frameShared tells the store to
        // keep that reference.
        step.frame = StepAnnotationBuilder::shareImage(pool.current());
        step.frameShared = true;
        const uchar *handed = pool.current().data;
        QVERIFY(store.SaveFailImage(0, 0, 0, step));
        // The caller's step, and with it the caller's reference to the buffer, is dropped; only
        // the slot still holds the buffer.
        step = StepAnnotation();
        {
            QMutexLocker lock(&m_mutex);
            QVERIFY(store.slotLocked(0, 0, 0)->content.step.frame.constBits() == handed);
        }
        for (int v = 41; v < 50; ++v) {
            produce(uchar(v));
            // While the slot holds the handed buffer the pool never writes into it again, so the
            // slot picture stays at 40.
            QVERIFY(pool.current().data != handed);
        }
        QCOMPARE(store.slotImage(0, 0, 0).pixel(100, 100), qRgb(40, 40, 40));

        // The saver writes it; the slot still holds it until it is refilled.
        m_now = QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0));
        SaveFialImageThread saver(&store, 2);
        fake(saver);
        store.markPending(0, 0, true, false);
        QCOMPARE(saver.savePass(), 1);
        const QStringList files = jpgs(store.resultFolder(0, 0, 0));
        QCOMPARE(files.size(), 1);
        const QImage written(store.resultFolder(0, 0, 0) + "/" + files.first());
        // JPEG compression may move the grey level slightly, hence the tolerance of 2.
        QVERIFY(qAbs(qGray(written.pixel(100, 100)) - 40) <= 2);
        produce(60);
        // Writing the picture does not release the buffer; only a refill of the slot does.
        QVERIFY(pool.current().data != handed);

        // A copied frame replaces it: the buffer is free for the producer again, which never
        // needed more than the handed one and two of its own.
        QImage own(kFrame, QImage::Format_Grayscale8);
        own.fill(90);
        step.frame = own;
        QVERIFY(store.SaveFailImage(0, 0, 0, step));
        {
            QMutexLocker lock(&m_mutex);
            QVERIFY(store.slotLocked(0, 0, 0)->content.step.frame.constBits() != handed);
        }
        // After the copied frame replaced it, no reference to the pool's current buffer remains
        // outside the pool.
        QVERIFY(!FramePool::heldElsewhere(pool.current()));
        for (int v = 61; v < 80; ++v)
            produce(uchar(v));
        // Nineteen more frames reuse the buffers already seen: three in all, the handed one and
        // two others.
        QCOMPARE(buffers.size(), size_t(3));
        QVERIFY(pool.bufferCount() <= 3);
        QCOMPARE(store.slotImage(0, 0, 0).pixel(100, 100), qRgb(90, 90, 90));
    }

    // Building with a shared frame keeps a reference only to reference-counted buffers.
    void builderSharesOnlyCountedBuffers()
    {
        cv::Mat counted(kFrame.height(), kFrame.width(), CV_8UC1, cv::Scalar(7));
        QImage shared = StepAnnotationBuilder::shareImage(counted);
        QVERIFY(!shared.isNull());
        QVERIFY(shared.constBits() == counted.data);
        // An allocated Mat has a reference count; sharing it adds one reference, and dropping the
        // QImage takes it away again.
        QCOMPARE(counted.u->refcount, 2);
        shared = QImage();
        QCOMPARE(counted.u->refcount, 1);
        std::vector<uchar> bytes(size_t(kFrame.width() * kFrame.height()), 7);
        const cv::Mat header(kFrame.height(), kFrame.width(), CV_8UC1, bytes.data());
        // A Mat wrapping outside memory has no count to hold, so shareImage returns a null image
        // and the caller has to copy; a 16-bit single-channel Mat gives a null image as well.
        QVERIFY(StepAnnotationBuilder::shareImage(header).isNull());
        QVERIFY(StepAnnotationBuilder::shareImage(cv::Mat(4, 4, CV_16UC1)).isNull());
    }

    // next is the state UpdateFailImage leaves behind: 4, 5 and 6 move to 9, 7 to 8, 8 to 10;
    // states without a note (3 and 9 here) stay as they are.
    void alarmClearNotes_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("next");
        QTest::addColumn<QString>("note");
        QTest::newRow("4") << 4 << 9 << "Alarm clear method:Don't Detect";
        QTest::newRow("5") << 5 << 9 << "Alarm clear method:Add As Temp";
        QTest::newRow("6") << 6 << 9 << "Alarm clear method:Re-detect switch to mold detection";
        QTest::newRow("7") << 7 << 8 << "Alarm clear method:Re-detected";
        QTest::newRow("8") << 8 << 10 << "OK Image Re-detect";
        QTest::newRow("3") << 3 << 3 << "";
        QTest::newRow("9") << 9 << 9 << "";
    }
    void alarmClearNotes()
    {
        QFETCH(int, state);
        QFETCH(int, next);
        QFETCH(QString, note);
        QMutex mutex;
        QTemporaryDir dir;
        ResultImageStore store(dir.path(), {kFrame}, 10, 10, &mutex);
        store.setLanguage(kEnglish);
        store.fillSlot(0, 0, 0, filled(qRgb(0, 0, 0)));
        int s = state;
        QCOMPARE(ResultImagePainter::noteText(state, kEnglish), note);
        // UpdateFailImage returns true only when there is a note, and then draws it in red in the
        // band at x 55 to 254, y 5 to 29.
        QCOMPARE(store.UpdateFailImage(0, 0, 0, s), !note.isEmpty());
        QCOMPARE(s, next);
        const int red = countColour(store.slotImage(0, 0, 0), QRect(55, 5, 200, 25), isRed);
        QCOMPARE(red > 10, !note.isEmpty());
    }

    void testImages_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::newRow("grey") << false;
        QTest::newRow("colour") << true;
    }
    void testImages()
    {
        QFETCH(bool, colour);
        QTemporaryDir dir;
        // A 64x48 slot; the raw buffer below is one byte per pixel for grey and four for colour,
        // every byte 90.
        ResultImageStore store(dir.path(), {QSize(64, 48)}, 10, 10, &m_mutex);
        store.setLanguage(kEnglish);
        store.createFolders();
        QByteArray raw(64 * 48 * (colour ? 4 : 1), char(90));
        const QDateTime t(QDate(2024, 5, 1), QTime(8, 15, 30, 42));
        QVERIFY(store.saveTestImage(0, 1, reinterpret_cast<const uchar *>(raw.constData()), 64, 48, colour, t));
        // Camera 0 and step 1 write into cammer12, and the name is template followed by the time
        // as date-time-milliseconds, here 20240501-081530-042.
        const QString path = dir.filePath("originalimage/cammer12/template20240501-081530-042.bmp");
        QImageReader reader(path);
        const QImage back = reader.read();
        QVERIFY(!back.isNull());
        QCOMPARE(back.size(), QSize(64, 48));
        // A grey picture is stored with a depth of 8 bits and a colour one with 32 bits, and the
        // value 90 survives the round trip unchanged.
        QCOMPARE(back.depth(), colour ? 32 : 8);
        QCOMPARE(qGray(back.pixel(5, 5)), 90);
    }
};

// QTEST_MAIN is used, not the guiless variant of the kill test, so the run gets the application
// object of the GUI module in which the pictures and their text are painted.
QTEST_MAIN(ResultImagesTest)
#include "tst_resultimages.moc"
