// The dock's IO lamps over the monitor's real IO link (board-sim on a pty): physical output
// bits, input levels, labels from the IO names, and a report only when a lamp changes.
#include "app/monitorscenario.h"
#include "base/language.h"
#include "params/parammanager.h"
#include "present/iolampsmodel.h"

#include <QSignalSpy>

class TestIoLamps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    // Factory polarity: clamping's idle level is 1, so its lamp is lit while clamping is
    // allowed (logically off) and dark while it is cut; the door input lights its lamp.
    void lampsFollowTheBoard()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) { p.ejectorPulseOnProdNg = 0; }));
        ParameterManager *pm = m.core->parameters();
        IoLampsModel lamps(m.core->port(), pm->activeParams, &pm->ioNames);
        QSignalSpy changed(&lamps, &IoLampsModel::lampChanged);
        QCOMPARE(lamps.refresh(), 20);  // the first refresh paints every lamp
        QCOMPARE(lamps.refresh(), 0);   // nothing changed: nothing to repaint
        QCOMPARE(lamps.label(IoLampsModel::Inputs, 1), pm->ioNames.inputs[1]);
        QCOMPARE(lamps.label(IoLampsModel::Outputs, 0), pm->ioNames.outputs[0]);
        QCOMPARE(lamps.label(IoLampsModel::Outputs, 7), QStringLiteral("O-8"));
        QVERIFY(!lamps.visible(IoLampsModel::Inputs, 6));
        QVERIFY(!lamps.visible(IoLampsModel::Outputs, 6));
        QVERIFY(lamps.visible(IoLampsModel::Outputs, 4));

        QCOMPARE(int(pm->activeParams->outInitState[0]), 1);
        QTRY_VERIFY_WITH_TIMEOUT((lamps.refresh(), lamps.lit(IoLampsModel::Inputs, 1)), 2000);  // door closed
        QVERIFY(!lamps.lit(IoLampsModel::Outputs, 0));  // clamping held cut from the start
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        changed.clear();
        QTRY_VERIFY_WITH_TIMEOUT((lamps.refresh(), lamps.lit(IoLampsModel::Outputs, 0)), 2000);
        bool clampLamp = false;
        for (const QList<QVariant> &c : changed)
            clampLamp |= c.at(0).toInt() == IoLampsModel::Outputs && c.at(1).toInt() == 0 && c.at(2).toBool();
        QVERIFY(clampLamp);
    }
};

QTEST_MAIN(TestIoLamps)
#include "tst_iolamps.moc"
