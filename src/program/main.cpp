// Program entry of the mould monitor: builds everything in start-up order and runs the event
// loop in the working directory. SIGINT and SIGTERM end it cleanly. This is the one place that
// sees both the core and the window: it builds MonitorCore, then the window's views over it
// (WindowViews), and hands those to the window.
//   mould-monitor                      the main window, full screen, when a display exists
//   mould-monitor --headless           no window: messages to the log, questions answered no
//   mould-monitor --screenshots <dir>  also saves pictures of the window into <dir> (demo)
#include "app/inspectioncycle.h"
#include "app/monitorcore.h"
#include "app/operatorpanel.h"
#include "app/screenpower.h"
#include "app/startup.h"
#include "base/logmanager.h"
#include "base/texts.h"
#include "present/windowviews.h"
#include "ui/look.h"
#include "ui/mapplication.h"
#include "ui/messagebox.h"
#include "ui/mojuwizard.h"

#include <QDir>
#include <QList>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextCodec>
#include <QTimer>

#include <glog/logging.h>

#include <csignal>
#include <memory>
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

// Saves a picture of the window now and then (at most 30), for the demo under Xvfb.
void saveScreenshots(QWidget *window, const QString &dir)
{
    QDir().mkpath(dir);
    auto *timer = new QTimer(window);
    auto count = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, window, [window, dir, timer, count]() {
        const QString file = QDir(dir).filePath(QStringLiteral("window-%1.png").arg(++*count, 2, 10, QChar('0')));
        if (window->grab().save(file))
            LOG(INFO) << "screenshot " << file.toStdString();
        if (*count >= 30)
            timer->stop();
    });
    timer->start(4000);
}

} // namespace

int main(int argc, char *argv[])
{
    bool headless = false;
    QString screenshots;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--headless") == 0)
            headless = true;
        else if (qstrcmp(argv[i], "--screenshots") == 0 && i + 1 < argc)
            screenshots = QString::fromLocal8Bit(argv[++i]);
    }
    // Without a display (or asked to run without one) the monitor runs offscreen.
    if (headless || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                     qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MApplication app(argc, argv);
    const QString platform = QGuiApplication::platformName();
    const bool window = !headless && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    qRegisterMetaType<QList<int>>("QList<int>");

    LogManager logManager(argv[0]);
    if (qEnvironmentVariableIntValue("MM_LOG_TO_STDERR"))
        FLAGS_alsologtostderr = true;
    // Replaces glog's handler for these two: they are a request to stop, not a crash.
    installTerminationHandlers(&app);
    LOG(INFO) << "application" << "17.4.0.25" << " release";

    Startup::run(&app, QStringLiteral("."));

    // With a display the main window answers the cycle; without one the headless panel does
    // (messages to the log, questions get their safe answer).
    std::unique_ptr<MoJuWizard> wizard;
    std::unique_ptr<HeadlessPanel> headlessPanel;
    OperatorPanel *panel = nullptr;
    if (window) {
        LOG(INFO) << "font " << Look::apply(&app).toStdString() << ", platform " << platform.toStdString();
        wizard = std::make_unique<MoJuWizard>();
        wizard->setGeometry(app.primaryScreen()->geometry());
        wizard->showFullScreen();
        wizard->showMessage(Text(Texts::SystemInitializing));
        panel = wizard->panel();
    } else {
        headlessPanel = std::make_unique<HeadlessPanel>();
        panel = headlessPanel.get();
    }
    MonitorCore core(panel, QStringLiteral("."));
    core.build();
    ScreenPower *screen = core.screen();
    app.setTouchFilter([screen] { return screen->touched(); });
    std::unique_ptr<WindowViews> views;
    if (wizard) {
        // The start-up text goes; a message the start-up showed meanwhile stays.
        if (wizard->messageBox()->text() == QString(Text(Texts::SystemInitializing)).remove(QLatin1Char('\r')))
            wizard->hideMessage();
        views = std::make_unique<WindowViews>(&core);
        wizard->attach(views.get());
        if (!screenshots.isEmpty())
            saveScreenshots(wizard.get(), screenshots);
    }
    QObject::connect(&core, &MonitorCore::sigQuitRequested, &app, &QCoreApplication::quit);

    LOG(INFO) << "start-up done, event loop running";
    const int status = app.exec();
    core.shutdown();  // clamping cut, and seen by the board, before anything else ends
    core.saveSettings();  // what runs is what the next start (and a restore) finds
    core.cycle()->counters().CountWrite(QStringLiteral("count.txt"));
    LOG(INFO) << "event loop ended with status " << status;
    wizard.reset();  // open questions answered no before the core goes
    views.reset();
    app.setTouchFilter({});
    google::FlushLogFiles(google::GLOG_INFO);
    return status;
}
