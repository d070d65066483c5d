#include "host/files/DriveFiles.h"

#include "host/files/Entry.h"
#include "host/files/Pictures.h"
#include "host/files/TextFiles.h"
#include "host/files/WorkerSeam.h"

namespace host {

struct DriveFiles::Located
{
    Drive drive;
    OpenedDrive &root;
    std::shared_ptr<Listings> listings;
    PathNames names;
};

struct DriveFiles::ReadAhead
{
    QString path;
    DrivePaths::Location location;
    std::shared_ptr<Listings> listings;
    FileOpenedAhead opening;
};

class DriveFiles::FoundOnDrive : public FoundEntry
{
public:
    FoundOnDrive(const DriveFiles &files, Drive drive, Entry entry)
        : files(files)
        , drive(std::move(drive))
        , entry(std::move(entry))
    { }

    QString drivePath() const override
    {
        QStringList names;
        for (const Name &name : entry.found.names)
            names << shownName(name);
        names << shownName(entry.name);
        return drivePathOf(drive.letter, names);
    }

    void remove() override
    {
        files.checkStillThere(drive);
        removeEntry(entry);
    }

private:
    const DriveFiles &files;
    Drive drive; // as the operation that found it began
    Entry entry;
};

DriveFiles::DriveFiles() = default;
DriveFiles::~DriveFiles() = default;

void DriveFiles::setDrives(QList<Drive> drives)
{
    paths.setDrives(std::move(drives));
    workers.keepOnly(paths.drives());
}

void DriveFiles::beginHold()
{
    if (holds++ == 0)
        operationPaths = paths;
}

void DriveFiles::endHold()
{
    if (--holds == 0) {
        opened.clear();
        operationPaths = {};
        ahead.reset();
    }
}

// The drive list changes whenever a medium comes or goes, also while a question of the
// operation is open: a letter that has meanwhile gone, or come back for another medium, must
// not lead the operation's next step onto that medium.
void DriveFiles::checkStillThere(const Drive &drive) const
{
    const Drive *now = paths.withLetter(drive.letter);
    if (!now || !sameMedium(*now, drive))
        throw Failure(QString::fromLatin1(MediumGone));
}

DriveFiles::Located DriveFiles::locate(const QString &path)
{
    return rootOf(operationPaths.locate(path));
}

DriveFiles::Located DriveFiles::locateForReading(const QString &path)
{
    return rootOf(operationPaths.locateForReading(path));
}

DriveFiles::Located DriveFiles::rootOf(DrivePaths::Location location)
{
    // A network share has no letter that could have come to mean another medium.
    if (!location.drive.letter.isNull())
        checkStillThere(location.drive);
    Opened &drive = opened[{location.drive.letter, location.drive.mountPoint}];
    if (!drive.root) {
        drive.listings = std::make_shared<Listings>();
        drive.root = openDriveOn(workers.of(location.drive), location.drive, drive.listings, armed);
    }
    return {location.drive, *drive.root, drive.listings, std::move(location.names)};
}

std::unique_ptr<TextReader> DriveFiles::openForReading(const QString &path)
{
    const DriveHold<DriveFiles> call(*this);
    DrivePaths::Location location = operationPaths.locateForReading(path);
    if (std::unique_ptr<InputFile> early = takeReadAhead(path, location))
        return textReader(std::move(early));
    const Located file = rootOf(std::move(location));
    return textReader(file.root.openFile(file.names));
}

// The program's first load is opened while its window is built. A path that does not locate
// is left for the reading to fail on.
void DriveFiles::readAhead(const QString &path)
{
    ahead.reset();
    std::optional<DrivePaths::Location> location;
    skipOnFailure([&] { location = paths.locateForReading(path); });
    if (!location)
        return;
    auto listings = std::make_shared<Listings>();
    FileOpenedAhead opening(
        workers.of(location->drive), location->drive, listings, location->names, armed);
    ahead = std::make_unique<ReadAhead>(
        ReadAhead {path, *std::move(location), std::move(listings), std::move(opening)});
}

// What readAhead() opened, where this reading, the first call of its operation, is for the
// same file on the same medium; else none, and what was opened ahead is let go.
std::unique_ptr<InputFile> DriveFiles::takeReadAhead(
    const QString &path, const DrivePaths::Location &location)
{
    const std::unique_ptr<ReadAhead> early = std::move(ahead);
    if (!early || early->path != path || !opened.empty() || early->location.drive != location.drive
        || early->location.names != location.names)
        return nullptr;
    if (!location.drive.letter.isNull())
        checkStillThere(location.drive);
    FileOpenedAhead::Opened found = early->opening.take();
    Opened &drive = opened[{location.drive.letter, location.drive.mountPoint}];
    drive.root = std::move(found.root);
    drive.listings = early->listings;
    if (found.failure)
        std::rethrow_exception(found.failure);
    return std::move(found.file);
}

std::unique_ptr<TextWriter> DriveFiles::openForWriting(const QString &path)
{
    const DriveHold<DriveFiles> call(*this);
    const Located file = locate(path);
    return textWriter(writableEntry(file.root, file.listings, file.names), armed);
}

std::unique_ptr<PendingReplacement> DriveFiles::copyFile(
    const QString &source, const QString &destination)
{
    const DriveHold<DriveFiles> call(*this);
    const Located from = locateForReading(source);
    const std::unique_ptr<InputFile> input = from.root.openFile(from.names);
    const Located to = locate(destination);
    return stageCopy(*input, writableEntry(to.root, to.listings, to.names), armed);
}

void DriveFiles::deleteFile(const QString &path)
{
    const DriveHold<DriveFiles> call(*this);
    const Located file = locate(path);
    removeEverySpelling(entryAt(file.root, file.listings, file.names));
}

std::unique_ptr<FoundEntry> DriveFiles::findFile(const QString &path)
{
    const DriveHold<DriveFiles> call(*this);
    const Located file = locate(path);
    return std::make_unique<FoundOnDrive>(
        *this, file.drive, entryAt(file.root, file.listings, file.names));
}

QString DriveFiles::drivePath(const QString &text, const QString &drive) const
{
    return paths.drivePath(text, drive);
}

QString DriveFiles::fromNativePath(const QString &text)
{
    QString named = paths.driveFormOf(text);
    if (named.isEmpty())
        return text;
    // Only a path that leads to something on its drive is that drive's: any other stays as
    // typed, as Windows would read it on the medium.
    try {
        const DriveHold<DriveFiles> call(*this);
        const Located entry = locate(named);
        entry.root.resolve(entry.names);
    } catch (const Failure &) {
        return text;
    }
    return named;
}

std::optional<Drive> DriveFiles::medium(const QString &driveEntry) const
{
    if (const Drive *drive
        = startsWithDrive(driveEntry) ? paths.withLetter(driveEntry[0]) : nullptr)
        return *drive;
    return std::nullopt;
}

QString DriveFiles::lookAt(
    const QString &drivePath, std::function<QString(const DrivePaths &)> look)
{
    const Drive drive = paths.locateForReading(drivePath).drive;
    return workers.of(drive)->call([now = paths, look = std::move(look)] { return look(now); });
}

QImage DriveFiles::loadPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    const DriveHold<DriveFiles> call(*this);
    const Located file = locateForReading(path);
    return loadPictureFrom(*file.root.openFile(file.names));
}

} // namespace host
