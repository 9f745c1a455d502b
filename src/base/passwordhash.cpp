/*
 * Makes and checks PBKDF2-SHA256 hashes with a 32-byte key, base64 salt and hash. make without a
 * salt draws 16 bytes from a securely seeded generator and uses the default 10000 iterations.
 */
#include "passwordhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordHash {

namespace {
const QString kPrefix = QStringLiteral("$pbkdf2-sha256$");

// Constant-time comparison of two byte strings.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Folding the XOR of every byte pair into one value and testing it once makes the loop run by
    // size alone, not by where the first difference lies.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, 32);
}
} // namespace

QString make(const QString &password, const QByteArray &salt, int iterations)
{
    // With a 16-byte salt (24 base64 characters), a 32-byte key (44) and 10000 iterations, the
    // text is 15+5+1+24+1+44 = 90 characters.
    return kPrefix + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

QString make(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator generator = QRandomGenerator::securelySeeded();
    for (int i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<char>(generator.bounded(256));
    return make(password, salt);
}

bool isProtected(const QString &stored)
{
    if (!stored.startsWith(kPrefix))
        return false;
    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    bool ok = false;
    // && evaluates left to right, so ok is read only after toInt has set it; a non-number or a
    // count of 0 fails.
    return parts.size() == 3 && parts[0].toInt(&ok) > 0 && ok && !parts[1].isEmpty() &&
           !parts[2].isEmpty();
}

bool verify(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (!isProtected(stored))
        return sameBytes(password.toUtf8(), stored.toUtf8());
    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    const int iterations = parts[0].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[2].toLatin1());
    return sameBytes(derive(password, salt, iterations), expected);
}

} // namespace PasswordHash
