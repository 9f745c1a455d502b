// The window's views over the monitor as it starts (board-sim on a pty, simulated cameras): the
// bundle the program builds (the commands, one status model following the published state,
// a panel source per camera, the lamps, the settings as a value), and a camera's panel source:
// the frame over the station's capture buffer, the results and result rows of the last run,
// the frame rate, and its repaint signal on each new frame.
#include "app/camerainspectionstation.h"
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "camera/camerastation.h"
#include "engine/detectionset.h"
#include "params/parammanager.h"
#include "present/camerapanelsource.h"
#include "present/cyclestatusmodel.h"
#include "present/iolampsmodel.h"
#include "present/windowviews.h"

#include <QSignalSpy>

class TestCameraPanelSource : public QObject {
    Q_OBJECT

private slots:
    // The bundle of the monitor: its commands, a source per station, the lamps on its names,
    // the settings taken from the running parameters; the one status model follows every
    // published change.
    void viewsOfTheMonitor()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) {
            p.cameraEnable[1] = 0;
            p.realtimeRoi = 1;
            p.filterSize = 7;
        }));
        WindowViews views(m.core.get());
        QTRY_COMPARE(views.commands(), m.core->commands());
        QTRY_COMPARE(views.cameraCount(), m.core->cameraCount());
        for (int c = 0; c < views.cameraCount(); ++c)
            QTRY_VERIFY(views.camera(c));
        QTRY_COMPARE(views.camera(views.cameraCount()), nullptr);
        QTRY_VERIFY(views.settings().cameraOn(0));
        QTRY_VERIFY(!views.settings().cameraOn(1));
        QTRY_VERIFY(views.settings().realtimeRoi);
        QTRY_COMPARE(views.settings().filterSize, 7);
        ParameterManager *pm = m.core->parameters();
        QTRY_COMPARE(views.lamps()->label(IoLampsModel::Inputs, 1), pm->ioNames.inputs[1]);

        QTRY_COMPARE(views.status()->state().cameraCount, 2);
        QTRY_COMPARE(views.status()->state().shownCamera, m.core->commands()->state().shownCamera);
        QSignalSpy changed(views.status(), &CycleStatusModel::changed);
        m.core->commands()->showCamera(1);
        // The model says it changed with each published change (the running cycle may publish
        // others in between: its inputs, its countdowns).
        QTRY_COMPARE(views.status()->state().shownCamera, 1);
        QVERIFY(changed.count() >= 1);
        const int before = changed.count();
        m.core->commands()->setPagesOpen(true);
        QTRY_VERIFY(views.status()->state().pagesOpen);
        QVERIFY(changed.count() > before);
    }

    // Without parts: no commands, no cameras, every panel enabled; the state is set by hand.
    void viewsWithoutMonitor()
    {
        WindowViews views;
        QCOMPARE(views.commands(), nullptr);
        QCOMPARE(views.cameraCount(), 0);
        for (int c = 0; c < SystemLimits::kCameras; ++c)
            QVERIFY(views.settings().cameraOn(c));
        QVERIFY(!views.settings().cameraOn(SystemLimits::kCameras));
        CycleState s;
        s.ngStops = 3;
        views.status()->setState(s);
        QCOMPARE(views.status()->state().ngStops, 3);

        WindowViews::Parts parts;
        parts.stations = {nullptr, nullptr};
        WindowViews dark(parts);
        QCOMPARE(dark.cameraCount(), 2);
        QCOMPARE(dark.camera(0), nullptr);  // a dark panel
    }

    // The source shows the station: the frame is the capture buffer itself (no copy, the same
    // memory on every call), the running set is the station's own, the results are the copy
    // the station published after its last run, the frame rate is the camera's; each new frame
    // asks the views to paint again.
    void sourceOverTheStation()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        WindowViews views(m.core.get());
        CameraInspectionStation *station = m.core->station(0);
        CameraPanelSource *source = views.camera(0);
        QSignalSpy repaint(source, &CameraPanelSource::sigRepaint);
        // Nothing to show before the camera's first picture (the simulated cameras load theirs
        // for the first inspection); then the picture.
        QVERIFY(source->frame().empty());
        QVERIFY(m.mouldCycle());
        QTRY_VERIFY_WITH_TIMEOUT(!source->frame().empty(), 5000);
        // Between two passes of the cycle (the station's thread): no new frame meanwhile.
        cv::Mat frame, captured, again;
        std::shared_ptr<const DetectionEngine::Results> shown, published;
        m.core->inCycle([&] {
            frame = source->frame();
            captured = station->capturedFrame();
            again = source->frame();
            shown = source->results();
            published = station->shownResults();
        });
        QCOMPARE(frame.data, captured.data);
        QCOMPARE(again.data, frame.data);
        QCOMPARE(frame.size(), captured.size());
        QVERIFY(source->detectionSet()->equals(*station->detectionSet()));
        // The results are the station's published copy, not the engine's (the next run's).
        QVERIFY(shown);
        QCOMPARE(shown, published);
        QVERIFY(shown.get() != &station->engine()->results());

        QTRY_VERIFY_WITH_TIMEOUT(repaint.count() >= 2, 5000);  // new frames from the camera
        const int before = repaint.count();
        emit station->cameraStation()->sigRepaint();
        QCOMPARE(repaint.count(), before + 1);

        // The rate the camera's health timer counted last (set here, between two counts).
        int fps[3] = {};
        m.core->inCycle([&] {
            fps[0] = source->framesPerSecond() - station->cameraStation()->framesPerSecond;
            station->cameraStation()->framesPerSecond = 12;
            m.core->station(1)->cameraStation()->framesPerSecond = 9;
            fps[1] = source->framesPerSecond();
            fps[2] = views.camera(1)->framesPerSecond();
        });
        QCOMPARE(fps[0], 0);
        QCOMPARE(fps[1], 12);
        QCOMPARE(fps[2], 9);
    }

    // After a mould verdict the rows of the mould step are the running set's regions with the
    // results of that run; a part left in the mould turns some of them NG. No rows for a step
    // out of range.
    void resultRowsOfTheLastRun()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        WindowViews views(m.core.get());
        CameraPanelSource *source = views.camera(0);
        const int regions = m.core->station(0)->detectionSet()->roiCount[1];
        QVERIFY(regions > 0);

        QVERIFY(m.mouldCycle());
        QVector<ResultTableModel::Row> rows = source->resultRows(1);
        QCOMPARE(rows.size(), regions);
        const DetectionEngine::Results &r = *source->results();
        const QVector<ResultTableModel::Row> expected =
            ResultTableModel::rowsFor(*source->detectionSet(), 1, r.roiOK[1], r.roiValue[1]);
        for (int k = 0; k < regions; ++k) {
            QCOMPARE(rows[k].number, k + 1);
            QCOMPARE(rows[k].tool, expected[k].tool);
            QCOMPARE(rows[k].value, expected[k].value);
            QVERIFY(rows[k].ok);
        }

        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        rows = source->resultRows(1);
        QCOMPARE(rows.size(), regions);
        bool anyNg = false;
        for (const ResultTableModel::Row &row : rows)
            anyNg = anyNg || !row.ok;
        QVERIFY(anyNg);

        QVERIFY(source->resultRows(-1).isEmpty());
        QVERIFY(source->resultRows(DetectionSet::kSteps).isEmpty());
    }
};

QTEST_MAIN(TestCameraPanelSource)
#include "tst_camerapanelsource.moc"
