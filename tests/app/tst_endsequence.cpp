/*
 * Tests the program's two exit paths by replacing every side effect with a hook that appends a tag
 * to m_steps, so each test can compare the exact order of steps. Each test first loads parameters
 * from a fresh work directory and changes one value in memory. It then reads PARAM.db to show that
 * the sequence saved that value. Platform commands run in log mode, so shutdown commands are
 * recorded instead of run.
 */
#include "app/endsequence.h"
#include "base/language.h"
#include "common/testworkdir.h"
#include "params/parammanager.h"
#include "platform/platformcommands.h"

#include <QtTest>

class TestEndSequence : public QObject {
    Q_OBJECT

private:
    TestWorkDir *m_dir = nullptr;
    QStringList m_steps;

    // Each hook records a tag and its argument; sleeping and exiting are hooks too, seen as
    // wait:<ms> and exit:<status>.
    EndHooks hooks()
    {
        EndHooks h;
        h.record = [this](const QString &t) { m_steps << "record:" + t; };
        h.flushAll = [this] { m_steps << "flush"; };
        h.showMessage = [this](const QString &t) { m_steps << "show:" + t; };
        h.closeCameras = [this] { m_steps << "closeCameras"; };
        h.sleepMs = [this](int ms) { m_steps << QString("wait:%1").arg(ms); };
        h.exitProgram = [this](int status) { m_steps << QString("exit:%1").arg(status); };
        h.cutClamping = [this] { m_steps << "cutClamping"; };
        return h;
    }

private slots:
    void init()
    {
        m_steps.clear();
        m_dir = new TestWorkDir;
        m_dir->installWorkingCopies();
        // The manager is reset before init so it reads this test's directory; cleanup resets it
        // again before the directory is deleted.
        ParameterManager::resetForTests();
        ParameterManager::instance()->init(m_dir->path());
        ParameterManager::instance()->setLanguage(1);
        PlatformCommands::instance().setMode(PlatformCommands::Mode::Log);
        PlatformCommands::instance().clearRecorded();
    }
    void cleanup()
    {
        ParameterManager::resetForTests();
        delete m_dir;
    }

    void exitSavesAndExits_data()
    {
        QTest::addColumn<bool>("advanced");
        QTest::addRow("settings page") << false;
        QTest::addRow("advanced page") << true;
    }
    void exitSavesAndExits()
    {
        QFETCH(bool, advanced);
        // Only element 0 is changed; the row check expects 42 followed by the seven unchanged 10s.
        ParameterManager::instance()->activeParams->trigInDelay[0] = 42;
        EndSequence::exitProgram(hooks(), advanced);
        QStringList expected{"cutClamping", "record:Exiting monitor system Manually",
                             "show:Please click on \"OK\" to exit!"};
        // Cameras are closed only when leaving from the advanced page, after the message and
        // before the wait.
        if (advanced)
            expected << "closeCameras";
        expected << "wait:1000" << "exit:0";
        QCOMPARE(m_steps, expected);
        QCOMPARE(m_dir->row("PARAM.db", "trigInDelay"), QString("42 10 10 10 10 10 10 10"));
        // A manual exit issues no platform command.
        QVERIFY(PlatformCommands::instance().recorded().isEmpty());
    }

    void shutDown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("platform");
        QTest::addRow("power-off") << int(EndSequence::Kind::PowerOff) << "poweroff";
        QTest::addRow("restart") << int(EndSequence::Kind::Restart) << "restart";
        // A language change ends with the same restart command as a plain restart.
        QTest::addRow("language change") << int(EndSequence::Kind::LanguageChange) << "restart";
    }
    void shutDown()
    {
        QFETCH(int, kind);
        QFETCH(QString, platform);
        ParameterManager::instance()->activeParams->exposeTime[0] = 77;
        EndSequence::shutDown(hooks(), EndSequence::Kind(kind), "reason");
        // Unlike exitProgram, shutdown shows no message, flushes after the wait and calls no exit
        // hook.
        QCOMPARE(m_steps, (QStringList{"cutClamping", "record:reason", "wait:1000", "flush"}));
        QCOMPARE(m_dir->row("PARAM.db", "exposeTime"), QString("77 30 30 30"));
        QCOMPARE(PlatformCommands::instance().recordedKinds(), QStringList{platform});
        QVERIFY(!PlatformCommands::instance().recorded().first().executed);
    }
};

QTEST_GUILESS_MAIN(TestEndSequence)
#include "tst_endsequence.moc"
