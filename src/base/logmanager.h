#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// Log set-up: glog files under "./cnt_net/workspace/LOG/", clean-up of old files at start,
// Qt messages routed into glog, and a crash handler. Created once, before anything logs.
class LogManager : public QObject {
    Q_OBJECT
public:
    // baseDir is the working directory. argv0 is handed to glog.
    explicit LogManager(const char *argv0, const QString &baseDir = QStringLiteral("."),
                        QObject *parent = nullptr);

    static QString logDir(const QString &baseDir = QStringLiteral("."));
    static QString stdoutDir(const QString &baseDir = QStringLiteral("."));

    // Renames every "log*.log" file in dir to "glog_<yyyyMMdd_hhmmss>.txt" (now), deleting the
    // old file instead when that name is taken already.
    static void renameOldLogs(const QString &dir, const QDateTime &now);
    // Deletes the oldest files (by modification time) until at most keep remain.
    static void keepNewest(const QString &dir, int keep);

    // Routes Qt messages to glog (debug dropped). Used by the constructor.
    static void installMessageHandler();
};
