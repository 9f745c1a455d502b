#pragma once

#include <QString>
#include <QStringList>

class PlatformCommands;

// Finding and mounting the removable disk the operator plugs in for exports and updates.
namespace UsbDisk {

// Candidate devices in a blkid listing: vfat/ntfs/exfat partitions listed after the ext4
// system disk and not on the system disk.
QStringList removableCandidates(const QString &blkidOutput);

// True when the mounts table (as /proc/mounts prints it) holds "<device> /mnt".
bool mountedAt(const QString &mountsTable, const QString &device,
               const QString &mountPoint = QStringLiteral("/mnt"));

// Mounts the first removable disk at "/mnt" and returns "/mnt", or an empty text when there is
// no disk or mounting failed. Every command goes through the platform layer.
QString mountUsbDisk(PlatformCommands &platform,
                     const QString &mountsFile = QStringLiteral("/proc/mounts"));

} // namespace UsbDisk

// The name the rest of the program calls.
QString MountUsbDisk();
