#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;
class InstallSettings;
enum class ParamRestart;

// The start-up steps that come before the main window: platform mode, status-LED library,
// parameter store (with the language), translator, shared pictures. The shared locks, the
// camera registry and the record stores (with the temperature history) are MonitorCore's.
namespace Startup {

// Where the status-LED library is looked for: a bare name is tried beside the executable first.
QString gpioLibraryPath(const QString &configured, const QString &appDir);

// What the parameter store's load asked for: after a factory copy of PARAM.db the disks are
// flushed and the computer restarted; after one of SN.db, a wait of a second and a restart.
// Through the platform layer; nothing else.
void restartAfterFactoryCopy(ParamRestart restart);

struct Result {
    bool gpioAvailable = false;
    QTranslator *translator = nullptr;
    int picturesLoaded = 0;
};

// Runs the steps in order in the working directory dir; app owns the translator.
Result run(QCoreApplication *app, const QString &dir = QStringLiteral("."));

} // namespace Startup
