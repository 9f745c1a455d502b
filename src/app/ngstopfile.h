#pragma once

#include <QString>

// The file that keeps an NG stop across a crash or a restart ("ngstop.txt" in the working
// folder: the step that stopped the machine and the mask of its NG cameras). Written whole or
// not at all, synced, and read back before it counts as kept; removed when the stop is over.
// Reading never blocks: only a regular file of a few bytes is read.
class NgStopFile {
public:
    static const char *const kFileName;

    explicit NgStopFile(const QString &workDir);
    QString path() const { return m_path; }

    // The most a kept stop's file holds; anything longer is damaged.
    static constexpr qint64 kMaxBytes = 64;

    struct Stop {
        int step = 1;
        int cameraMask = 0;
        bool damaged = false;  // the file was there but could not be read
    };
    // True once the stop is on disk as written (a full disk or a folder in the way: false).
    bool save(const Stop &stop) const;
    void clear() const;
    // The kept stop, if there is one. A file that is there but damaged, empty, too long or not
    // a regular file (a folder, a pipe) is still a stop: the mould step of every camera
    // (`damaged`); the mask is limited to the cameras that exist.
    bool read(int stepCount, int cameraCount, Stop &stop) const;

private:
    QString m_path;
};
