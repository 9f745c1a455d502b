#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;
class InstallSettings;

// The start-up steps that come before the main window: platform mode, status-LED library,
// shared locks, language tables, parameter store, translator, shared pictures.
namespace Startup {

// Where the status-LED library is looked for: a bare name is tried beside the executable first.
QString gpioLibraryPath(const QString &configured, const QString &appDir);

struct Result {
    bool gpioAvailable = false;
    QTranslator *translator = nullptr;
    int picturesLoaded = 0;
};

// Runs the steps in order in the working directory dir; app owns the translator.
Result run(QCoreApplication *app, const QString &dir = QStringLiteral("."));

} // namespace Startup
