// What an operator reads off the main window at a glance, on the monitor as it starts with its
// window (offscreen): IO lamps lit for what is on in the machine's sense whatever the outputs'
// polarity, named in the screens' language of now, and in the NG alarm view in a row over the
// pictures that covers neither them nor the NG actions; a cycle time only of whole cycles; the
// simulated cameras' frame rate; region labels on a plate their colour stands out on; pictures
// in their own shape in every layout; a word instead of a dark panel before the first picture.
#include "app/camerainspectionstation.h"
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "base/language.h"
#include "base/texts.h"
#include "camera/camerastation.h"
#include "params/parammanager.h"
#include "present/camerapanelsource.h"
#include "present/cameraviewpainter.h"
#include "present/iolampsmodel.h"
#include "present/presenttexts.h"
#include "present/windowviews.h"
#include "ui/camerawgt_datawidget.h"
#include "ui/camerawgtbox.h"
#include "ui/cammerwidget.h"
#include "ui/dottomdockwidget.h"
#include "ui/iostatuswidget_2.h"
#include "ui/iowidget_item.h"
#include "ui/look.h"
#include "ui/mojuwizard.h"
#include "ui/ngactionspage.h"
#include "ui/questionbox.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int kInputs = IoLampsModel::Inputs;
constexpr int kOutputs = IoLampsModel::Outputs;
constexpr int kClampLamp = 0;  // output 1: clamping cut
constexpr int kAlarmLamp = 2;  // output 3: the alarm
constexpr int kNamedLamps = 5;

// The monitor with its main window on screen.
struct GlanceWindow {
    MonitorScenario m;
    MoJuWizard w;
    std::unique_ptr<WindowViews> views;

    bool start(const std::function<void(SysParam &)> &tweak = {}, QSize size = QSize(1280, 800))
    {
        m.window = w.panel();
        if (!m.prepare() || !m.start([&tweak](SysParam &p) {
                p.maxTemplates = 5;
                p.amplify = 0;  // the band spans the templates' grey levels: a learned part fits
                p.ejectorPulseOnProdNg = 0;
                if (tweak)
                    tweak(p);
            }))
            return false;
        if (!w.questionBox()->isHidden())
            w.questionBox()->noButton()->click();  // the simulated cameras' start-up question
        views = std::make_unique<WindowViews>(m.core.get());
        w.attach(views.get());
        w.resize(size);
        w.show();
        return QTest::qWaitForWindowExposed(&w);
    }
    ~GlanceWindow() { m.stop(); }

    CameraWgt_DataWidget *panel(int c) const { return w.cameraBox()->panel(c); }
    IOStatusWidget_2 *dockLamps() const { return w.dock()->lamps(); }
    const CycleState &shown() const { return w.shownState(); }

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
        partLeft(0, true);
        partLeft(1, true);
        if (!m.mouldCycle())
            return false;
        return QTest::qWaitFor([this] { return shown().screen == ScreenMode::NgAlarm; }, 3000);
    }
    // Good parts again, the safety door opened and closed: the re-detection clears the stop.
    bool clearNgStop()
    {
        partLeft(0, false);
        partLeft(1, false);
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        return QTest::qWaitFor([this] { return shown().screen != ScreenMode::NgAlarm; }, 6000);
    }

    // Every shown output lamp of `lamps` says what the board drives, in the machine's sense.
    bool outputsAsBoard(IOStatusWidget_2 *lamps)
    {
        const int word = m.boardOutputs();
        for (int k = 0; k < kNamedLamps; ++k)
            if (lamps->lamp(kOutputs, k)->lampState() != m.isOn(word, k))
                return false;
        return true;
    }
};

// WCAG contrast ratio of two colours (1 .. 21).
double contrast(const QColor &a, const QColor &b)
{
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto luminance = [&](const QColor &c) {
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether a view shows its picture undistorted: view and picture of one shape (to a pixel),
// centred in the room the panel gives it and filling it in one direction.
bool keepsShape(const CameraWgt_DataWidget *panel)
{
    const CammerWidget *v = panel->view();
    const QSize picture = v->pictureSize();
    const QSize room = panel->viewRoom()->size();
    if (!picture.isValid() || v->width() <= 0 || v->height() <= 0)
        return false;
    const qint64 skew = std::abs(qint64(v->width()) * picture.height() - qint64(v->height()) * picture.width());
    const bool sameShape = skew <= std::max(picture.width(), picture.height());
    const bool fills = std::abs(v->width() - room.width()) <= 1 || std::abs(v->height() - room.height()) <= 1;
    const QRect inRoom(QPoint(0, 0), room);
    const bool centred = inRoom.contains(v->geometry()) && std::abs(v->geometry().center().x() - inRoom.center().x()) <= 1
                         && std::abs(v->geometry().center().y() - inRoom.center().y()) <= 1;
    if (!(sameShape && fills && centred))
        qWarning("camera %d: view %dx%d at (%d,%d), picture %dx%d, room %dx%d", panel->camera() + 1, v->width(),
                 v->height(), v->x(), v->y(), picture.width(), picture.height(), room.width(), room.height());
    return sameShape && fills && centred;
}

} // namespace

class TestOperatorGlance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Look::apply(qApp); }

    // Lit means on: clamping held cut at the start is lit, allowed it is dark; the alarm is dark
    // while off and lit red while on (the NG stop), in the dock and in the NG alarm view alike,
    // with the outputs idle at 1 (factory) as with every output idle at 0.
    void lampsLitWhenOn_data()
    {
        QTest::addColumn<bool>("inverted");
        QTest::newRow("factory polarity") << false;
        QTest::newRow("every output idle at 0") << true;
    }
    void lampsLitWhenOn()
    {
        QFETCH(bool, inverted);
        GlanceWindow g;
        QVERIFY(g.start([inverted](SysParam &p) {
            if (inverted)
                MonitorScenario::invertedPolarity(p);
        }));
        IOStatusWidget_2 *dock = g.dockLamps();
        QVERIFY(dock);
        // Clamping held cut from the start: on, lit; the alarm off: dark, not green.
        QTRY_VERIFY(g.m.clampingCut());
        QTRY_VERIFY(dock->lamp(kOutputs, kClampLamp)->lampState());
        QVERIFY(!g.m.alarmOn());
        QVERIFY(!dock->lamp(kOutputs, kAlarmLamp)->lampState());
        QVERIFY(dock->lamp(kOutputs, kAlarmLamp)->lampColour().lightness() < 80);
        QTRY_VERIFY(g.outputsAsBoard(dock));
        // Inputs at their levels: the safety door closed, the mould not open.
        QTRY_VERIFY(dock->lamp(kInputs, MonitorScenario::DoorClosed)->lampState());
        QVERIFY(!dock->lamp(kInputs, MonitorScenario::MouldOpen)->lampState());

        // A good cycle allows clamping: its lamp goes dark.
        QVERIFY(g.m.allowClamping());
        QTRY_VERIFY(!dock->lamp(kOutputs, kClampLamp)->lampState());
        QTRY_VERIFY(g.outputsAsBoard(dock));

        // The NG stop: clamping cut and the alarm on, lit (the alarm in red) in the NG view too.
        QVERIFY(g.ngStop());
        QVERIFY(g.m.waitOutputs(true, 1));
        IOStatusWidget_2 *ng = g.w.cameraBox()->ngLamps();
        QVERIFY(ng);
        QTRY_VERIFY(ng->isVisible());
        for (IOStatusWidget_2 *lamps : {dock, ng}) {
            QTRY_VERIFY(lamps->lamp(kOutputs, kClampLamp)->lampState());
            QTRY_VERIFY(lamps->lamp(kOutputs, kAlarmLamp)->lampState());
            QTRY_VERIFY(g.outputsAsBoard(lamps));
        }
        const QColor alarm = ng->lamp(kOutputs, kAlarmLamp)->lampColour();
        QVERIFY(alarm.red() > 200 && alarm.green() < 100);
    }

    // The NG alarm view (which hides the bottom dock) shows the lamps in a row over the
    // pictures: inside the window, every lamp whole and at least as wide as its circle, above
    // every picture and beside the NG actions, covering neither.
    void ngViewLampsPlacement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("tenOutputs");
        QTest::newRow("1280 x 800") << QSize(1280, 800) << false;
        QTest::newRow("1280 x 800, ten outputs") << QSize(1280, 800) << true;
        QTest::newRow("1024 x 768, ten outputs") << QSize(1024, 768) << true;
    }
    void ngViewLampsPlacement()
    {
        QFETCH(QSize, size);
        QFETCH(bool, tenOutputs);
        GlanceWindow g;
        QVERIFY(g.start([tenOutputs](SysParam &p) { p.ejectorPulseOnProdNg = tenOutputs ? 1 : 0; }, size));
        IOStatusWidget_2 *lamps = g.w.cameraBox()->ngLamps();
        QVERIFY(lamps);
        QVERIFY(!lamps->isVisible());  // monitoring: the dock has the lamps
        QVERIFY(g.ngStop());
        QTRY_VERIFY(lamps->isVisible());
        QVERIFY(!g.w.dock()->isVisible());
        QTest::qWait(100);  // laid out
        auto inWindow = [&g](const QWidget *x) { return QRect(x->mapTo(&g.w, QPoint(0, 0)), x->size()); };
        const QRect row = inWindow(lamps);
        QVERIFY(g.w.rect().contains(row));
        NgActionsPage *page = g.w.ngActions();
        QVERIFY(page->isVisible());
        QVERIFY(!row.intersects(inWindow(page)));
        for (CameraWgt_DataWidget *p : g.w.cameraBox()->panels()) {
            if (p->isVisible())
                QVERIFY2(row.bottom() < inWindow(p->view()).top(), qPrintable(QString::number(p->camera() + 1)));
        }
        int shown = 0;
        for (int grp = 0; grp < 2; ++grp) {
            for (int k = 0; k < IoLampsModel::kLamps; ++k) {
                IOWidget_Item *lamp = lamps->lamp(grp, k);
                if (!lamp->isVisible())
                    continue;
                ++shown;
                QVERIFY2(row.contains(inWindow(lamp)), qPrintable(lamp->objectName()));
                QVERIFY2(lamp->width() >= IOWidget_Item::kMinWidth, qPrintable(lamp->objectName()));
                QCOMPARE(lamp->visibleRegion().boundingRect(), lamp->rect());
            }
        }
        QCOMPARE(shown, tenOutputs ? kNamedLamps + IoLampsModel::kLamps : 2 * kNamedLamps);
        // Back to monitoring: the row goes, the dock's lamps come back.
        QVERIFY(g.clearNgStop());
        QTRY_VERIFY(!lamps->isVisible());
        QTRY_VERIFY(g.w.dock()->isVisible());
    }

    // The lamps' names in the screens' language, also after it changed under the running
    // window: in the dock and in the NG view.
    void lampNamesFollowLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 1;
        QTest::newRow("traditional Chinese") << 2;
        QTest::newRow("Japanese") << 3;
    }
    void lampNamesFollowLanguage()
    {
        QFETCH(int, language);
        GlanceWindow g;
        QVERIFY(g.start([](SysParam &) { ParameterManager::instance()->setLanguage(0); }));
        IOStatusWidget_2 *dock = g.dockLamps();
        QTRY_COMPARE(dock->lamp(kInputs, 0)->label(), Text(Texts::IoOpen, 0));
        QCOMPARE(dock->lamp(kOutputs, kAlarmLamp)->label(), Text(Texts::IoAlarm, 0));

        ParameterManager::instance()->setLanguage(language);
        QTRY_COMPARE(dock->lamp(kInputs, 0)->label(), Text(Texts::IoOpen, language));
        QCOMPARE(dock->lamp(kInputs, 1)->label(), Text(Texts::IoSafety, language));
        QCOMPARE(dock->lamp(kOutputs, 0)->label(), Text(Texts::IoClamp, language));
        QCOMPARE(dock->lamp(kOutputs, kAlarmLamp)->label(), Text(Texts::IoAlarm, language));

        QVERIFY(g.ngStop());
        IOStatusWidget_2 *ng = g.w.cameraBox()->ngLamps();
        QTRY_VERIFY(ng && ng->isVisible());
        QTRY_COMPARE(ng->lamp(kInputs, 0)->label(), Text(Texts::IoOpen, language));
        QCOMPARE(ng->lamp(kOutputs, kAlarmLamp)->label(), Text(Texts::IoAlarm, language));
        ParameterManager::instance()->setLanguage(0);
        QTRY_COMPARE(ng->lamp(kOutputs, kAlarmLamp)->label(), Text(Texts::IoAlarm, 0));
    }

    // The cycle time is that of whole cycles: the first cycle after the start, the one after a
    // clear of the counters and the one after an NG stop's clearing are parts of one and leave
    // the last whole cycle's time (none at first) on the screen.
    void cycleTimeOnlyOfWholeCycles()
    {
        GlanceWindow g;
        QVERIFY(g.start());
        QElapsedTimer clock;
        auto cycleAt = [&g, &clock](qint64 ms) {
            while (clock.elapsed() < ms)
                QTest::qWait(10);
            const qint64 pressed = clock.elapsed();
            return g.m.mouldCycle() ? pressed : qint64(-1);
        };
        auto shownTenths = [&g] {
            g.m.syncState();
            return g.shown().cycleTimeTenths;
        };
        // What a cycle from `from` to `to` (ms) shows, in tenths, give or take the debounce.
        auto about = [](qint64 tenths, qint64 from, qint64 to) {
            const qint64 expected = (to - from) / 100;
            if (std::abs(tenths - expected) > 3)
                qWarning("cycle time %lld tenths, expected about %lld", tenths, expected);
            return std::abs(tenths - expected) <= 3;
        };

        clock.start();
        // The first cycle after the start began at the start: no cycle time yet.
        const qint64 first = cycleAt(0);
        QVERIFY(first >= 0);
        QCOMPARE(shownTenths(), qint64(0));
        const qint64 second = cycleAt(first + 1800);
        QVERIFY(second >= 0);
        const qint64 whole = shownTenths();
        QVERIFY(about(whole, first, second));

        // A clear of the counters: the next cycle is a part of one.
        g.m.core->commands()->clearCounters();
        QTRY_COMPARE(g.shown().counters.total, 0);
        const qint64 third = cycleAt(0);
        QVERIFY(third >= 0);
        QCOMPARE(shownTenths(), whole);
        const qint64 fourth = cycleAt(third + 3000);
        QVERIFY(fourth >= 0);
        const qint64 afterClear = shownTenths();
        QVERIFY(about(afterClear, third, fourth));
        QVERIFY(afterClear >= whole + 5);  // a new whole cycle's time, not the one before

        // An NG stop (a whole cycle's time) and its clearing: the cycle after is a part of one.
        const qint64 stop = clock.elapsed() + 1600;
        while (clock.elapsed() < stop)
            QTest::qWait(10);
        QVERIFY(g.ngStop());
        const qint64 beforeStop = shownTenths();
        QVERIFY(beforeStop >= 10);
        QVERIFY(g.clearNgStop());
        QVERIFY(cycleAt(0) >= 0);
        QCOMPARE(shownTenths(), beforeStop);
    }

    // The simulated cameras count the pictures they hand out: the title's frame rate is not 0.
    void simulatedCamerasCountFrames()
    {
        GlanceWindow g;
        QVERIFY(g.start());
        QVERIFY(g.m.mouldCycle());  // the simulated cameras load their pictures
        for (int c = 0; c < 2; ++c) {
            QTRY_VERIFY_WITH_TIMEOUT(g.views->camera(c)->framesPerSecond() > 0, 4000);
            QVERIFY(g.m.core->station(c)->cameraStation()->frameCounter > 0);
        }
    }

    // Before the first picture the view says it waits, in the screens' language; the picture
    // follows with the first capture.
    void waitingBeforeFirstPicture_data()
    {
        QTest::addColumn<int>("language");
        for (int l = 0; l < 4; ++l)
            QTest::newRow(qPrintable(QStringLiteral("language %1").arg(l))) << l;
    }
    void waitingBeforeFirstPicture()
    {
        QFETCH(int, language);
        GlanceWindow g;
        QVERIFY(g.start([language](SysParam &) { ParameterManager::instance()->setLanguage(language); }));
        const QString waiting = Text(PresentTexts::WaitingForPicture, language);
        QVERIFY(!waiting.isEmpty());
        for (int c = 0; c < 2; ++c) {
            CammerWidget *v = g.panel(c)->view();
            QVERIFY(g.views->camera(c)->frame().empty());
            QVERIFY(!v->pictureSize().isValid());
            // The view fills its room and shows a light text on the dark panel: not black.
            QCOMPARE(v->geometry(), g.panel(c)->viewRoom()->rect());
            const QImage shot = v->grab().toImage();
            int light = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    light += qGray(shot.pixel(x, y)) > 120 ? 1 : 0;
            QVERIFY2(light > 100, qPrintable(QString::number(light)));
        }
        QVERIFY(g.m.mouldCycle());
        for (int c = 0; c < 2; ++c) {
            QTRY_VERIFY(!g.views->camera(c)->frame().empty());
            QTRY_VERIFY(keepsShape(g.panel(c)));
        }
    }

    // Pictures keep their shape in every layout: all cameras, one camera alone, the NG view with
    // all cameras and with one alone.
    void picturesKeepTheirShape_data()
    {
        QTest::addColumn<bool>("ngView");
        QTest::addColumn<bool>("alone");
        QTest::addColumn<QSize>("size");
        QTest::newRow("all cameras") << false << false << QSize(1280, 800);
        QTest::newRow("one camera") << false << true << QSize(1280, 800);
        QTest::newRow("NG view, all cameras") << true << false << QSize(1280, 800);
        QTest::newRow("NG view, one camera") << true << true << QSize(1280, 800);
        QTest::newRow("all cameras, 1024 x 768") << false << false << QSize(1024, 768);
    }
    void picturesKeepTheirShape()
    {
        QFETCH(bool, ngView);
        QFETCH(bool, alone);
        QFETCH(QSize, size);
        GlanceWindow g;
        QVERIFY(g.start({}, size));
        QVERIFY(g.m.mouldCycle());
        if (ngView)
            QVERIFY(g.ngStop());
        if (alone) {
            QTest::mouseClick(g.panel(0)->view(), Qt::LeftButton);
            QTRY_COMPARE(g.w.cameraBox()->shownIndex(), 0);
        }
        int checked = 0;
        for (CameraWgt_DataWidget *p : g.w.cameraBox()->panels()) {
            if (!p->isVisible())
                continue;
            QTRY_VERIFY(keepsShape(p));
            ++checked;
        }
        QCOMPARE(checked, alone ? 1 : 2);
    }

    // Region labels stand on a plate their colour contrasts with, whatever the picture under
    // them: the dark blue of monitoring on a light plate, a verdict's green or the NG view's
    // red on a dark one.
    void regionLabelsOnContrastingPlate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("monitoring") << int(ScreenMode::Monitoring);
        QTest::newRow("verdict shown") << int(ScreenMode::ResultShown);
        QTest::newRow("NG view") << int(ScreenMode::NgAlarm);
    }
    void regionLabelsOnContrastingPlate()
    {
        QFETCH(int, mode);
        const auto screen = ScreenMode(mode);
        GlanceWindow g;
        // Only the mould step has regions in the demo: without the product step, monitoring
        // shows the mould step's regions.
        QVERIFY(g.start([screen](SysParam &p) {
            p.realtimeRoi = 1;
            if (screen == ScreenMode::Monitoring)
                p.prodDetectEnable = 0;
        }));
        if (screen == ScreenMode::NgAlarm)
            QVERIFY(g.ngStop());
        else
            QVERIFY(g.m.mouldCycle());
        QTRY_VERIFY_WITH_TIMEOUT(g.shown().screen == screen, 5000);
        int plates = 0;
        for (int c = 0; c < 2; ++c) {
            CammerWidget *v = g.panel(c)->view();
            const CameraViewScene scene = v->scene();
            QCOMPARE(scene.screenMode, screen);
            const QImage shot = v->grab().toImage();
            for (const CameraViewPainter::Label &l : CameraViewPainter::labels(scene, v->size())) {
                const QPoint at(l.box.left() + 1, l.box.center().y());
                if (!shot.rect().contains(at))
                    continue;
                const QColor plate = shot.pixelColor(at);
                QVERIFY2(contrast(plate, l.colour) >= 4.5,
                         qPrintable(QStringLiteral("%1 on %2").arg(l.colour.name(), plate.name())));
                // The text itself is drawn in its colour on the plate.
                bool inked = false;
                for (int x = l.box.left(); x < std::min(shot.width(), l.box.left() + 60) && !inked; ++x) {
                    const QColor p = shot.pixelColor(x, l.box.center().y());
                    inked = contrast(p, plate) >= 3.0;
                }
                QVERIFY2(inked, qPrintable(l.text));
                ++plates;
            }
        }
        QVERIFY(plates > 0);
    }
};

QTEST_MAIN(TestOperatorGlance)
#include "tst_operatorglance.moc"
