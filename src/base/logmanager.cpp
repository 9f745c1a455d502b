/*
 * Sets up glog for the process and tidies the log folders first. The constructor renames leftover
 * log*.log files to a timestamped glog_ name, keeps the 50 newest files in LOG and the 10 newest
 * in log_stdout, and routes Qt messages into glog. Only the first LogManager of a process sets the
 * glog flags, destinations and crash handlers; later ones still rename, prune and reinstall the Qt
 * handler.
 */
#include "logmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <atomic>

namespace {

// exchange reads and sets the flag in one step, so only one constructor ever passes the check.
std::atomic<bool> g_glogStarted{false};

void qtToGlog(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    const std::string text = msg.toStdString();
    switch (type) {
    case QtDebugMsg:
        // Debug messages produce no log line.
        break;
    case QtInfoMsg:
        LOG(INFO) << text;
        break;
    case QtWarningMsg:
        LOG(WARNING) << text;
        break;
    case QtCriticalMsg:
        LOG(ERROR) << text;
        break;
    case QtFatalMsg:
        // glog aborts the process after writing a FATAL line.
        LOG(FATAL) << text;
        break;
    }
}

void writeCrashDump(const char *data, size_t size)
{
    // Receives the crash report text from glog's failure handler and writes it to the ERROR log.
    LOG(ERROR) << std::string(data, size);
}

} // namespace

QString LogManager::logDir(const QString &baseDir)
{
    return QDir(baseDir).filePath(QStringLiteral("cnt_net/workspace/LOG"));
}

QString LogManager::stdoutDir(const QString &baseDir)
{
    return QDir(baseDir).filePath(QStringLiteral("cnt_net/workspace/log_stdout"));
}

void LogManager::renameOldLogs(const QString &dir, const QDateTime &now)
{
    QDir d(dir);
    const QStringList old = d.entryList({QStringLiteral("log*.log")},
                                        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : old) {
        // Every file in one call gets the same target name, so once one file has taken it, each
        // later one is deleted.
        const QString target = QStringLiteral("glog_%1.txt")
                                   .arg(now.toString(QStringLiteral("yyyyMMdd_hhmmss")));
        if (d.exists(target))
            d.remove(name);
        else
            d.rename(name, target);
    }
}

void LogManager::keepNewest(const QString &dir, int keep)
{
    QDir d(dir);
    const QFileInfoList files =
        d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Time);  // newest first
    // With keep 50 and 53 files, indices 50..52 (the three oldest) are removed; with fewer than
    // keep files, nothing is removed.
    for (int i = keep; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

void LogManager::installMessageHandler()
{
    qInstallMessageHandler(qtToGlog);
}

LogManager::LogManager(const char *argv0, const QString &baseDir, QObject *parent)
    : QObject(parent)
{
    const QString dir = logDir(baseDir);
    QDir().mkpath(dir);
    renameOldLogs(dir, QDateTime::currentDateTime());
    keepNewest(dir, 50);
    keepNewest(stdoutDir(baseDir), 10);
    installMessageHandler();

    if (g_glogStarted.exchange(true))
        return;  // glog is set up once per process
    const std::string prefix = QDir(dir).filePath(QStringLiteral("log")).toStdString();
    FLAGS_log_dir = dir.toStdString();
    FLAGS_logbufsecs = 0;
    FLAGS_max_log_size = 100;
    FLAGS_stop_logging_if_full_disk = true;
    FLAGS_logtostderr = false;
    FLAGS_alsologtostderr = false;
    google::SetLogFilenameExtension(".log");
    google::SetLogDestination(google::GLOG_INFO, prefix.c_str());
    // Warnings land in the INFO file (it takes every severity); no second "log" file.
    google::SetLogDestination(google::GLOG_WARNING, "");
    google::SetLogDestination(google::GLOG_ERROR,
                              QDir(dir).filePath(QStringLiteral("ERROR_")).toStdString().c_str());
    google::SetLogDestination(google::GLOG_FATAL,
                              QDir(dir).filePath(QStringLiteral("FATAL_")).toStdString().c_str());
    google::InitGoogleLogging(argv0);
    google::InstallFailureSignalHandler();
    google::InstallFailureWriter(writeCrashDump);
}
