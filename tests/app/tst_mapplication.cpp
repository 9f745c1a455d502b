// A touch on a dark screen only wakes it; otherwise touches reach the widgets and restart the
// screen-off and logout timers.
#include "app/screenpower.h"
#include "app/ui/mapplication.h"
#include "platform/platformcommands.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestMApplication : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Log mode records the screen commands without running them, and clearing before each test
        // leaves only that test's commands in the recording.
        PlatformCommands::instance().setMode(PlatformCommands::Mode::Log);
        PlatformCommands::instance().clearRecorded();
    }

    void touchOnDarkScreenOnlyWakesIt()
    {
        // The instance is the MApplication built in main, so the cast only fails if that changes.
        auto *app = qobject_cast<MApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        ScreenPower power;
        app->setScreenPower(&power);
        QPushButton button("OK");
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QPushButton::clicked);

        // Running the screen-off timeout turns the screen dark and records the "1" (off) command.
        power.TimerLCD();  // screen-off timer ran out
        QVERIFY(power.screenDark());
        QTest::mouseClick(&button, Qt::LeftButton);
        // The first touch on the dark screen wakes it and never reaches the button.
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!power.screenDark());

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        const QList<PlatformAction> actions = PlatformCommands::instance().recorded();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0].arguments, QStringList{"1"});  // off
        QCOMPARE(actions[1].arguments, QStringList{"0"});  // on
        // The ScreenPower is a local that dies when the test ends, so the application must not
        // keep pointing at it.
        app->setScreenPower(nullptr);
    }

    void touchRestartsTimers()
    {
        ScreenPower power;
        power.setScreenOffTime(600);
        // A time of 0 leaves that timer stopped; the same holds for the screen-off timer at the
        // end.
        power.setAutoLogoutTime(0);
        QVERIFY(power.screenOffTimer()->isActive());
        QVERIFY(!power.logoutTimer()->isActive());
        power.screenOffTimer()->stop();
        // On a lit screen touched() returns false and restarts the stopped screen-off timer, 600 s
        // becoming 600000 ms.
        QVERIFY(!power.touched());
        QVERIFY(power.screenOffTimer()->isActive());
        QCOMPARE(power.screenOffTimer()->interval(), 600000);
        power.setAutoLogoutTime(1);
        QSignalSpy logout(&power, &ScreenPower::sigAutoLogout);
        QVERIFY(logout.wait(3000));
        power.setScreenOffTime(0);
        QVERIFY(!power.screenOffTimer()->isActive());
    }
};

int main(int argc, char **argv)
{
    // MApplication has to exist before qExec, because the touch test looks it up through the
    // application instance.
    MApplication app(argc, argv);
    TestMApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mapplication.moc"
