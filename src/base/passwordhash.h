#pragma once

#include <QByteArray>
#include <QString>

// Salted one-way hashes of passwords: "$pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>",
// at most 99 characters so it fits the stored password field.
namespace PasswordHash {

QString make(const QString &password);
QString make(const QString &password, const QByteArray &salt, int iterations = 10000);

// True when text is in the protected form above.
bool isProtected(const QString &stored);

// Checks a password against a stored value: a protected value is checked by hashing, any
// other value (older databases keep clear text) is compared as text. An empty stored value
// matches nothing.
bool verify(const QString &password, const QString &stored);

} // namespace PasswordHash
