#pragma once

#include <QString>
#include <QStringList>

// Values the installation provides, read from "install.ini" in the working directory.
// A missing file or key gives the default. Secrets (passwords) are never logged.
class InstallSettings {
public:
    // Reads <dir>/install.ini; dir defaults to the working directory.
    explicit InstallSettings(const QString &dir = QStringLiteral("."));

    static const char *const kFileName;         // "install.ini"
    static const char *const kDefaultGpioLibrary;
    static const char *const kDefaultAdvancedPasswordHash;

    QString platformMode() const;               // "log" (default) or "panel"
    bool panelMode() const { return platformMode() == QLatin1String("panel"); }
    QString gpioLibrary() const;
    QString serialDeviceFor(int ioPort) const;  // "%1" replaced by ioPort
    // Age of the inspection cycle's heartbeat (ms) at which the IO link cuts clamping itself.
    int ioHeartbeatLimitMs() const;
    int modbusPort() const;
    QString modbusListenAddress() const;
    QStringList modbusWritePeers() const;
    // A Modbus connection without a request for this long is closed (seconds, at least 1).
    int modbusIdleTimeoutSec() const;
    // Connections one peer address may hold at once (at least 1).
    int modbusMaxConnectionsPerPeer() const;
    QString advancedPasswordHash() const;       // salted hash of the advanced base password
    QString updateServerUrl() const;
    QString updateInstallFolder() const;
    QString thermalUser() const;
    QString thermalPassword() const;
    QString backlightFile() const;
    QString calibrationTool() const;

    // What could not be read in the file, one description each ("line 3 (...)", "modbus/port=abc",
    // "unknown key modbus/prot"); the keys concerned keep their defaults. Empty when all is well.
    QStringList problems() const;
    // The keys this program reads.
    static QStringList knownKeys();

    // Any key, for later additions; default when missing or empty.
    QString value(const QString &key, const QString &defaultValue) const;

    QString filePath() const { return m_path; }

private:
    // A whole-number key of the table in the source: its value when readable and in range, else
    // its default (readable tells which).
    int intValue(const char *key, bool *readable = nullptr) const;

    QString m_path;
};
