// The NG alarm view as an operator uses it, on the monitor as it starts with its main window
// (offscreen, 1280 x 800): every camera is shown with the NG ones framed red, also when one
// camera was shown alone before the stop; a tap on a picture shows that camera alone, a second
// tap or its camera box all cameras again; the title names the NG camera; every action says
// what it did (door open, still NG with the region and its value, a template added); a step
// cleared by the operator reads as cleared, not OK; the result table always stands under the
// verdict it belongs to. Zoom and pan are reachable on a camera shown alone: the slider, and a
// two-finger pinch.
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "base/language.h"
#include "params/parammanager.h"
#include "present/cameraviewpainter.h"
#include "present/cyclestatusmodel.h"
#include "present/ngviewmodel.h"
#include "present/presenttexts.h"
#include "present/windowviews.h"
#include "ui/camerareportform.h"
#include "ui/camerawgt_datawidget.h"
#include "ui/camerawgt_datawidget_title_normal.h"
#include "ui/camerawgt_datawidget_title_setroi.h"
#include "ui/camerawgtbox.h"
#include "ui/cammerwidget.h"
#include "ui/floatslider.h"
#include "ui/multiplebtngroup.h"
#include "ui/look.h"
#include "ui/mojuwizard.h"
#include "ui/ngactionspage.h"
#include "ui/questionbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

// The monitor with its main window on screen.
struct NgWindow {
    MonitorScenario m;
    MoJuWizard w;
    std::unique_ptr<WindowViews> views;

    bool start()
    {
        m.window = w.panel();
        if (!m.prepare() || !m.start([](SysParam &p) {
                p.maxTemplates = 5;
                p.amplify = 0;  // the band spans the templates' grey levels: a learned part fits
            }))
            return false;
        if (!w.questionBox()->isHidden())
            w.questionBox()->noButton()->click();  // the simulated cameras' start-up question
        views = std::make_unique<WindowViews>(m.core.get());
        w.attach(views.get());
        w.resize(1280, 800);
        w.show();
        return QTest::qWaitForWindowExposed(&w);
    }
    ~NgWindow() { m.stop(); }

    // Camera c (0-based) replays a part left in the mould, or a clean cavity.
    void partLeft(int c, bool left)
    {
        const QString folder = m.dir.path(QStringLiteral("cammer%1").arg(10 * c + 15));
        for (const char *target : {"template0.bmp", "template1.bmp"}) {
            QFile::remove(folder + '/' + target);
            QFile::copy(folder + (left ? "/faulty.bmp" : "/good.bmp"), folder + '/' + target);
        }
    }

    bool ngStop()
    {
        if (!m.mouldCycle())
            return false;
        return QTest::qWaitFor([this] { return w.shownState().screen == ScreenMode::NgAlarm; }, 3000);
    }

    CameraWgtBox *box() const { return w.cameraBox(); }
    CameraWgt_DataWidget *panel(int c) const { return w.cameraBox()->panel(c); }
    NgViewModel *ng() const { return views->ngView(); }
    QString feedback() const { return w.ngActions()->feedbackLabel()->text(); }

    void tapPicture(int c) { QTest::mouseClick(panel(c)->view(), Qt::LeftButton); }
    void tapCameraBox(int c)
    {
        QTest::mouseClick(panel(c)->setRoiTitle()->cameraLabel(), Qt::LeftButton);
    }
    void doorCycle()
    {
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
    }
    // The question of an NG action, answered on the window's own box. The box sits in the
    // window's bottom right corner, off the middle of every camera picture (the regions).
    bool answerYes()
    {
        if (!QTest::qWaitFor([this] { return w.questionBox()->isVisible(); }, 3000))
            return false;
        const QRect box = w.questionBox()->geometry();
        if (!w.rect().contains(box) || w.width() - box.right() > 40 || w.height() - box.bottom() > 40)
            return false;
        for (CameraWgt_DataWidget *p : w.cameraBox()->panels()) {
            if (!p->isVisible())
                continue;
            const QPoint middle = p->view()->mapTo(&w, p->view()->rect().center());
            if (box.contains(middle)) {
                qWarning("the question box covers the middle of camera %d's picture", p->camera() + 1);
                return false;
            }
        }
        QTest::mouseClick(w.questionBox()->yesButton(), Qt::LeftButton);
        return true;
    }
};

// "Still NG: camera c, region " in the screen's language.
QString stillNgPrefix(int camera)
{
    const QString text = Text(PresentTexts::NgStillNg);
    return text.left(text.indexOf(QLatin1String("%2"))).arg(camera);
}

} // namespace

class TestNgView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Look::apply(qApp); }

    // Camera 1 shown alone before the stop, the NG on camera 2: the view opens on every
    // camera, camera 2 framed red and named; taps and the camera box switch cameras.
    void showsEveryCameraAndSwitches()
    {
        NgWindow n;
        QVERIFY(n.start());
        n.tapPicture(0);
        QTRY_COMPARE(n.box()->shownIndex(), 0);
        QTRY_COMPARE(n.w.shownState().shownCamera, 0);
        n.partLeft(1, true);
        QVERIFY(n.ngStop());

        QTRY_COMPARE(n.box()->shownIndex(), -1);
        QVERIFY(n.panel(0)->isVisible());
        QVERIFY(n.panel(1)->isVisible());
        QCOMPARE(n.ng()->ngCameras(), QVector<int>{1});
        QCOMPARE(n.panel(1)->view()->scene().panelFrame, int(CameraViewScene::FrameNg));
        QCOMPARE(n.panel(0)->view()->scene().panelFrame, int(CameraViewScene::FrameNone));
        QCOMPARE(n.w.ngActions()->titleLabel()->text(), Text(PresentTexts::NgViewTitle).arg(2));
        QCOMPARE(n.w.ngActions()->hintLabel()->text(), Text(PresentTexts::NgHintAll));
        // The panels name their pictures instead of a placeholder.
        QTRY_VERIFY(n.panel(1)->setRoiTitle()->infoLabel()->text().startsWith(
            Text(PresentTexts::PanelNgPicture).section(QLatin1String("%1"), 0, 0)));

        // A tap on camera 2's picture: camera 2 alone; again: all.
        n.tapPicture(1);
        QTRY_COMPARE(n.box()->shownIndex(), 1);
        QVERIFY(!n.panel(0)->isVisible());
        QTRY_COMPARE(n.w.shownState().shownCamera, 1);
        QTRY_COMPARE(n.w.ngActions()->hintLabel()->text(), Text(PresentTexts::NgHintAlone));
        n.tapPicture(1);
        QTRY_COMPARE(n.box()->shownIndex(), -1);
        QTRY_COMPARE(n.w.shownState().shownCamera, 2);
        // The camera box does the same.
        n.tapCameraBox(1);
        QTRY_COMPARE(n.box()->shownIndex(), 1);
        n.tapCameraBox(1);
        QTRY_COMPARE(n.box()->shownIndex(), -1);
        QVERIFY(n.panel(0)->isVisible() && n.panel(1)->isVisible());
        // Still the NG view throughout.
        QCOMPARE(n.w.shownState().screen, ScreenMode::NgAlarm);
    }

    // Each action says what it did: the door open, a re-detection still NG (camera, region,
    // value against its limit), a template added to a camera's step.
    void actionsSayWhatHappened()
    {
        NgWindow n;
        QVERIFY(n.start());
        n.partLeft(0, true);
        n.partLeft(1, true);
        QVERIFY(n.ngStop());
        QVERIFY(n.w.ngActions()->feedbackLabel()->isHidden());

        n.m.release(MonitorScenario::DoorClosed);
        QTRY_VERIFY(n.feedback().contains(Text(PresentTexts::NgDoorOpen)));
        QVERIFY(n.w.ngActions()->feedbackLabel()->isVisible());
        n.m.press(MonitorScenario::DoorClosed);
        QTRY_VERIFY_WITH_TIMEOUT(n.feedback().contains(stillNgPrefix(1)), 4000);
        QVERIFY(!n.feedback().contains(Text(PresentTexts::NgDoorOpen)));
        // The line carries the value and the limit it broke.
        QVERIFY(n.feedback().contains(QLatin1Char('>')) || n.feedback().contains(QLatin1Char('<')));

        // Camera 2 alone, its picture added as a template: said so, and camera 1 is still NG.
        n.tapPicture(1);
        QTRY_COMPARE(n.w.shownState().shownCamera, 1);
        QTest::mouseClick(n.w.ngActions()->addTemplateButton(), Qt::LeftButton);
        QVERIFY(n.answerYes());
        const QString added = Text(PresentTexts::NgTemplateAdded)
                                  .arg(n.w.model()->stepName(n.w.shownState().currentDetect, false))
                                  .arg(2);
        QTRY_VERIFY_WITH_TIMEOUT(n.feedback().contains(added), 4000);
        QTRY_VERIFY(n.feedback().contains(stillNgPrefix(1)));
        QCOMPARE(n.w.shownState().screen, ScreenMode::NgAlarm);
    }

    // "Don't Detect" on the NG camera: its panel reads as cleared by the operator (frame,
    // outline and badge), never as a plain OK; the table stands under the verdict shown.
    void clearedByTheOperatorIsNotOk()
    {
        NgWindow n;
        QVERIFY(n.start());
        n.partLeft(1, true);
        QVERIFY(n.ngStop());
        n.tapPicture(1);
        QTRY_COMPARE(n.w.shownState().shownCamera, 1);
        QTest::mouseClick(n.w.ngActions()->dontDetectButton(), Qt::LeftButton);
        QVERIFY(n.answerYes());
        QTRY_VERIFY_WITH_TIMEOUT(n.w.shownState().screen != ScreenMode::NgAlarm, 4000);
        QVERIFY(n.w.shownState().cleared(1));
        QVERIFY(!n.w.shownState().cleared(0));
        QCOMPARE(n.w.model()->cameraBadge(1), CycleStatusModel::Badge::Cleared);
        const CameraViewScene scene = n.panel(1)->view()->scene();
        QCOMPARE(scene.panelFrame, int(CameraViewScene::FrameCleared));
        QCOMPARE(scene.frameText, Text(PresentTexts::ClearedByOperator));
        QCOMPARE(n.panel(0)->view()->scene().panelFrame, int(CameraViewScene::FrameNone));
        n.panel(1)->normalTitle()->updateStatus();
        QCOMPARE(n.panel(1)->normalTitle()->findChild<QLabel *>(QStringLiteral("_lab_result"))->text(),
                 Text(PresentTexts::ClearedShort));
        QVERIFY(n.w.model()->cameraBadge(0) == CycleStatusModel::Badge::Ok);
        // The next cycle judges again: the operator's clearing is over.
        n.partLeft(1, false);
        QVERIFY(n.m.mouldCycle());
        QTRY_VERIFY(!n.w.shownState().cleared(1));
        QTRY_COMPARE(n.w.model()->cameraBadge(1), CycleStatusModel::Badge::Ok);
        QCOMPARE(n.panel(1)->view()->scene().panelFrame, int(CameraViewScene::FrameNone));
    }

    // Two cameras NG, one cleared with "Don't Detect": the NG view stays, the cleared camera
    // framed as cleared (outline in the cleared colour), the other still framed red, and the
    // action said so.
    void clearedCameraInTheNgView()
    {
        NgWindow n;
        QVERIFY(n.start());
        n.partLeft(0, true);
        n.partLeft(1, true);
        QVERIFY(n.ngStop());
        n.tapPicture(1);
        QTRY_COMPARE(n.w.shownState().shownCamera, 1);
        QTest::mouseClick(n.w.ngActions()->dontDetectButton(), Qt::LeftButton);
        QVERIFY(n.answerYes());
        QTRY_VERIFY_WITH_TIMEOUT(n.w.shownState().cleared(1), 4000);
        QCOMPARE(n.w.shownState().screen, ScreenMode::NgAlarm);
        QTRY_VERIFY(n.feedback().contains(Text(PresentTexts::NgCameraNotDetected).arg(2)));
        QCOMPARE(n.panel(1)->view()->scene().panelFrame, int(CameraViewScene::FrameCleared));
        QCOMPARE(n.panel(0)->view()->scene().panelFrame, int(CameraViewScene::FrameNg));
        QCOMPARE(n.w.model()->cameraBadge(1), CycleStatusModel::Badge::Cleared);
        QCOMPARE(n.ng()->ngCameras(), QVector<int>{0});
    }

    // A door re-detection that finds the mould clean: the moment the title says OK, every row of
    // the table is OK too (the table never shows the old NG values under an OK).
    void tableFollowsTheVerdict()
    {
        NgWindow n;
        QVERIFY(n.start());
        n.partLeft(1, true);
        QVERIFY(n.ngStop());
        QTRY_VERIFY(!n.panel(1)->table()->resultModel()->rows().isEmpty());
        n.partLeft(1, false);
        bool checked = false, agreed = true;
        QMetaObject::Connection watch = connect(n.w.model(), &CycleStatusModel::changed, this, [&] {
            if (n.w.model()->cameraOk(1) && n.w.shownState().screen != ScreenMode::NgAlarm) {
                // Queued after the window's own reaction to this state.
                QMetaObject::invokeMethod(this, [&] {
                    checked = true;
                    for (const auto &row : n.panel(1)->table()->resultModel()->rows())
                        agreed = agreed && row.ok;
                }, Qt::QueuedConnection);
            }
        });
        n.doorCycle();
        QTRY_VERIFY_WITH_TIMEOUT(checked, 4000);
        disconnect(watch);
        QVERIFY(agreed);
    }

    // A camera shown alone while monitoring: the zoom slider appears and zooms its picture; a
    // two-finger pinch zooms too; all cameras again: the slider goes, the zoom is back at 1.00.
    void zoomOnACameraAlone()
    {
        NgWindow n;
        QVERIFY(n.start());
        QVERIFY(n.w.zoomSlider()->isHidden());
        n.tapPicture(0);
        QTRY_COMPARE(n.box()->shownIndex(), 0);
        QVERIFY(n.w.zoomSlider()->isVisible());
        const QRect slider(n.w.zoomSlider()->mapTo(&n.w, QPoint(0, 0)), n.w.zoomSlider()->size());
        QVERIFY(n.w.rect().contains(slider));
        // Over the picture shown alone, wide enough for a finger to drag.
        const QRect picture(n.panel(0)->view()->mapTo(&n.w, QPoint(0, 0)), n.panel(0)->view()->size());
        QVERIFY(picture.contains(slider));
        QVERIFY(slider.width() >= 300);
        n.w.zoomSlider()->setValue(250);
        QCOMPARE(n.box()->zoom().factor(), 2.5);
        n.w.zoomSlider()->setToMinimum();
        QCOMPARE(n.box()->zoom().factor(), 1.0);

        // Two fingers moving apart to twice their distance: twice the zoom.
        CammerWidget *view = n.panel(0)->view();
        QTouchDevice *device = QTest::createTouchDevice();
        const QPoint c = view->rect().center();
        QTest::touchEvent(view, device).press(0, c - QPoint(50, 0), view).press(1, c + QPoint(50, 0), view);
        QTest::touchEvent(view, device).move(0, c - QPoint(75, 0), view).move(1, c + QPoint(75, 0), view);
        QTest::touchEvent(view, device).move(0, c - QPoint(100, 0), view).move(1, c + QPoint(100, 0), view);
        QTest::touchEvent(view, device).release(0, c - QPoint(100, 0), view).release(1, c + QPoint(100, 0), view);
        QTRY_COMPARE(n.box()->zoom().factor(), 2.0);
        QCOMPARE(n.w.zoomSlider()->value(), 200);

        // All cameras again through the selector: no slider, zoom 1.00.
        QAbstractButton *all = n.panel(0)->normalTitle()->selector()->button(MultipleBtnGroup::kAllCameras);
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
        QTRY_COMPARE(n.box()->shownIndex(), -1);
        QVERIFY(n.w.zoomSlider()->isHidden());
        QCOMPARE(n.box()->zoom().factor(), 1.0);
    }
};

QTEST_MAIN(TestNgView)
#include "tst_ngview.moc"
