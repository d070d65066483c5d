#include "TestFiles.h"
#include "host/Failure.h"
#include "host/drives/DrivePaths.h"
#include "host/files/DriveFiles.h"
#include "host/files/linux/LinuxFileSeam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using namespace host;
using namespace Qt::StringLiterals;

// Drive e: is a temporary folder:
//   AUTORUN.INF  Icons/Disk.ico  Dup/README.TXT  Dup/readme.txt
//   inner -> Icons            absolute -> <e:>/Icons    fileLink -> Icons/Disk.ico
//   out -> /etc               up -> ..                  sideways -> <e:>x (f:)
//   loopA -> loopB            loopB -> loopA            dangling -> nothing
//   around -> <e:>/../e/Icons (through the mount point's own name)
//   aroundOut -> <e:>/../ex (past the mount point, off the drive)
// c: is the system's root, f: a folder beside e:'s root whose name starts the same.
// Every path is resolved beneath its drive's root by the file services.
class TestDrivePaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void existing_data();
    void existing();
    void findFile_data();
    void findFile();
    void writesTo_data();
    void writesTo();
    void kernelResolvesWhatItCan_data();
    void kernelResolvesWhatItCan();
    void drivePath_data();
    void drivePath();
    void driveFormOf_data();
    void driveFormOf();
    void closestDriveIgnoringCase_data();
    void closestDriveIgnoringCase();
    void rootIsTheDrivesMedium();
    void deviceToldWithinAnOperation();
    void folderListedOncePerOperation();
    void nameMadeAfterTheListingIsItself();
    void fromNativePath_data();
    void fromNativePath();

private:
    void addMappingColumns();

    std::unique_ptr<QTemporaryDir> folder; // made anew for each test and each row
    QString root;
    QList<Drive> drives;
    DrivePaths paths;
    DriveFiles files;
};

namespace {

QString errnoText(int error)
{
    return Failure::fromErrno(error).description();
}

const QString NoSuchFileText = QString::fromLatin1(NoSuchFile);
const QString NotRegularFileText = QString::fromLatin1(NotRegularFile);
const QString LeadsOutsideText = QString::fromLatin1(LeadsOutside);

void writeFile(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

enum class Use { Read, Write };

} // namespace

void TestDrivePaths::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    root = folder->filePath(u"e"_s);
    const QDir dir(folder->path());
    QVERIFY(dir.mkpath(u"e/Icons"_s));
    QVERIFY(dir.mkpath(u"e/Dup"_s));
    QVERIFY(dir.mkpath(u"ex"_s));
    writeFile(root + u"/AUTORUN.INF"_s);
    writeFile(root + u"/Icons/Disk.ico"_s);
    writeFile(root + u"/Dup/README.TXT"_s);
    writeFile(root + u"/Dup/readme.txt"_s);
    writeFile(folder->filePath(u"ex/secret"_s));
    const QList<std::pair<QString, QString>> links {
        {u"Icons"_s, u"inner"_s},
        {root + u"/Icons"_s, u"absolute"_s},
        {u"Icons/Disk.ico"_s, u"fileLink"_s},
        {u"/etc"_s, u"out"_s},
        {u".."_s, u"up"_s},
        {root + u"x"_s, u"sideways"_s},
        {u"loopB"_s, u"loopA"_s},
        {u"loopA"_s, u"loopB"_s},
        {u"nothing"_s, u"dangling"_s},
        {root + u"/../e/Icons"_s, u"around"_s},
        {root + u"/../ex"_s, u"aroundOut"_s},
    };
    for (const auto &[target, name] : links)
        QVERIFY2(QFile::link(target, root + u'/' + name), qPrintable(name));

    drives = {{u'c', {}, u"/"_s}, {u'e', u"TARNSTICK"_s, root, testfiles::deviceOf(root)},
        {u'f', {}, folder->filePath(u"ex"_s)}};
    paths.setDrives(drives);
    files.setDrives(drives);
}

void TestDrivePaths::addMappingColumns()
{
    QTest::addColumn<QString>("drivePath");
    QTest::addColumn<QString>("native");
    QTest::addColumn<QString>("failure");
}

void TestDrivePaths::existing_data()
{
    addMappingColumns();
    QTest::newRow("exact") << u"e:\\Icons\\Disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("upper-case drive letter")
        << u"E:\\Icons\\Disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("case-insensitive names")
        << u"e:\\ICONS\\disk.ICO"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("doubled and mixed separators")
        << u"e:\\\\Icons//\\Disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("dots") << u"e:\\.\\Icons\\.\\Disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("trailing dot") << u"e:\\Icons\\."_s << u"Icons"_s << QString();
    QTest::newRow("dot-dot inside")
        << u"e:\\Icons\\..\\autorun.inf"_s << u"AUTORUN.INF"_s << QString();
    QTest::newRow("dot-dot above the root")
        << u"e:\\..\\..\\Icons\\Disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("root") << u"e:\\"_s << QString() << QString();
    QTest::newRow("drive alone") << u"e:"_s << QString() << QString();
    QTest::newRow("two spellings, exact one")
        << u"e:\\Dup\\readme.txt"_s << u"Dup/readme.txt"_s << QString();
    QTest::newRow("two spellings, first in byte order")
        << u"e:\\dup\\ReadMe.txt"_s << u"Dup/README.TXT"_s << QString();
    QTest::newRow("link inside") << u"e:\\inner\\Disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("absolute link inside")
        << u"e:\\ABSOLUTE\\disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("link to a file") << u"e:\\fileLink"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("link leading out") << u"e:\\out\\passwd"_s << QString() << LeadsOutsideText;
    QTest::newRow("relative link above the root")
        << u"e:\\up\\e\\AUTORUN.INF"_s << QString() << LeadsOutsideText;
    QTest::newRow("absolute link beside the root")
        << u"e:\\sideways\\secret"_s << QString() << LeadsOutsideText;
    QTest::newRow("absolute link through the mount point's own name")
        << u"e:\\around\\Disk.ico"_s << u"Icons/Disk.ico"_s << QString();
    QTest::newRow("absolute link past the mount point")
        << u"e:\\aroundOut\\secret"_s << QString() << LeadsOutsideText;
    QTest::newRow("link loop") << u"e:\\loopA"_s << QString() << errnoText(ELOOP);
    QTest::newRow("dangling link") << u"e:\\dangling"_s << QString() << NoSuchFileText;
    QTest::newRow("missing") << u"e:\\Icons\\None.ico"_s << QString() << NoSuchFileText;
    QTest::newRow("icon index") << u"e:\\Icons\\Disk.ico,0"_s << QString() << NoSuchFileText;
    QTest::newRow("file as a folder") << u"e:\\AUTORUN.INF\\x"_s << QString() << errnoText(ENOTDIR);
    QTest::newRow("unknown drive") << u"q:\\AUTORUN.INF"_s << QString() << NoSuchFileText;
    QTest::newRow("no drive") << u"AUTORUN.INF"_s << QString() << NoSuchFileText;
    QTest::newRow("empty") << QString() << QString() << NoSuchFileText;
    QTest::newRow("NUL in a name")
        << u"e:\\AUTORUN.INF"_s + QChar(0) + u"x"_s << QString() << NoSuchFileText;
}

void TestDrivePaths::existing()
{
    QFETCH(QString, drivePath);
    QFETCH(QString, native);
    QFETCH(QString, failure);

    QCOMPARE(testfiles::failureOf([&] {
        // On a medium's worker, as the program looks.
        host::MediumWorker worker;
        QCOMPARE(worker.call([&] { return paths.existing(drivePath); }),
            native.isEmpty() ? root : root + u'/' + native);
    }),
        failure.isEmpty() ? u"<no failure>"_s : failure);
}

// The entry a path names, as the drive spells it, as the editor judges the drive's own icon:
// links before the last name followed, the last name itself as it is there, or as given.
void TestDrivePaths::findFile_data()
{
    QTest::addColumn<QString>("drivePath");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("failure");

    QTest::newRow("exact") << u"e:\\Icons\\Disk.ico"_s << u"e:\\Icons\\Disk.ico"_s << QString();
    QTest::newRow("case-insensitive names")
        << u"E:\\ICONS\\disk.ICO"_s << u"e:\\Icons\\Disk.ico"_s << QString();
    QTest::newRow("dot-dot inside")
        << u"e:\\Icons\\..\\autorun.inf"_s << u"e:\\AUTORUN.INF"_s << QString();
    QTest::newRow("two spellings, exact one")
        << u"e:\\Dup\\readme.txt"_s << u"e:\\Dup\\readme.txt"_s << QString();
    QTest::newRow("two spellings, first in byte order")
        << u"e:\\dup\\ReadMe.txt"_s << u"e:\\Dup\\README.TXT"_s << QString();
    QTest::newRow("folder through a link")
        << u"e:\\inner\\Disk.ico"_s << u"e:\\Icons\\Disk.ico"_s << QString();
    QTest::newRow("folder through an absolute link")
        << u"e:\\absolute\\Disk.ico"_s << u"e:\\Icons\\Disk.ico"_s << QString();
    QTest::newRow("folder through the mount point's own name")
        << u"e:\\around\\Disk.ico"_s << u"e:\\Icons\\Disk.ico"_s << QString();
    QTest::newRow("a link to a file, itself")
        << u"e:\\FILELINK"_s << u"e:\\fileLink"_s << QString();
    QTest::newRow("a link leading out, itself") << u"e:\\out"_s << u"e:\\out"_s << QString();
    QTest::newRow("missing, as given")
        << u"e:\\icons\\None.ico"_s << u"e:\\Icons\\None.ico"_s << QString();
    QTest::newRow("in a folder leading out")
        << u"e:\\out\\passwd"_s << QString() << LeadsOutsideText;
    QTest::newRow("in a missing folder") << u"e:\\None\\x.ico"_s << QString() << NoSuchFileText;
    QTest::newRow("in a file") << u"e:\\AUTORUN.INF\\x"_s << QString() << errnoText(ENOTDIR);
    QTest::newRow("the root") << u"e:\\"_s << QString() << NotRegularFileText;
    QTest::newRow("unknown drive") << u"q:\\AUTORUN.INF"_s << QString() << NoSuchFileText;
}

void TestDrivePaths::findFile()
{
    QFETCH(QString, drivePath);
    QFETCH(QString, found);
    QFETCH(QString, failure);

    QCOMPARE(testfiles::failureOf([&] { QCOMPARE(files.findFile(drivePath)->drivePath(), found); }),
        failure.isEmpty() ? u"<no failure>"_s : failure);
}

// Where a file written to a drive-form path lands: a copy of a file off the drives goes
// there; nothing else on the drive changes.
void TestDrivePaths::writesTo_data()
{
    addMappingColumns();
    QTest::newRow("reuses another spelling")
        << u"e:\\autorun.inf"_s << u"AUTORUN.INF"_s << QString();
    QTest::newRow("new name as given")
        << u"e:\\icons\\New.ico"_s << u"Icons/New.ico"_s << QString();
    QTest::newRow("link leaf not followed") << u"e:\\FILELINK"_s << u"fileLink"_s << QString();
    QTest::newRow("dangling link leaf") << u"e:\\dangling"_s << u"dangling"_s << QString();
    QTest::newRow("folder through a link")
        << u"e:\\inner\\x.ico"_s << u"Icons/x.ico"_s << QString();
    QTest::newRow("dot-dot above the root")
        << u"e:\\Icons\\..\\..\\autorun.inf"_s << u"AUTORUN.INF"_s << QString();
    QTest::newRow("missing folder") << u"e:\\None\\x.ico"_s << QString() << NoSuchFileText;
    QTest::newRow("file as the folder")
        << u"e:\\AUTORUN.INF\\x"_s << QString() << errnoText(ENOTDIR);
    QTest::newRow("folder leading out") << u"e:\\out\\x"_s << QString() << LeadsOutsideText;
    QTest::newRow("root") << u"e:\\"_s << QString() << NotRegularFileText;
    QTest::newRow("drive alone") << u"e:"_s << QString() << NotRegularFileText;
    QTest::newRow("a folder") << u"e:\\icons"_s << QString() << NotRegularFileText;
    QTest::newRow("unknown drive") << u"q:\\autorun.inf"_s << QString() << NoSuchFileText;
    QTest::newRow("no drive") << u"autorun.inf"_s << QString() << NoSuchFileText;
}

void TestDrivePaths::writesTo()
{
    QFETCH(QString, drivePath);
    QFETCH(QString, native);
    QFETCH(QString, failure);
    const QString source = folder->filePath(u"source.ico"_s);
    QVERIFY(testfiles::writeBytes(source, "new"));
    const QString landing = root + u'/' + native;
    const QString sourcePath = testfiles::onDriveC(source);

    QCOMPARE(testfiles::failureOf([&] { files.copyFile(sourcePath, drivePath)->commit(); }),
        failure.isEmpty() ? u"<no failure>"_s : failure);

    if (failure.isEmpty()) {
        QVERIFY(!QFileInfo(landing).isSymLink());
        QCOMPARE(testfiles::readBytes(landing), "new");
    }
}

void TestDrivePaths::kernelResolvesWhatItCan_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<QString>("drivePath");
    QTest::addColumn<bool>("kernel");

    QTest::newRow("file by its names") << Use::Read << u"e:\\Icons\\Disk.ico"_s << true;
    QTest::newRow("file through a link inside") << Use::Read << u"e:\\inner\\Disk.ico"_s << true;
    QTest::newRow("link to a file") << Use::Read << u"e:\\fileLink"_s << true;
    QTest::newRow("folder to write into") << Use::Write << u"e:\\Icons\\New.ico"_s << false;
    QTest::newRow("another spelling") << Use::Read << u"e:\\icons\\DISK.ICO"_s << false;
    QTest::newRow("absolute link inside") << Use::Read << u"e:\\absolute\\Disk.ico"_s << false;
    QTest::newRow("folder to write into, another spelling")
        << Use::Write << u"e:\\ICONS\\New.ico"_s << false;
}

// Where openat2 is there, the kernel resolves each file to read that it can, beneath the drive's
// root: it serves exactly one lookup. The walk finds what the kernel does not (another spelling,
// an absolute link back onto the drive), the folder a file is written into or removed from,
// whose names it spells as the drive does, and every path where openat2 is refused, as it is
// for the tests run through tests/support/without_openat2.
void TestDrivePaths::kernelResolvesWhatItCan()
{
    QFETCH(Use, use);
    QFETCH(QString, drivePath);
    QFETCH(bool, kernel);
    const bool available = testfiles::openat2Available();
    if (qEnvironmentVariableIsSet("TARNWICK_OPENAT2_REFUSED"))
        QVERIFY(!available);
    const quint64 before = kernelLookups();

    QCOMPARE(testfiles::failureOf([&] {
        if (use == Use::Read)
            files.openForReading(drivePath);
        else
            files.openForWriting(drivePath);
    }),
        u"<no failure>"_s);

    QCOMPARE(kernelLookups() - before, quint64(kernel && available ? 1 : 0));
}

void TestDrivePaths::drivePath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("file name") << u"setup.exe"_s << u"e:\\setup.exe"_s;
    QTest::newRow("relative path") << u"pics/x.ico"_s << u"e:\\pics/x.ico"_s;
    QTest::newRow("from the root") << u"\\pics\\x.ico"_s << u"e:\\pics\\x.ico"_s;
    QTest::newRow("from the root, slash") << u"/pics/x.ico"_s << u"e:/pics/x.ico"_s;
    QTest::newRow("icon index") << u"x.exe,0"_s << u"e:\\x.exe,0"_s;
    QTest::newRow("drive form") << u"D:/Icons\\x.ico"_s << u"D:/Icons\\x.ico"_s;
    QTest::newRow("empty") << QString() << QString();
    // As autorun.inf holds it, a platform path is a path on the medium.
    QTest::newRow("platform path") << u"<e>/Icons/Disk.ico"_s << u"e:<e>/Icons/Disk.ico"_s;
    QTest::newRow("home") << u"~/icons/x.ico"_s << u"e:\\~/icons/x.ico"_s;
}

void TestDrivePaths::drivePath()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const auto fill = [&](QString value) { return value.replace(u"<e>"_s, root); };
    QCOMPARE(paths.drivePath(fill(text), u"e:"_s), fill(expected));
}

void TestDrivePaths::driveFormOf_data()
{
    // "<e>" stands for e:'s root and "<E>" for that folder on c:, "c:\tmp\...".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected"); // empty: no platform path on a listed drive

    QTest::newRow("native on c:") << u"/srv/art/x.ico"_s << QString() << u"c:\\srv\\art\\x.ico"_s;
    QTest::newRow("native, cleaned")
        << u"/srv//./art/../x.ico"_s << QString() << u"c:\\srv\\x.ico"_s;
    QTest::newRow("native on e:") << u"<e>/Icons/Disk.ico"_s << QString()
                                  << u"e:\\Icons\\Disk.ico"_s;
    QTest::newRow("missing on e:, by its text alone")
        << u"<e>/Icons/None.ico"_s << QString() << u"e:\\Icons\\None.ico"_s;
    QTest::newRow("e:'s root") << u"<e>"_s << QString() << u"e:\\"_s;
    QTest::newRow("whole names only") << u"<e>x/y.ico"_s << QString() << u"f:\\y.ico"_s;
    QTest::newRow("beside the drive") << u"<e>y/z.ico"_s << QString() << u"<E>y\\z.ico"_s;
    QTest::newRow("home folder") << u"~/icons/x.ico"_s << u"<e>"_s << u"e:\\icons\\x.ico"_s;
    QTest::newRow("home alone") << u"~"_s << u"<e>"_s << u"e:\\"_s;
    QTest::newRow("another user's home") << u"~ann/x.ico"_s << u"<e>"_s << QString();
    QTest::newRow("name starting with a tilde") << u"~$setup.exe"_s << u"<e>"_s << QString();
    QTest::newRow("relative") << u"pics/x.ico"_s << QString() << QString();
    QTest::newRow("from the drive's root") << u"\\pics\\x.ico"_s << QString() << QString();
    QTest::newRow("drive form") << u"e:\\Icons\\Disk.ico"_s << QString() << QString();
}

void TestDrivePaths::driveFormOf()
{
    QFETCH(QString, text);
    QFETCH(QString, home);
    QFETCH(QString, expected);

    const QString onC = u"c:"_s + QString(root).replace(u'/', u'\\');
    const auto fill
        = [&](QString value) { return value.replace(u"<e>"_s, root).replace(u"<E>"_s, onC); };
    const QByteArray oldHome = qgetenv("HOME");
    if (!home.isEmpty())
        qputenv("HOME", fill(home).toLocal8Bit());
    const QString mapped = paths.driveFormOf(fill(text));
    qputenv("HOME", oldHome);
    QCOMPARE(mapped, fill(expected));
}

void TestDrivePaths::closestDriveIgnoringCase_data()
{
    QTest::addColumn<QStringList>("mount");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<qsizetype>("depth"); // 0: the drive does not hold the path

    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    QTest::newRow("case differs") << QStringList {u"Art"_s, u"Stick"_s}
                                  << QStringList {u"ART"_s, u"stick"_s, u"x.ico"_s} << qsizetype(2);
    QTest::newRow("Kelvin sign is not k")
        << QStringList {u"Key"_s} << QStringList {u"key"_s, u"x.ico"_s} << qsizetype(0);
    // Each UTF-16 unit on its own: not the whole text's full mapping, which makes "ß" "SS" and
    // upper-cases letters beyond the first 65 536.
    QTest::newRow("sharp s is not SS")
        << QStringList {u"Stra\u00dfe"_s} << QStringList {u"STRASSE"_s, u"x.ico"_s} << qsizetype(0);
    QTest::newRow("Deseret letters stay as they are")
        << QStringList {u"\U00010428"_s} << QStringList {u"\U00010400"_s, u"x.ico"_s}
        << qsizetype(0);
    QTest::newRow("same lone surrogate")
        << QStringList {high} << QStringList {high, u"x.ico"_s} << qsizetype(1);
    QTest::newRow("different lone surrogates")
        << QStringList {high} << QStringList {low, u"x.ico"_s} << qsizetype(0);
}

// On Windows a drive's root may be a folder of another drive, named in any case; a name that
// is no valid text matches only itself.
void TestDrivePaths::closestDriveIgnoringCase()
{
    QFETCH(QStringList, mount);
    QFETCH(QStringList, path);
    QFETCH(qsizetype, depth);

    const QList<Drive> folderDrive {{u'f', QString(), u"f"_s}};
    const ClosestDrive closest = closestDrive(
        folderDrive, path, [&](const Drive &) { return std::optional(mount); },
        Qt::CaseInsensitive);
    QCOMPARE(closest.drive != nullptr, depth > 0);
    QCOMPARE(closest.depth, depth);
}

// A drive's root that no longer holds its medium (unmounted, the bare folder left) is never
// written to: its device is not the drive's.
void TestDrivePaths::rootIsTheDrivesMedium()
{
    QList<Drive> gone = drives;
    gone[1].device += 1;
    DriveFiles elsewhere;
    elsewhere.setDrives(gone);

    QCOMPARE(testfiles::failureOf([&] { elsewhere.openForWriting(u"e:\\autorun.inf"_s); }),
        QString::fromLatin1(MediumGone));
    QCOMPARE(testfiles::failureOf([&] { elsewhere.openForReading(u"e:\\autorun.inf"_s); }),
        QString::fromLatin1(MediumGone));
    QCOMPARE(testfiles::failureOf([&] { files.openForReading(u"e:\\autorun.inf"_s); }),
        u"<no failure>"_s);
    QCOMPARE(files.medium(u"e: [TARNSTICK]"_s), drives[1]);
    QCOMPARE(files.medium(u"q:"_s), std::nullopt);
}

// A medium that tells its device only once it has been listed (on Windows, a volume that
// answers late) is still the medium an operation began on.
void TestDrivePaths::deviceToldWithinAnOperation()
{
    QList<Drive> unknown = drives;
    unknown[1].device = 0;
    DriveFiles services;
    services.setDrives(unknown);
    services.beginHold();
    QCOMPARE(testfiles::failureOf([&] { services.openForReading(u"e:\\autorun.inf"_s); }),
        u"<no failure>"_s);

    services.setDrives(drives);
    QCOMPARE(testfiles::failureOf([&] { services.openForReading(u"e:\\autorun.inf"_s); }),
        u"<no failure>"_s);
    services.endHold();
}

// Within one operation a folder is listed once, so a name that appears later is not seen by
// another spelling, but always by its own; a file the services themselves write there is seen,
// and after the operation the folder is listed anew.
void TestDrivePaths::folderListedOncePerOperation()
{
    QTemporaryDir source;
    QVERIFY(testfiles::writeBytes(source.filePath(u"x.ico"_s), "x"));
    const QString sourcePath = testfiles::onDriveC(source.filePath(u"x.ico"_s));
    const auto found = [&](const QString &path) { return files.findFile(path)->drivePath(); };

    files.beginHold();
    QCOMPARE(found(u"e:\\dup\\ReadMe.txt"_s), u"e:\\Dup\\README.TXT"_s);
    QVERIFY(testfiles::writeBytes(root + u"/Dup/Later.txt"_s, "later"));
    QVERIFY(testfiles::writeBytes(root + u"/Later.txt"_s, "later"));
    const QString unseen = found(u"e:\\Dup\\later.TXT"_s);
    const QString exact = found(u"e:\\Dup\\Later.txt"_s);
    const QString opened
        = testfiles::failureOf([&] { files.openForReading(u"e:\\Dup\\Later.txt"_s); });
    const QString openedInTheRoot
        = testfiles::failureOf([&] { files.openForReading(u"e:\\Later.txt"_s); });
    files.copyFile(sourcePath, u"e:\\Dup\\Mine.ico"_s)->commit();
    const QString mine = found(u"e:\\Dup\\MINE.ICO"_s);
    const QString seen = found(u"e:\\Dup\\later.TXT"_s);
    files.endHold();

    QCOMPARE(unseen, u"e:\\Dup\\later.TXT"_s); // missing, as given
    QCOMPARE(exact, u"e:\\Dup\\Later.txt"_s);
    QCOMPARE(opened, u"<no failure>"_s);
    QCOMPARE(openedInTheRoot, u"<no failure>"_s);
    QCOMPARE(mine, u"e:\\Dup\\Mine.ico"_s);
    QCOMPARE(seen, u"e:\\Dup\\Later.txt"_s);
    QCOMPARE(found(u"e:\\Dup\\later.TXT"_s), u"e:\\Dup\\Later.txt"_s);
}

// A name made after the operation listed its folder, beside other spellings that the listing
// holds, is the one a file written to it replaces, not one of those.
void TestDrivePaths::nameMadeAfterTheListingIsItself()
{
    QTemporaryDir source;
    QVERIFY(testfiles::writeBytes(source.filePath(u"x.ico"_s), "new"));
    files.beginHold();
    QCOMPARE(testfiles::failureOf([&] { files.openForReading(u"e:\\dup\\readme.TXT"_s); }),
        u"<no failure>"_s);
    QVERIFY(testfiles::writeBytes(root + u"/Dup/ReadMe.txt"_s, "made later"));
    files.copyFile(testfiles::onDriveC(source.filePath(u"x.ico"_s)), u"e:\\Dup\\ReadMe.txt"_s)
        ->commit();
    files.endHold();

    QCOMPARE(testfiles::entriesOf(root + u"/Dup"_s), QStringList {u"ReadMe.txt"_s});
    QCOMPARE(testfiles::readBytes(root + u"/Dup/ReadMe.txt"_s), "new");
}

// A platform path typed by the user is taken in drive form only when it leads to something on
// its drive; any other text stays as typed. "<e>" stands for e:'s root, which is home too.
void TestDrivePaths::fromNativePath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name starting with a tilde") << u"~$setup.exe"_s << u"~$setup.exe"_s;
    QTest::newRow("another user's home") << u"~ann/x.ico"_s << u"~ann/x.ico"_s;
    QTest::newRow("relative") << u"pics\\x.ico"_s << u"pics\\x.ico"_s;
    QTest::newRow("drive form") << u"e:\\Icons\\None.ico"_s << u"e:\\Icons\\None.ico"_s;
    QTest::newRow("home") << u"~/Icons/Disk.ico"_s << u"e:\\Icons\\Disk.ico"_s;
    QTest::newRow("home, missing") << u"~/Icons/None.ico"_s << u"~/Icons/None.ico"_s;
    QTest::newRow("file") << u"<e>/Icons/Disk.ico"_s << u"e:\\Icons\\Disk.ico"_s;
    QTest::newRow("in another case, as typed")
        << u"<e>/ICONS/disk.ico"_s << u"e:\\ICONS\\disk.ico"_s;
    QTest::newRow("folder") << u"<e>/Icons"_s << u"e:\\Icons"_s;
    QTest::newRow("the drive's root") << u"<e>"_s << u"e:\\"_s;
    QTest::newRow("on c:") << u"/etc"_s << u"c:\\etc"_s;
    QTest::newRow("missing") << u"<e>/Icons/None.ico"_s << u"<e>/Icons/None.ico"_s;
    QTest::newRow("nothing on this system") << u"/autorun/setup.exe"_s << u"/autorun/setup.exe"_s;
    QTest::newRow("through a link off the drive") << u"<e>/out/passwd"_s << u"<e>/out/passwd"_s;
}

void TestDrivePaths::fromNativePath()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const auto fill = [&](QString value) { return value.replace(u"<e>"_s, root); };
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", root.toLocal8Bit());
    const QString mapped = files.fromNativePath(fill(text));
    qputenv("HOME", oldHome);
    QCOMPARE(mapped, fill(expected));
}

QTEST_GUILESS_MAIN(TestDrivePaths)
#include "tst_drivepaths.moc"
