// Program entry of the mould monitor: builds everything in start-up order and runs the event
// loop in the working directory. SIGINT and SIGTERM end it cleanly.
#include "app/inspectioncycle.h"
#include "app/monitorcore.h"
#include "app/operatorpanel.h"
#include "app/screenpower.h"
#include "app/startup.h"
#include "ui/mapplication.h"
#include "base/logmanager.h"

#include <QList>
#include <QSocketNotifier>
#include <QTextCodec>
#include <QTimer>

#include <glog/logging.h>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int sig)
{
    const char c = char(sig);
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void installTerminationHandlers(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app]() {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        LOG(INFO) << "signal " << int(c) << " received, ending";
        app->quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    MApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    qRegisterMetaType<QList<int>>("QList<int>");

    LogManager logManager(argv[0]);
    if (qEnvironmentVariableIntValue("MM_LOG_TO_STDERR"))
        FLAGS_alsologtostderr = true;
    // Replaces glog's handler for these two: they are a request to stop, not a crash.
    installTerminationHandlers(&app);
    LOG(INFO) << "application" << "17.4.0.25" << " release";

    Startup::run(&app, QStringLiteral("."));

    // Until the screens exist the monitor runs with the headless panel: messages go to the
    // log and questions get their safe answer.
    HeadlessPanel panel;
    MonitorCore core(&panel, QStringLiteral("."));
    core.build();
    app.setScreenPower(core.screen());
    QObject::connect(&core, &MonitorCore::sigQuitRequested, &app, &QCoreApplication::quit);

    LOG(INFO) << "start-up done, event loop running";
    const int status = app.exec();
    core.shutdown();  // clamping cut, and seen by the board, before anything else ends
    core.cycle()->counters.CountWrite(QStringLiteral("count.txt"));
    LOG(INFO) << "event loop ended with status " << status;
    google::FlushLogFiles(google::GLOG_INFO);
    return status;
}
