// Every press goes through MApplication: on a dark screen it only wakes it (the touched button
// does not act); otherwise the button acts and the screen-off and logout timers start again.
#include "app/screenpower.h"
#include "platform/platformcommands.h"
#include "ui/mapplication.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own ScreenPower and button and talks to the single MApplication created in
// main.
class TestMApplication : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. It sets Log mode and empties the record, so each test sees only the
    // backlight commands it caused itself.
    void init()
    {
        PlatformCommands::instance().setMode(PlatformCommands::Mode::Log);
        PlatformCommands::instance().clearRecorded();
    }

    void touchOnDarkScreenOnlyWakesIt()
    {
        // The cast gives null unless main built an MApplication, so QVERIFY stops the test before
        // any dereference.
        auto *app = qobject_cast<MApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        ScreenPower power;
        power.setScreenOffTime(600);
        // The lambda holds power by reference, so the filter must be cleared (last line) before
        // power is destroyed at the end of the test.
        app->setTouchFilter([&power] { return power.touched(); });
        QPushButton button("OK");
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QPushButton::clicked);

        // Calling the timeout slot directly darkens the screen without waiting the 600 s.
        power.TimerLCD();  // screen-off timer ran out
        QVERIFY(power.screenDark());
        // This first click is taken by the filter: the screen lights and the timer restarts, but
        // clicked stays at 0.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!power.screenDark());
        QVERIFY(power.screenOffTimer()->isActive());

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        const QList<PlatformAction> actions = PlatformCommands::instance().recorded();
        // Exactly two records: "1" from going dark and "0" from waking; the second click on a lit
        // screen adds none.
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0].arguments, QStringList{"1"});  // off
        QCOMPARE(actions[1].arguments, QStringList{"0"});  // on
        app->setTouchFilter({});
    }

    void touchRestartsTimers_data()
    {
        QTest::addColumn<int>("screenOff");  // seconds, 0 = never
        QTest::addColumn<int>("logout");
        QTest::newRow("both") << 600 << 300;
        QTest::newRow("screen-off only") << 120 << 0;
        QTest::newRow("logout only") << 0 << 45;
        QTest::newRow("neither") << 0 << 0;
    }
    void touchRestartsTimers()
    {
        QFETCH(int, screenOff);
        QFETCH(int, logout);
        auto *app = qobject_cast<MApplication *>(QCoreApplication::instance());
        ScreenPower power;
        power.setScreenOffTime(screenOff);
        power.setAutoLogoutTime(logout);
        app->setTouchFilter([&power] { return power.touched(); });
        QPushButton button("OK");
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        // Both timers stopped, as if they were about to run out: the touch starts them again.
        power.screenOffTimer()->stop();
        power.logoutTimer()->stop();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(power.screenOffTimer()->isActive(), screenOff > 0);
        QCOMPARE(power.logoutTimer()->isActive(), logout > 0);
        // A 2 s margin proves a fresh start: for 600 s, more than 598000 ms must remain.
        if (screenOff > 0)
            QVERIFY(power.screenOffTimer()->remainingTime() > screenOff * 1000 - 2000);
        if (logout > 0)
            QVERIFY(power.logoutTimer()->remainingTime() > logout * 1000 - 2000);
        QVERIFY(!power.screenDark());
        QVERIFY(PlatformCommands::instance().recorded().isEmpty());  // no backlight switching
        app->setTouchFilter({});
    }

    void logoutTimerRunsOut()
    {
        ScreenPower power;
        power.setAutoLogoutTime(1);
        QSignalSpy logout(&power, &ScreenPower::sigAutoLogout);
        // The 1 s logout timer should fire within the 3000 ms wait.
        QVERIFY(logout.wait(3000));
        QCOMPARE(logout.count(), 1);
    }
};

int main(int argc, char **argv)
{
    // The tests cast QCoreApplication::instance() to MApplication, so main creates one here
    // instead of using QTEST_MAIN.
    MApplication app(argc, argv);
    TestMApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mapplication.moc"
