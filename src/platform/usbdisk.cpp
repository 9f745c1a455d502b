/*
 * Finds a FAT, NTFS or exFAT partition outside the disk holding the ext4 system partition and
 * mounts it at /mnt through PlatformCommands. removableCandidates picks partitions from blkid
 * output; mountUsbDisk unmounts whatever the mounts file shows at /mnt, mounts the first candidate
 * and confirms the result by rereading the mounts file with mountedAt. An empty string is returned
 * for an empty listing, no candidate, an unreadable mounts file or a mount that does not show up.
 */
#include "usbdisk.h"

#include "platformcommands.h"

#include <QFile>
#include <QRegularExpression>

namespace UsbDisk {

namespace {

bool hasType(const QString &line, const char *type)
{
    return line.contains(QStringLiteral("TYPE=\"%1\"").arg(QLatin1String(type)));
}

// Text before the first colon: "/dev/sda1: UUID=..." gives "/dev/sda1".
QString deviceOf(const QString &line)
{
    return line.section(QLatin1Char(':'), 0, 0).trimmed();
}

bool readFile(const QString &path, QString *text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromLocal8Bit(f.readAll());
    return true;
}

} // namespace

// Trailing digits are stripped from an ext4 partition, so "/dev/sda2" makes "/dev/sda" the system
// disk, "/dev/sdb1" a candidate and "/dev/sda1" rejected. Partition lines before the first ext4
// line are dropped, and the last ext4 line wins.
QStringList removableCandidates(const QString &blkidOutput)
{
    QString systemDisk;
    QStringList candidates;
    const QStringList lines = blkidOutput.split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (hasType(line, "ext4")) {
            QString dev = deviceOf(line);
            while (!dev.isEmpty() && dev.back().isDigit())
                dev.chop(1);
            systemDisk = dev;
        } else if (hasType(line, "vfat") || hasType(line, "ntfs") || hasType(line, "exfat")) {
            const QString dev = deviceOf(line);
            if (!systemDisk.isEmpty() && !dev.contains(systemDisk))
                candidates << dev;
        }
    }
    return candidates;
}

// Needs device and mount point separated by exactly one space.
bool mountedAt(const QString &mountsTable, const QString &device, const QString &mountPoint)
{
    return mountsTable.contains(device + QLatin1Char(' ') + mountPoint);
}

QString mountUsbDisk(PlatformCommands &platform, const QString &mountsFile)
{
    const QString listing = platform.blkid();
    if (listing.isEmpty())
        return QString();
    const QStringList candidates = removableCandidates(listing);
    if (candidates.isEmpty())
        return QString();
    const QString device = candidates.first();
    const QString mountPoint = QStringLiteral("/mnt");

    QString mounts;
    if (readFile(mountsFile, &mounts)) {
        const QStringList lines = mounts.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            // Any line containing "/mnt", such as one for "/mnt/data", triggers one unmount of
            // /mnt.
            if (line.contains(mountPoint)) {
                platform.umount(mountPoint);
                break;
            }
        }
    }
    // The mount's own result is not used; success is judged by rereading the mounts file.
    platform.mount(device, mountPoint);

    if (!readFile(mountsFile, &mounts))
        return QString();
    return mountedAt(mounts, device, mountPoint) ? mountPoint : QString();
}

} // namespace UsbDisk

// Uses the shared PlatformCommands instance and mountUsbDisk's default mounts file.
QString MountUsbDisk()
{
    return UsbDisk::mountUsbDisk(PlatformCommands::instance());
}
