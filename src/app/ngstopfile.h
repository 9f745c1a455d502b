#pragma once

#include <QString>

// The file that keeps an NG stop across a crash or a restart ("ngstop.txt" in the working
// folder: the step that stopped the machine and the mask of its NG cameras). Written whole or
// not at all; removed when the stop is over.
class NgStopFile {
public:
    static const char *const kFileName;

    explicit NgStopFile(const QString &workDir);
    QString path() const { return m_path; }

    struct Stop {
        int step = 1;
        int cameraMask = 0;
    };
    void save(const Stop &stop) const;
    void clear() const;
    // The kept stop, if there is one. A damaged file is still a stop: the mould step of every
    // camera; the mask is limited to the cameras that exist.
    bool read(int stepCount, int cameraCount, Stop &stop) const;

private:
    QString m_path;
};
