#include "installsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

const char *const InstallSettings::kFileName = "install.ini";
const char *const InstallSettings::kDefaultGpioLibrary = "LDIO_DLL";
// Salted PBKDF2 hash of the factory advanced base password "8888" (see README).
const char *const InstallSettings::kDefaultAdvancedPasswordHash =
    "$pbkdf2-sha256$10000$bW91bGRtb25pdG9yLWFk$ol1hzEz7uGZw19YUqbw/CRylRTdhModOn0ndsKNvQVA=";

InstallSettings::InstallSettings(const QString &dir)
    : m_path(QDir(dir).filePath(QString::fromLatin1(kFileName)))
{
}

QString InstallSettings::value(const QString &key, const QString &defaultValue) const
{
    if (!QFileInfo::exists(m_path))
        return defaultValue;
    QSettings s(m_path, QSettings::IniFormat);
    const QVariant v = s.value(key);
    if (!v.isValid())
        return defaultValue;
    // QSettings splits unquoted values containing commas into a list.
    const QString text = v.type() == QVariant::StringList ? v.toStringList().join(QLatin1Char(','))
                                                           : v.toString();
    return text.trimmed().isEmpty() ? defaultValue : text.trimmed();
}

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

QStringList InstallSettings::problems() const
{
    QStringList out;
    QFile f(m_path);
    if (!f.exists())
        return out;
    if (!f.open(QIODevice::ReadOnly)) {
        out << QStringLiteral("the file (%1)").arg(f.errorString());
        return out;
    }
    // Lines that are neither a section, a key = value, a comment nor blank.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QString section;
    const QStringList known = knownKeys();
    QStringList unknown;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray raw = lines[i];
        const QString line = QString::fromUtf8(raw).trimmed();
        bool printable = !raw.contains('\0');
        for (const QChar c : line)
            printable = printable && (c.isPrint() || c == QLatin1Char('\t'));
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (printable && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!printable || eq <= 0) {
            QString shown = line.left(30);
            for (QChar &c : shown)
                if (!c.isPrint())
                    c = QLatin1Char('?');
            out << QStringLiteral("line %1 (%2)").arg(i + 1).arg(shown);
            continue;
        }
        const QString key = (section.isEmpty() || section == QLatin1String("General") ? QString() : section + QLatin1Char('/')) +
                            line.left(eq).trimmed();
        if (!known.contains(key) && !unknown.contains(key))
            unknown << key;
    }
    for (const QString &key : unknown)
        out << QStringLiteral("unknown key %1").arg(key);
    // Values of the right kind.
    auto number = [&](const QString &key, int min, int max) {
        const QString v = value(key, QString());
        bool ok = true;
        const int n = v.isEmpty() ? min : v.toInt(&ok);
        if (!ok || n < min || n > max)
            out << QStringLiteral("%1=%2").arg(key, v.left(30));
    };
    number(QStringLiteral("modbus/port"), 0, 65535);
    number(QStringLiteral("io/heartbeatLimitMs"), 1, 600000);
    const QString mode = value(QStringLiteral("platform/mode"), QStringLiteral("log")).toLower();
    if (mode != QLatin1String("log") && mode != QLatin1String("panel"))
        out << QStringLiteral("platform/mode=%1").arg(mode.left(30));
    QSettings settings(m_path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError && out.isEmpty())
        out << QStringLiteral("the file's format");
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
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(ioPort) : pattern;
}

int InstallSettings::ioHeartbeatLimitMs() const
{
    bool ok = false;
    const int ms = value(QStringLiteral("io/heartbeatLimitMs"), QStringLiteral("2000")).toInt(&ok);
    return ok && ms > 0 ? ms : 2000;
}

int InstallSettings::modbusPort() const
{
    bool ok = false;
    const int p = value(QStringLiteral("modbus/port"), QStringLiteral("502")).toInt(&ok);
    return ok && p >= 0 && p < 65536 ? p : 502;  // 0 picks a free port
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
    bool ok = false;
    const int s = value(QStringLiteral("modbus/idleTimeoutSec"), QStringLiteral("60")).toInt(&ok);
    return ok && s > 0 ? s : 60;
}

int InstallSettings::modbusMaxConnectionsPerPeer() const
{
    bool ok = false;
    const int n = value(QStringLiteral("modbus/maxConnectionsPerPeer"), QStringLiteral("8")).toInt(&ok);
    return ok && n > 0 ? n : 8;
}

QString InstallSettings::advancedPasswordHash() const
{
    return value(QStringLiteral("login/advancedPassword"),
                 QString::fromLatin1(kDefaultAdvancedPasswordHash));
}

QString InstallSettings::updateServerUrl() const
{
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
