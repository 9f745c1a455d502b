// The real station: a simulated camera replaying pictures, the detection set and templates
// from PARAM.db, the engine with its alignment; and the cycle running cameras side by side.
#include "app/camerainspectionstation.h"
#include "app/inspectioncycle.h"
#include "app/operationrecord.h"
#include "app/recordstores.h"
#include "camera/camerastation.h"
#include "camera/simulatecamera.h"
#include "common/testworkdir.h"
#include "engine/detectionengine.h"
#include "engine/templatelibrary.h"
#include "io/boardsimprocess.h"
#include "io/controlport.h"
#include "io/iothread.h"
#include "records/resultstatistics.h"
#include "records/temperaturechartdata.h"
#include "params/parammanager.h"
#include "recordreader.h"
#include "scriptedpanel.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <cstring>
#include <memory>

// Drives CameraInspectionStation directly and through InspectionCycle. Each test runs on a fresh
// work directory filled by demo-setup, with ParameterManager initialised from it.
class TestInspectionStation : public QObject {
    Q_OBJECT

private:
    // Recreated by every init() and dropped last in cleanup(), so each test sees a fresh copy of
    // the demo set-up.
    std::unique_ptr<TestWorkDir> m_dir;
    QString m_oldCwd;
    // Each station holds pointers into ParameterManager's activeParams and paramDb, so this must
    // be cleared before ParameterManager is reset.
    std::vector<std::unique_ptr<CameraInspectionStation>> m_stations;

    // Replaces any previous stations with count new ones. Camera c gets deviceIndex c, is opened,
    // wrapped in a station for camera number c and started, so it is capturing before a test runs
    // a step.
    void makeStations(int count)
    {
        m_stations.clear();
        ParameterManager *pm = ParameterManager::instance();
        for (int c = 0; c < count; ++c) {
            CameraDescriptor d;
            d.deviceIndex = c;
            d.interfaceId = SimulateCamera::IID;
            auto *camera = new SimulateCamera(d);
            QVERIFY(camera->open());
            m_stations.push_back(std::make_unique<CameraInspectionStation>(
                c, camera, pm->activeParams, pm->paramDb, m_dir->path(), detectionsPerCamera));
            m_stations.back()->cameraStation()->start();
        }
    }

    // The replayed pictures of camera c: template0 first, then template1, alternating.
    void replay(int c, const char *first, const char *second)
    {
        // The folder index is 10 * c + 15: camera 0 reads from cammer15 and camera 1 from
        // cammer25.
        const QString folder = m_dir->path(QString("cammer%1").arg(10 * c + 15));
        for (auto [target, source] : {std::pair{"template0.bmp", first}, std::pair{"template1.bmp", second}}) {
            // QFile::copy refuses to overwrite an existing file, so the old template is removed
            // first.
            QFile::remove(folder + "/" + target);
            QVERIFY(QFile::copy(folder + "/" + source, folder + "/" + target));
        }
    }

private slots:
    // demo-setup must finish (within 60 s, exit code 0) before ParameterManager::init, because
    // init reads the settings that demo-setup writes into the work directory.
    void init()
    {
        m_dir.reset(new TestWorkDir);
        QProcess setup;
        setup.start(TestWorkDir::binDir() + "/demo-setup", {m_dir->path(), m_dir->path("paraGroup/default")});
        QVERIFY(setup.waitForFinished(60000));
        QCOMPARE(setup.exitCode(), 0);
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir->path());  // the simulated camera reads its pictures from here
        ParameterManager::resetForTests();
        ParameterManager::instance()->init(m_dir->path());
    }
    void cleanup()
    {
        // The order matters: stations go before the parameters they point into, and the working
        // directory is restored before the work directory is deleted.
        m_stations.clear();
        ParameterManager::resetForTests();
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
    }

    // With good.bmp as template0 and faulty.bmp as template1, the first runStep(1) sees the good
    // picture and the second sees the faulty one. Only the image check fails on the faulty
    // picture; the temperature check stays OK.
    void goodAndFaultyPictures()
    {
        makeStations(1);
        replay(0, "good.bmp", "faulty.bmp");
        CameraInspectionStation &st = *m_stations[0];
        QCOMPARE(st.regionCount(1), 1);
        st.runStep(1);
        QVERIFY(st.ok());
        QVERIFY(st.regionOk(1, 0));
        st.runStep(1);
        QVERIFY(!st.ok());
        QVERIFY(!st.imageOk());
        QVERIFY(st.tempOk());
        QVERIFY(!st.regionOk(1, 0));
        st.storeNgImage(1);
        // Storing one NG picture for step 1 raises that step's NG counter from 0 to 1.
        QCOMPARE(st.templates()->ngCounter(1), 1);
        st.resetResults();
        QVERIFY(st.ok() && st.regionOk(1, 0));
        // The step without regions is always OK.
        st.runStep(0);
        QVERIFY(st.ok());
    }

    // Both pictures are faulty. After every template is deleted and the current faulty frame is
    // trained as the only template, that same picture passes.
    void resampleTakesTheFrame()
    {
        makeStations(1);
        replay(0, "faulty.bmp", "faulty.bmp");
        CameraInspectionStation &st = *m_stations[0];
        st.runStep(1);
        QVERIFY(!st.ok());
        st.deleteAllTemplates();
        st.saveReTrainImage(1);  // the faulty picture becomes the only template
        QCOMPARE(st.templates()->templateCount(1), 1);
        st.runStep(1);
        QVERIFY(st.ok());
        const QString path = m_dir->path("frame.bmp");
        QVERIFY(st.saveFrame(path));
        // The saved frame must be larger than 1920 * 1080 = 2,073,600 bytes.
        QVERIFY(QFileInfo(path).size() > 1920 * 1080);
    }

    // Running the cameras of a step side by side gives exactly the results of one by one.
    void parallelMatchesSequential()
    {
        // Index 0 collects the sequential run and index 1 the parallel run. Each holds the step-1
        // results of both cameras for both rounds, as raw bytes.
        QByteArray results[2];
        for (int parallel = 0; parallel < 2; ++parallel) {
            makeStations(2);
            replay(0, "faulty.bmp", "good.bmp");
            replay(1, "good.bmp", "faulty.bmp");
            SysParam *params = ParameterManager::instance()->activeParams;
            // No board exists at this path, so the cycle runs without IO and is driven only by
            // manual triggers.
            ControlPort port(m_dir->path("no-board"), params);
            ScriptedPanel panel;
            InspectionCycle::Parts parts;
            parts.params = params;
            parts.port = &port;
            for (auto &st : m_stations)
                parts.stations << st.get();
            parts.panel = &panel;
            parts.workDir = m_dir->path();
            parts.parallel = parallel == 1;
            InspectionCycle cycle(parts);
            panel.follow(&cycle);
            cycle.start();
            // Round 0 shows camera 0 faulty and camera 1 good; round 1 swaps them, so both cameras
            // give an NG.
            for (int round = 0; round < 2; ++round) {
                cycle.SlotManualTrig(1);
                // The trigger counts as finished only when it is neither pending nor running. The
                // extra 250 ms lets the results settle before they are read.
                QTRY_VERIFY_WITH_TIMEOUT(!cycle.state().manualPending && !cycle.state().manualRun, 5000);
                QTest::qWait(250);
                for (auto &st : m_stations) {
                    const DetectionEngine::Results &r = st->engine()->results();
                    // stepOK plus the raw bytes of the step-1 region value and OK arrays. A
                    // byte-for-byte compare catches any difference in any region.
                    results[parallel].append(char(r.stepOK));
                    results[parallel].append(reinterpret_cast<const char *>(r.roiValue[1]), sizeof r.roiValue[1]);
                    results[parallel].append(reinterpret_cast<const char *>(r.roiOK[1]), sizeof r.roiOK[1]);
                }
                cycle.StartDetect();  // leave the alarm view for the next round
            }
            QVERIFY(panel.modes.contains(ScreenMode::NgAlarm));  // an NG stopped the machine each time
            m_stations.clear();
        }
        QVERIFY(!results[0].isEmpty());
        QCOMPARE(results[1], results[0]);
    }

    // A part left in the mould, end to end through the real stations and stores: the
    // annotated NG picture named after the first failing region, the result row, the hour's
    // counter and the record line.
    void mouldNgLeavesPictureRowCounterAndRecord()
    {
        SysParam *params = ParameterManager::instance()->activeParams;
        // Zero trigger delays for steps 0 and 1, so inspections start as soon as the inputs
        // change.
        params->trigInDelay[0] = params->trigInDelay[1] = 0;
        makeStations(2);
        replay(0, "faulty.bmp", "faulty.bmp");
        replay(1, "good.bmp", "good.bmp");
        BoardSimProcess board;
        QVERIFY(board.start());
        ControlPort port(board.device(), params);
        port.StartIOThread();
        OperationRecord record(m_dir->path());
        record.open();
        QVector<CameraInspectionStation *> list;
        for (auto &st : m_stations)
            list << st.get();
        QMutex imageStoreMutex;
        RecordStores stores(m_dir->path(), list, params, detectionsPerCamera, &imageStoreMutex,
                            ParameterManager::instance()->language());
        stores.start([](const QString &) {});
        // The sinks are attached only after the history has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(stores.history()->historyLoaded(), 10000);
        for (auto &st : m_stations)
            st->setRecordSinks([&stores](const DetectionRecord &r) { stores.detectionRecorded(r); },
                               [&record](const QString &line) { record.InsertRecord(line); });
        ScriptedPanel panel;
        InspectionCycle::Parts parts;
        parts.params = params;
        parts.port = &port;
        for (CameraInspectionStation *st : list)
            parts.stations << st;
        parts.panel = &panel;
        parts.record = &record;
        parts.records = &stores;
        parts.workDir = m_dir->path();
        InspectionCycle cycle(parts);
        // Every input change from the IO thread restarts the cycle's pass timer at 1 ms, so the
        // cycle reacts at once. The connection is queued because the signal comes from the IO
        // thread.
        connect(port.ioThread(), &IOThread::sigIOChange, &cycle, [&cycle] { cycle.passTimer()->start(1); },
                Qt::QueuedConnection);
        cycle.start();
        QVERIFY(board.waitForLine("^tx status", 3000));
        // Read before the mould opens, to index the hourly counters below.
        const int hour = QTime::currentTime().hour();
        board.send("in 0x001");  // the mould opens
        // Screen 2 is the NG alarm view that the door closing is expected to leave.
        QTRY_COMPARE_WITH_TIMEOUT(int(cycle.state().screen), 2, 10000);
        // The part is taken out; closing the safety door re-detects and clears the alarm,
        // and the NG picture goes to the saver with the note of how it was cleared.
        replay(0, "good.bmp", "good.bmp");
        // Input 0x003 keeps bit 0 (mould open) and adds bit 1, the safety door closing.
        board.send("in 0x003");
        QTRY_VERIFY_WITH_TIMEOUT(int(cycle.state().screen) != 2, 10000);

        // Station 0 writes under camera1 and step 1 under detect2. The "1_" prefix names the first
        // failing region.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(m_dir->path("alarmimage/camera1/detect2/NG")).entryList({"1_*.jpg"}).size(), 1,
                                  10000);
        QCOMPARE(QDir(m_dir->path("alarmimage/camera2/detect2/NG")).entryList({"*.jpg"}).size(), 0);
        QCOMPARE(stores.statistics()->node(0, 1).ngByHour[hour], 1);
        QCOMPARE(stores.statistics()->node(1, 1).okByHour[hour], 1);
        // Returns the first column of the first row, or -1 if the database does not open or the
        // query yields nothing. The inner scope destroys the handle before removeDatabase is
        // called.
        auto rows = [this](const QString &sql) {
            int n = -1;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
                db.setDatabaseName(m_dir->path("ResStatistics.db"));
                if (db.open()) {
                    QSqlQuery q(db);
                    if (q.exec(sql) && q.next())
                        n = q.value(0).toInt();
                }
            }
            QSqlDatabase::removeDatabase("check");
            return n;
        };
        // result=0 selects the NG rows of camera 0, step 1.
        QTRY_COMPARE_WITH_TIMEOUT(rows("select count(*) from res_report where idx_camera=0 and idx_detect=1 and result=0"),
                                  1, 5000);
        const QStringList alarms = recordRemarks(&record).filter(QRegularExpression("Alarm$"));
        QVERIFY(!alarms.isEmpty());
        QCOMPARE(alarms.first(), QString("Camera 1Alarm"));
    }
};

// Pictures are annotated with text: fonts need a GUI application (offscreen here).
int main(int argc, char **argv)
{
    // A QGuiApplication, not a core application, so that font rendering is available for
    // annotating pictures.
    QGuiApplication app(argc, argv);
    TestInspectionStation t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_inspectionstation.moc"
