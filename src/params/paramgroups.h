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

// Backs the working configuration of dir up as group `name`: PARAM.db (checked: it must open
// as a parameter database) and the template folders "cammer<c><d>" of every camera and step
// that exist. Everything is copied into a hidden staging folder beside the groups first and
// checked; only a complete copy takes the group's name (replacing a group of that name in any
// letter case), so an interrupted or failed backup never leaves a half group under a real name
// and leaves an existing group as it was. false, with the reason in *why, when refused or a copy
// failed.
bool backup(const QString &dir, const QString &name, int cameraCount, int stepCount, QString *why = nullptr);

// Restores group name into dir: the template folders "cammer<c><d>" of every camera and step
// are removed first, then the group's files are copied over the working directory. A group
// whose PARAM.db is damaged is refused (nothing touched); a damaged working PARAM.db is moved
// aside first; the group's PARAM.db also becomes the last good copy.
bool restore(const QString &dir, const QString &name, int cameraCount, int stepCount);

// Restores the group at `index` of list(dir), its name in `name`. An index that names no group,
// or a group that cannot be restored, changes nothing: false, the reason logged.
bool restoreIndex(const QString &dir, int index, int cameraCount, int stepCount, QString *name);

} // namespace ParamGroups
