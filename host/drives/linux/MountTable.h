#pragma once

#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

namespace host {

// One line of /proc/self/mountinfo.
struct Mount
{
    quint64 device = 0; // of the file system, from "major:minor"
    QString mountPoint;
    QString fsType; // "ext4", "fuse.sshfs", ...
    QString source; // "/dev/sdb1", "//server/share", "tmpfs", ...

    bool operator==(const Mount &) const = default;
};

// The mounts in mountinfo text, in the order the kernel lists them. Malformed lines are
// skipped, and so are mounts whose mount point is not UTF-8: no path of the program can
// name them.
QList<Mount> parseMountInfo(QByteArrayView text);

// Volume labels by name, each with the device it belongs to ("/dev/sdb1"), as udev lists
// them in /dev/disk/by-label. A link to a missing device is left out; a missing folder gives
// none.
using DiskLabels = QMap<QString, QString>;
DiskLabels readDiskLabels(const QString &folder = QStringLiteral("/dev/disk/by-label"));

// A mount the user sees as a drive, before it has a letter.
struct Volume
{
    QString mountPoint;
    QString label; // may be empty
    // What identifies the medium when it comes back: its device node or share; empty for none.
    QString medium;
    quint64 device = 0; // of the mounted file system, as in Mount

    bool operator==(const Volume &) const = default;
};

// Whether a mount point is a folder; a file bind-mounted over a file is no drive.
using IsDirectory = std::function<bool(const QString &mountPoint)>;
// The system's answer, without waiting on the file system behind the mount (a hung network
// share must not freeze the program).
bool mountPointIsDirectory(const QString &mountPoint);

// The mounts that are drives: "/" first, then the others in the order the kernel lists them.
// Of mounts stacked at one place, the last, visible one counts.
QList<Volume> driveVolumes(const QList<Mount> &mounts, const DiskLabels &labels,
    const IsDirectory &isDirectory = mountPointIsDirectory);

} // namespace host
