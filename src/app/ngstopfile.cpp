#include "ngstopfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <glog/logging.h>

namespace {
// The step restored from an unreadable file: the mould step.
constexpr int kMouldStep = 1;
} // namespace

const char *const NgStopFile::kFileName = "ngstop.txt";

NgStopFile::NgStopFile(const QString &workDir) : m_path(QDir(workDir).filePath(QLatin1String(kFileName))) {}

bool NgStopFile::save(const Stop &stop) const
{
    // Written whole or not at all (a power cut never leaves half a file), then read back: a
    // full disk can leave a file that does not hold what was written.
    const QByteArray text = QByteArray::number(stop.step) + ' ' + QByteArray::number(stop.cameraMask) + '\n';
    QSaveFile f(m_path);
    if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit()) {
        QFile back(m_path);
        if (QFileInfo(m_path).isFile() && back.open(QIODevice::ReadOnly) && back.read(kMaxBytes + 1) == text)
            return true;
        LOG(ERROR) << "the NG stop written to " << m_path.toStdString() << " does not read back";
        return false;
    }
    LOG(ERROR) << "the NG stop cannot be kept in " << m_path.toStdString() << ": " << f.errorString().toStdString();
    return false;
}

void NgStopFile::clear() const
{
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        LOG(ERROR) << "the kept NG stop cannot be removed: " << m_path.toStdString();
}

bool NgStopFile::read(int stepCount, int cameraCount, Stop &stop) const
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return false;
    // Only a regular file of a few bytes is opened: a pipe or a device would block the start.
    QByteArray text;
    QFile f(m_path);
    if (info.isFile() && info.size() <= kMaxBytes && f.open(QIODevice::ReadOnly))
        text = f.read(kMaxBytes + 1);
    const QList<QByteArray> fields = text.simplified().split(' ');
    bool stepOk = false, maskOk = false;
    stop.step = fields.value(0).toInt(&stepOk);
    stop.cameraMask = fields.value(1).toInt(&maskOk);
    const int all = (1 << cameraCount) - 1;
    stop.damaged = !stepOk || !maskOk || stop.step < 0 || stop.step >= stepCount || (stop.cameraMask & all) == 0;
    if (stop.damaged) {
        LOG(ERROR) << "the kept NG stop is unreadable; restored as a mould stop on every camera";
        stop.step = kMouldStep;
        stop.cameraMask = all;
    }
    stop.cameraMask &= all;
    return true;
}
