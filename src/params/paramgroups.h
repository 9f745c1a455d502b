#pragma once

#include <QString>
#include <QStringList>

// Parameter groups: one folder per mould under "./paraGroup", "default" being the factory
// copy. Restoring a group copies its files over the working directory.
namespace ParamGroups {

// Sub-folders of <dir>/paraGroup sorted by name.
QStringList list(const QString &dir = QStringLiteral("."));

// A group name an operator may type: not empty, at most 64 characters, no path separators,
// no "." or "..", no control characters.
bool validName(const QString &name);

// Copies a folder's contents recursively into target, overwriting files (Qt file API only).
bool copyTree(const QString &source, const QString &target);

// Restores group name into dir: the template folders "cammer<c><d>" of every camera and step
// are removed first, then the group's files are copied over the working directory. A group
// whose PARAM.db is damaged is refused (nothing touched); a damaged working PARAM.db is moved
// aside first; the group's PARAM.db also becomes the last good copy.
bool restore(const QString &dir, const QString &name, int cameraCount, int stepCount);

// Restores the group at `index` of list(dir), its name in `name`. An index that names no group,
// or a group that cannot be restored, changes nothing: false, the reason logged.
bool restoreIndex(const QString &dir, int index, int cameraCount, int stepCount, QString *name);

} // namespace ParamGroups
