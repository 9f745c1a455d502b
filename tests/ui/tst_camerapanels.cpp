// The camera panels offscreen: the grid for one to eight enabled cameras, the selector, one
// camera alone and back, zoom and pan, the zoom slider's return to 1.00, the hide button by
// screen mode; and with the monitor as it starts (board-sim on a pty, simulated cameras): the
// result label and the result table after real mould cycles, and a screenshot of the grid.
#include "app/camerainspectionstation.h"
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "engine/detectionset.h"
#include "present/camerapanelsource.h"
#include "present/cyclestatusmodel.h"
#include "present/windowviews.h"
#include "ui/camerareportform.h"
#include "ui/camerawgt_datawidget.h"
#include "ui/camerawgt_datawidget_title_normal.h"
#include "ui/camerawgt_datawidget_title_setroi.h"
#include "ui/camerawgtbox.h"
#include "ui/cammerwidget.h"
#include "ui/floatslider.h"
#include "ui/look.h"
#include "ui/messagebox.h"
#include "ui/multiplebtngroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Counts the style changes of a widget (a style sheet set, a re-polish).
class StyleChanges : public QObject {
public:
    explicit StyleChanges(QWidget *w) { w->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::StyleChange ? 1 : 0;
        return false;
    }
};

// A drag with the left button held, as a finger does it.
void drag(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

QList<int> panelsPerRow(const CameraWgtBox &box)
{
    QList<int> rows;
    for (QSplitter *row : box.rowSplitters())
        rows << row->count();
    return rows;
}

WindowSettings enabledCameras(int mask)
{
    SysParam p{};
    for (int c = 0; c < 8; ++c)
        p.cameraEnable[c] = (mask >> c) & 1;
    return WindowSettings::from(p);
}

QString screenshotDir()
{
    QDir dir(TestWorkDir::binDir() + QStringLiteral("/../screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.absolutePath();
}

} // namespace

class TestCameraPanels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Look::apply(qApp);
    }

    // The enabled panels fill rows in camera order; the table sits beside the image for one
    // panel and for more than three. Every selector holds a button per camera, "all cameras"
    // only when there is more than one camera, and its own camera's button disabled.
    void gridShapes_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<int>("enabledMask");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1") << 1 << 0x01 << QList<int>{1} << true;
        QTest::newRow("2") << 2 << 0x03 << QList<int>{2} << false;
        QTest::newRow("3") << 3 << 0x07 << QList<int>{3} << false;
        QTest::newRow("4") << 4 << 0x0f << QList<int>{2, 2} << true;
        QTest::newRow("5") << 5 << 0x1f << QList<int>{2, 2, 1} << true;
        QTest::newRow("6") << 6 << 0x3f << QList<int>{2, 2, 2} << true;
        QTest::newRow("7") << 7 << 0x7f << QList<int>{3, 3, 1} << true;
        QTest::newRow("8") << 8 << 0xff << QList<int>{3, 3, 2} << true;
        QTest::newRow("5 of 8 enabled") << 8 << 0b10110101 << QList<int>{2, 2, 1} << true;
        QTest::newRow("1 of 4 enabled") << 4 << 0b0100 << QList<int>{1} << true;
        QTest::newRow("3 of 8 enabled") << 8 << 0b10000011 << QList<int>{3} << false;
    }
    void gridShapes()
    {
        QFETCH(int, cameras);
        QFETCH(int, enabledMask);
        QFETCH(QList<int>, rows);
        QFETCH(bool, sideBySide);
        const WindowSettings settings = enabledCameras(enabledMask);
        CameraWgtBox box;
        box.resize(1920, 1000);
        box.attach(nullptr, nullptr, settings, QVector<CameraPanelSource *>(cameras, nullptr));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.splitter()->handleWidth(), 0);
        QCOMPARE(panelsPerRow(box), rows);

        // Camera order, row by row; the disabled panels are not shown.
        QList<int> order;
        for (QSplitter *row : box.rowSplitters())
            for (int i = 0; i < row->count(); ++i)
                order << static_cast<CameraWgt_DataWidget *>(row->widget(i))->camera();
        QList<int> expected;
        for (int c = 0; c < cameras; ++c)
            if ((enabledMask >> c) & 1)
                expected << c;
        QCOMPARE(order, expected);

        for (CameraWgt_DataWidget *p : box.panels()) {
            QCOMPARE(p->isVisible(), bool((enabledMask >> p->camera()) & 1));
            if (!p->isVisible())
                continue;
            QCOMPARE(p->sideBySide(), sideBySide);
            const QRect view(p->view()->mapTo(p, QPoint()), p->view()->size());
            const QRect table(p->table()->mapTo(p, QPoint()), p->table()->size());
            if (sideBySide) {  // beside, twice as wide, as high as the image
                QVERIFY(table.left() > view.right());
                QCOMPARE(table.height(), view.height());
                QVERIFY2(qAbs(view.width() - 2 * table.width()) <= 4, qPrintable(QStringLiteral("%1 %2").arg(view.width()).arg(table.width())));
            } else {  // below
                QVERIFY(table.top() > view.bottom());
                QCOMPARE(table.width(), view.width());
            }
            // The first five columns a sixth of the table each; the result column stays in view.
            CameraReportForm *t = p->table();
            for (int col = 0; col < ResultTableModel::Result; ++col)
                QVERIFY2(qAbs(t->columnWidth(col) - t->width() / 6) <= 2, qPrintable(QStringLiteral("%1 %2").arg(t->columnWidth(col)).arg(t->width())));
            QVERIFY(t->columnWidth(ResultTableModel::Result) > 0);
            QVERIFY2(t->columnViewportPosition(ResultTableModel::Result) + t->columnWidth(ResultTableModel::Result) <= t->viewport()->width() + 1, qPrintable(QStringLiteral("%1 %2 %3 %4").arg(t->columnViewportPosition(ResultTableModel::Result)).arg(t->columnWidth(ResultTableModel::Result)).arg(t->viewport()->width()).arg(t->width())));
            MultipleBtnGroup *selector = p->normalTitle()->selector();
            QCOMPARE(selector->buttonCount(), cameras > 1 ? cameras + 1 : 1);
            QCOMPARE(selector->button(MultipleBtnGroup::kAllCameras) != nullptr, cameras > 1);
            for (int c = 0; c < cameras; ++c)
                QCOMPARE(selector->button(c)->isEnabled(), c != p->camera());
            QVERIFY(selector->button(0)->height() >= 64);
        }

        // Even rows and columns.
        const QList<int> heights = box.splitter()->sizes();
        for (int h : heights)
            QVERIFY2(qAbs(h - heights.first()) <= 1, qPrintable(QStringLiteral("%1").arg(h)));
        for (QSplitter *row : box.rowSplitters()) {
            const QList<int> widths = row->sizes();
            for (int w : widths)
                QVERIFY2(qAbs(w - widths.first()) <= 1, qPrintable(QStringLiteral("%1 %2").arg(w).arg(widths.first())));
        }
    }

    // The hide button shows while monitoring and with a verdict shown, not in the NG view nor
    // while editing; it hides and shows the table.
    void hideButtonByScreenMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("page");
        QTest::newRow("monitoring") << int(ScreenMode::Monitoring) << true << 0;
        QTest::newRow("result shown") << int(ScreenMode::ResultShown) << true << 0;
        QTest::newRow("NG alarm view") << int(ScreenMode::NgAlarm) << false << 1;
        QTest::newRow("editing") << int(ScreenMode::Editing) << false << 1;
    }
    void hideButtonByScreenMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, visible);
        QFETCH(int, page);
        CycleStatusModel model;
        CameraWgtBox box;
        box.resize(1280, 700);
        box.attach(&model, nullptr, enabledCameras(0x03), QVector<CameraPanelSource *>(2, nullptr));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        CameraWgt_DataWidget *p = box.panel(1);
        QVERIFY(p->hideButton()->isVisible());
        QTest::mouseClick(p->hideButton(), Qt::LeftButton);
        QVERIFY(!p->table()->isVisible());

        CycleState s;
        s.cameraCount = 2;
        s.screen = ScreenMode(mode);
        box.model()->setState(s);
        QCOMPARE(p->hideButton()->isVisible(), visible);
        QCOMPARE(p->titles()->currentIndex(), page);
        if (visible) {
            // Monitoring keeps the operator's choice from cycle to cycle; the button brings
            // the table back. It sits at the image's right edge, vertically centred.
            QVERIFY(!p->table()->isVisible());
            const QRect view(p->view()->mapTo(p, QPoint()), p->view()->size());
            QCOMPARE(p->hideButton()->geometry().right(), view.right());
            QVERIFY(qAbs(p->hideButton()->geometry().center().y() - view.center().y()) <= 1);
            QTest::mouseClick(p->hideButton(), Qt::LeftButton);
            QVERIFY(p->table()->isVisible());
        } else {
            QVERIFY(!p->table()->isVisible());
        }
    }

    // With the monitor: a press on an image shows that camera alone (the cycle follows), its
    // title shows the selector; "all cameras" brings the grid back; a disabled camera chosen
    // on the selector is refused with a message and the layout stays.
    void oneCameraAloneAndBack()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QTRY_COMPARE(m.core->cameraCount(), 2);
        WindowViews views(m.core.get());
        CameraWgtBox box;
        box.resize(1600, 900);
        box.attach(views);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        CameraWgt_DataWidget *p0 = box.panel(0), *p1 = box.panel(1);
        QTRY_VERIFY(p0->isVisible() && p1->isVisible());
        QTRY_COMPARE(m.core->commands()->state().shownCamera, 2);

        QTest::mouseClick(p1->view(), Qt::LeftButton, Qt::NoModifier, p1->view()->rect().center());
        QTRY_VERIFY(!p0->isVisible());
        QTRY_VERIFY(p1->isVisible());
        QTRY_COMPARE(box.shownIndex(), 1);
        QTRY_COMPARE(m.core->commands()->state().shownCamera, 1);
        QTRY_VERIFY(p1->normalTitle()->selector()->isVisible());
        QTRY_VERIFY(!p1->normalTitle()->cameraLabel()->isVisible());
        QTRY_VERIFY2(p1->width() > 1500, qPrintable(QString::number(p1->width())));  // the whole box

        // A press on the camera shown alone does not change the layout.
        QTest::mouseClick(p1->view(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_COMPARE(box.shownIndex(), 1);

        QTest::mouseClick(p1->normalTitle()->selector()->button(MultipleBtnGroup::kAllCameras), Qt::LeftButton);
        QTRY_VERIFY(p0->isVisible() && p1->isVisible());
        QTRY_COMPARE(box.shownIndex(), -1);
        QTRY_COMPARE(m.core->commands()->state().shownCamera, 2);
        QTRY_VERIFY(!p0->normalTitle()->selector()->isVisible());
        QTRY_VERIFY(p0->normalTitle()->cameraLabel()->isVisible());
        QTRY_VERIFY(qAbs(p0->width() - p1->width()) <= 1);

        // Camera 2 switched off in the settings: one panel, the table beside its image.
        SysParam off = *m.params;
        off.cameraEnable[1] = 0;
        box.setPanelsEnabled(WindowSettings::from(off));
        box.RebuildCameraGrid();
        box.EqualiseCameraGrid();
        box.slotChangeCameraLayout(-1);
        QTRY_VERIFY(p0->isVisible() && !p1->isVisible());
        QTRY_VERIFY(p0->sideBySide());
        QTest::mouseClick(p0->view(), Qt::LeftButton, Qt::NoModifier, p0->view()->rect().center());
        QTRY_COMPARE(box.shownIndex(), 0);
        QTest::mouseClick(p0->normalTitle()->selector()->button(1), Qt::LeftButton);
        QTRY_VERIFY(box.messageBox()->isVisible());
        QTRY_COMPARE(box.messageBox()->text(), QStringLiteral("此相机未启用！"));
        QTRY_COMPARE(box.shownIndex(), 0);
        QTRY_VERIFY(p0->isVisible() && !p1->isVisible());
        QTRY_COMPARE(m.core->commands()->state().shownCamera, 0);
    }

    // Zoom and pan of the camera shown alone: a drag pans only when zoomed and not on the
    // templates; 1.00 puts both offsets back to 0.
    void zoomAndPan_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("sliderValue");
        QTest::addColumn<bool>("pans");
        QTest::newRow("1.00 live") << int(CameraViewScene::SourceLive) << 100 << false;
        QTest::newRow("1.00 NG pictures") << int(CameraViewScene::SourceNgPictures) << 100 << false;
        QTest::newRow("2.00 live") << int(CameraViewScene::SourceLive) << 200 << true;
        QTest::newRow("3.50 NG pictures") << int(CameraViewScene::SourceNgPictures) << 350 << true;
        QTest::newRow("2.00 record") << int(CameraViewScene::SourceOkRecord) << 200 << true;
        QTest::newRow("2.00 templates") << int(CameraViewScene::SourceTemplate) << 200 << false;
    }
    void zoomAndPan()
    {
        QFETCH(int, source);
        QFETCH(int, sliderValue);
        QFETCH(bool, pans);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        WindowViews views(m.core.get());
        CameraWgtBox box;
        FloatSlider slider;
        box.attachSlider(&slider);
        box.resize(1600, 900);
        box.attach(views);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        CammerWidget *view = box.panel(0)->view();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
        QCOMPARE(box.shownIndex(), 0);
        box.setPictureSource(source);
        slider.setValue(sliderValue);
        QCOMPARE(box.zoom().factor(), sliderValue / 100.0);
        QCOMPARE(view->scene().zoomFactor, sliderValue / 100.0);
        QVERIFY(view->scene().shownCamera);

        const QPointF before = box.zoom().offset();
        drag(view, QPoint(400, 300), QPoint(460, 260));
        const QPointF moved = box.zoom().offset() - before;
        QCOMPARE(moved, pans ? QPointF(60, -40) : QPointF(0, 0));
        if (sliderValue == 100)
            QCOMPARE(box.zoom().offset(), QPointF(0, 0));

        // Back to 1.00: no offset whatever happened before.
        slider.setToMinimum();
        QCOMPARE(box.zoom().factor(), 1.0);
        QCOMPARE(box.zoom().offset(), QPointF(0, 0));
        QCOMPARE(slider.valueLabel()->text(), QStringLiteral("1.00"));
    }

    // The slider shows the factor with two decimals and returns to 1.00 after its interval
    // without use; a pan counts as use.
    void sliderReturnsToMinimum()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        WindowViews views(m.core.get());
        CameraWgtBox box;
        FloatSlider slider;
        QCOMPARE(slider.resetInterval(), 30000);
        slider.setResetInterval(1000);
        box.attachSlider(&slider);
        box.resize(1280, 720);
        box.attach(views);
        box.show();
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        CammerWidget *view = box.panel(1)->view();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
        QSignalSpy values(&slider, &FloatSlider::updateValue);

        QTest::mouseClick(slider.plusButton(), Qt::LeftButton);
        QCOMPARE(slider.value(), 110);
        QCOMPARE(slider.valueLabel()->text(), QStringLiteral("1.10"));
        QCOMPARE(values.last().first().toFloat(), 1.1f);
        slider.setValue(250);
        QCOMPARE(slider.valueLabel()->text(), QStringLiteral("2.50"));
        QCOMPARE(box.zoom().factor(), 2.5);
        QVERIFY(slider.resetPending());

        QTest::qWait(600);
        drag(view, QPoint(300, 300), QPoint(320, 300));  // the count starts again
        QTest::qWait(600);  // 1200 ms after the value was set
        QCOMPARE(slider.value(), 250);
        QCOMPARE(box.zoom().factor(), 2.5);
        QTRY_COMPARE_WITH_TIMEOUT(slider.value(), 100, 3000);
        QCOMPARE(slider.valueLabel()->text(), QStringLiteral("1.00"));
        QCOMPARE(values.last().first().toFloat(), 1.0f);
        QCOMPARE(box.zoom().factor(), 1.0);
        QCOMPARE(box.zoom().offset(), QPointF(0, 0));
        QVERIFY(!slider.resetPending());
    }

    // Real mould cycles on the panels: the result label is restyled only when the camera's
    // verdict changes, the result tables hold the judged step's regions with their verdicts,
    // and the NG alarm view switches the titles and hides the tables and hide buttons.
    void mouldCyclesOnThePanels()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) { p.realtimeRoi = 1; }));
        WindowViews views(m.core.get());
        CameraWgtBox box;
        box.resize(1600, 900);
        box.attach(views);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        CameraWgt_DataWidget *p = box.panel(0);
        QLabel *result = p->normalTitle()->resultLabel();
        StyleChanges restyled(result);
        box.updateStatus();
        // Before the first mould verdict (clamping held after the start) there is none to show.
        QCOMPARE(result->text(), QString(QChar(0x2014)));

        QVERIFY(m.mouldCycle());
        QTRY_COMPARE(m.core->commands()->state().counters.total, 1);
        QTRY_VERIFY((box.updateStatus(), result->text() == QLatin1String("OK")));
        const int initial = restyled.count;
        QVERIFY(m.mouldCycle());
        QCOMPARE(m.core->commands()->state().currentDetect, 1);
        for (int i = 0; i < 5; ++i) {
            box.updateStatus();
            QTest::qWait(20);
        }
        QCOMPARE(result->text(), QStringLiteral("OK"));
        QCOMPARE(restyled.count, initial);  // OK again: nothing restyled
        QVERIFY(p->normalTitle()->counterLabel()->text().contains(QStringLiteral("总数 </font><font style='color:#00ffff;'>2</font>")));
        QVERIFY(p->normalTitle()->statusLabel()->text().contains(QStringLiteral("1号相机")));
        box.refreshResults();
        const DetectionSet *set = m.core->station(0)->detectionSet();
        const int regions = set->roiCount[1];
        QVERIFY(regions > 0);
        ResultTableModel *rows = p->table()->resultModel();
        QCOMPARE(rows->rowCount(), regions);
        QCOMPARE(rows->index(0, ResultTableModel::Number).data().toInt(), 1);
        QCOMPARE(rows->index(0, ResultTableModel::Result).data().toString(), QStringLiteral("OK"));
        QCOMPARE(p->table()->verticalHeader()->defaultSectionSize(), 40);
        QVERIFY(p->hideButton()->isVisible());
        QCOMPARE(p->titles()->currentIndex(), 0);

        // A part left in the mould: NG on both cameras, the NG alarm view.
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE(m.core->commands()->state().screen, ScreenMode::NgAlarm);
        for (int i = 0; i < 5; ++i) {
            p->normalTitle()->updateStatus();
            QTest::qWait(20);
        }
        QCOMPARE(result->text(), QStringLiteral("NG"));
        QCOMPARE(result->property("isok").toBool(), false);
        QVERIFY(result->styleSheet().contains(QLatin1String("#F44336")));
        QCOMPARE(restyled.count, initial + 1);
        box.refreshResults();
        QCOMPARE(rows->rowCount(), regions);
        bool anyNg = false;
        for (int r = 0; r < rows->rowCount(); ++r)
            anyNg = anyNg || rows->index(r, ResultTableModel::Result).data().toString() == QLatin1String("NG");
        QVERIFY(anyNg);
        QCOMPARE(p->titles()->currentIndex(), 1);
        QVERIFY(!p->table()->isVisible());
        QVERIFY(!p->hideButton()->isVisible());
        // The NG spots blink once a second.
        QVERIFY(p->view()->blink()->isActive());
        const int phase = p->view()->blink()->blinkPhase();
        QTRY_VERIFY_WITH_TIMEOUT(p->view()->blink()->blinkPhase() != phase, 2500);
    }

    // The grid of four panels over simulated cameras (the monitor's two, each shown twice),
    // after a mould cycle; saved to build/screenshots for a person to look at.
    void screenshotOfFourPanels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1000") << QSize(1920, 1000);
        QTest::newRow("1280x720") << QSize(1280, 720);
    }
    void screenshotOfFourPanels()
    {
        QFETCH(QSize, size);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) {
            for (int c = 0; c < 4; ++c)
                p.cameraEnable[c] = 1;
        }));
        WindowViews views(m.core.get());
        CameraWgtBox box;
        box.resize(size);
        CameraPanelSource *s0 = views.camera(0), *s1 = views.camera(1);
        box.attach(views.status(), views.commands(), views.settings(), {s0, s1, s0, s1});
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(panelsPerRow(box), (QList<int>{2, 2}));
        QCOMPARE(box.size(), size);  // the panels fit the box: no title forces it wider
        QVERIFY(m.mouldCycle());
        box.refreshResults();
        box.updateStatus();
        QTest::qWait(100);
        const QImage shot = box.grab().toImage();
        const QString path = screenshotDir() + QStringLiteral("/camerapanels-4-%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(shot.save(path));
        qInfo("screenshot: %s", qPrintable(path));
        // The picture is there: the view's middle is not the empty background.
        CammerWidget *view = box.panel(0)->view();
        const QPoint mid = view->mapTo(&box, view->rect().center());
        QVERIFY(shot.pixelColor(mid) != QColor(0x11, 0x16, 0x1A));
    }
};

QTEST_MAIN(TestCameraPanels)
#include "tst_camerapanels.moc"
