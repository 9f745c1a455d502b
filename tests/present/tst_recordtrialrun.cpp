// RecordTrialRun: the region editor's "Try on the record" over a real working folder. The record
// pictures are drawn with OpenCV, judged by the running set and painted as the saver paints
// them; the editor is opened without a window and edited through its own operations; the latest
// NG pictures come from a ring that answers a turn of the event loop later, as the cycle does.

#include "base/language.h"
#include "present/cameraviewpainter.h"
#include "present/recordtrialrun.h"
#include "present/regioneditor.h"
#include "present/screendialogs.h"
#include "recordtrialscene.h"

#include <QFile>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace record_trial_scene;

namespace {

struct SilentDialogs : ScreenDialogs {
    QStringList messages;
    void showMessage(const QString &text) override { messages << text; }
    void hideMessage() override {}
    void ask(const QString &, Answer answer) override { answer(false); }
    void askPassword(PasswordAnswer answer, const QString &) override { answer(QString()); }
};

// The camera's latest NG pictures as the cycle hands them out: place 0 says how many there are.
struct Ring {
    QVector<cv::Mat> pictures;
    std::function<void()> beforeAnswer;  // runs before each answer (e.g. the saver prunes a file)
    bool hold = false;                   // answers wait in `held` until the test releases them
    QVector<std::function<void()>> held;
    QStringList asked;                   // "camera step place"

    RecordTrialRun::RingFetch fetch()
    {
        return [this](int camera, int step, int place,
                      std::function<void(const InspectionStation::Picture &)> done) {
            asked << QStringLiteral("%1 %2 %3").arg(camera).arg(step).arg(place);
            InspectionStation::Picture p;
            p.count = pictures.size();
            if (p.count > 0) {
                p.slot = std::clamp(place, 0, p.count - 1);
                p.image = pictures[p.slot];
            }
            auto answer = [this, p, done] {
                if (beforeAnswer)
                    beforeAnswer();
                done(p);
            };
            if (hold)
                held << answer;
            else
                QTimer::singleShot(0, answer);
        };
    }
};

// The picture names of the record and what the tried edit does to them.
const QString kClean = QStringLiteral("clean.jpg");
const QString kWhite = QStringLiteral("white.jpg");
const QString kPartName = QStringLiteral("part.jpg");
const QString kPruned = QStringLiteral("pruned.jpg");
constexpr int kWhiteAlarmLater = 2000;  // a second edit after the trial

// A working folder with the step's record, an editor open on the camera and the page's run.
struct Page {
    Scene scene;
    SilentDialogs dialogs;
    Ring ring;
    std::unique_ptr<RegionEditor> editor;
    std::unique_ptr<RecordTrialRun> run;

    explicit Page(int cameras = 1, int shown = 0, bool thermal = false)
    {
        scene.p.prodDetectEnable = 1;
        QVERIFY(!scene.store(picture(11, None), QStringLiteral("clean")).isEmpty());
        QVERIFY(!scene.store(picture(12, White), QStringLiteral("white")).isEmpty());
        QVERIFY(!scene.store(picture(13, Part), QStringLiteral("part")).isEmpty());
        QVERIFY(!scene.store(picture(14, None), QStringLiteral("pruned")).isEmpty());
        ring.pictures = {picture(77, White)};
        editor = std::make_unique<RegionEditor>(scene.p, &dialogs);
        QVector<RegionEditor::Camera> list;
        for (int c = 0; c < cameras; ++c)
            list << RegionEditor::Camera{scene.running, QSize(W, H), thermal, true};
        editor->open(list, kStep, shown, false);
        run = std::make_unique<RecordTrialRun>(editor.get(), nullptr, scene.dir.path());
        run->setRingFetch(ring.fetch());
    }

    // The white area's alarm area, edited as the setter does: a tap on the area, the slider.
    void editWhiteAlarm(int value)
    {
        const cv::Point centre = (kWhiteRect.tl() + kWhiteRect.br()) / 2;
        editor->press(QPoint(centre.x, centre.y));
        editor->release(QPoint(centre.x, centre.y));
        QCOMPARE(editor->current()->selected(), 1);
        editor->setSlider(DetectionSet::ParamC, value);
        QCOMPARE(int(editor->current()->edited().paramC[kStep][1]), value);
    }

    void tryIt()
    {
        QString why;
        QVERIFY2(run->start(&why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(run->hasOutcome() && !run->isRunning(), kWaitMs);
    }

    int rowOf(const QString &name) const
    {
        for (int i = 0; i < run->rows().size(); ++i)
            if (run->rows()[i].name == name)
                return i;
        return -1;
    }

    // Every picture being prepared has come back (taken or dropped).
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(run->findChildren<QFutureWatcher<QImage> *>().isEmpty(), kWaitMs);
        QCoreApplication::processEvents();
    }
};

int countColour(const QImage &image, const cv::Rect &r, QRgb colour)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return n;
}

} // namespace

class TstRecordTrialRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setScreenLanguage(1); }
    void changedVerdictsFirst();
    void refusals_data();
    void refusals();
    void tapShowsThePicture();
    void afterTheTrial_data();
    void afterTheTrial();
};

// The edit raises the white area's alarm area: the pictures with a white blob (one stored, one
// latest NG picture) pass now and are listed first; a picture the saver prunes after the listing
// is counted gone.
void TstRecordTrialRun::changedVerdictsFirst()
{
    Page page;
    page.editWhiteAlarm(kWhiteAlarmEdited);
    const QString pruned = QDir(recordFolder(page.scene.dir.path(), RecordTrial::kOkFolder)).filePath(kPruned);
    QVERIFY(QFile::exists(pruned));
    page.ring.beforeAnswer = [pruned] { QFile::remove(pruned); };
    QSignalSpy changed(page.run.get(), &RecordTrialRun::changed);
    page.tryIt();

    QCOMPARE(page.ring.asked, QStringList{QStringLiteral("0 1 0")});
    struct Expected { QString name; const char *running; const char *edited; bool changed; };
    const Expected expected[] = {
        {QStringLiteral("Latest NG 1"), "NG", "OK", true},
        {kWhite, "NG", "OK", true},
        {kPartName, "NG", "NG", false},
        {kClean, "OK", "OK", false},
    };
    const QVector<RecordTrialRun::Row> &rows = page.run->rows();
    QCOMPARE(rows.size(), int(std::size(expected)));
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].name, expected[i].name);
        QCOMPARE(rows[i].running, QString::fromLatin1(expected[i].running));
        QCOMPARE(rows[i].edited, QString::fromLatin1(expected[i].edited));
        QCOMPARE(rows[i].changed, expected[i].changed);
    }
    QCOMPARE(page.run->summary(), QStringLiteral("Changed 2 of 4 · other size 0 · gone 1 · unreadable 0"));
    QCOMPARE(page.run->total(), 5);
    QCOMPARE(page.run->done(), 5);
    QVERIFY(!page.run->outOfDate());
    QVERIFY(changed.size() >= 2);  // started, progress, finished
}

void TstRecordTrialRun::refusals_data()
{
    QTest::addColumn<int>("cameras");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("thermal");
    QTest::addColumn<QString>("state");  // "", "saving", "trying"
    QTest::addColumn<int>("refusal");
    QTest::newRow("all cameras shown") << 2 << 2 << false << QString() << int(RecordTrialRun::Refusal::NoSingleCamera);
    QTest::newRow("thermal camera") << 1 << 0 << true << QString() << int(RecordTrialRun::Refusal::Thermal);
    QTest::newRow("save under way") << 1 << 0 << false << QStringLiteral("saving") << int(RecordTrialRun::Refusal::Saving);
    QTest::newRow("trial under way") << 1 << 0 << false << QStringLiteral("trying") << int(RecordTrialRun::Refusal::Running);
}

void TstRecordTrialRun::refusals()
{
    QFETCH(int, cameras);
    QFETCH(int, shown);
    QFETCH(bool, thermal);
    QFETCH(QString, state);
    QFETCH(int, refusal);
    Page page(cameras, shown, thermal);
    page.ring.hold = true;
    if (state == QLatin1String("saving"))
        page.editor->setBusy(true);
    if (state == QLatin1String("trying"))
        QVERIFY(page.run->start());
    const bool runningBefore = page.run->isRunning();
    const QStringList askedBefore = page.ring.asked;

    QString why;
    QVERIFY(!page.run->start(&why));
    QCOMPARE(why, RecordTrialRun::refusalText(RecordTrialRun::Refusal(refusal)));
    QVERIFY(!why.isEmpty());
    QCOMPARE(page.run->isRunning(), runningBefore);
    QCOMPARE(page.ring.asked, askedBefore);
    QVERIFY(!page.run->hasOutcome());
    QVERIFY(page.run->rows().isEmpty());

    if (state == QLatin1String("trying")) {
        // The trial under way goes on as if nothing had been asked.
        QCOMPARE(page.ring.held.size(), 1);
        page.ring.held.takeFirst()();
        QTRY_VERIFY_WITH_TIMEOUT(page.run->hasOutcome() && !page.run->isRunning(), kWaitMs);
        QCOMPARE(page.run->rows().size(), 5);
    }
}

// A tapped row's picture judged under the edited set reaches the editor's view with its NG spots
// in the NG colour; of two quick taps only the later picture is shown.
void TstRecordTrialRun::tapShowsThePicture()
{
    Page page;
    page.editWhiteAlarm(kWhiteAlarmEdited);
    page.tryIt();
    const int part = page.rowOf(kPartName);
    const int clean = page.rowOf(kClean);
    QVERIFY(part >= 0 && clean >= 0);
    QVERIFY(page.editor->recordPicture(kCamera).isNull());

    QSignalSpy shown(page.run.get(), &RecordTrialRun::shown);
    QVERIFY(page.run->show(clean));
    QVERIFY(page.run->show(part));
    QVERIFY(page.run->preparing());
    page.settle();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toInt(), part);
    QVERIFY(!page.run->preparing());

    QCOMPARE(page.editor->pictureSource(), int(CameraViewScene::SourceNgRecord));
    const QImage image = page.editor->recordPicture(kCamera);
    QCOMPARE(image.size(), QSize(W, H));
    const QRgb ng = RecordTrialRun::ngColour().rgb();
    // The part's pixels are found: marked in the NG colour; the cavity beside it is not.
    QVERIFY2(countColour(image, kPart, ng) > kPart.area() / 2, "the part is not marked");
    const cv::Rect beside(kDefectRect.x + 10, kDefectRect.y + 75, 20, 15);
    QVERIFY((beside & kPart).empty());
    QCOMPARE(countColour(image, beside, ng), 0);
    // The NG picture's frame, at two metres.
    QCOMPARE(countColour(image, cv::Rect(0, 0, CameraViewPainter::kFrameWidth, H), ng),
             CameraViewPainter::kFrameWidth * H);

    // No row: nothing is prepared.
    QVERIFY(!page.run->show(-1));
    QVERIFY(!page.run->show(page.run->rows().size()));
}

// What happens to the rows, and to a picture being prepared, when the editor moves on.
void TstRecordTrialRun::afterTheTrial_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("rowsKept");
    QTest::addColumn<bool>("outOfDate");
    QTest::newRow("edited again") << QStringLiteral("edit") << true << true;
    QTest::newRow("edited and undone") << QStringLiteral("undo") << true << false;
    QTest::newRow("another step") << QStringLiteral("step") << false << false;
    QTest::newRow("editor closed") << QStringLiteral("close") << false << false;
}

void TstRecordTrialRun::afterTheTrial()
{
    QFETCH(QString, action);
    QFETCH(bool, rowsKept);
    QFETCH(bool, outOfDate);
    Page page;
    page.editWhiteAlarm(kWhiteAlarmEdited);
    page.tryIt();
    const int rows = page.run->rows().size();
    QVERIFY(rows > 0);
    QSignalSpy shown(page.run.get(), &RecordTrialRun::shown);
    // A tap, then the editor moves on before the picture is ready.
    QVERIFY(page.run->show(page.rowOf(kPartName)));
    if (action == QLatin1String("edit") || action == QLatin1String("undo")) {
        page.editWhiteAlarm(kWhiteAlarmLater);
        QVERIFY(page.run->outOfDate());
        if (action == QLatin1String("undo"))
            QVERIFY(page.editor->undo());
    } else if (action == QLatin1String("step")) {
        QVERIFY(page.editor->chooseStep(0));
        QCOMPARE(page.editor->step(), 0);
    } else {
        page.editor->close();
    }
    page.settle();
    QCOMPARE(shown.size(), 0);
    QVERIFY(page.editor->recordPicture(kCamera).isNull());
    QCOMPARE(page.run->rows().size(), rowsKept ? rows : 0);
    QCOMPARE(page.run->hasOutcome(), rowsKept);
    QCOMPARE(page.run->outOfDate(), outOfDate);
    QCOMPARE(page.run->summary().contains(QStringLiteral("try again")), outOfDate);
    // Rows about other sets are never shown; current ones are.
    QCOMPARE(page.run->show(0), rowsKept && !outOfDate);
    page.settle();
    QCOMPARE(shown.size(), rowsKept && !outOfDate ? 1 : 0);
}

QTEST_MAIN(TstRecordTrialRun)
#include "tst_recordtrialrun.moc"
