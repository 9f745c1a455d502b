// The image browser offscreen, driven by QTest clicks on its real buttons and list rows: the
// signals of each group and their order, programmatic selection, the live picture hiding the
// detection buttons and the list, the "choose" highlight, a tapped row reporting the file it
// was listed from, the machine types, and the touch sizes with every text fitting in all four
// languages (pictures of each language land in build/screenshots).

#include "base/language.h"
#include "present/imagepicklist.h"
#include "ui/imagepickform.h"
#include "ui/imagepickform_list.h"
#include "ui/imagepickform_source.h"
#include "ui/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// The camera count most tests give the browser; the "all cameras" button then takes id kCameras
// (2), as allCameras() returns in allCamerasListsNothing.
constexpr int kCameras = 2;
// Machine types passed as the form's second argument: standard gets two detection buttons,
// two-colour and turntable get four (checked in machineTypes).
constexpr int kStandard = 0;
constexpr int kTwoColour = 1;
constexpr int kTurntable = 2;
constexpr int kHeight = 740;  // a 800-high screen less the main window's 60

// A modification time on one fixed day at 8:minute:second, so the order of the pictures by time is
// set by the minute and second alone; picture() and rowReportsListedFile stamp files with it.
QDateTime at(int minute, int second)
{
    return QDateTime(QDate(2024, 5, 1), QTime(8, minute, second));
}

// Every signal of the browser as one line, in the order they came.
struct Recorder {
    // One entry per signal, "kind id"; a pick logs only the file name, so expectations do not
    // depend on where the temporary folder lies.
    QStringList log;
    // The connections have no context object, so they last as long as the form; each test
    // therefore builds its Recorder only after the setup it does not want logged.
    explicit Recorder(ImagePickForm &form)
    {
        QObject::connect(&form, &ImagePickForm::sourceChange, [this](int a) { log << QStringLiteral("source %1").arg(a); });
        QObject::connect(&form, &ImagePickForm::cameraChange, [this](int a) { log << QStringLiteral("camera %1").arg(a); });
        QObject::connect(&form, &ImagePickForm::detectChange, [this](int a) { log << QStringLiteral("detect %1").arg(a); });
        QObject::connect(&form, &ImagePickForm::imageChange, [this](int a) { log << QStringLiteral("image %1").arg(a); });
        QObject::connect(&form, &ImagePickForm::imagePicked, [this](int a, const QString &path) {
            log << QStringLiteral("picked %1 %2").arg(a).arg(QFileInfo(path).fileName());
        });
    }
};

// Looks up a button by object name; null when there is none, which callers check where it matters.
QAbstractButton *button(ImagePickForm &form, const QString &name)
{
    return form.findChild<QAbstractButton *>(name);
}

QButtonGroup *group(ImagePickForm &form, const QString &name)
{
    return form.findChild<QButtonGroup *>(name);
}

// Taps a list row through the viewport. It scrolls the row into view first, because a row below
// the visible area has a rect outside the viewport and the click would miss it. A QVERIFY failing
// here ends only this helper; the caller's test is already marked failed.
void clickRow(ImagePickForm &form, int row)
{
    QListView *view = form.findChild<QListView *>(QStringLiteral("imageInfoListView"));
    QVERIFY(view);
    const QModelIndex index = view->model()->index(row, 0);
    QVERIFY(index.isValid());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

} // namespace

// Each test builds its own ImagePickForm over the folder tree that initTestCase writes into m_dir;
// m_dir lives as long as the test object, so the files stay for every test.
class TestImagePickForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a flat picture 30 px high under m_dir, creating its folders. The modification time is
    // set after the save, which would otherwise leave it at the current time. Widths differ from
    // file to file, so a later load can tell which file was read.
    void picture(const QString &rel, int width, const QDateTime &modified)
    {
        const QString file = QDir(m_dir.path()).absoluteFilePath(rel);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QImage image(width, 30, QImage::Format_RGB32);
        image.fill(QColor(80, 90, 100));
        QVERIFY(image.save(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // Runs a line of actions ("s3" select source 3, "c1" camera, "d1" detection, "k2" click
    // source button 2 by touch, "r0" tap row 0) on the form.
    void run(ImagePickForm &form, const QString &actions)
    {
        // Each action is a letter and an integer; toInt on the rest accepts negatives such as
        // "s-1", which the out-of-range rows need. An unknown letter fails the test.
        for (const QString &a : actions.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int id = a.mid(1).toInt();
            switch (a.at(0).toLatin1()) {
            case 's': form.selectSource(id); break;
            case 'c': form.selectCamera(id); break;
            case 'd': form.selectDetection(id); break;
            // Goes through the touch path: the button the source group holds under that id, not
            // selectSource.
            case 'k': QTest::mouseClick(group(form, "sourcegroup")->button(id), Qt::LeftButton); break;
            case 'r': clickRow(form, id); break;
            default: QFAIL(qPrintable(a));
            }
        }
    }

private slots:
    void initTestCase()
    {
        // The look is applied once, before any form is built, so sizes and colours measured later
        // come from it.
        Look::apply(qApp);
        QVERIFY(m_dir.isValid());
        // Camera 1, detection 1: two templates, three OK and two NG pictures; detection 2: one
        // NG picture. Camera 2 has nothing.
        picture("cammer11/template0.bmp", 40, at(0, 0));
        picture("cammer11/template1.bmp", 41, at(0, 1));
        // The OK pictures are written out of time order, so the newest-first rows seen in
        // signalOrder come from sorting and not from the order of writing.
        picture("alarmimage/camera1/detect1/OK/2024-05-01_08.01.00.jpg", 42, at(1, 0));
        picture("alarmimage/camera1/detect1/OK/2024-05-01_08.03.00.jpg", 43, at(3, 0));
        picture("alarmimage/camera1/detect1/OK/2024-05-01_08.02.00.jpg", 44, at(2, 0));
        picture("alarmimage/camera1/detect1/NG/2024-05-01_08.04.00.jpg", 45, at(4, 0));
        // A name with a prefix before its time still counts as one of detection 1's two NG rows
        // (groupClick expects 2).
        picture("alarmimage/camera1/detect1/NG/2_2024-05-01_08.05.00.jpg", 46, at(5, 0));
        picture("alarmimage/camera1/detect2/NG/2024-05-01_08.06.00.jpg", 47, at(6, 0));
        // Left behind by an installation with three cameras: "all cameras" must not list it.
        picture("alarmimage/camera3/detect1/OK/2024-05-01_08.07.00.jpg", 48, at(7, 0));
        // Beside camera 3's OK picture, a camera 3 template, so that both kinds of listing find
        // something under the all-cameras id.
        picture("cammer31/template0.bmp", 49, at(7, 0));
    }

    // One touch on a button of each group: its signal alone, the new choice and the rows of it.
    void groupClick_data()
    {
        // rows is the list length after the click. Live and latest NG list nothing, camera 2 has
        // no folders, and the mould detection has a single NG picture.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("rows");
        QTest::newRow("templates") << "source_temp" << "source 0" << 2;
        QTest::newRow("live") << "source_ontime" << "source 1" << 0;
        QTest::newRow("latest NG") << "source_last_ng" << "source 2" << 0;
        QTest::newRow("OK record") << "source_record_ok" << "source 3" << 3;
        QTest::newRow("NG record") << "source_record_ng" << "source 4" << 2;
        QTest::newRow("camera 1") << "camera_btn_0" << "camera 0" << 2;
        QTest::newRow("camera 2") << "camera_btn_1" << "camera 1" << 0;
        QTest::newRow("all cameras") << "camera_btn_all" << "camera 2" << 0;
        QTest::newRow("product detection") << "detect_0" << "detect 0" << 2;
        QTest::newRow("mould detection") << "detect_1" << "detect 1" << 1;
    }

    void groupClick()
    {
        QFETCH(QString, name);
        QFETCH(QString, signal);
        QFETCH(int, rows);
        ImagePickForm form(kCameras, kStandard, m_dir.path());
        form.setFixedHeight(kHeight);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Camera and detection buttons are tried on the NG record, the sources from the
        // templates of camera 1, detection 1.
        if (name.startsWith(QLatin1String("detect")) || name.startsWith(QLatin1String("camera")))
            form.selectSource(ImagePickList::kSourceRecordNg);
        Recorder rec(form);
        QAbstractButton *b = button(form, name);
        QVERIFY2(b, qPrintable(name));
        QVERIFY(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);

        // A click emits exactly its own group's signal and no other.
        QCOMPARE(rec.log, QStringList{signal});
        // The signal text splits into a kind and an id; the id must match the getter of that kind.
        const int id = signal.section(QLatin1Char(' '), 1).toInt();
        const QString kind = signal.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(kind == "source" ? form.source() : kind == "camera" ? form.camera() : form.detection(), id);
        QCOMPARE(form.rows().size(), rows);
        // The view's model mirrors rows() row by row, text for text.
        auto *model = form.findChild<QStringListModel *>(QStringLiteral("imageInfoListModel"));
        QVERIFY(model);
        QCOMPARE(model->rowCount(), rows);
        for (int r = 0; r < rows; ++r)
            QCOMPARE(model->index(r, 0).data().toString(), form.rows().at(r).text);
    }

    // Sequences of touches and selections: the signals in their order; ids outside a group add
    // nothing.
    void signalOrder_data()
    {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QStringList>("log");
        // Row 1 of detection 1's NG record is the older of its two pictures, so rows run newest
        // first; the image signal always comes before picked.
        QTest::newRow("source, camera, detection, row")
            << "s4 c0 d0 r1"
            << QStringList{"source 4", "camera 0", "detect 0", "image 1", "picked 1 2024-05-01_08.04.00.jpg"};
        QTest::newRow("OK record newest first")
            << "k3 r0 r2"
            << QStringList{"source 3", "image 0", "picked 0 2024-05-01_08.03.00.jpg", "image 2",
                           "picked 2 2024-05-01_08.01.00.jpg"};
        // Selecting the id already chosen still emits its signal each time.
        QTest::newRow("same button twice") << "s2 s2 d1 d1"
                                           << QStringList{"source 2", "source 2", "detect 1", "detect 1"};
        // Valid ids are sources 0..4, cameras 0..kCameras (2 being "all cameras") and, for the
        // standard type, detections 0..1; everything here falls outside.
        QTest::newRow("out of range emits nothing") << "s-1 s5 c-1 c3 d-1 d2 d4" << QStringList{};
        // Only c1 and d1 are in range; s9, c7 and d2 are dropped without a signal.
        QTest::newRow("valid among invalid") << "s9 c1 c7 d2 d1" << QStringList{"camera 1", "detect 1"};
    }

    void signalOrder()
    {
        QFETCH(QString, actions);
        QFETCH(QStringList, log);
        ImagePickForm form(kCameras, kStandard, m_dir.path());
        form.setFixedHeight(kHeight);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Recorder rec(form);
        run(form, actions);
        QCOMPARE(rec.log, log);
    }

    // The list is rebuilt before a choice is reported: a receiver reading rows() sees the
    // new choice, and a receiver that refuses a choice by selecting the previous one leaves
    // the list of the previous one.
    void rowsAreNewAtTheSignal()
    {
        // Never shown: selection and the rows work without a window.
        ImagePickForm form(kCameras, kStandard, m_dir.path());
        QVector<int> seen;
        const auto note = [&] { seen << form.rows().size(); };
        connect(&form, &ImagePickForm::sourceChange, note);
        connect(&form, &ImagePickForm::cameraChange, note);
        connect(&form, &ImagePickForm::detectChange, note);
        form.selectSource(ImagePickList::kSourceRecordOk);
        form.selectDetection(1);
        form.selectDetection(0);
        form.selectCamera(1);
        form.selectCamera(0);
        // OK record, camera 0, detection 0 gives 3 rows; detection 1 has no OK pictures (0); back
        // to detection 0 (3); camera 1 has nothing (0); camera 0 again (3).
        QCOMPARE(seen, (QVector<int>{3, 0, 3, 0, 3}));

        // Refused like the editor refuses "all cameras" under the templates.
        form.selectSource(ImagePickList::kSourceTemplates);
        Recorder rec(form);
        // The slot calls selectCamera again from inside cameraChange; the handle is kept so the
        // refusal is removed before any later selection.
        const auto refuse = connect(&form, &ImagePickForm::cameraChange, [&form](int c) {
            if (c == form.allCameras())
                form.selectCamera(0);
        });
        form.selectCamera(form.allCameras());
        disconnect(refuse);
        QCOMPARE(rec.log, (QStringList{"camera 2", "camera 0"}));
        QCOMPARE(form.camera(), 0);
        // Camera 0's two templates, not the all-cameras list, so the refusal rebuilt the rows.
        QCOMPARE(form.rows().size(), 2);
        QVERIFY(button(form, "camera_btn_0")->property("choose").toBool());
        QVERIFY(!button(form, "camera_btn_all")->property("choose").toBool());
    }

    // NG record, camera 0, mould detection: one row (the single detection 2 NG picture). Bad ids
    // for each group must emit nothing and keep the choice, the rows and the highlight.
    void outOfRangeChangesNothing()
    {
        ImagePickForm form(kCameras, kStandard, m_dir.path());
        form.selectSource(4);
        form.selectCamera(0);
        form.selectDetection(1);
        const QStringList before = QStringList{QString::number(form.source()), QString::number(form.camera()),
                                               QString::number(form.detection())};
        QCOMPARE(before, (QStringList{"4", "0", "1"}));
        QCOMPARE(form.rows().size(), 1);
        Recorder rec(form);
        // 5 and 100 lie past the five sources; kCameras + 1 is the first id past "all cameras"; 2
        // and 3 lie past the standard type's two detections.
        for (int bad : {-1, 5, 100})
            form.selectSource(bad);
        for (int bad : {-1, kCameras + 1})
            form.selectCamera(bad);
        for (int bad : {-1, 2, 3})
            form.selectDetection(bad);
        QCOMPARE(rec.log, QStringList{});
        QCOMPARE((QStringList{QString::number(form.source()), QString::number(form.camera()),
                              QString::number(form.detection())}),
                 before);
        QCOMPARE(form.rows().size(), 1);
        QVERIFY(button(form, "detect_1")->property("choose").toBool());
    }

    void liveHidesDetectionAndList()
    {
        ImagePickForm form(kCameras, kStandard, m_dir.path());
        form.setFixedHeight(kHeight);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *list = form.findChild<QListView *>(QStringLiteral("imageInfoListView"));
        auto *title = form.findChild<QLabel *>(QStringLiteral("_lab_detectgroup"));
        QVERIFY(list && title);
        form.selectDetection(1);
        QVERIFY(list->isVisible());

        // The live picture hides the detection buttons, their title and the list, but keeps the
        // camera buttons.
        QTest::mouseClick(button(form, "source_ontime"), Qt::LeftButton);
        QVERIFY(!button(form, "detect_0")->isVisible());
        QVERIFY(!button(form, "detect_1")->isVisible());
        QVERIFY(!title->isVisible());
        QVERIFY(!list->isVisible());
        QVERIFY(button(form, "camera_btn_0")->isVisible());
        // The source buttons stay at the top of the window.
        QCOMPARE(form.sourcePanel()->geometry().top(), 0);

        QTest::mouseClick(button(form, "source_record_ok"), Qt::LeftButton);
        QVERIFY(button(form, "detect_0")->isVisible());
        QVERIFY(button(form, "detect_1")->isVisible());
        QVERIFY(title->isVisible());
        QVERIFY(list->isVisible());
        // The detection chosen before the live picture is kept and still highlighted.
        QCOMPARE(form.detection(), 1);
        QVERIFY(button(form, "detect_1")->property("choose").toBool());
        QVERIFY(!button(form, "detect_0")->property("choose").toBool());
        // The OK record of detection 2 of camera 1 has no picture; detection 1 has three.
        QCOMPARE(form.rows().size(), 0);
        form.selectDetection(0);
        QCOMPARE(form.rows().size(), 3);
    }

    // The chosen button of a group carries "choose" and is drawn in the highlight colour; the
    // others not.
    void chooseFollowsClick()
    {
        // Four cameras on a two-colour machine, so each group has several buttons to compare.
        ImagePickForm form(4, kTwoColour, m_dir.path());
        form.setFixedHeight(kHeight);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QColor chosen(0x26, 0x87, 0xF2), plain(0x4F, 0x59, 0x63);
        for (const char *name : {"sourcegroup", "cameragroup", "detectgroup"}) {
            QButtonGroup *g = group(form, QLatin1String(name));
            QVERIFY(g);
            // Clicking the live source hides the detection buttons; they are skipped here and
            // checked only for their property.
            for (QAbstractButton *clicked : g->buttons()) {
                if (!clicked->isVisible())
                    continue;  // after the live picture was chosen
                QTest::mouseClick(clicked, Qt::LeftButton);
                for (QAbstractButton *b : g->buttons()) {
                    const bool isChosen = b == clicked;
                    QCOMPARE(b->property("choose").toBool(), isChosen);
                    if (!b->isVisible())
                        continue;
                    // Inside the border (at most 3 px), above the text.
                    const QImage shot = b->grab().toImage();
                    QCOMPARE(shot.pixelColor(shot.width() / 2, 4), isChosen ? chosen : plain);
                }
            }
            // Back to the templates after each group, so the detection buttons are visible again
            // when their group comes.
            form.selectSource(ImagePickList::kSourceTemplates);
        }
    }

    // A tapped row reports the file it was listed from, even after the saver pruned it and
    // wrote a newer picture; the next refresh lists the folder as it is.
    void rowReportsListedFile()
    {
        // Its own folder: three NG pictures of camera 2, detection 1, widths 30 to 32 and times a
        // second apart, so each file is recognised by its width.
        QTemporaryDir dir;
        const QString ng = QDir(dir.path()).filePath("alarmimage/camera2/detect1/NG");
        QVERIFY(QDir().mkpath(ng));
        for (int i = 0; i < 3; ++i) {
            const QString f = ng + QStringLiteral("/2024-05-01_08.00.0%1.jpg").arg(i);
            QImage image(30 + i, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(f));
            QFile file(f);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(at(0, i), QFileDevice::FileModificationTime));
        }
        ImagePickForm form(kCameras, kStandard, dir.path());
        form.setFixedHeight(kHeight);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.selectCamera(1);
        form.selectSource(ImagePickList::kSourceRecordNg);
        QCOMPARE(form.rows().size(), 3);

        QSignalSpy changes(&form, &ImagePickForm::imageChange);
        QSignalSpy picks(&form, &ImagePickForm::imagePicked);
        // With newest first, row 2 is the oldest picture, the one 30 px wide.
        clickRow(form, 2);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 2);
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks.at(0).at(0).toInt(), 2);
        const QString oldest = ng + QStringLiteral("/2024-05-01_08.00.00.jpg");
        QCOMPARE(QFileInfo(picks.at(0).at(1).toString()).absoluteFilePath(), QFileInfo(oldest).absoluteFilePath());
        QCOMPARE(ImagePickList::load(picks.at(0).at(1).toString()).image.width(), 30);

        // The saver prunes the oldest and writes a newer one before the next tap.
        QVERIFY(QFile::remove(oldest));
        QImage newer(39, 20, QImage::Format_RGB32);
        newer.fill(Qt::green);
        QVERIFY(newer.save(ng + QStringLiteral("/2024-05-01_08.00.09.jpg")));
        // Without a refresh the rows are unchanged, so row 2 still reports the removed file; load
        // marks it gone instead of handing out another picture.
        clickRow(form, 2);
        QCOMPARE(picks.size(), 2);
        QCOMPARE(QFileInfo(picks.at(1).at(1).toString()).absoluteFilePath(), QFileInfo(oldest).absoluteFilePath());
        QVERIFY(ImagePickList::load(picks.at(1).at(1).toString()).gone);

        // After the refresh the new picture leads the list and row 2 is the second-oldest of the
        // original three.
        form.refresh();
        QCOMPARE(form.rows().size(), 3);
        QCOMPARE(form.rows().at(0).text, QStringLiteral("2024-05-01_08.00.09.jpg"));
        clickRow(form, 2);
        QCOMPARE(QFileInfo(picks.at(2).at(1).toString()).fileName(), QStringLiteral("2024-05-01_08.00.01.jpg"));
    }

    void allCamerasListsNothing()
    {
        ImagePickForm form(kCameras, kStandard, m_dir.path());
        // The folders of the id "all cameras" hold a left-behind picture of each kind.
        QCOMPARE(ImagePickList::build(m_dir.path(), ImagePickList::kSourceRecordOk, kCameras, 0).size(), 1);
        QCOMPARE(ImagePickList::build(m_dir.path(), ImagePickList::kSourceTemplates, kCameras, 0).size(), 1);
        QCOMPARE(form.allCameras(), kCameras);
        for (int source : {ImagePickList::kSourceTemplates, ImagePickList::kSourceRecordOk}) {
            form.selectSource(source);
            form.selectCamera(0);
            QVERIFY(form.rows().size() > 0);
            form.selectCamera(form.allCameras());
            QCOMPARE(form.camera(), kCameras);
            QCOMPARE(form.rows().size(), 0);
            QCOMPARE(form.findChild<QStringListModel *>(QStringLiteral("imageInfoListModel"))->rowCount(), 0);
        }
    }

    void machineTypes_data()
    {
        QTest::addColumn<int>("machineType");
        QTest::addColumn<int>("cameras");
        QTest::addColumn<QStringList>("detectTexts");
        // Button texts are compared with line breaks removed, since a long text may be wrapped
        // onto two lines.
        QTest::newRow("standard") << kStandard << 1 << QStringList{"成品检测", "模腔检测"};
        QTest::newRow("two-colour") << kTwoColour << 4 << QStringList{"左成品检测", "左模腔检测", "右成品检测", "右模腔检测"};
        QTest::newRow("turntable") << kTurntable << 8 << QStringList{"左成品检测", "左模腔检测", "右成品检测", "右模腔检测"};
    }

    void machineTypes()
    {
        QFETCH(int, machineType);
        QFETCH(int, cameras);
        QFETCH(QStringList, detectTexts);
        ImagePickForm form(cameras, machineType, m_dir.path());
        QButtonGroup *detect = group(form, "detectgroup");
        QCOMPARE(detect->buttons().size(), detectTexts.size());
        for (int d = 0; d < detectTexts.size(); ++d) {
            QAbstractButton *b = detect->button(d);
            QVERIFY(b);
            QCOMPARE(b->objectName(), QStringLiteral("detect_%1").arg(d));
            QCOMPARE(b->text().remove(QLatin1Char('\n')), detectTexts.at(d));
        }
        QButtonGroup *cams = group(form, "cameragroup");
        // One button per camera plus "all cameras", whose id equals the camera count.
        QCOMPARE(cams->buttons().size(), cameras + 1);
        for (int c = 0; c < cameras; ++c) {
            QCOMPARE(cams->button(c)->objectName(), QStringLiteral("camera_btn_%1").arg(c));
            QCOMPARE(cams->button(c)->text().remove(QLatin1Char('\n')), QStringLiteral("%1号相机").arg(c + 1));
        }
        QCOMPARE(cams->button(cameras)->objectName(), QStringLiteral("camera_btn_all"));
        QCOMPARE(cams->button(cameras)->text().remove(QLatin1Char('\n')), QStringLiteral("全部相机"));
        const QStringList sources{"source_temp", "source_ontime", "source_last_ng", "source_record_ok", "source_record_ng"};
        QButtonGroup *src = group(form, "sourcegroup");
        QCOMPARE(src->buttons().size(), sources.size());
        for (int s = 0; s < sources.size(); ++s)
            QCOMPARE(src->button(s)->objectName(), sources.at(s));

        Recorder rec(form);
        // Detection 3 exists only with four detection buttons; for the standard type it is out of
        // range and emits nothing.
        form.selectDetection(3);
        QCOMPARE(rec.log, detectTexts.size() == 4 ? QStringList{"detect 3"} : QStringList{});
    }

    // A language chosen while the browser exists: its titles and buttons follow, and a text
    // too wide for its button in the new language is wrapped.
    void followsLanguageChange()
    {
        ImagePickForm form(kCameras, kTwoColour, m_dir.path());
        QAbstractButton *ok = button(form, "source_record_ok");
        QAbstractButton *left = button(form, "detect_0");
        auto *title = form.findChild<QLabel *>(QStringLiteral("_lab_sourcegroup"));
        QCOMPARE(ok->text(), QStringLiteral("OK记录"));
        QCOMPARE(left->text(), QStringLiteral("左成品检测"));
        // Language 1 from the build folder. Installing a translator posts LanguageChange events;
        // sendPostedEvents delivers them before the texts are read.
        std::unique_ptr<QTranslator> english(installTranslator(qApp, 1, QString::fromLocal8Bit(qgetenv("MM_BIN_DIR"))));
        QVERIFY(english);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(ok->text(), QStringLiteral("OK record"));
        QCOMPARE(left->text(), QStringLiteral("Left product\ndetection"));
        QCOMPARE(title->text(), QStringLiteral("·Pictures"));
        // Deleting the translator takes it out of the application, so the original texts come back
        // on the next LanguageChange.
        english.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(ok->text(), QStringLiteral("OK记录"));
        QCOMPARE(title->text(), QStringLiteral("·图片类型"));
    }

    // Touch at two metres: buttons at least 56 px high with text of at least 18 px, rows at
    // least 48 px; every text inside its button or label in every language, at the window's
    // width of 420. A picture of each is saved for a person to look at.
    void touchSizesAndFit_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("cameras");
        QTest::addColumn<int>("machineType");
        // Every language with each of the two widest layouts: many cameras, or four detection
        // buttons.
        const char *names[4] = {"zh", "en", "tw", "ja"};
        for (int language = 0; language < 4; ++language) {
            QTest::addRow("%s, 4 cameras, two-colour", names[language]) << language << 4 << kTwoColour;
            QTest::addRow("%s, 8 cameras, standard", names[language]) << language << 8 << kStandard;
        }
    }

    void touchSizesAndFit()
    {
        QFETCH(int, language);
        QFETCH(int, cameras);
        QFETCH(int, machineType);
        // Language 0 gets no translator, as its texts are the untranslated ones.
        std::unique_ptr<QTranslator> translator(installTranslator(qApp, language, QString::fromLocal8Bit(qgetenv("MM_BIN_DIR"))));
        QCOMPARE(translator != nullptr, language != 0);

        ImagePickForm form(cameras, machineType, m_dir.path());
        form.setFixedHeight(kHeight);
        form.selectSource(ImagePickList::kSourceRecordOk);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.width(), 420);
        if (language == 1)
            QCOMPARE(button(form, "source_record_ok")->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), QStringLiteral("OK record"));

        const auto buttons = form.findChildren<QPushButton *>();
        // Five sources, one per camera plus "all cameras", and two or four detections: 8 cameras
        // on a standard machine give 5 + 9 + 2 = 16.
        QCOMPARE(buttons.size(), 5 + cameras + 1 + (machineType == kStandard ? 2 : 4));
        for (QPushButton *b : buttons) {
            const QString what = b->objectName() + ": " + b->text();
            QVERIFY2(b->height() >= 56, qPrintable(what));
            QVERIFY2(b->font().pixelSize() >= 18, qPrintable(what));
            QVERIFY2(b->geometry().right() < form.width(), qPrintable(what));
            // The text inside the border (3 px chosen) and the padding (6 px, 2 px).
            QFont bold = b->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            const QStringList lines = b->text().split(QLatin1Char('\n'));
            QVERIFY2(lines.size() <= 2, qPrintable(what));
            for (const QString &line : lines)
                QVERIFY2(fm.horizontalAdvance(line) <= b->width() - 2 * (3 + 6), qPrintable(what));
            // Height less 3 px of border and 2 px of padding above and below.
            QVERIFY2(lines.size() * fm.height() <= b->height() - 2 * (3 + 2), qPrintable(what));
        }
        for (QLabel *title : form.findChildren<QLabel *>()) {
            QVERIFY(title->font().pixelSize() >= 18);
            QVERIFY2(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width(),
                     qPrintable(title->text()));
        }
        auto *view = form.findChild<QListView *>(QStringLiteral("imageInfoListView"));
        QCOMPARE(view->model()->rowCount(), 3);
        QVERIFY(view->font().pixelSize() >= 18);
        for (int r = 0; r < 3; ++r) {
            const QRect rect = view->visualRect(view->model()->index(r, 0));
            QVERIFY2(rect.height() >= 48, qPrintable(QString::number(rect.height())));
            const QString text = view->model()->index(r, 0).data().toString();
            QVERIFY(view->fontMetrics().horizontalAdvance(text) <= rect.width());
        }
        // Room for at least three rows under the buttons.
        QVERIFY2(view->height() >= 3 * 48, qPrintable(QString::number(view->height())));

        // Pictures go into a screenshots folder beside the binaries folder named by MM_BIN_DIR.
        const QString dir = QDir(QString::fromLocal8Bit(qgetenv("MM_BIN_DIR"))).absoluteFilePath(QStringLiteral("../screenshots"));
        QVERIFY(QDir().mkpath(dir));
        const char *names[4] = {"zh", "en", "tw", "ja"};
        const QString file = QStringLiteral("%1/imagepickform_%2_%3cam_type%4.png").arg(dir, QLatin1String(names[language])).arg(cameras).arg(machineType);
        QVERIFY(form.grab().save(file));
        qInfo("%s", qPrintable(file));
        // Removed here; if a check above fails first, deleting the translator when the pointer
        // goes out of scope removes it instead.
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
    }
};

// Builds the QApplication the widgets need and runs the slots in order, initTestCase first, so
// every test finds the pictures in place.
QTEST_MAIN(TestImagePickForm)
#include "tst_imagepickform.moc"
