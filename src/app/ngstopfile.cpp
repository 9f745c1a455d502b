#include "ngstopfile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>

#include <glog/logging.h>

namespace {
// The step restored from an unreadable file: the mould step.
constexpr int kMouldStep = 1;
} // namespace

const char *const NgStopFile::kFileName = "ngstop.txt";

NgStopFile::NgStopFile(const QString &workDir) : m_path(QDir(workDir).filePath(QLatin1String(kFileName))) {}

void NgStopFile::save(const Stop &stop) const
{
    // Written whole or not at all: a power cut never leaves half a file.
    QSaveFile f(m_path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(stop.step) + ' ' + QByteArray::number(stop.cameraMask) + '\n');
        if (f.commit())
            return;
    }
    LOG(ERROR) << "the NG stop cannot be kept in " << m_path.toStdString() << ": " << f.errorString().toStdString();
}

void NgStopFile::clear() const
{
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        LOG(ERROR) << "the kept NG stop cannot be removed: " << m_path.toStdString();
}

bool NgStopFile::read(int stepCount, int cameraCount, Stop &stop) const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    bool stepOk = false, maskOk = false;
    stop.step = fields.value(0).toInt(&stepOk);
    stop.cameraMask = fields.value(1).toInt(&maskOk);
    if (!stepOk || stop.step < 0 || stop.step >= stepCount) {
        LOG(ERROR) << "the kept NG stop is unreadable; restored as a mould stop";
        stop.step = kMouldStep;
    }
    const int all = (1 << cameraCount) - 1;
    if (!maskOk || (stop.cameraMask & all) == 0)
        stop.cameraMask = all;
    stop.cameraMask &= all;
    return true;
}
