// RecordTrial: an edited region set judged over a step's stored OK/NG pictures and NG ring.
// The pictures are drawn with OpenCV, judged by the running set, painted as the result pictures
// are painted (outlines, labels, found boxes, result word) and written as JPEG into the record
// folders of a temporary working directory.

#include "engine/clustomrect.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"
#include "present/recordtrial.h"
#include "records/resultimagepainter.h"
#include "records/stepannotationbuilder.h"
#include "recordtrialscene.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

using namespace record_trial_scene;

namespace {

// Runs a trial to its end; an outcome marked cancelled when it did not start or end.
RecordTrial::Outcome runTrial(RecordTrial &trial, const RecordTrial::Input &input)
{
    QSignalSpy done(&trial, &RecordTrial::finished);
    RecordTrial::Outcome failed;
    failed.cancelled = true;
    if (!trial.start(input) || !done.wait(kWaitMs))
        return failed;
    return done.first().first().value<RecordTrial::Outcome>();
}

} // namespace

class TstRecordTrial : public QObject {
    Q_OBJECT
private slots:
    void verdictsAndOrder();
    void judgedAsAFullRunJudges_data();
    void judgedAsAFullRunJudges();
    void judgeOneShowsTheNgRegion();
    void cancelAndRefusal();
};

// The record of a step (NG and OK pictures painted like the saver's, one of another size, one
// that goes after the list was made, one that is no picture) and one NG ring picture in memory.
// The stored pictures carry the outlines the saver paints on the regions' borders: left in the
// picture they read as defects of region 1 on every one of them.
void TstRecordTrial::verdictsAndOrder()
{
    Scene scene;
    QVERIFY(scene.dir.isValid());
    struct Stored { const char *name; int faults; bool runningOk; bool editedOk; int firstNg; };
    // Written oldest first; the list reads each folder newest first.
    const Stored stored[] = {
        {"clean", None, true, true, 0},
        {"part", Part, false, false, 1},
        {"white", White, false, true, 2},        // passes once the white alarm area is raised
        {"dark", Dark, true, false, 4},          // fails the region the edited set adds (after the ignore area)
        {"ignored", InIgnored, true, true, 0},   // a fault inside the ignore area
        {"partwhite", Part | White, false, false, 1},
    };
    QHash<QString, Stored> expected;
    int seed = 10;
    for (const Stored &s : stored) {
        QVERIFY(!scene.store(picture(seed++, s.faults), s.name).isEmpty());
        expected.insert(QString::fromLatin1(s.name) + QStringLiteral(".jpg"), s);
        QTest::qWait(20);   // distinct modification times for the newest-first order
    }
    // Another camera size in the same folder, and a file that is no picture.
    cv::Mat small(H / 2, W / 2, CV_8UC3, cv::Scalar(100, 100, 100));
    QVERIFY(cv::imwrite(QDir(recordFolder(scene.dir.path(), RecordTrial::kOkFolder)).filePath("small.jpg").toStdString(), small));
    {
        QFile junk(QDir(recordFolder(scene.dir.path(), RecordTrial::kNgFolder)).filePath("junk.jpg"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
    }

    QVector<RecordTrial::Picture> pictures =
        RecordTrial::recordPictures(scene.dir.path(), kCamera, kStep);
    QCOMPARE(pictures.size(), int(std::size(stored)) + 2);
    // The NG record comes first, each folder newest first.
    int firstOk = -1;
    for (int i = 0; i < pictures.size(); ++i)
        if (pictures[i].path.contains(QStringLiteral("/OK/")) && firstOk < 0)
            firstOk = i;
    QVERIFY(firstOk > 0);
    for (int i = firstOk; i < pictures.size(); ++i)
        QVERIFY(pictures[i].path.contains(QStringLiteral("/OK/")));
    QCOMPARE(pictures.first().name, QStringLiteral("junk.jpg"));

    // A picture removed after the list was made (the saver prunes the folder).
    const QString goneName = QStringLiteral("ignored.jpg");
    for (const RecordTrial::Picture &pic : pictures)
        if (pic.name == goneName)
            QVERIFY(QFile::remove(pic.path));
    expected.remove(goneName);

    // The NG ring: the latest NG frame, in memory.
    pictures.append({QStringLiteral("ring 1"), QString(), picture(77, White)});
    expected.insert(QStringLiteral("ring 1"), {"ring 1", White, false, true, 2});

    RecordTrial trial;
    QSignalSpy progress(&trial, &RecordTrial::progress);
    const RecordTrial::Outcome out = runTrial(trial, scene.input(pictures));
    QVERIFY(!trial.isRunning());
    QVERIFY(!out.cancelled);
    QCOMPARE(out.skippedSize, 1);
    QCOMPARE(out.gone, 1);
    QCOMPARE(out.unreadable, 1);
    QCOMPARE(out.rows.size(), expected.size());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toInt(), pictures.size());
    QCOMPARE(progress.last().at(1).toInt(), pictures.size());

    bool inChanged = true;
    int lastIndex = -1;
    for (const RecordTrial::Row &row : out.rows) {
        QVERIFY2(expected.contains(row.name), qPrintable(row.name));
        const Stored e = expected.value(row.name);
        QCOMPARE(row.runningOk, e.runningOk);
        QCOMPARE(row.editedOk, e.editedOk);
        QCOMPARE(row.changed, e.runningOk != e.editedOk);
        QCOMPARE(row.firstNgRegion, e.firstNg);
        QCOMPARE(pictures.at(row.index).name, row.name);
        QCOMPARE(row.path, pictures.at(row.index).path);
        // Changed first, then the rest, each group in input order.
        if (!row.changed && inChanged) {
            inChanged = false;
            lastIndex = -1;
        }
        QVERIFY2(row.changed == inChanged, qPrintable(row.name));
        QVERIFY(row.index > lastIndex);
        lastIndex = row.index;
    }
    QCOMPARE(out.rows.at(0).changed, true);
}

// The edited set's verdicts reuse the running set's results for regions the edit left alone;
// they must be what a full run of the edited set gives, whatever was edited.
void TstRecordTrial::judgedAsAFullRunJudges_data()
{
    QTest::addColumn<int>("edit");
    QTest::newRow("alarm area raised, region added") << 0;
    QTest::newRow("ignore area moved over the part") << 1;
    QTest::newRow("regions reordered") << 2;
    QTest::newRow("brightness match on") << 3;
    QTest::newRow("nothing edited") << 4;
}

void TstRecordTrial::judgedAsAFullRunJudges()
{
    QFETCH(int, edit);
    Scene scene;
    switch (edit) {
    case 1: {
        // The ignore area now covers the part: region 1 passes under the edited set.
        auto *shape = dynamic_cast<ClustomRect *>(scene.edited->roi(kStep, 2));
        QVERIFY(shape);
        shape->setCoords(kPart.x - 5, kPart.y - 5, kPart.br().x + 5, kPart.br().y + 5);
        scene.edited->rebuildMask(kStep, 2);
        break;
    }
    case 2: {
        // The regions in another order, the white area first with its raised alarm area.
        auto swapped = std::make_shared<DetectionSet>(kCamera);
        addRegion(*swapped, scene.p, kWhiteRect, DetectionSet::FnWhiteArea, 0, 200, kWhiteAlarmEdited);
        addRegion(*swapped, scene.p, kDefectRect, DetectionSet::FnDefect, 3, 25, 100);
        addRegion(*swapped, scene.p, kIgnoreRect, DetectionSet::FnIgnore, 0, 0, 0);
        scene.edited = swapped;
        break;
    }
    case 3:
        scene.p.matchTemplateBrightness = 1;
        break;
    case 4:
        scene.edited->copyFrom(*scene.running);
        break;
    default: break;
    }
    QVector<RecordTrial::Picture> pictures;
    const int faults[] = {None, Part, White, Dark, Part | Dark, White | Dark | InIgnored};
    for (int i = 0; i < int(std::size(faults)); ++i)
        pictures.append({QStringLiteral("p%1").arg(i), QString(), picture(100 + i, faults[i])});
    const RecordTrial::Input input = scene.input(pictures);

    RecordTrial trial;
    const RecordTrial::Outcome out = runTrial(trial, input);
    QCOMPARE(out.rows.size(), pictures.size());
    int changed = 0;
    for (const RecordTrial::Row &row : out.rows) {
        const auto running = RecordTrial::judgeOne(input, row.index, false);
        const auto edited = RecordTrial::judgeOne(input, row.index, true);
        QVERIFY(running && edited);
        QCOMPARE(row.runningOk, running->stepOK != 0);
        QCOMPARE(row.editedOk, edited->stepOK != 0);
        changed += row.changed;
    }
    if (edit == 4)
        QCOMPARE(changed, 0);
    else
        QVERIFY(changed > 0);
}

void TstRecordTrial::judgeOneShowsTheNgRegion()
{
    Scene scene;
    const QString path = scene.store(picture(5, Part), QStringLiteral("part"));
    QVERIFY(path.contains(QStringLiteral("/NG/")));
    const QVector<RecordTrial::Picture> pictures = RecordTrial::recordPictures(scene.dir.path(), kCamera, kStep);
    QCOMPARE(pictures.size(), 1);
    const RecordTrial::Input input = scene.input(pictures);

    const auto results = RecordTrial::judgeOne(input, 0, true);
    QVERIFY(results);
    QCOMPARE(int(results->stepOK), 0);
    QCOMPARE(int(results->roiOK[kStep][0]), 0);   // the defect region holds the part
    QCOMPARE(int(results->roiOK[kStep][1]), 1);
    const DetectionEngine::BlobBoxes &boxes = results->blobBoxes[kStep][0];
    QVERIFY(boxes.count >= 1);
    const cv::Rect box(boxes.boxes[0].left, boxes.boxes[0].top,
                       boxes.boxes[0].right - boxes.boxes[0].left, boxes.boxes[0].bottom - boxes.boxes[0].top);
    QVERIFY((box & kPart).area() > kPart.area() / 2);
    // The spots: the part's pixels are found, nothing is found away from the regions.
    QCOMPARE(results->resultImage.size(), cv::Size(W, H));
    QVERIFY(cv::countNonZero(results->resultImage(kPart)) > kPart.area() / 2);
    cv::Mat outside = results->resultImage.clone();
    outside(kDefectRect).setTo(0);
    QCOMPARE(cv::countNonZero(outside), 0);

    // Nothing to judge: an index out of range, a file that has gone.
    QVERIFY(!RecordTrial::judgeOne(input, 1, true));
    QVERIFY(QFile::remove(path));
    QVERIFY(!RecordTrial::judgeOne(input, 0, false));
}

void TstRecordTrial::cancelAndRefusal()
{
    Scene scene;
    QVector<RecordTrial::Picture> pictures;
    constexpr int kPictures = 300;
    for (int i = 0; i < kPictures; ++i)
        pictures.append({QStringLiteral("ring %1").arg(i), QString(), picture(i, i % 3 ? None : White)});
    RecordTrial trial;
    QSignalSpy done(&trial, &RecordTrial::finished);
    QVERIFY(trial.start(scene.input(pictures)));
    QVERIFY(trial.isRunning());
    QVERIFY(!trial.start(scene.input(pictures)));   // one trial at a time
    trial.cancel();
    QVERIFY(done.wait(kWaitMs));
    const RecordTrial::Outcome out = done.first().first().value<RecordTrial::Outcome>();
    QVERIFY(out.cancelled);
    QVERIFY(out.rows.size() < kPictures);
    for (const RecordTrial::Row &row : out.rows)
        QCOMPARE(row.runningOk, row.index % 3 != 0);
    QVERIFY(!trial.isRunning());

    // Once finished, a new trial starts.
    QVector<RecordTrial::Picture> few = pictures.mid(0, 3);
    const RecordTrial::Outcome again = runTrial(trial, scene.input(few));
    QVERIFY(!again.cancelled);
    QCOMPARE(again.rows.size(), 3);
    QCOMPARE(again.rows.at(0).name, QStringLiteral("ring 0"));   // white blob: changed
    QVERIFY(again.rows.at(0).changed);

    // The page closed while its trial runs: the workers stop, and what they still report
    // finds no object (a delivery to the deleted one would crash here).
    auto *gone = new RecordTrial;
    QVERIFY(gone->start(scene.input(pictures)));
    delete gone;
    QTest::qWait(200);
}

QTEST_MAIN(TstRecordTrial)
#include "tst_recordtrial.moc"
