/*
 * Maps an entered text to a login level. The advanced password is tried first, with the current
 * hour text split off when password protection is on. The operator password is tried second,
 * against the whole entry.
 */
#include "login.h"

#include "base/passwordhash.h"
#include "params/parammanager.h"

namespace Login {

int levelFor(const QString &entered, const SysParam &params, const QString &advancedHash,
             const QDateTime &now)
{
    QString base = entered;
    bool advancedForm = true;
    if (params.isPswUsed) {
        const QString hour = now.toString(QStringLiteral("MMddhh"));
        // The advanced form needs at least one character before the hour text. For example, "pw"
        // followed by the current hour gives the base "pw", and an entry no longer than the hour
        // text never counts as advanced.
        advancedForm = entered.size() > hour.size() && entered.endsWith(hour);
        base = entered.left(entered.size() - hour.size());
    }
    if (advancedForm && PasswordHash::isProtected(advancedHash) &&
        PasswordHash::verify(base, advancedHash))
        return 2;
    if (ParameterManager::checkOperatorPassword(params, entered))
        return 1;
    return 0;
}

} // namespace Login
