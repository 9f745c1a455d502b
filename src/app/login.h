#pragma once

#include <QDateTime>
#include <QString>

struct SysParam;

// Login levels: 0 unlogged, 1 primary user (operator password), 2 advanced user (the
// installation's advanced password; with password protection on, the hour "MMddhh" follows it).
namespace Login {

// The level an entered text gives. advancedHash is the installation's salted hash of the
// advanced base password.
int levelFor(const QString &entered, const SysParam &params, const QString &advancedHash,
             const QDateTime &now);

} // namespace Login
