#include "paramgroups.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

namespace ParamGroups {

QStringList list(const QString &dir)
{
    QDir groups(QDir(dir).filePath(QStringLiteral("paraGroup")));
    return groups.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

bool validName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool copyTree(const QString &source, const QString &target)
{
    QDir src(source);
    if (!src.exists())
        return false;
    bool ok = QDir().mkpath(target);
    const QFileInfoList entries = src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &e : entries) {
        const QString to = QDir(target).filePath(e.fileName());
        if (e.isSymLink())
            continue;  // never follow links out of the group
        if (e.isDir()) {
            ok = copyTree(e.absoluteFilePath(), to) && ok;
        } else {
            QFile::remove(to);
            ok = QFile::copy(e.absoluteFilePath(), to) && ok;
            QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
        }
    }
    return ok;
}

bool restore(const QString &dir, const QString &name, int cameraCount, int stepCount)
{
    if (!validName(name))
        return false;
    const QString group = QDir(dir).filePath(QStringLiteral("paraGroup/") + name);
    if (!QFileInfo(group).isDir())
        return false;
    for (int c = 1; c <= cameraCount; ++c)
        for (int d = 1; d <= stepCount; ++d)
            QDir(QDir(dir).filePath(QStringLiteral("cammer%1%2").arg(c).arg(d))).removeRecursively();
    const bool ok = copyTree(group, dir);
    if (!ok)
        LOG(WARNING) << "parameter group " << name.toStdString() << " copied with errors";
    return ok;
}

} // namespace ParamGroups
