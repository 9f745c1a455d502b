/*
 * Runs the start-up steps in a fixed order: install settings and platform configuration, the
 * status-LED library, the parameter store (which may ask for a restart after a factory copy), then
 * the translator and the shared pictures. The Result gathers what each step reports.
 * gpioLibraryPath() turns the configured library name into the path that is loaded.
 */
#include "startup.h"

#include "app/sharedimages.h"
#include "base/language.h"
#include "params/parammanager.h"
#include "platform/gpiolibrary.h"
#include "platform/installsettings.h"
#include "platform/platformcommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

#include <glog/logging.h>

namespace Startup {

QString gpioLibraryPath(const QString &configured, const QString &appDir)
{
    // A name containing a slash is taken as a path and used unchanged.
    if (configured.contains(QLatin1Char('/')))
        return configured;
    const QDir dir(appDir);
    // Tried beside appDir in order, and the first regular file wins; for example, "gpio" tries
    // gpio, libgpio.so and gpio.so.
    for (const QString &candidate :
         {configured, QStringLiteral("lib%1.so").arg(configured), configured + QStringLiteral(".so")}) {
        if (QFileInfo(dir.filePath(candidate)).isFile())
            return dir.filePath(candidate);
    }
    // With no match the configured name is passed on as given.
    return configured;
}

void restartAfterFactoryCopy(ParamRestart restart)
{
    PlatformCommands &platform = PlatformCommands::instance();
    switch (restart) {
    case ParamRestart::None:
        return;
    case ParamRestart::FactoryParamFile:
        LOG(WARNING) << "PARAM.db was replaced by the factory copy: restarting the computer";
        // Asks the platform layer to sync the disks before the restart below.
        platform.sync();
        break;
    case ParamRestart::FactorySerialFile:
        LOG(WARNING) << "SN.db was replaced by the factory copy: restarting the computer";
        // Start-up has not reached the event loop yet: nothing else waits on this thread.
        QThread::msleep(1000);
        break;
    }
    // Where nothing restarts (log mode), start-up goes on with the factory values.
    platform.restartComputer();
}

Result run(QCoreApplication *app, const QString &dir)
{
    Result result;
    const InstallSettings settings(dir);
    // Must come before the parameter load, because restartAfterFactoryCopy goes through the
    // platform layer.
    PlatformCommands::instance().configureFrom(dir);
    LOG(INFO) << "platform mode: " << settings.platformMode().toStdString();

    result.gpioAvailable = GpioLibrary::instance().load(
        gpioLibraryPath(settings.gpioLibrary(), QCoreApplication::applicationDirPath()));

    ParameterManager *pm = ParameterManager::instance();
    pm->init(dir);
    // Checked right after init, before the translator or pictures are set up.
    restartAfterFactoryCopy(pm->loadReport().restart);
    LOG(INFO) << "parameters loaded: language " << pm->language() << ", machine type "
              << pm->activeParams->machineType << ", detections per camera "
              << detectionsPerCamera << ", bound cameras " << pm->activeParams->boundCameraCount;

    // The language comes from the parameter store, so this has to follow pm->init.
    result.translator = installTranslator(app, pm->language(), dir);
    LOG(INFO) << "translator " << (result.translator ? "installed" : "not used");

    SharedImages::instance().load(dir);
    result.picturesLoaded = SharedImages::instance().loadedCount();
    LOG(INFO) << "shared pictures loaded: " << result.picturesLoaded << " of "
              << SharedImages::files().size();
    return result;
}

} // namespace Startup
