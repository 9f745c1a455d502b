// A mould set up by touch alone on the monitor as it starts (demo set-up, board-sim, the main
// window offscreen at 1280 x 800): the region editor opened from the menu, areas drawn on the
// camera view, tuned on the parameter panel (slider and keypad), a change undone, a latest NG
// picture added as a template, saved — then PARAM.db, the template files and the record lines,
// and after a restart the set and the next mould's verdict. A declined save and a refused
// action leave PARAM.db and the templates as they were, byte for byte.
#include "app/cyclecommands.h"
#include "app/camerainspectionstation.h"
#include "app/monitorscenario.h"
#include "base/texts.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/enginetexts.h"
#include "present/cameraviewpainter.h"
#include "present/editortexts.h"
#include "present/presenttexts.h"
#include "present/recordtrialrun.h"
#include "present/regioneditor.h"
#include "present/windowviews.h"
#include "ui/cammerwidget.h"
#include "ui/camerawgt_datawidget.h"
#include "ui/camerawgtbox.h"
#include "ui/drawroiwidget.h"
#include "ui/imagepickform.h"
#include "ui/editbox.h"
#include "ui/keypad.h"
#include "ui/keypadhost.h"
#include "ui/look.h"
#include "ui/main_menubtnwidget.h"
#include "ui/menubtnwidget.h"
#include "ui/messagebox.h"
#include "ui/mojuwizard.h"
#include "ui/ngactionspage.h"
#include "ui/questionbox.h"
#include "ui/recordtrialform.h"
#include "ui/roiparampanel.h"
#include "ui/touchslider.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The monitor with its main window on screen; the window can go and come back (a restart).
struct SetupWindow {
    MonitorScenario m;
    std::unique_ptr<MoJuWizard> w;
    std::unique_ptr<WindowViews> views;

    static void settings(SysParam &p)
    {
        p.isPswUsed = 0;  // no login asked: the test is about the editor
        p.defectEnable = 1;
        p.ignoreAreaEnable = 1;
        p.similarityEnable = 1;
        p.spotEnable = 0;
        p.blackAreaEnable = 0;
        p.whiteAreaEnable = 0;
        p.whiteNumberEnable = 0;
        p.manualLocateEnable = 0;
        p.angleCorrection = 0;
        p.maxTemplates = 5;
        p.moldSyncProd = 0;
    }

    bool start(bool first = true, const std::function<void(SysParam &)> &more = {})
    {
        if (first && !m.prepare())
            return false;
        w = std::make_unique<MoJuWizard>();
        m.window = w->panel();
        if (!m.start([&more](SysParam &p) {
                settings(p);
                if (more)
                    more(p);
            }))
            return false;
        if (!w->questionBox()->isHidden())
            w->questionBox()->noButton()->click();  // the simulated cameras' start-up question
        views = std::make_unique<WindowViews>(m.core.get());
        w->attach(views.get());
        w->resize(1280, 800);
        w->show();
        return QTest::qWaitForWindowExposed(w.get());
    }
    void end()
    {
        m.stop();
        w.reset();
        views.reset();
        m.window = nullptr;
    }
    ~SetupWindow() { end(); }

    RegionEditor *editor() const { return w->regionEditor(); }
    DrawROIWidget *page() const { return w->regionPage(); }
    CammerWidget *view(int c) const { return w->cameraBox()->panel(c)->view(); }

    // The view point over an image point of camera c.
    QPoint toView(int c, QPoint image) const
    {
        const QSize frame = editor()->session(c)->frameSize();
        const QSize v = view(c)->size();
        return QPoint(int((image.x() + 0.5) * v.width() / frame.width()), int((image.y() + 0.5) * v.height() / frame.height()));
    }
    void mouse(QEvent::Type type, int c, QPoint image, Qt::MouseButtons buttons)
    {
        const QPoint p = toView(c, image);
        QMouseEvent e(type, p, view(c)->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(view(c), &e);
    }
    void drag(int c, QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, c, from, Qt::LeftButton);
        for (int i = 1; i <= 5; ++i)
            mouse(QEvent::MouseMove, c, from + (to - from) * i / 5, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, c, to, Qt::NoButton);
    }
    void tap(int c, QPoint p)
    {
        mouse(QEvent::MouseButtonPress, c, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, c, p, Qt::NoButton);
    }
    bool answer(bool yes)
    {
        if (!QTest::qWaitFor([this] { return w->questionBox()->isVisible(); }, 3000))
            return false;
        QTest::mouseClick(yes ? w->questionBox()->yesButton() : w->questionBox()->noButton(), Qt::LeftButton);
        return true;
    }
    // Opens the editor from the menu; true once camera 0's template is shown.
    bool openEditor()
    {
        QTest::mouseClick(w->menu()->mainPage()->areaButton(), Qt::LeftButton);
        return QTest::qWaitFor([this] {
            return w->shownState().screen == ScreenMode::Editing && page()->isVisible() && editor()->isOpen() &&
                   !editor()->picture(0).empty() && view(0)->isVisible() && w->cameraBox()->shownIndex() == 0;
        }, 5000);
    }
};

// Everything of a folder's files, by name.
QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return out;
}

// The rows "ROI<step>-<k>" of a camera's table as stored.
QStringList storedRegions(const QString &db, int camera, int step)
{
    QStringList rows;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setupCheck"));
        c.setDatabaseName(db);
        if (c.open()) {
            QSqlQuery q(c);
            q.exec(QStringLiteral("select name, value from cammer%1 where name like 'ROI%2-%' order by name").arg(camera).arg(step));
            while (q.next())
                rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setupCheck"));
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRegionSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Look::apply(qApp);
        setScreenLanguage(1);
    }

    void setUpAMouldByTouch()
    {
        SetupWindow s;
        QVERIFY(s.start());
        MonitorScenario &m = s.m;
        QVERIFY(m.allowClamping());

        // A part left in the mould: the NG stop keeps its picture in the step's latest NG
        // pictures; the door cleared it once the part was out.
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(s.w->shownState().screen, ScreenMode::NgAlarm, 4000);
        const int ngStep = s.w->shownState().currentDetect;
        m.partLeft(false);
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(300);
        m.press(MonitorScenario::DoorClosed);
        QTRY_COMPARE_WITH_TIMEOUT(s.w->shownState().screen, ScreenMode::Monitoring, 6000);

        QVERIFY(s.openEditor());
        RegionEditor *e = s.editor();
        QCOMPARE(e->pictureSource(), 0);
        // The step that stopped the machine holds the NG picture.
        QTest::mouseClick(s.page()->stepButton(ngStep), Qt::LeftButton);
        const int step = e->step();
        QCOMPARE(step, ngStep);
        const int before = e->session(0)->regionCount();
        const QString folder = m.dir.path(QStringLiteral("cammer1%1").arg(step + 1));
        const int templatesBefore = QDir(folder).entryList({QStringLiteral("template*.bmp")}, QDir::Files).size();
        m.syncState();
        const int linesBefore = m.recordLines().size();

        // A rectangle, tuned: function, slider B one up, C typed on the keypad.
        QTest::mouseClick(s.page()->rectangleButton(), Qt::LeftButton);
        s.drag(0, QPoint(100, 100), QPoint(300, 220));
        QCOMPARE(e->session(0)->regionCount(), before + 1);
        const int rect = before;
        QCOMPARE(e->session(0)->edited().function[step][rect], int(DetectionSet::FnDefect));
        RoiParamPanel *panel = s.w->paramPanel();
        QVERIFY(panel->isVisible());
        const int b = e->session(0)->edited().paramB[step][rect];
        QTest::mouseClick(panel->slider(1)->plusButton(), Qt::LeftButton);
        QCOMPARE(e->session(0)->edited().paramB[step][rect], b + 1);
        QTest::mouseClick(panel->valueBox(2)->field(), Qt::LeftButton);
        QTRY_VERIFY(s.w->keypads()->shownKeypad());
        Keypad *keypad = s.w->keypads()->shownKeypad();
        auto key = [keypad](const QString &text) {
            for (QPushButton *k : keypad->findChildren<QPushButton *>())
                if (k->text() == text && k->isVisible())
                    return k;
            return static_cast<QPushButton *>(nullptr);
        };
        panel->valueBox(2)->field()->selectAll();
        for (const QString &digit : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")}) {
            QPushButton *k = key(digit);
            QVERIFY2(k, qPrintable(digit));
            QTest::mouseClick(k, Qt::LeftButton);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(panel->valueBox(2)->field(), &enter);
        QTRY_COMPARE(e->session(0)->edited().paramC[step][rect], 120);

        // A circle made an ignore area.
        QTest::mouseClick(s.page()->circleButton(), Qt::LeftButton);
        s.drag(0, QPoint(400, 100), QPoint(500, 200));
        QCOMPARE(e->session(0)->regionCount(), before + 2);
        while (e->session(0)->edited().function[step][before + 1] != DetectionSet::FnIgnore)
            QTest::mouseClick(panel->functionButton(), Qt::LeftButton);

        // A tapped polygon made a similarity area, then its last function change undone.
        QTest::mouseClick(s.page()->polygonButton(), Qt::LeftButton);
        // Around a pin of the cavity: the similarity has a pattern to follow (plain noise
        // correlates with nothing).
        for (QPoint p : {QPoint(540, 460), QPoint(760, 460), QPoint(650, 640)})
            s.tap(0, p);
        QCOMPARE(s.page()->polygonButton()->text(), Text(EditorTexts::EndPolygon));
        QTest::mouseClick(s.page()->polygonButton(), Qt::LeftButton);
        const int polygon = before + 2;
        QCOMPARE(e->session(0)->regionCount(), before + 3);
        while (e->session(0)->edited().function[step][polygon] != DetectionSet::FnSimilarity)
            QTest::mouseClick(panel->functionButton(), Qt::LeftButton);
        QTest::mouseClick(panel->functionButton(), Qt::LeftButton);  // one too far
        QVERIFY(e->session(0)->edited().function[step][polygon] != DetectionSet::FnSimilarity);
        QTest::mouseClick(s.page()->undoButton(), Qt::LeftButton);
        QCOMPARE(e->session(0)->edited().function[step][polygon], int(DetectionSet::FnSimilarity));

        // The latest NG picture becomes a template.
        QTest::mouseClick(s.page()->picturesGroupButton(), Qt::LeftButton);
        QTest::mouseClick(s.page()->sourceButton(2), Qt::LeftButton);
        QTRY_VERIFY(!e->picture(0).empty());
        QTRY_VERIFY(s.page()->addTemplateButton()->isEnabled());
        QTest::mouseClick(s.page()->addTemplateButton(), Qt::LeftButton);
        QVERIFY(s.answer(true));
        QTRY_COMPARE(QDir(folder).entryList({QStringLiteral("template*.bmp")}, QDir::Files).size(), templatesBefore + 1);

        // Saved: the rows, the record lines.
        QTest::mouseClick(s.page()->saveButton(), Qt::LeftButton);
        QVERIFY(s.answer(true));
        QTRY_VERIFY(!e->busy());
        QVERIFY(!e->isDirty());
        const DetectionSet &edited = e->session(0)->edited();
        const QStringList rows = storedRegions(m.dir.path(QStringLiteral("PARAM.db")), 0, step);
        QCOMPARE(rows.size(), before + 3);
        for (int k = 0; k < before + 3; ++k)
            QVERIFY2(rows.contains(QStringLiteral("ROI%1-%2=").arg(step).arg(k) + edited.roiRowText(step, k)),
                     qPrintable(edited.roiRowText(step, k)));
        m.syncState();
        const QStringList lines = m.recordLines().mid(linesBefore);
        const QString prefix = QStringLiteral("Detection %1 of camera 1 ").arg(PresentTexts::stepName(step, 0));
        const QStringList expected{
            QStringLiteral("Camerar 1 added a template"),
            prefix + QStringLiteral("Added rectangular  area %1, function is Defect Detection,the sensitivity is %2,, "
                                    "the filter size is %3, the alarm area is 120")
                         .arg(rect + 1)
                         .arg(b + 1)
                         .arg(edited.paramA[step][rect]),
            prefix + QStringLiteral("Added circle area %1, function is Ignore Area").arg(before + 2),
            prefix + QStringLiteral("Added Polygon area %1, function is Similarity, parameter A is %2, parameter B is %3, "
                                    "parameter C is %4")
                         .arg(before + 3)
                         .arg(edited.paramA[step][polygon])
                         .arg(edited.paramB[step][polygon])
                         .arg(edited.paramC[step][polygon]),
        };
        QCOMPARE(lines, expected);

        // Back to monitoring; the saved set runs after a restart and judges the clean mould good.
        QTest::mouseClick(s.page()->returnButton(), Qt::LeftButton);
        QTRY_COMPARE(s.w->shownState().screen, ScreenMode::Monitoring);
        s.end();
        QVERIFY(s.start(false));
        const DetectionSet *running = s.m.core->station(0)->detectionSet();
        QCOMPARE(running->roiCount[step], before + 3);
        for (int k = 0; k < before + 3; ++k)
            QCOMPARE(running->roiRowText(step, k), rows.value(k).section(QLatin1Char('='), 1));
        QVERIFY(s.m.allowClamping());
        const DetectionEngine::Results &judged = s.m.core->station(0)->engine()->results();
        for (int k = before; k < before + 3; ++k)
            QVERIFY2(judged.roiOK[step][k], qPrintable(QString::number(k + 1)));
    }

    // A declined save, a refused template deletion and an answer that no longer fits change
    // neither PARAM.db nor a template file.
    // An NG stop: the setter draws on the stopped step's templates in the NG alarm view. The
    // editor's page and the parameter panel stand in the alarm's actions' place and the alarm
    // goes quiet (clamping stays cut). "Re-detected" saves, asked, and judges the step again
    // (still NG: the alarm sounds again); Return goes back to the live picture and the alarm's
    // actions, the NG spots blinking.
    void drawingInTheNgAlarmView()
    {
        SetupWindow s;
        QVERIFY(s.start());
        MonitorScenario &m = s.m;
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(s.w->shownState().screen, ScreenMode::NgAlarm, 3000);
        QVERIFY(m.waitOutputs(true, 1));
        QTest::mouseClick(s.view(0), Qt::LeftButton);  // camera 1 alone
        QTRY_COMPARE(s.w->shownState().shownCamera, 0);
        QVERIFY(s.w->ngActions()->isVisible());
        QVERIFY(!s.page()->isVisible());

        QTest::mouseClick(s.w->ngActions()->sourceButton(CameraViewScene::SourceTemplate), Qt::LeftButton);
        QTRY_VERIFY(s.page()->isVisible());
        QTRY_VERIFY(!s.editor()->picture(0).empty());
        QVERIFY(!s.w->ngActions()->isVisible());
        QVERIFY(s.w->paramPanel()->isVisible());
        QVERIFY(s.page()->recheckButton()->isVisible());
        QVERIFY(!s.page()->cameraButton(0)->isVisible());  // the panels choose the camera here
        QVERIFY(m.waitOutputs(true, 0));

        const int step = s.editor()->step();
        const int before = s.editor()->session(0)->regionCount();
        QTest::mouseClick(s.page()->rectangleButton(), Qt::LeftButton);
        s.drag(0, QPoint(100, 100), QPoint(300, 220));
        QCOMPARE(s.editor()->session(0)->regionCount(), before + 1);
        QTest::mouseClick(s.page()->recheckButton(), Qt::LeftButton);
        QVERIFY(s.answer(true));
        QTRY_VERIFY_WITH_TIMEOUT(!s.editor()->busy() && !s.editor()->isDirty(), 5000);
        QCOMPARE(s.editor()->session(0)->base().roiCount[step], before + 1);
        QTRY_COMPARE(m.recordCount(QStringLiteral("Added rectangular")), 1);
        // Judged again: the part is still there, the stop stays and says so.
        const QString still = Text(PresentTexts::NgStillNg);
        QTRY_VERIFY_WITH_TIMEOUT(s.w->ngActions()->feedbackLabel()->text().contains(still.left(still.indexOf("%1"))),
                                 4000);
        QCOMPARE(s.w->shownState().screen, ScreenMode::NgAlarm);
        QVERIFY(m.waitOutputs(true, 1));  // still NG: the alarm sounds again

        QTest::mouseClick(s.page()->returnButton(), Qt::LeftButton);
        QTRY_VERIFY(s.w->ngActions()->isVisible());
        QVERIFY(!s.page()->isVisible());
        QVERIFY(!s.w->paramPanel()->isVisible());
        QCOMPARE(s.editor()->pictureSource(), int(CameraViewScene::SourceLive));
        QVERIFY(s.view(0)->blink()->isActive());
        QCOMPARE(s.w->shownState().screen, ScreenMode::NgAlarm);
        QVERIFY(m.waitOutputs(true, 1));
    }

    // A parameter moved on the panel: the view marks at once what the selected area now finds
    // in the template shown, and its label reads the value; any other change takes the marks
    // away until the next parameter change.
    void livePreviewFollowsTheParameters()
    {
        SetupWindow s;
        QVERIFY(s.start(true, [](SysParam &p) { p.whiteAreaEnable = 1; }));
        QVERIFY(s.openEditor());
        RegionEditor *e = s.editor();
        const int step = e->step();
        // Where the template is white.
        const cv::Mat shown = e->picture(0);
        cv::Mat grey;
        if (shown.channels() == 4)
            cv::cvtColor(shown, grey, cv::COLOR_BGRA2GRAY);
        else
            grey = shown;
        const cv::Rect white = cv::boundingRect(grey > 200);
        QVERIFY(white.width > 150 && white.height > 150);
        const QPoint from(white.x - 60, white.y - 60);
        const QPoint to(white.x + 99, white.y + 99);
        QTest::mouseClick(s.page()->rectangleButton(), Qt::LeftButton);
        s.drag(0, from, to);
        const int k = e->session(0)->regionCount() - 1;
        QCOMPARE(e->session(0)->selected(), k);
        QVERIFY(!e->preview(0));
        RoiParamPanel *panel = s.w->paramPanel();
        for (int i = 0; i < 10 && e->session(0)->edited().function[step][k] != DetectionSet::FnWhiteArea; ++i)
            QTest::mouseClick(panel->functionButton(), Qt::LeftButton);
        QCOMPARE(e->session(0)->edited().function[step][k], int(DetectionSet::FnWhiteArea));
        QTest::mouseClick(panel->slider(1)->plusButton(), Qt::LeftButton);
        const std::shared_ptr<const DetectionEngine::Results> preview = e->preview(0);
        QVERIFY(preview);
        // The white corner inside the area, about 100 x 100, is found and nothing outside it.
        const cv::Rect area(from.x(), from.y(), to.x() - from.x() + 1, to.y() - from.y() + 1);
        const int found = cv::countNonZero(preview->resultImage);
        QCOMPARE(cv::countNonZero(preview->resultImage(area)), found);
        QVERIFY2(found > 90 * 90 && found <= 100 * 100, qPrintable(QString::number(found)));
        // The value is the contours' area, a little under the pixel count.
        const int value = preview->roiValue[step][k];
        QVERIFY2(value <= found && value > found * 95 / 100, qPrintable(QString::number(value)));
        // Marked cyan on the view.
        QTRY_VERIFY(!s.view(0)->grab().isNull());
        const QImage view = s.view(0)->grab().toImage();
        const QPoint inside = s.toView(0, QPoint(white.x + 50, white.y + 50));
        const QColor marked(view.pixel(inside));
        QVERIFY2(marked.red() < 60 && marked.green() > 200 && marked.blue() > 200, qPrintable(marked.name()));
        // Moved: the marks are out of date and go.
        e->moveArea(1, 0);
        QVERIFY(!e->preview(0));
        QTest::mouseClick(s.page()->returnButton(), Qt::LeftButton);
        QVERIFY(s.answer(false));
    }

    void declinedAndRefusedChangeNothing()
    {
        SetupWindow s;
        QVERIFY(s.start());
        MonitorScenario &m = s.m;
        const QMap<QString, QByteArray> params{{"PARAM.db", fileBytes(m.dir.path("PARAM.db"))}};
        const QMap<QString, QByteArray> pictures = filesOf(m.dir.path(QStringLiteral("cammer12")));
        QVERIFY(s.openEditor());
        RegionEditor *e = s.editor();
        QTest::mouseClick(s.page()->rectangleButton(), Qt::LeftButton);
        s.drag(0, QPoint(100, 100), QPoint(300, 220));
        QVERIFY(e->isDirty());
        // The first template cannot be deleted: the message says to re-sample.
        QTest::mouseClick(s.page()->picturesGroupButton(), Qt::LeftButton);
        QTest::mouseClick(s.page()->deleteTemplateButton(), Qt::LeftButton);
        QTRY_VERIFY(s.w->messageBox()->isVisible());
        QVERIFY(s.w->messageBox()->text().contains(QStringLiteral("Resample")));
        // Return, and no to the save question.
        QTest::mouseClick(s.page()->returnButton(), Qt::LeftButton);
        QVERIFY(s.answer(false));
        QTRY_COMPARE(s.w->shownState().screen, ScreenMode::Monitoring);
        m.syncState();
        QCOMPARE(fileBytes(m.dir.path("PARAM.db")), params.value("PARAM.db"));
        QCOMPARE(filesOf(m.dir.path(QStringLiteral("cammer12"))), pictures);
        QCOMPARE(m.recordCount(QStringLiteral("Added")), 0);
    }

    // "Try on the record" beside the page: it and the image browser take turns; a trial of the
    // step's record through the cycle's own door lists its picture and shows it tapped; Return
    // hides the window and ends a trial under way.
    void tryOnTheRecord()
    {
        SetupWindow s;
        QVERIFY(s.start());
        QVERIFY(s.openEditor());
        RegionEditor *e = s.editor();
        const QSize frame = e->session(0)->frameSize();
        const QString folder = s.m.dir.path(QStringLiteral("alarmimage/camera1/detect%1/OK").arg(e->step() + 1));
        QVERIFY(QDir().mkpath(folder));
        const cv::Mat picture(frame.height(), frame.width(), CV_8UC1, cv::Scalar(120));
        QVERIFY(cv::imwrite(QDir(folder).filePath(QStringLiteral("2024-05-01_08.15.30.jpg")).toStdString(), picture));

        RecordTrialForm *form = s.w->recordTrialForm();
        ImagePickForm *browser = s.w->imageBrowser();
        QTest::mouseClick(s.page()->picturesGroupButton(), Qt::LeftButton);
        // The button under the page's picture buttons keeps its height above the save row, on
        // the smallest screen too.
        for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
            s.w->resize(size);
            QTRY_COMPARE(s.w->size(), size);
            QCoreApplication::processEvents();
            QPushButton *tryButton = s.page()->tryButton();
            const QRect button(tryButton->mapTo(s.page(), QPoint(0, 0)), tryButton->size());
            const QRect save(s.page()->saveButton()->mapTo(s.page(), QPoint(0, 0)), s.page()->saveButton()->size());
            QVERIFY(tryButton->isVisible());
            QVERIFY2(button.height() >= 44 && button.bottom() < save.top(), qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
            QVERIFY(tryButton->fontMetrics().horizontalAdvance(tryButton->text()) < button.width());
            const QString shots = QDir(QString::fromLocal8Bit(qgetenv("MM_BIN_DIR"))).absoluteFilePath(QStringLiteral("../screenshots"));
            QVERIFY(QDir().mkpath(shots));
            QVERIFY(s.w->grab().save(QStringLiteral("%1/regionpage_pictures_%2x%3.png").arg(shots).arg(size.width()).arg(size.height())));
        }
        QTest::mouseClick(s.page()->tryButton(), Qt::LeftButton);
        QVERIFY(form->isVisible());
        QVERIFY(!browser->isVisible());
        QTest::mouseClick(s.page()->browseButton(), Qt::LeftButton);
        QVERIFY(browser->isVisible());
        QVERIFY(!form->isVisible());
        QVERIFY(!s.page()->tryButton()->isChecked());
        QTest::mouseClick(s.page()->tryButton(), Qt::LeftButton);
        QVERIFY(form->isVisible());
        QVERIFY(!browser->isVisible());
        QVERIFY(!s.page()->browseButton()->isChecked());

        RecordTrialRun *run = s.w->recordTrialRun();
        QTest::mouseClick(form->startButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(run->hasOutcome() && !run->isRunning(), 20000);
        QCOMPARE(form->table()->rowCount(), 1);
        QCOMPARE(run->rows().first().name, QStringLiteral("2024-05-01_08.15.30.jpg"));
        QTableWidget *table = form->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(!e->recordPicture(0).isNull(), 20000);
        QCOMPARE(e->recordPicture(0).size(), frame);
        QCOMPARE(e->pictureSource(), int(CameraViewScene::SourceNgRecord));

        // A trial under way when the editor closes.
        QTest::mouseClick(form->startButton(), Qt::LeftButton);
        QVERIFY(run->isRunning());
        QTest::mouseClick(s.page()->returnButton(), Qt::LeftButton);
        QTRY_COMPARE(s.w->shownState().screen, ScreenMode::Monitoring);
        QVERIFY(!form->isVisible());
        QVERIFY(!s.page()->tryButton()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), 20000);
        QVERIFY(!run->hasOutcome());
        QCOMPARE(form->table()->rowCount(), 0);
    }
};

QTEST_MAIN(TestRegionSetup)
#include "tst_regionsetup.moc"
