#pragma once
// The monitor with its main window as the program builds it (start-up steps, the window as the
// operator panel, MonitorCore), in-process, on a demo working directory: two simulated cameras
// with the demo's pictures and regions (tools/demo-setup), the IO link over a real pty to
// tools/board-sim with the safety door closed.
#include "app/cyclecommands.h"
#include "app/monitorcore.h"
#include "app/startup.h"
#include "common/testworkdir.h"
#include "io/boardsimprocess.h"
#include "params/parammanager.h"
#include "params/sysparam.h"
#include "present/windowviews.h"
#include "ui/keypad.h"
#include "ui/mojuwizard.h"
#include "ui/passwordbox.h"
#include "ui/questionbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

class WindowScenario {
public:
    WindowScenario() : m_oldCwd(QDir::currentPath()) {}
    ~WindowScenario()
    {
        if (core)
            core->shutdown();
        wizard.reset();  // open questions answered no while the cycle still exists
        views.reset();
        core.reset();
        ParameterManager::resetForTests();
        QDir::setCurrent(m_oldCwd);
    }

    bool prepare()
    {
        QProcess setup;
        setup.start(TestWorkDir::binDir() + "/demo-setup", {dir.path(), dir.path("paraGroup/default")});
        if (!setup.waitForFinished(60000) || setup.exitCode() != 0)
            return false;
        if (!board.start({QStringLiteral("--link"), dir.path("board-tty"), QStringLiteral("--inputs"), QStringLiteral("0x002")}))
            return false;
        dir.writeFile("install.ini", "[io]\nserialDevice=" + dir.path("board-tty").toUtf8() +
                                         "\n[modbus]\nport=0\nlistenAddress=127.0.0.1\n");
        return QDir::setCurrent(dir.path());  // the simulated cameras replay pictures from here
    }

    // Start-up, the settings changed by `tweak` as if stored, the window, the core, the
    // window's views over it (as the program builds them); waits until the IO link runs.
    bool start(const std::function<void(SysParam &)> &tweak = {})
    {
        ParameterManager::resetForTests();
        Startup::run(QCoreApplication::instance(), dir.path());
        ParameterManager *pm = ParameterManager::instance();
        if (tweak) {
            tweak(*pm->activeParams);
            pm->deriveRunFlags(*pm->activeParams);
        }
        wizard = std::make_unique<MoJuWizard>();
        core = std::make_unique<MonitorCore>(wizard->panel(), dir.path());
        core->build();
        // What the cycle published while starting has arrived before the window reads it.
        core->inCycle([] {});
        QCoreApplication::processEvents();
        views = std::make_unique<WindowViews>(core.get());
        wizard->attach(views.get());
        // The start-up question of the simulated cameras (clear the bound serials?) is
        // answered no, as an operator keeping the installation would.
        // (The window is not on screen yet: the box is open but not visible.)
        if (!wizard->questionBox()->isHidden()) {
            startupQuestion = wizard->questionBox()->text();
            wizard->questionBox()->noButton()->click();
        }
        return board.waitForLine(QStringLiteral("^rx poll"), 5000);
    }

    // The password box's text through the window's door; waits for the cycle's answer.
    bool login(const QString &password)
    {
        int answer = -1;
        core->commands()->login(password, [&answer](bool in) { answer = in ? 1 : 0; });
        return QTest::qWaitFor([&answer] { return answer >= 0; }, 5000) && answer == 1;
    }

    // Types on the password box's own keypad and confirms.
    static void enterPassword(PasswordBox *box, const QString &text)
    {
        for (QChar c : text) {
            QPushButton *key = box->keypad()->key(QString(c));
            QVERIFY2(key, qPrintable(QString(c)));
            QTest::mouseClick(key, Qt::LeftButton);
        }
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
    }

    // The program ends (as on SIGTERM: the cycle and the window go) and starts again on the
    // same working folder and board.
    bool restart(const std::function<void(SysParam &)> &tweak = {})
    {
        if (core)
            core->shutdown();
        wizard.reset();
        views.reset();
        core.reset();
        return start(tweak);
    }

    // The simulated camera c (0-based) replays a picture of its folder ("good.bmp", "faulty.bmp").
    void replay(int camera, const char *picture)
    {
        const QString folder = dir.path(QStringLiteral("cammer%1").arg(10 * camera + 15));
        for (const char *target : {"template0.bmp", "template1.bmp"}) {
            QFile::remove(folder + '/' + target);
            QFile::copy(folder + '/' + QLatin1String(picture), folder + '/' + target);
        }
    }

    // One machine cycle on the board: the mould opens (both steps run after their delays) and
    // closes; the safety door stays closed.
    void mouldCycle()
    {
        board.send(QStringLiteral("in 0x003"));
        QTest::qWait(kMouldOpenMs);
        board.send(QStringLiteral("in 0x002"));
        QTest::qWait(kSettleMs);
    }
    // The safety door opened and closed (a re-detection in an NG stop).
    void doorCycle()
    {
        board.send(QStringLiteral("in 0x000"));
        QTest::qWait(kDoorOpenMs);
        board.send(QStringLiteral("in 0x002"));
    }
    // Long enough for the demo's step delays (1.0 s for the mould) and the debounce.
    static constexpr int kMouldOpenMs = 1600;
    static constexpr int kSettleMs = 300;
    static constexpr int kDoorOpenMs = 400;

    TestWorkDir dir;
    BoardSimProcess board;
    std::unique_ptr<MoJuWizard> wizard;
    std::unique_ptr<MonitorCore> core;
    std::unique_ptr<WindowViews> views;
    QString startupQuestion;  // asked while the monitor started (answered no)

private:
    QString m_oldCwd;
};
