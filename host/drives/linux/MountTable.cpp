#include "host/drives/linux/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace host {

namespace {

// Undoes the kernel's octal escapes ("\040" for a blank, "\012" for a newline, ...).
QByteArray unescapeOctal(QByteArrayView field)
{
    if (!field.contains('\\'))
        return field.toByteArray();
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            bytes += char(
                ((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return bytes;
}

// Undoes udev's "\x20"-style escapes in a by-label name.
QString unescapeHex(const QString &name)
{
    const QByteArray field = QFile::encodeName(name);
    const auto hexValue = [](char digit) {
        if (digit >= '0' && digit <= '9')
            return digit - '0';
        if (digit >= 'a' && digit <= 'f')
            return digit - 'a' + 10;
        if (digit >= 'A' && digit <= 'F')
            return digit - 'A' + 10;
        return -1;
    };
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x'
            && hexValue(field[i + 2]) >= 0 && hexValue(field[i + 3]) >= 0) {
            bytes += char(hexValue(field[i + 2]) << 4 | hexValue(field[i + 3]));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return QString::fromUtf8(bytes);
}

bool isNumber(QByteArrayView field)
{
    return !field.isEmpty()
        && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "8:17" as a dev_t; 0 for a malformed field.
quint64 deviceNumber(QByteArrayView field)
{
    const qsizetype colon = field.indexOf(':');
    bool majorOk = false;
    bool minorOk = false;
    const uint major = field.first(qMax(colon, 0)).toUInt(&majorOk);
    const uint minor = field.sliced(colon + 1).toUInt(&minorOk);
    return colon > 0 && majorOk && minorOk ? makedev(major, minor) : 0;
}

bool isBelow(const QString &path, QLatin1String folder)
{
    return path.size() > folder.size() && path.startsWith(folder)
        && path[folder.size()] == QLatin1Char('/');
}

bool isAtOrBelow(const QString &path, QLatin1String folder)
{
    return path == folder || isBelow(path, folder);
}

// Where removable media and the user's own mounts live.
bool inUserFolder(const QString &mountPoint)
{
    return isBelow(mountPoint, QLatin1String("/media"))
        || isBelow(mountPoint, QLatin1String("/run/media"))
        || isBelow(mountPoint, QLatin1String("/mnt"));
}

// The system's own trees, whose mounts are parts of the system rather than drives.
bool inSystemTree(const QString &mountPoint)
{
    static const QLatin1String trees[] = {
        QLatin1String("/boot"),
        QLatin1String("/efi"),
        QLatin1String("/snap"),
        QLatin1String("/usr"),
        QLatin1String("/var"),
        QLatin1String("/etc"),
        QLatin1String("/opt"),
        QLatin1String("/proc"),
        QLatin1String("/sys"),
        QLatin1String("/dev"),
        QLatin1String("/tmp"),
    };
    if (isAtOrBelow(mountPoint, QLatin1String("/run"))
        && !isBelow(mountPoint, QLatin1String("/run/media")))
        return true;
    return std::any_of(std::begin(trees), std::end(trees),
        [&](QLatin1String tree) { return isAtOrBelow(mountPoint, tree); });
}

// File system types that hold no medium of the user's, so their mounts get no letter: the
// kernel's interfaces and the system's own (tmpfs counts only in the user's folders).
bool holdsNoMedium(const QString &fsType)
{
    static const QSet<QString> types = {
        QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"),
        QStringLiteral("bpf"),
        QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),
        QStringLiteral("configfs"),
        QStringLiteral("debugfs"),
        QStringLiteral("devpts"),
        QStringLiteral("devtmpfs"),
        QStringLiteral("efivarfs"),
        QStringLiteral("fusectl"),
        QStringLiteral("hugetlbfs"),
        QStringLiteral("mqueue"),
        QStringLiteral("nsfs"),
        QStringLiteral("overlay"),
        QStringLiteral("proc"),
        QStringLiteral("pstore"),
        QStringLiteral("ramfs"),
        QStringLiteral("rpc_pipefs"),
        QStringLiteral("securityfs"),
        QStringLiteral("selinuxfs"),
        QStringLiteral("sysfs"),
        QStringLiteral("tmpfs"),
        QStringLiteral("tracefs"),
        QStringLiteral("fuse.portal"),
        QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.lxcfs"),
    };
    return types.contains(fsType);
}

bool isNetworkFileSystem(const QString &fsType)
{
    static const QSet<QString> types = {
        QStringLiteral("9p"),
        QStringLiteral("afs"),
        QStringLiteral("ceph"),
        QStringLiteral("cifs"),
        QStringLiteral("davfs"),
        QStringLiteral("glusterfs"),
        QStringLiteral("lustre"),
        QStringLiteral("ncpfs"),
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.glusterfs"),
    };
    return types.contains(fsType);
}

bool isBlockDevice(const QString &source)
{
    return source.startsWith(QLatin1String("/dev/"));
}

// The device node a source names. mount(8) passes the device node itself, except for the
// links in /dev/mapper and /dev/disk; only those are followed, so that a long mount table
// costs no look-up per line. Device nodes only: nothing here can wait on a mount.
QString resolveDevice(const QString &source)
{
    if (!source.startsWith(QLatin1String("/dev/mapper/"))
        && !source.startsWith(QLatin1String("/dev/disk/")))
        return source;
    const QString resolved = QFileInfo(source).canonicalFilePath();
    return resolved.isEmpty() ? source : resolved;
}

// "//server/share/sub" gives "share", "server:/export/path" gives "path".
QString shareName(const QString &source)
{
    if (source.startsWith(QLatin1String("//")))
        return source.mid(2).section(QLatin1Char('/'), 1, 1);
    const QStringList parts
        = source.section(QLatin1Char(':'), -1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

} // namespace

QList<Mount> parseMountInfo(QByteArrayView text)
{
    QList<Mount> mounts;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;

        // Fields are single-blank separated; an empty source shows as two blanks in a row.
        QVarLengthArray<QByteArrayView, 16> fields;
        for (qsizetype from = 0;;) {
            const qsizetype blank = line.indexOf(' ', from);
            fields.append(line.sliced(from, (blank < 0 ? line.size() : blank) - from));
            if (blank < 0)
                break;
            from = blank + 1;
        }
        // Optional fields ("shared:1", ...) come between the options and the " - ".
        qsizetype separator = 6;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (separator + 2 >= fields.size())
            continue;

        // The mount's own id and its parent's come first; without them it is no mount line.
        if (!isNumber(fields[0]) || !isNumber(fields[1]))
            continue;
        Mount mount;
        mount.device = deviceNumber(fields[2]);
        const QByteArray mountPoint = unescapeOctal(fields[4]);
        // The kernel writes absolute mount points; an empty or relative one would make a
        // drive of the folder the program runs in, or of the system's root. Every path of the
        // program is a QString, which gives back a name's bytes only when they are UTF-8: any
        // other name would be listed and then fail to open.
        if (!mountPoint.startsWith('/') || !mountPoint.isValidUtf8())
            continue;
        mount.mountPoint = QString::fromUtf8(mountPoint);
        mount.fsType = QString::fromUtf8(unescapeOctal(fields[separator + 1]));
        mount.source = QString::fromUtf8(unescapeOctal(fields[separator + 2]));
        mounts << mount;
    }
    return mounts;
}

DiskLabels readDiskLabels(const QString &folder)
{
    DiskLabels labels;
    const QFileInfoList links = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        if (!link.isSymLink())
            continue;
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty())
            labels.insert(unescapeHex(link.fileName()), device);
    }
    return labels;
}

bool mountPointIsDirectory(const QString &mountPoint)
{
    // Only the type, from the cached inode: network file systems answer that without asking
    // their server. A failed look-up counts as a folder, which is what nearly every mount is.
    struct statx result = {};
    if (statx(AT_FDCWD, QFile::encodeName(mountPoint).constData(),
            AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &result)
            != 0
        || !(result.stx_mask & STATX_TYPE))
        return true;
    return S_ISDIR(result.stx_mode);
}

QList<Volume> driveVolumes(
    const QList<Mount> &mounts, const DiskLabels &labels, const IsDirectory &isDirectory)
{
    QHash<QString, QString> labelOfDevice;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        labelOfDevice.insert(it.value(), it.key());

    // Of mounts stacked at one mount point, the last one is the one in sight.
    QHash<QString, qsizetype> visible;
    for (qsizetype i = 0; i < mounts.size(); ++i)
        visible.insert(mounts[i].mountPoint, i);

    Volume root {QStringLiteral("/"), {}, {}, 0};
    QList<Volume> others;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const Mount &mount = mounts[i];
        if (visible.value(mount.mountPoint) != i)
            continue;
        const bool isRoot = mount.mountPoint == QLatin1String("/");
        const bool userFolder = inUserFolder(mount.mountPoint);
        const bool network = isNetworkFileSystem(mount.fsType);
        const bool block = isBlockDevice(mount.source);
        if (!isRoot) {
            if (holdsNoMedium(mount.fsType)
                && !(mount.fsType == QLatin1String("tmpfs") && userFolder))
                continue;
            if (!userFolder && !((block || network) && !inSystemTree(mount.mountPoint)))
                continue;
            if (!isDirectory(mount.mountPoint))
                continue;
        }

        Volume volume {mount.mountPoint, {}, {}, mount.device};
        if (block)
            volume.medium = resolveDevice(mount.source);
        else if (network)
            volume.medium = mount.source;
        volume.label = labelOfDevice.value(volume.medium);
        if (volume.label.isEmpty() && userFolder)
            volume.label = mount.mountPoint.section(QLatin1Char('/'), -1);
        if (volume.label.isEmpty() && network)
            volume.label = shareName(mount.source);

        if (isRoot)
            root = volume;
        else
            others << volume;
    }
    others.prepend(root);
    return others;
}

} // namespace host
