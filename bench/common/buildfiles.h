#pragma once

// Where a measurement program finds the programs and data of the build it belongs to: the
// build's bin/ folder beside its own bench/ folder (build/bench/window_latency ->
// build/bin/board-sim, build/bin/paraGroup/default/PARAM.db), or the folder given with
// --bin-dir DIR. A program that lacks one of them says so and exits with kCannotRun instead of
// printing figures it did not measure.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

class BuildFiles {
public:
    // Exit code of a program that cannot measure (files missing, a helper that did not start).
    static constexpr int kCannotRun = 2;

    // The folder from "--bin-dir DIR" (taken out of `args`), else the build's bin/ beside the
    // folder of this executable.
    explicit BuildFiles(QStringList &args)
    {
        const int at = args.indexOf(QStringLiteral("--bin-dir"));
        if (at >= 0 && at + 1 < args.size()) {
            m_bin = QDir(args.at(at + 1)).absolutePath();
            args.erase(args.begin() + at, args.begin() + at + 2);
        } else {
            m_bin = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
        }
    }

    QString binDir() const { return m_bin; }
    // The factory parameter group the build installs (PARAM.db, SN.db).
    QString factoryDir() const { return m_bin + QStringLiteral("/paraGroup/default"); }

    // The files of `needed` (paths relative to the bin folder) that are not there.
    QStringList missing(const QStringList &needed) const
    {
        QStringList absent;
        for (const QString &name : needed)
            if (!QFileInfo(QDir(m_bin).filePath(name)).isFile())
                absent << QDir(m_bin).filePath(name);
        return absent;
    }

    // Prints why `program` cannot run and gives the exit code for it.
    static int cannotRun(const char *program, const QString &reason)
    {
        std::fprintf(stderr, "%s: cannot run: %s\n", program, qPrintable(reason));
        return kCannotRun;
    }

    // Checks `needed`; on a gap prints what is missing and how to get it, and returns false.
    bool check(const char *program, const QStringList &needed) const
    {
        const QStringList absent = missing(needed);
        if (absent.isEmpty())
            return true;
        cannotRun(program, QStringLiteral("missing %1 (build the targets board-sim, demo-setup and "
                                          "factory_data, or give --bin-dir DIR with the build's bin folder)")
                               .arg(absent.join(QStringLiteral(", "))));
        return false;
    }

private:
    QString m_bin;
};
