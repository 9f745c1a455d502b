/*
 * Runs the program's end sequences over caller-supplied hooks, each skipped when empty, with
 * QThread::msleep used when no sleep hook is given. Both sequences cut clamping first and save the
 * active parameters before the 1000 ms wait. exitProgram then calls the exit hook with status 0,
 * while shutDown flushes the databases and hands over to the platform.
 */
#include "endsequence.h"

#include "base/texts.h"
#include "params/parammanager.h"
#include "platform/platformcommands.h"

#include <QThread>

namespace EndSequence {

namespace {

void saveParams()
{
    ParameterManager *pm = ParameterManager::instance();
    // Without active parameters nothing is saved, and the sequence goes on.
    if (pm->activeParams)
        pm->saveSysParams(*pm->activeParams, pm->paramQuery);
}

void wait(const EndHooks &hooks, int ms)
{
    if (hooks.sleepMs)
        hooks.sleepMs(ms);
    else
        QThread::msleep(ms);
}

} // namespace

void exitProgram(const EndHooks &hooks, bool closeCameras)
{
    if (hooks.cutClamping)
        hooks.cutClamping();
    if (hooks.record)
        hooks.record(Text(Texts::ExitingManually));
    saveParams();
    if (hooks.showMessage)
        hooks.showMessage(Text(Texts::ClickOkToExit));
    if (closeCameras && hooks.closeCameras)
        hooks.closeCameras();
    wait(hooks, 1000);
    if (hooks.exitProgram)
        hooks.exitProgram(0);
}

void shutDown(const EndHooks &hooks, Kind kind, const QString &reason)
{
    if (hooks.cutClamping)
        hooks.cutClamping();
    if (hooks.record)
        hooks.record(reason);
    saveParams();
    wait(hooks, 1000);
    if (hooks.flushAll)
        hooks.flushAll();
    // Any kind other than PowerOff, LanguageChange included, restarts the computer.
    if (kind == Kind::PowerOff)
        PlatformCommands::instance().powerOff();
    else
        PlatformCommands::instance().restartComputer();
}

} // namespace EndSequence
