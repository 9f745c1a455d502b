#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Values the installation provides, read from "install.ini" in the working directory.
// A missing file or key gives the default. Secrets (passwords) are never logged.
//
// The file is read once, when the object is made, through readBoundedFile (base/boundedfile.h):
// at most kMaxFileBytes, a regular file only, never waiting on it. A file that is refused (too
// large, a link, a pipe, a device, a directory) counts as damaged: every key has its default
// and problems() says why. A key given twice is said too; the last value counts.
class InstallSettings {
public:
    // Larger than any sensible installation file; a larger one is not read at all.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;
    // The IO thread cuts clamping by itself when the inspection cycle's heartbeat is older than
    // io/heartbeatLimitMs. Below 200 ms a busy moment of the GUI thread would already cut it; above
    // 5 s a hung cycle would hold the machine too long. Anything else gives the default.
    static constexpr int kHeartbeatLimitMinMs = 200;
    static constexpr int kHeartbeatLimitMaxMs = 5000;
    static constexpr int kDefaultHeartbeatLimitMs = 2000;

    // Something in the file that was not used as written.
    struct Finding {
        enum Kind {
            Unreadable,  // the file, a line, or a value that is not of its kind: the default is used
            Refused,     // a value of the right kind outside its allowed range: the default is used
            Duplicate    // a key given more than once: the last value is used
        };
        Kind kind;
        QString what;     // e.g. "io/heartbeatLimitMs=15000", "io/heartbeatLimitMs (lines 2, 5)"
        QString allowed;  // Refused: what is allowed, e.g. "200..5000" or "at least 1"
    };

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
    // The same with what became of each and, for a refused value, what is allowed (the owner
    // records them).
    QVector<Finding> findings() const;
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
    // key ("section/name", a key before any section or in [General] without a section) -> value
    QMap<QString, QString> m_values;
    // What reading and splitting the file found (the file, lines, unknown and duplicate keys).
    QVector<Finding> m_fileFindings;
};
