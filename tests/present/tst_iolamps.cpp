// The IO lamps over the monitor's real IO link (board-sim on a pty): outputs on or off in the
// machine's sense whatever their polarity, input levels, labels from the IO names in the
// screens' language, and a report only when a lamp changes.
#include "app/monitorscenario.h"
#include "base/language.h"
#include "base/texts.h"
#include "io/controlport.h"
#include "params/parammanager.h"
#include "present/iolampsmodel.h"

#include <QSignalSpy>

#include <algorithm>

class TestIoLamps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    // Clamping cut is output 1 on: its lamp is lit while clamping is cut (held from the start)
    // and dark once a good cycle allowed it, with the factory polarity (idle level 1) as with
    // idle level 0; the door input lights its lamp.
    void lampsFollowTheBoard_data()
    {
        QTest::addColumn<bool>("inverted");
        QTest::newRow("factory polarity") << false;
        QTest::newRow("every output idle at 0") << true;
    }
    void lampsFollowTheBoard()
    {
        QFETCH(bool, inverted);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([inverted](SysParam &p) {
            p.ejectorPulseOnProdNg = 0;
            if (inverted)
                MonitorScenario::invertedPolarity(p);
        }));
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

        QCOMPARE(int(pm->activeParams->outInitState[0]), inverted ? 0 : 1);
        QTRY_VERIFY_WITH_TIMEOUT((lamps.refresh(), lamps.lit(IoLampsModel::Inputs, 1)), 2000);  // door closed
        QVERIFY(lamps.lit(IoLampsModel::Outputs, 0));   // clamping held cut from the start: on
        QVERIFY(!lamps.lit(IoLampsModel::Outputs, 2));  // the alarm off
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        changed.clear();
        QTRY_VERIFY_WITH_TIMEOUT((lamps.refresh(), !lamps.lit(IoLampsModel::Outputs, 0)), 2000);
        bool clampLamp = false;
        for (const QList<QVariant> &c : changed)
            clampLamp |= c.at(0).toInt() == IoLampsModel::Outputs && c.at(1).toInt() == 0 && !c.at(2).toBool();
        QVERIFY(clampLamp);
        // Every named output as the board drives it, in the machine's sense.
        for (int k = 0; k < 5; ++k)
            QCOMPARE(lamps.lit(IoLampsModel::Outputs, k), m.isOn(m.core->port()->outputImage(), k));
    }

    // An output is on when its bit differs from its idle level; output 4 repeating output 1..3
    // has that output's idle level; outputs 6..10 share output 5's.
    void outputOnByPolarity_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("idle");      // idle level of outputs 1..5, bit k-1 = output k
        QTest::addColumn<int>("output4");   // output4Function
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("on");
        QTest::newRow("output 1 idle 1, bit 1: off") << 0 << 0x1F << 0 << 0x001 << false;
        QTest::newRow("output 1 idle 1, bit 0: on") << 0 << 0x1F << 0 << 0x000 << true;
        QTest::newRow("output 1 idle 0, bit 1: on") << 0 << 0x00 << 0 << 0x001 << true;
        QTest::newRow("output 3 idle 0, bit 0: off") << 2 << 0x00 << 0 << 0x000 << false;
        QTest::newRow("output 4 repeats 3 (idle 1)") << 3 << 0x04 << 3 << 0x000 << true;
        QTest::newRow("output 4 on its own (idle 0)") << 3 << 0x04 << 0 << 0x000 << false;
        QTest::newRow("output 8 takes output 5's idle 1") << 7 << 0x10 << 0 << 0x000 << true;
        QTest::newRow("output 8 takes output 5's idle 0") << 7 << 0x00 << 0 << 0x080 << true;
    }
    void outputOnByPolarity()
    {
        QFETCH(int, k);
        QFETCH(int, idle);
        QFETCH(int, output4);
        QFETCH(int, word);
        QFETCH(bool, on);
        SysParam p{};
        for (int i = 0; i < 10; ++i)
            p.outInitState[i] = (idle >> std::min(i, 4)) & 1;
        p.output4Function = output4;
        IoNames names;
        IoLampsModel lamps(nullptr, &p, &names);
        QCOMPARE(lamps.outputOn(word, k), on);
    }

    // Default names follow the screens' language of now; names of name.txt stay as written.
    void labelsInScreenLanguage_data()
    {
        QTest::addColumn<int>("language");
        for (int l = 0; l < 4; ++l)
            QTest::newRow(qPrintable(QStringLiteral("language %1").arg(l))) << l;
    }
    void labelsInScreenLanguage()
    {
        QFETCH(int, language);
        SysParam p{};
        IoNames names;
        names.inputs[0] = Text(Texts::IoOpen, 0);  // read while the screens were in Chinese
        names.outputs[2] = Text(Texts::IoAlarm, 3);
        IoLampsModel lamps(nullptr, &p, &names);
        setScreenLanguage(language);
        QCOMPARE(lamps.label(IoLampsModel::Inputs, 0), Text(Texts::IoOpen, language));
        QCOMPARE(lamps.label(IoLampsModel::Outputs, 2), Text(Texts::IoAlarm, language));
        names.fromFile = true;
        names.custom[4] = QStringLiteral("Robot ready");
        p.inputNameChoice[0] = 4;
        QCOMPARE(lamps.label(IoLampsModel::Inputs, 0), QStringLiteral("Robot ready"));
        setScreenLanguage(1);
    }
};

QTEST_MAIN(TestIoLamps)
#include "tst_iolamps.moc"
