/*
 * Reads an INI-style installation file once, in the constructor, into a map of keys to values, and
 * serves each setting through a getter that falls back to a default. Sections are folded into
 * "section/name" keys; a key in [General] or before any header stays bare. Lines that cannot be
 * read, unknown keys and repeated keys are kept as findings. Whole-number settings share one table
 * of default and allowed range: intValue uses it to answer the getters, and findings() uses it to
 * add value checks to what reading found. problems() reduces those findings to their descriptions.
 */
#include "installsettings.h"

#include "base/boundedfile.h"

#include <QDir>
#include <QtGlobal>

#include <climits>

const char *const InstallSettings::kFileName = "install.ini";
const char *const InstallSettings::kDefaultGpioLibrary = "LDIO_DLL";
// Salted PBKDF2 hash of the factory advanced base password "8888" (see README).
const char *const InstallSettings::kDefaultAdvancedPasswordHash =
    "$pbkdf2-sha256$10000$bW91bGRtb25pdG9yLWFk$ol1hzEz7uGZw19YUqbw/CRylRTdhModOn0ndsKNvQVA=";

namespace {

// Longest part of a line or value repeated in a finding.
constexpr int kShownChars = 30;

// The value text of "key = value": a quoted value without its quotes; an unquoted one up to a
// ';' (the rest is a comment), trimmed.
QString valueOf(const QString &text)
{
    const QString t = text.trimmed();
    // The size check stops a lone '"' from counting as both the opening and the closing quote.
    // Inside quotes everything is kept, so a quoted a;b stays a;b.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    // An unquoted value ends at the first ';'. For example "502 ; default" gives "502". A '#'
    // inside a value is kept as text.
    const int comment = t.indexOf(QLatin1Char(';'));
    return (comment < 0 ? t : t.left(comment)).trimmed();
}

} // namespace

InstallSettings::InstallSettings(const QString &dir)
    : m_path(QDir(dir).filePath(QString::fromLatin1(kFileName)))
{
    QByteArray bytes;
    QString refused;
    if (!readBoundedFile(m_path, kMaxFileBytes, &bytes, &refused)) {
        // Nothing there: the defaults, and nothing to say. Anything else: damaged.
        if (!refused.isEmpty())
            m_fileFindings.push_back({Finding::Unreadable, QStringLiteral("the file (%1)").arg(refused), {}});
        // m_values stays empty, so every getter returns its default.
        return;
    }
    // Sections, "key = value" lines, comments and blank lines; anything else is said.
    const QList<QByteArray> lines = bytes.split('\n');
    QString section;
    const QStringList known = knownKeys();
    QStringList unknown;
    QStringList order;                 // keys in the order of their first line
    QMap<QString, QStringList> lineNumbers;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray raw = lines[i];
        const QString line = QString::fromUtf8(raw).trimmed();
        bool printable = !raw.contains('\0');
        for (const QChar c : line)
            printable = printable && (c.isPrint() || c == QLatin1Char('\t'));
        // Blank and comment lines are skipped before printable is looked at, so a comment line
        // that holds control characters is never reported.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // "[io]" sets the section to "io" until the next header. "[ ]" or "[General]" leaves keys
        // bare.
        if (printable && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line with no '=', or one that starts with '=' (an empty key), is reported by its
        // 1-based number. Up to 30 characters are shown, and any non-printable character is shown
        // as '?'.
        if (!printable || eq <= 0) {
            QString shown = line.left(kShownChars);
            for (QChar &c : shown)
                if (!c.isPrint())
                    c = QLatin1Char('?');
            m_fileFindings.push_back({Finding::Unreadable, QStringLiteral("line %1 (%2)").arg(i + 1).arg(shown), {}});
            continue;
        }
        // Under [modbus], "port = 502" becomes "modbus/port". Before any header, the line
        // "modbus/port = 502" gives the same key. A bare "port" matches no known key, since every
        // known key has a section.
        const QString key = (section.isEmpty() || section == QLatin1String("General") ? QString()
                                                                                      : section + QLatin1Char('/')) +
                            line.left(eq).trimmed();
        // Each unknown key is listed once, in order of first appearance. Its value is still
        // stored, so value() can read it.
        if (!known.contains(key) && !unknown.contains(key))
            unknown << key;
        // order keeps the first appearance of each key, so duplicate findings follow file order.
        if (!lineNumbers.contains(key))
            order << key;
        lineNumbers[key] << QString::number(i + 1);
        m_values.insert(key, valueOf(line.mid(eq + 1)));  // a later line replaces an earlier one
    }
    for (const QString &key : unknown)
        m_fileFindings.push_back({Finding::Unreadable, QStringLiteral("unknown key %1").arg(key), {}});
    for (const QString &key : order)
        if (lineNumbers[key].size() > 1)
            m_fileFindings.push_back(
                {Finding::Duplicate,
                 QStringLiteral("%1 (lines %2)").arg(key, lineNumbers[key].join(QStringLiteral(", "))),
                 {}});
}

QString InstallSettings::value(const QString &key, const QString &defaultValue) const
{
    // An empty or whitespace-only value counts as missing, so "key =" gives defaultValue. A value
    // that is returned is trimmed.
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return defaultValue;
    const QString text = it.value().trimmed();
    return text.isEmpty() ? defaultValue : text;
}

namespace {
// The whole-number keys: default, and the range a value must lie in to be used.
struct IntKey {
    const char *key;
    int fallback;
    int min;
    int max;
};
// Each key must be spelled exactly as its getter passes it to intValue. Every fallback here lies
// inside its own range, so a missing key always counts as readable.
const IntKey kIntKeys[] = {
    {"io/heartbeatLimitMs", InstallSettings::kDefaultHeartbeatLimitMs, InstallSettings::kHeartbeatLimitMinMs,
     InstallSettings::kHeartbeatLimitMaxMs},
    {"modbus/port", 502, 0, 65535},  // 0 picks a free port
    {"modbus/idleTimeoutSec", 60, 1, INT_MAX},
    {"modbus/maxConnectionsPerPeer", 8, 1, INT_MAX},
};
} // namespace

int InstallSettings::intValue(const char *key, bool *readable) const
{
    // The key is found by C-string comparison. A key that is not in the table trips the assertion
    // in debug builds and returns 0 otherwise.
    for (const IntKey &k : kIntKeys) {
        if (qstrcmp(k.key, key) != 0)
            continue;
        const QString text = value(QLatin1String(key), QString());
        bool ok = true;
        // For io/heartbeatLimitMs, "15000" parses but is above 5000, so readable is false and 2000
        // is returned. "abc" fails toInt and also gives 2000. An empty value gives the fallback
        // and counts as valid.
        const int n = text.isEmpty() ? k.fallback : text.toInt(&ok);
        const bool valid = ok && n >= k.min && n <= k.max;
        if (readable)
            *readable = valid;
        return valid ? n : k.fallback;
    }
    Q_ASSERT_X(false, "InstallSettings::intValue", key);
    return 0;
}

// The constructor flags any key not listed here, so a new setting must be added to this list as
// well.
QStringList InstallSettings::knownKeys()
{
    return {QStringLiteral("platform/mode"),         QStringLiteral("platform/gpioLibrary"),
            QStringLiteral("platform/backlightFile"), QStringLiteral("platform/calibrationTool"),
            QStringLiteral("io/serialDevice"),        QStringLiteral("io/heartbeatLimitMs"),
            QStringLiteral("modbus/port"),            QStringLiteral("modbus/listenAddress"),
            QStringLiteral("modbus/writePeers"),      QStringLiteral("modbus/idleTimeoutSec"),
            QStringLiteral("modbus/maxConnectionsPerPeer"), QStringLiteral("login/advancedPassword"),
            QStringLiteral("update/serverUrl"),       QStringLiteral("update/installFolder"),
            QStringLiteral("thermal/user"),           QStringLiteral("thermal/password")};
}

QVector<InstallSettings::Finding> InstallSettings::findings() const
{
    // The file findings are fixed at construction, while the value checks below run again on every
    // call.
    QVector<Finding> out = m_fileFindings;
    // Values of the right kind and in their range.
    for (const IntKey &k : kIntKeys) {
        bool readable = true;
        intValue(k.key, &readable);
        if (readable)
            continue;
        const QString text = value(QLatin1String(k.key), QString()).left(kShownChars);
        const QString shown = QStringLiteral("%1=%2").arg(QLatin1String(k.key), text);
        bool number = false;
        // A second parse tells "not a number" (Unreadable) apart from "out of range" (Refused).
        // For example, modbus/idleTimeoutSec=0 is Refused with "at least 1", and modbus/port=abc
        // is Unreadable.
        text.toInt(&number);
        if (!number) {
            out.push_back({Finding::Unreadable, shown, {}});
            continue;
        }
        const QString allowed = k.max == INT_MAX ? QStringLiteral("at least %1").arg(k.min)
                                                 : QStringLiteral("%1..%2").arg(k.min).arg(k.max);
        out.push_back({Finding::Refused, shown, allowed});
    }
    // The comparison is case-insensitive, so "Panel" is accepted. "test" is reported, and
    // platformMode() then gives "log".
    const QString mode = value(QStringLiteral("platform/mode"), QStringLiteral("log")).toLower();
    if (mode != QLatin1String("log") && mode != QLatin1String("panel"))
        out.push_back({Finding::Unreadable, QStringLiteral("platform/mode=%1").arg(mode.left(kShownChars)), {}});
    return out;
}

QStringList InstallSettings::problems() const
{
    QStringList out;
    for (const Finding &f : findings())
        out << f.what;
    return out;
}

QString InstallSettings::platformMode() const
{
    const QString m = value(QStringLiteral("platform/mode"), QStringLiteral("log")).toLower();
    return m == QLatin1String("panel") ? m : QStringLiteral("log");
}

QString InstallSettings::gpioLibrary() const
{
    return value(QStringLiteral("platform/gpioLibrary"), QString::fromLatin1(kDefaultGpioLibrary));
}

QString InstallSettings::serialDeviceFor(int ioPort) const
{
    const QString pattern = value(QStringLiteral("io/serialDevice"), QStringLiteral("/dev/ttyS%1"));
    // "/dev/ttyUSB%1" with ioPort 2 gives "/dev/ttyUSB2". The default gives "/dev/ttyS0" for port
    // 0. A pattern without "%1" names the same device for every port.
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(ioPort) : pattern;
}

int InstallSettings::ioHeartbeatLimitMs() const
{
    return intValue("io/heartbeatLimitMs");
}

int InstallSettings::modbusPort() const
{
    return intValue("modbus/port");
}

QString InstallSettings::modbusListenAddress() const
{
    return value(QStringLiteral("modbus/listenAddress"), QStringLiteral("any"));
}

QStringList InstallSettings::modbusWritePeers() const
{
    QStringList peers;
    const QString text = value(QStringLiteral("modbus/writePeers"), QStringLiteral("127.0.0.1,::1"));
    for (const QString &p : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            peers << p.trimmed();
    return peers;
}

int InstallSettings::modbusIdleTimeoutSec() const
{
    return intValue("modbus/idleTimeoutSec");
}

int InstallSettings::modbusMaxConnectionsPerPeer() const
{
    return intValue("modbus/maxConnectionsPerPeer");
}

QString InstallSettings::advancedPasswordHash() const
{
    return value(QStringLiteral("login/advancedPassword"),
                 QString::fromLatin1(kDefaultAdvancedPasswordHash));
}

QString InstallSettings::updateServerUrl() const
{
    // With no server configured, this returns an empty string.
    return value(QStringLiteral("update/serverUrl"), QString());
}

QString InstallSettings::updateInstallFolder() const
{
    return value(QStringLiteral("update/installFolder"), QStringLiteral("/root/bin-AOI"));
}

QString InstallSettings::thermalUser() const
{
    return value(QStringLiteral("thermal/user"), QStringLiteral("admin"));
}

QString InstallSettings::thermalPassword() const
{
    return value(QStringLiteral("thermal/password"), QStringLiteral("mqtv7395"));
}

QString InstallSettings::backlightFile() const
{
    return value(QStringLiteral("platform/backlightFile"),
                 QStringLiteral("/sys/class/backlight/intel_backlight/bl_power"));
}

QString InstallSettings::calibrationTool() const
{
    return value(QStringLiteral("platform/calibrationTool"), QStringLiteral("./tsc"));
}
