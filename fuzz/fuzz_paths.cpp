// Drive-form paths as a crafted autorun.inf or a user can write them, resolved over real
// drive folders full of links that stay on the drive and links that lead out of it.
//
// Input: the path text, UTF-8; a leading "@" stands for the folder that holds the drive
// folders, so that platform paths can name them. It is resolved with existing(), with
// findFile(), and as the folder a file written there would go to; and, as text typed on drive
// d:, through driveFormOf() or drivePath() and then existing().

#include "fuzz/Check.h"
#include "fuzz/Target.h"
#include "host/Failure.h"
#include "host/drives/DrivePaths.h"
#include "host/files/DriveFiles.h"
#include "host/files/Entry.h"
#include "host/files/StagedReplacement.h"
#include "host/files/WorkerSeam.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

struct Fixture
{
    QTemporaryDir base;
    QString basePath; // canonical
    host::DrivePaths paths;
    host::DriveFiles files; // over the same drives
};

Fixture *fixture = nullptr;

void makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        qFatal("cannot create %s", qPrintable(path));
}

void makeLink(const QString &target, const QString &link)
{
    if (!QFile::link(target, link))
        qFatal("cannot link %s", qPrintable(link));
}

// d: and e: are folders side by side, next to files that are on no drive; f: is d: again
// through a link to its folder.
void build(Fixture &f)
{
    const QString base = f.basePath = QFileInfo(f.base.path()).canonicalFilePath();
    const QString d = base + QLatin1String("/d");
    const QString e = base + QLatin1String("/e");
    makeFile(base + QLatin1String("/outside.txt"));
    makeFile(base + QLatin1String("/secret/key.txt"));
    makeFile(base + QLatin1String("/d-sibling/x.ico"));

    makeFile(d + QLatin1String("/autorun.inf"));
    makeFile(d + QLatin1String("/Setup.EXE"));
    makeFile(d + QLatin1String("/setup.exe"));
    makeFile(d + QLatin1String("/Icons/Disk.ico"));
    makeFile(d + QLatin1String("/Icons/Sub/deep.txt"));
    QDir().mkpath(d + QLatin1String("/empty"));
    makeLink(QLatin1String("Icons"), d + QLatin1String("/inside"));
    makeLink(d + QLatin1String("/Icons"), d + QLatin1String("/inside-absolute"));
    makeLink(QLatin1String("Icons/Sub/../Disk.ico"), d + QLatin1String("/inside-file"));
    makeLink(QLatin1String(".."), d + QLatin1String("/dotdot"));
    makeLink(QLatin1String("../secret"), d + QLatin1String("/up"));
    makeLink(QLatin1String("../d-sibling"), d + QLatin1String("/sibling"));
    makeLink(QLatin1String("/etc"), d + QLatin1String("/autorun"));
    makeLink(base + QLatin1String("/secret/key.txt"), d + QLatin1String("/absolute-out"));
    makeLink(QLatin1String("../e"), d + QLatin1String("/other-drive"));
    makeLink(QLatin1String("loop"), d + QLatin1String("/loop"));
    makeLink(QLatin1String("pong"), d + QLatin1String("/ping"));
    makeLink(QLatin1String("ping"), d + QLatin1String("/pong"));
    makeLink(QLatin1String("nowhere"), d + QLatin1String("/dangling"));
    makeLink(QLatin1String("../.."), d + QLatin1String("/Icons/up-two"));
    makeLink(QLatin1String(".."), d + QLatin1String("/Icons/back"));
    makeLink(d, d + QLatin1String("/Icons/root"));
    makeLink(QLatin1String("../../outside.txt"), d + QLatin1String("/Icons/Sub/out.ico"));
    if (::mkfifo(QFile::encodeName(d + QLatin1String("/pipe")).constData(), 0600) != 0)
        qFatal("cannot make a FIFO");

    makeFile(e + QLatin1String("/x.ico"));
    makeLink(QLatin1String("../d"), e + QLatin1String("/to-d"));
    makeLink(QLatin1String("d"), base + QLatin1String("/f"));

    f.paths.setDrives({
        {u'd', QStringLiteral("STICK"), d},
        {u'e', {}, e + u'/'},
        {u'f', {}, base + QLatin1String("/f")},
    });
    f.files.setDrives(f.paths.drives());
}

QString canonicalRoot(const host::Drive &drive)
{
    return QFileInfo(drive.mountPoint).canonicalFilePath();
}

bool isAtOrBelow(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + u'/');
}

const host::Drive *driveOf(const QString &drivePath)
{
    if (drivePath.size() < 2 || drivePath[1] != u':')
        return nullptr;
    for (const host::Drive &drive : fixture->paths.drives()) {
        if (drive.letter == drivePath[0].toLower())
            return &drive;
    }
    return nullptr;
}

// DrivePaths::existing, on the medium's worker as the program makes every call on a medium.
QString existingOnWorker(const QString &drivePath)
{
    return fixture->files.lookAt(
        drivePath, [drivePath](const host::DrivePaths &now) { return now.existing(drivePath); });
}

// Whatever a mapping returns lies on the drive the path names.
void checkExisting(const QString &drivePath)
{
    QString mapped;
    try {
        mapped = existingOnWorker(drivePath);
    } catch (const host::Failure &) {
        return;
    }
    const host::Drive *drive = driveOf(drivePath);
    FUZZ_CHECK(drive, drivePath << "mapped to" << mapped << "without a drive");
    const QString canonical = QFileInfo(mapped).canonicalFilePath();
    FUZZ_CHECK(isAtOrBelow(canonical, canonicalRoot(*drive)),
        drivePath << "mapped to" << mapped << "which is" << canonical);
}

// The entry a path names is on the same drive, and where anything is there, existing() finds
// the same file by the entry's path as by the path itself.
void checkFound(const QString &drivePath)
{
    QString found;
    try {
        found = fixture->files.findFile(drivePath)->drivePath();
    } catch (const host::Failure &) {
        return;
    }
    const host::Drive *drive = driveOf(drivePath);
    FUZZ_CHECK(drive && driveOf(found) == drive, drivePath << "found as" << found);
    const auto existing = [](const QString &path) {
        try {
            return QFileInfo(existingOnWorker(path)).canonicalFilePath();
        } catch (const host::Failure &) {
            return QString();
        }
    };
    FUZZ_CHECK(existing(found) == existing(drivePath),
        drivePath << "found as" << found << "which is" << existing(found));
}

// The hidden files in the fixture: none but a temporary file being written.
QStringList hiddenFiles()
{
    QStringList found;
    QDirIterator entries(
        fixture->basePath, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (entries.fileName().startsWith(u'.'))
            found << path;
    }
    return found;
}

// A file written there is staged in a folder on the drive, and leaves nothing behind when not
// committed.
void checkForWriting(const QString &drivePath)
{
    std::unique_ptr<host::StagedReplacement> staged;
    QString folder;
    try {
        const host::DrivePaths::Location location = fixture->paths.locate(drivePath);
        auto listings = std::make_shared<host::Listings>();
        static const auto worker = std::make_shared<host::MediumWorker>();
        const host::Entry entry = host::writableEntry(
            *host::openDriveOn(worker, location.drive, listings), listings, location.names);
        QStringList names {location.drive.mountPoint};
        for (const host::Name &name : entry.found.names)
            names << host::shownName(name);
        folder = QFileInfo(names.join(u'/')).canonicalFilePath();
        staged = std::make_unique<host::StagedReplacement>(
            entry, std::make_shared<host::FileFaults>());
    } catch (const host::Failure &) {
        return;
    }
    const host::Drive *drive = driveOf(drivePath);
    FUZZ_CHECK(
        drive && isAtOrBelow(folder, canonicalRoot(*drive)), drivePath << "staged in" << folder);
    staged.reset();
    FUZZ_CHECK(hiddenFiles().isEmpty(), drivePath << "left" << hiddenFiles());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::silenceQt();
    static Fixture instance;
    if (!instance.base.isValid())
        qFatal("no temporary folder");
    build(instance);
    fixture = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (text.startsWith(u'@'))
        text.replace(0, 1, fixture->basePath);
    checkExisting(text);
    checkFound(text);
    checkForWriting(text);
    const QString onDrive = fixture->paths.driveFormOf(text);
    checkExisting(
        onDrive.isEmpty() ? fixture->paths.drivePath(text, QStringLiteral("d:")) : onDrive);
    return 0;
}
