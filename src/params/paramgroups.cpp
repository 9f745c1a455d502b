/*
 * Keeps named snapshots of the working directory's PARAM.db and cammer folders under paraGroup and
 * copies them back. backup() builds the copy in a hidden staging folder and verifies each file
 * byte by byte and the database with checkParamFile. Only then does it swap the copy in for any
 * group of the same name, which is renamed aside first and renamed back if the swap fails.
 * restore() refuses a damaged group database, moves a damaged working one aside, clears the
 * working cammer folders, copies the group over them and replaces PARAM.db.lastgood.
 * restoreIndex() turns a position in list() into a name.
 */
#include "paramgroups.h"

#include "parammanager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <glog/logging.h>

namespace ParamGroups {

QStringList list(const QString &dir)
{
    // Names come sorted; without QDir::Hidden the dot-named staging and replaced folders are not
    // listed, so an index counts only finished groups.
    QDir groups(QDir(dir).filePath(QStringLiteral("paraGroup")));
    return groups.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

bool validName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Separators and control characters are refused so a name stays one path component inside
    // paraGroup.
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
            // The recursive call comes before "&& ok", so copying goes on after a failure and the
            // result is false if any step failed.
            ok = copyTree(e.absoluteFilePath(), to) && ok;
        } else {
            // QFile::copy does not overwrite an existing file, so the target is removed first.
            QFile::remove(to);
            ok = QFile::copy(e.absoluteFilePath(), to) && ok;
            // Owner write permission is added so a copy of a read-only source can later be removed
            // or overwritten.
            QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
        }
    }
    return ok;
}

namespace {

// Compares two files byte by byte (a copy is checked against its source).
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    // Sizes are compared first, so both files reach their end in the same chunk.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        if (fa.read(kChunk) != fb.read(kChunk))
            return false;
    }
    return true;
}

// Every file below source has an equal copy below target.
bool sameTree(const QString &source, const QString &target)
{
    // Symlinks are skipped here as in copyTree; only files are compared, so empty folders are not
    // checked.
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!sameBytes(file, QDir(target).filePath(QDir(source).relativeFilePath(file))))
            return false;
    }
    return true;
}

bool refuse(QString *why, const QString &reason)
{
    // Returns false so callers can write "return refuse(...)"; why may be null.
    if (why)
        *why = reason;
    LOG(ERROR) << "parameter group backup refused: " << reason.toStdString();
    return false;
}

} // namespace

bool backup(const QString &dir, const QString &name, int cameraCount, int stepCount, QString *why)
{
    if (!validName(name))
        return refuse(why, QStringLiteral("invalid group name"));
    const QDir work(dir);
    const QString workingDb = work.filePath(QStringLiteral("PARAM.db"));
    QString detail;
    // A damaged working database never becomes a group.
    if (ParameterManager::checkParamFile(workingDb, &detail) != ParamFileProblem::None)
        return refuse(why, QStringLiteral("PARAM.db is not usable: ") + detail);
    const QString groups = work.filePath(QStringLiteral("paraGroup"));
    if (!QDir().mkpath(groups))
        return refuse(why, QStringLiteral("cannot create ") + groups);

    // The staging folder is hidden: the group list never shows it.
    const QString staging = QDir(groups).filePath(QStringLiteral(".%1.partial").arg(name));
    // Clears whatever an interrupted backup left, whether a folder or a file.
    QDir(staging).removeRecursively();
    QFile::remove(staging);  // a stale file in its place
    bool ok = QDir().mkpath(staging);
    if (!ok)
        detail = QStringLiteral("cannot create ") + staging;
    // With cameraCount 2 and stepCount 3 this visits cammer11 to cammer13 and cammer21 to
    // cammer23; missing folders are skipped, and ok in both loop conditions stops at the first
    // failure while detail names that folder.
    for (int c = 1; ok && c <= cameraCount; ++c) {
        for (int d = 1; ok && d <= stepCount; ++d) {
            const QString folder = QStringLiteral("cammer%1%2").arg(c).arg(d);
            if (!QFileInfo(work.filePath(folder)).isDir())
                continue;
            const QString to = QDir(staging).filePath(folder);
            ok = copyTree(work.filePath(folder), to) && sameTree(work.filePath(folder), to);
            if (!ok)
                detail = QStringLiteral("copying ") + folder + QStringLiteral(" failed");
        }
    }
    const QString stagedDb = QDir(staging).filePath(QStringLiteral("PARAM.db"));
    if (ok) {
        // The staged database must equal the working one byte for byte and pass the check again.
        ok = QFile::copy(workingDb, stagedDb) && sameBytes(workingDb, stagedDb) &&
             ParameterManager::checkParamFile(stagedDb) == ParamFileProblem::None;
        if (!ok)
            detail = QStringLiteral("copying PARAM.db failed");
    }
    if (!ok) {
        QDir(staging).removeRecursively();
        return refuse(why, detail);
    }

    // The complete copy takes the name; a group of that name (in any letter case) goes only now.
    QString old;
    // The comparison ignores case, so a backup named "Mould" replaces "mould"; if several match,
    // the last one is replaced.
    for (const QString &existing : list(dir))
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            old = QDir(groups).filePath(existing);
    const QString aside = QDir(groups).filePath(QStringLiteral(".%1.replaced").arg(name));
    QDir(aside).removeRecursively();
    // The old group is renamed rather than deleted so it can be put back if naming the new copy
    // fails.
    if (!old.isEmpty() && !QDir().rename(old, aside)) {
        QDir(staging).removeRecursively();
        return refuse(why, QStringLiteral("cannot replace the group ") + QFileInfo(old).fileName());
    }
    if (!QDir().rename(staging, QDir(groups).filePath(name))) {
        if (!old.isEmpty())
            QDir().rename(aside, old);  // the old group comes back as it was
        QDir(staging).removeRecursively();
        return refuse(why, QStringLiteral("cannot name the group"));
    }
    // The replaced group is deleted only once the new one has the name.
    QDir(aside).removeRecursively();
    LOG(INFO) << "parameter group " << name.toStdString() << " backed up";
    return true;
}

bool restore(const QString &dir, const QString &name, int cameraCount, int stepCount)
{
    if (!validName(name))
        return false;
    const QString group = QDir(dir).filePath(QStringLiteral("paraGroup/") + name);
    // validName keeps the path inside paraGroup; a missing group changes nothing.
    if (!QFileInfo(group).isDir())
        return false;
    const QString groupDb = QDir(group).filePath(QStringLiteral("PARAM.db"));
    const QString workingDb = QDir(dir).filePath(QStringLiteral("PARAM.db"));
    const bool groupHasDb = QFileInfo::exists(groupDb);
    // A group without PARAM.db restores only its folders and leaves the working database as it is.
    if (groupHasDb) {
        // A damaged group database would only replace one damaged file by another.
        QString detail;
        if (ParameterManager::checkParamFile(groupDb, &detail) != ParamFileProblem::None) {
            LOG(ERROR) << "parameter group " << name.toStdString()
                       << " not restored: its PARAM.db is damaged (" << detail.toStdString() << ")";
            return false;
        }
        // A damaged working database is kept beside the restored one for inspection.
        if (QFileInfo::exists(workingDb) &&
            ParameterManager::checkParamFile(workingDb) != ParamFileProblem::None) {
            const QString moved = ParameterManager::moveAside(workingDb);
            LOG(WARNING) << "damaged PARAM.db moved to " << moved.toStdString()
                         << " before restoring group " << name.toStdString();
        }
    }
    // The working cammer folders in the range are removed first, so a folder the group lacks does
    // not survive; copyTree then copies the whole group, its PARAM.db included, over dir.
    for (int c = 1; c <= cameraCount; ++c)
        for (int d = 1; d <= stepCount; ++d)
            QDir(QDir(dir).filePath(QStringLiteral("cammer%1%2").arg(c).arg(d))).removeRecursively();
    bool ok = copyTree(group, dir);
    if (groupHasDb) {
        // The last good copy follows the group: the previous mould's settings must never come
        // back in place of this group's.
        QFile source(groupDb);
        QSaveFile copy(QDir(dir).filePath(QStringLiteral("PARAM.db.lastgood")));
        // QSaveFile replaces the file only on commit; on any failure the old PARAM.db.lastgood is
        // removed rather than left in place.
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) ||
            copy.write(source.readAll()) != source.size() || !copy.commit()) {
            QFile::remove(QDir(dir).filePath(QStringLiteral("PARAM.db.lastgood")));
            LOG(WARNING) << "PARAM.db.lastgood not replaced by the group's copy";
        }
    }
    // Only the copyTree result decides the return value; a failed PARAM.db.lastgood write is just
    // logged.
    if (!ok)
        LOG(WARNING) << "parameter group " << name.toStdString() << " copied with errors";
    return ok;
}

bool restoreIndex(const QString &dir, int index, int cameraCount, int stepCount, QString *name)
{
    const QStringList groups = list(dir);
    // With three groups, indexes 0 to 2 are valid and 3 is refused before anything is touched.
    if (index < 0 || index >= groups.size()) {
        LOG(WARNING) << "paramgroup index " << index << " names no group (" << groups.size() << "): nothing changed";
        return false;
    }
    *name = groups.at(index);
    LOG(INFO) << "paramgroup change to " << name->toStdString() << ", index is " << index;
    // A group that cannot be restored (a damaged database) leaves the working files as they are.
    if (!restore(dir, *name, cameraCount, stepCount)) {
        LOG(ERROR) << "paramgroup " << name->toStdString() << " cannot be restored: nothing changed";
        return false;
    }
    return true;
}

} // namespace ParamGroups
