// The main window's arithmetic and tables without a window: the camera grid, zoom and pan of
// the camera shown alone, the result table of a panel.
#include "base/language.h"
#include "params/parammanager.h"
#include "common/testworkdir.h"
#include "engine/detectionset.h"
#include "engine/enginetexts.h"
#include "present/cameragrid.h"
#include "present/cyclestatusmodel.h"
#include "present/ngviewmodel.h"
#include "present/resulttablemodel.h"
#include "present/viewzoom.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

class TestWindowModels : public QObject {
    Q_OBJECT

    QTranslator m_english;

private slots:
    void initTestCase()
    {
        QVERIFY(m_english.load(TestWorkDir::binDir() + "/Translator/tr_en.qm"));
        QCoreApplication::installTranslator(&m_english);
        ParameterManager::instance()->setLanguage(1);
    }

    void grid_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QVector<int>>("rows");
        QTest::addColumn<bool>("sideBySide");
        QTest::addRow("1") << 1 << QVector<int>{1} << true;
        QTest::addRow("2") << 2 << QVector<int>{2} << false;
        QTest::addRow("3") << 3 << QVector<int>{3} << false;
        QTest::addRow("4") << 4 << QVector<int>{2, 2} << true;
        QTest::addRow("5") << 5 << QVector<int>{2, 2, 1} << true;
        QTest::addRow("6") << 6 << QVector<int>{2, 2, 2} << true;
        QTest::addRow("7") << 7 << QVector<int>{3, 3, 1} << true;
        QTest::addRow("8") << 8 << QVector<int>{3, 3, 2} << true;
        QTest::addRow("none") << 0 << QVector<int>{} << false;
    }
    void grid()
    {
        QFETCH(int, n);
        QTEST(CameraGrid::rows(n), "rows");
        QTEST(CameraGrid::sideBySide(n), "sideBySide");
    }

    // Zoom about the pressed point; 1.00 always drops the offsets and panning does nothing
    // there; the 30 s reset returns to the fitted picture.
    void zoomAndPan()
    {
        const QSize view(800, 600), image(1600, 1200);
        ViewZoom z;
        QVERIFY(!z.drag(QPointF(50, 50)));
        QCOMPARE(z.offset(), QPointF());

        z.press(QPointF(400, 300), view, image);
        QCOMPARE(z.centre(), QPointF(800, 600));
        z.zoomTo(2.0);
        QCOMPARE(z.factor(), 2.0);
        QCOMPARE(z.offset(), QPointF(800 - 800 * 2.0, 600 - 600 * 2.0));
        z.press(QPointF(100, 100), view, image);
        QVERIFY(z.drag(QPointF(130, 90)));
        QCOMPARE(z.offset(), QPointF(-800 + 30, -600 - 10));
        z.zoomTo(9.0);  // clamped
        QCOMPARE(z.factor(), ViewZoom::kMax);
        z.zoomTo(1.0);
        QCOMPARE(z.offset(), QPointF());
        QVERIFY(!z.drag(QPointF(300, 300)));
        QCOMPARE(z.offset(), QPointF());
        z.zoomTo(3.0);
        z.reset();
        QCOMPARE(z.factor(), 1.0);
        QCOMPARE(z.offset(), QPointF());
        QCOMPARE(z.toView(QPointF(1600, 1200), view, image), QPointF(800, 600));
    }

    // Limits by function: similarity B..0, spot B..C, temperature the signed low halves of B
    // and C, any other 0..C.
    void resultRows()
    {
        DetectionSet set;
        const int step = 1;
        const int fns[] = {DetectionSet::FnDefect, DetectionSet::FnSimilarity, DetectionSet::FnSpot,
                           DetectionSet::FnTemperature};
        for (int k = 0; k < 4; ++k) {
            set.function[step][k] = fns[k];
            set.paramB[step][k] = 40 + k;
            set.paramC[step][k] = 500 + k;
        }
        set.paramB[step][3] = int32_t((7u << 16) | uint16_t(int16_t(-20)));
        set.paramC[step][3] = int32_t((9u << 16) | 85u);
        set.roiCount[step] = 4;
        const uint8_t ok[4] = {1, 0, 1, 1};
        const int32_t value[4] = {12, 33, 0, 61};

        ResultTableModel model;
        model.setRows(ResultTableModel::rowsFor(set, step, ok, value));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), 6);
        auto cell = [&](int r, int c) { return model.data(model.index(r, c), Qt::DisplayRole); };
        QCOMPARE(cell(0, 0).toInt(), 1);
        QCOMPARE(cell(0, 1).toString(), EngineTexts::functionLabel(0, screenLanguage()));
        QCOMPARE(cell(0, 2).toDouble(), 0.0);
        QCOMPARE(cell(0, 3).toDouble(), 500.0);
        QCOMPARE(cell(1, 2).toDouble(), 41.0);
        QCOMPARE(cell(1, 3).toDouble(), 0.0);
        QCOMPARE(cell(1, 4).toDouble(), 33.0);
        QCOMPARE(cell(1, 5).toString(), QStringLiteral("NG"));
        QCOMPARE(cell(2, 2).toDouble(), 42.0);
        QCOMPARE(cell(2, 3).toDouble(), 502.0);
        QCOMPARE(cell(3, 2).toDouble(), -20.0);
        QCOMPARE(cell(3, 3).toDouble(), 85.0);
        QCOMPARE(cell(3, 5).toString(), QStringLiteral("OK"));
        QCOMPARE(model.data(model.index(1, 5), Qt::ForegroundRole).value<QBrush>().color(), QColor("#F44336"));
        QCOMPARE(model.data(model.index(0, 5), Qt::ForegroundRole).value<QBrush>().color(), QColor("#4CAF50"));
        QCOMPARE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Value"));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        // A step without regions has no rows.
        QVERIFY(ResultTableModel::rowsFor(set, 0, ok, value).isEmpty());
    }

    // A stop restored after a restart has no results: the NG view frames and names the cameras
    // it was kept with, not none (a clean-looking view under a red banner); once a camera is
    // judged NG again the verdicts count.
    void restoredStopNamesItsCameras()
    {
        CycleStatusModel status;
        NgViewModel ng(&status, {});
        CycleState s;
        s.screen = ScreenMode::NgAlarm;
        s.detection = DetectionState::Stopped;
        s.cameraCount = 2;
        s.cameraOk = {true, true};
        StopLog::Entry open;
        open.cameraMask = 1 << 1;
        s.stops = {open};
        status.setState(s);
        QCOMPARE(ng.ngCameras(), QVector<int>{1});
        QCOMPARE(ng.frame(1), NgViewModel::Frame::Ng);
        QCOMPARE(ng.frame(0), NgViewModel::Frame::None);
        s.cameraOk = {false, true};  // judged again: camera 1 NG
        status.setState(s);
        QCOMPARE(ng.ngCameras(), QVector<int>{0});
        // A stop cleared is no reason to name a camera.
        s.cameraOk = {true, true};
        s.stops[0].how = StopLog::Clear::Input;
        status.setState(s);
        QVERIFY(ng.ngCameras().isEmpty());
    }
};

QTEST_MAIN(TestWindowModels)
#include "tst_windowmodels.moc"
