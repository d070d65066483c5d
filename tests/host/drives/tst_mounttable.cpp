/*
 * Checks the mount table code on hand-written text, without mounting anything. parseMountInfo()
 * turns mountinfo lines into mounts, and driveVolumes() picks from these the ones that count as
 * drives, helped by disk labels and a callback that tells folders from files. readDiskLabels() is
 * tried on a temporary folder of symbolic links. Most cases are data rows, and a row for the drive
 * selection lists its expected volumes in order.
 */
#include "host/drives/linux/MountTable.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sys/sysmacros.h>

using namespace host;
using namespace Qt::StringLiterals;

class TestMountTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesFields_data();
    void parsesFields();
    void parsesDevice_data();
    void parsesDevice();
    void skipsMalformedLines();
    void drives_data();
    void drives();
    void readsDiskLabels();
    void readsNoDiskLabelsWithoutFolder();
};

namespace {

// A mountinfo line for a mount of `fsType` from `source` at `mountPoint`, as escaped text.
QByteArray line(const char *mountPoint, const char *fsType, const char *source)
{
    // The arguments go in unchanged, so blanks and the like must already be octal escapes. The
    // device is 8:17 on every such line, so rows built with it tell mounts apart by path, type and
    // source only.
    return QByteArray("100 1 8:17 / ") + mountPoint + " rw,relatime shared:5 - " + fsType + ' '
        + source + " rw\n";
}

const QByteArray RootLine = "28 1 254:0 / / rw,relatime - ext4 /dev/vdx rw\n";

} // namespace

void TestMountTable::parsesFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<QString>("source");

    // The mount's root, /mnt1, differs from its mount point, so reading the wrong column would
    // show.
    QTest::newRow("no optional fields")
        << QByteArray("36 35 98:0 /mnt1 /mnt/parent rw,noatime - ext3 /dev/root rw\n")
        << u"/mnt/parent"_s << u"ext3"_s << u"/dev/root"_s;
    // Any number of optional fields may stand before the lone dash, so type and source are found
    // from the dash and not by a fixed column. The text also ends without a newline.
    QTest::newRow("several optional fields")
        << QByteArray("36 35 98:0 / /media/a rw shared:1 master:2 propagate_from:3 - vfat "
                      "/dev/sdb1 rw")
        << u"/media/a"_s << u"vfat"_s << u"/dev/sdb1"_s;
    // Escapes are three octal digits: \040 is 32, a blank, and \011 is 9, a tab. They are decoded
    // in the source as well as in the mount point.
    QTest::newRow("blanks and tab")
        << QByteArray("36 35 0:5 /a\\040b /media/My\\040Stick\\011x rw - tmpfs my\\040src rw")
        << u"/media/My Stick\tx"_s << u"tmpfs"_s << u"my src"_s;
    QTest::newRow("newline and backslash")
        << QByteArray("36 35 0:5 / /media/two\\012lines\\134end rw - tmpfs tmpfs rw")
        << u"/media/two\nlines\\end"_s << u"tmpfs"_s << u"tmpfs"_s;
    // The two raw bytes of the u umlaut must pass through untouched next to an escape that is
    // decoded.
    QTest::newRow("UTF-8 name") << QByteArray("36 35 0:5 / /media/Gr\xc3\xbc\\040n rw - vfat x rw")
                                << u"/media/Gr\u00fc n"_s << u"vfat"_s << u"x"_s;
    // Two blanks in a row enclose an empty field. If they were merged, "rw" would be taken for the
    // source.
    QTest::newRow("empty source") << QByteArray("36 35 0:5 / /media/e rw - tmpfs  rw")
                                  << u"/media/e"_s << u"tmpfs"_s << QString();
    // The search for the separating dash has to begin after the mount point, or this one would end
    // the fields too early.
    QTest::newRow("a dash as the mount point")
        << QByteArray("36 35 0:5 / /media/- rw - fuse.sshfs u@h:/srv rw") << u"/media/-"_s
        << u"fuse.sshfs"_s << u"u@h:/srv"_s;
}

void TestMountTable::parsesFields()
{
    QFETCH(QByteArray, text);
    const QList<Mount> mounts = parseMountInfo(text);
    QCOMPARE(mounts.size(), 1);
    QTEST(mounts[0].mountPoint, "mountPoint");
    QTEST(mounts[0].fsType, "fsType");
    QTEST(mounts[0].source, "source");
}

void TestMountTable::parsesDevice_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<quint64>("device");

    QTest::newRow("disk") << QByteArray("8:17") << quint64(makedev(8, 17));
    QTest::newRow("anonymous") << QByteArray("0:52") << quint64(makedev(0, 52));
    // The minor numbers past 255 go to other bits of a dev_t than the low ones.
    QTest::newRow("wide numbers") << QByteArray("259:1048575") << quint64(makedev(259, 1048575));
    // A device that can't be read becomes 0, but the line still counts as a mount: parsesDevice()
    // expects one mount for these rows too.
    QTest::newRow("no colon") << QByteArray("817") << quint64(0);
    QTest::newRow("not a number") << QByteArray("8:x") << quint64(0);
    QTest::newRow("no major") << QByteArray(":17") << quint64(0);
}

void TestMountTable::parsesDevice()
{
    QFETCH(QByteArray, field);
    const QList<Mount> mounts
        = parseMountInfo("36 35 " + field + " / /media/a rw - vfat /dev/sdb1 rw\n");
    QCOMPARE(mounts.size(), 1);
    QTEST(mounts[0].device, "device");
    // The text has no line for the root, so driveVolumes() puts one in at index 0 and /media/a
    // lands at index 1. Its device must come through unchanged.
    QCOMPARE(driveVolumes(mounts, {}, [](const QString &) { return true; }).value(1).device,
        mounts[0].device);
}

void TestMountTable::skipsMalformedLines()
{
    // In order: no fields at all, no dash, an id that is not a number, an empty mount point
    // between two blanks, a mount point without a leading slash, and an empty line. The good line
    // stands last to show that parsing goes on after each of them.
    const QByteArray text = "garbage\n"
                            "1 2 0:1 / /media/short rw\n"
                            "x 2 0:1 / /media/badid rw - tmpfs t rw\n"
                            "4 2 8:1 /  rw - vfat /dev/sdx1 rw\n"
                            "5 2 8:2 / media/relative rw - vfat /dev/sdx2 rw\n"
                            "\n"
                            "3 2 0:1 / /media/good rw - tmpfs t rw";
    const QList<Mount> mounts = parseMountInfo(text);
    QCOMPARE(mounts.size(), 1);
    QCOMPARE(mounts[0].mountPoint, u"/media/good"_s);
}

void TestMountTable::drives_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<DiskLabels>("labels");
    // Mount points that are files rather than folders.
    QTest::addColumn<QStringList>("files");
    // "mount point|label|medium" of each drive, in order.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("root only") << RootLine << DiskLabels() << QStringList()
                               << QStringList {u"/||/dev/vdx"_s};
    // A label belongs to a mount when its device path equals the mount's source.
    QTest::newRow("root with a label") << RootLine << DiskLabels {{u"system"_s, u"/dev/vdx"_s}}
                                       << QStringList() << QStringList {u"/|system|/dev/vdx"_s};
    // The root is listed first even when the table lacks it, then with no label and no medium.
    QTest::newRow("no root line") << line("/media/a", "vfat", "/dev/sdx1") << DiskLabels()
                                  << QStringList()
                                  << QStringList {u"/||"_s, u"/media/a|a|/dev/sdx1"_s};
    // The type alone rules these out: /media/ov and /data/proc lie where other file systems do
    // count as drives.
    QTest::newRow("pseudo file systems")
        << RootLine + line("/proc", "proc", "proc") + line("/sys/fs/cgroup", "cgroup2", "cgroup2")
            + line("/dev/pts", "devpts", "devpts") + line("/media/ov", "overlay", "overlay")
            + line("/data/proc", "proc", "proc")
        << DiskLabels() << QStringList() << QStringList {u"/||/dev/vdx"_s};
    // /media itself is no drive; a tmpfs has to be mounted below it.
    QTest::newRow("tmpfs outside the user folders")
        << RootLine + line("/tmp/x", "tmpfs", "tmpfs") + line("/dev/shm", "tmpfs", "tmpfs")
            + line("/srv/cache", "tmpfs", "tmpfs") + line("/media", "tmpfs", "tmpfs")
        << DiskLabels() << QStringList() << QStringList {u"/||/dev/vdx"_s};
    // The label is the last part of the mount point. The medium stays empty, since a tmpfs source
    // such as "t" is only a name.
    QTest::newRow("tmpfs under the user folders")
        << RootLine + line("/media/STICK", "tmpfs", "tmpfs") + line("/mnt/scratch", "tmpfs", "t")
            + line("/run/media/ann/CARD", "tmpfs", "tmpfs")
        << DiskLabels() << QStringList()
        << QStringList {u"/||/dev/vdx"_s, u"/media/STICK|STICK|"_s, u"/mnt/scratch|scratch|"_s,
               u"/run/media/ann/CARD|CARD|"_s};
    QTest::newRow("escaped mount points")
        << RootLine + line("/media/ann/MY\\040STICK", "vfat", "/dev/sdx1")
            + line("/media/ann/two\\012lines", "vfat", "/dev/sdx2")
            + line("/media/ann/back\\134slash", "vfat", "/dev/sdx3")
        << DiskLabels() << QStringList()
        << QStringList {u"/||/dev/vdx"_s, u"/media/ann/MY STICK|MY STICK|/dev/sdx1"_s,
               u"/media/ann/two\nlines|two\nlines|/dev/sdx2"_s,
               u"/media/ann/back\\slash|back\\slash|/dev/sdx3"_s};
    // Both mounts share the root's device, and the folder is still listed. Only the callback's
    // answer for notes.txt drops the file.
    QTest::newRow("a bind-mounted file")
        << RootLine + line("/media/ann/notes.txt", "ext4", "/dev/vdx")
            + line("/media/ann/dir", "ext4", "/dev/vdx")
        << DiskLabels() << QStringList {u"/media/ann/notes.txt"_s}
        << QStringList {u"/||/dev/vdx"_s, u"/media/ann/dir|dir|/dev/vdx"_s};
    // /data and /home count, while mounts under /boot, /var, /run/user and /usr are left out.
    // Outside the user folders the folder name is not used as a label, so it stays empty.
    QTest::newRow("block devices outside the system trees")
        << RootLine + line("/data", "ext4", "/dev/sdx1") + line("/home", "btrfs", "/dev/sdx2")
            + line("/boot/efi", "vfat", "/dev/sdx3") + line("/var/lib/x", "ext4", "/dev/sdx4")
            + line("/run/user/1000/d", "ext4", "/dev/sdx5") + line("/usr", "ext4", "/dev/sdx6")
        << DiskLabels() << QStringList()
        << QStringList {u"/||/dev/vdx"_s, u"/data||/dev/sdx1"_s, u"/home||/dev/sdx2"_s};
    // The label comes from the share and not from the mount point. For //nas/top/sub/dir it is the
    // share name, top; for nas:/export/photos it is the last folder, photos; a slash at the end,
    // as in /work/, is ignored. /var/nfs is left out for its place, though its type is a network
    // one.
    QTest::newRow("network shares")
        << RootLine + line("/srv/music", "cifs", "//nas/music")
            + line("/net/p", "nfs4", "nas:/export/photos")
            + line("/var/nfs", "nfs", "nas:/export/var")
            + line("/w", "fuse.sshfs", "ann@box:/work/") + line("/x", "cifs", "//nas/top/sub/dir")
        << DiskLabels() << QStringList()
        << QStringList {u"/||/dev/vdx"_s, u"/srv/music|music|//nas/music"_s,
               u"/net/p|photos|nas:/export/photos"_s, u"/w|work|ann@box:/work/"_s,
               u"/x|top|//nas/top/sub/dir"_s};
    // The disk label wins over the folder name, so sdx1 shows as TARN STICK. No label points to
    // /dev/sdx2, which falls back to its folder name.
    QTest::newRow("labels come first")
        << RootLine + line("/media/ann/sdx1", "vfat", "/dev/sdx1")
            + line("/media/ann/sdx2", "vfat", "/dev/sdx2")
        << DiskLabels {{u"TARN STICK"_s, u"/dev/sdx1"_s}, {u"OTHER"_s, u"/dev/sdx9"_s}}
        << QStringList()
        << QStringList {u"/||/dev/vdx"_s, u"/media/ann/sdx1|TARN STICK|/dev/sdx1"_s,
               u"/media/ann/sdx2|sdx2|/dev/sdx2"_s};
    // The kernel escapes blanks, tabs, newlines and backslashes and writes other bytes as they
    // are; an escaped byte counts the same.
    QTest::newRow("mount points that are not UTF-8")
        << RootLine + line("/media/lat\\351in", "vfat", "/dev/sdx1")
            + line("/media/raw\xe9", "vfat", "/dev/sdx2")
            + line("/media/lat\xe9in/sub", "vfat", "/dev/sdx3")
            + line("/media/caf\xc3\xa9", "vfat", "/dev/sdx4")
        << DiskLabels() << QStringList()
        << QStringList {u"/||/dev/vdx"_s, u"/media/caf\u00e9|caf\u00e9|/dev/sdx4"_s};
    // A later line covers an earlier one at the same mount point. /media/s is listed once, as the
    // tmpfs on top with no medium. At /mnt/t the proc mount on top is no drive, and the tmpfs
    // beneath must not show in its place.
    QTest::newRow("stacked mounts")
        << RootLine + line("/media/s", "vfat", "/dev/sdx1") + line("/media/s", "tmpfs", "tmpfs")
            + line("/mnt/t", "tmpfs", "tmpfs") + line("/mnt/t", "proc", "proc")
        << DiskLabels() << QStringList() << QStringList {u"/||/dev/vdx"_s, u"/media/s|s|"_s};
}

void TestMountTable::drives()
{
    QFETCH(QByteArray, text);
    QFETCH(DiskLabels, labels);
    QFETCH(QStringList, files);

    const QSet<QString> fileSet(files.cbegin(), files.cend());
    QStringList found;
    // The callback answers whether a mount point is a folder, so it is true for whatever the row
    // doesn't name as a file.
    for (const Volume &volume : driveVolumes(parseMountInfo(text), labels,
             [&](const QString &mountPoint) { return !fileSet.contains(mountPoint); }))
        found << volume.mountPoint + u'|' + volume.label + u'|' + volume.medium;
    QTEST(found, "expected");
}

void TestMountTable::readsDiskLabels()
{
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    QVERIFY(QDir(dev.path()).mkpath(u"disk/by-label"_s));
    // An empty regular file stands in for the device; the links only need a target that exists.
    QFile device(dev.filePath(u"sdx1"_s));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    const QString folder = dev.filePath(u"disk/by-label"_s);
    // The link target is relative to the link's own folder: two steps up from disk/by-label is the
    // temporary folder. In the name, \x20 is a hexadecimal escape for a blank, unlike the octal
    // ones in mountinfo.
    QVERIFY(QFile::link(u"../../sdx1"_s, folder + u"/TARN\\x20STICK"_s));
    // \x5c is a backslash and \x2f a slash, which a file name can't hold unescaped. \xzz has no
    // hexadecimal digits and must stay as it is.
    QVERIFY(QFile::link(u"../../sdx1"_s, folder + u"/back\\x5cslash\\x2fx\\xzz"_s));
    // Nothing named sdx9 exists, so this dangling link must yield no label.
    QVERIFY(QFile::link(u"../../sdx9"_s, folder + u"/GONE"_s));

    // The temporary folder may itself be reached through a symbolic link, so the expected path is
    // resolved as well.
    const QString target = QFileInfo(device).canonicalFilePath();
    const DiskLabels expected {{u"TARN STICK"_s, target}, {u"back\\slash/x\\xzz"_s, target}};
    QCOMPARE(readDiskLabels(folder), expected);
}

void TestMountTable::readsNoDiskLabelsWithoutFolder()
{
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    // A system without labelled disks may lack this folder; that gives an empty result and not an
    // error.
    QVERIFY(readDiskLabels(dev.filePath(u"disk/by-label"_s)).isEmpty());
}

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"
