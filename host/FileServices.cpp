/*
 * Runs file reads, writes, copies and deletions as operations over drives opened on demand. A
 * service first makes a Call, then has locate() turn its path into an open root and names, and
 * works beneath that root. The outermost begin copies the drive list and its matching end drops
 * the copy and the opened roots, so nested calls share both while setDrives() may change the
 * current list.
 */
#include "host/FileServices.h"

#include "host/FileOps.h"
#include "host/Pictures.h"
#include "host/TextFiles.h"
#include "host/WorkerFiles.h"

#include <algorithm>

namespace host {

// One service call: an operation of its own, or a part of the one under way.
class FileServices::Call
{
public:
    explicit Call(FileServices &files)
        : files(files)
    {
        files.beginOperation();
    }
    ~Call() { files.endOperation(); }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

private:
    FileServices &files;
};

// The root belongs to `opened`, so a Located is valid only until the outermost operation ends.
struct FileServices::Located
{
    OpenedDrive &root;
    PathNames names;
};

FileServices::FileServices() = default;
FileServices::~FileServices() = default;

void FileServices::setDrives(QList<Drive> drives)
{
    paths.setDrives(std::move(drives));
    // `drives` has been moved from by now, so the workers get the list that `paths` holds.
    workers.keepOnly(paths.drives());
}

void FileServices::beginOperation()
{
    if (operations++ == 0)
        operationPaths = paths;
}

void FileServices::endOperation()
{
    if (--operations == 0) {
        opened.clear();
        operationPaths = {};
    }
}

FileServices::Located FileServices::locate(const QString &path)
{
    DrivePaths::Location location = operationPaths.locate(path);
    // The drive list changes whenever a medium comes or goes, also while a question of the
    // operation is open: a letter that has meanwhile gone, or come back for another medium,
    // must not lead the operation's next step onto that medium.
    const auto now = std::find_if(paths.drives().cbegin(), paths.drives().cend(),
        [&](const Drive &drive) { return drive.letter == location.drive.letter; });
    if (now == paths.drives().cend() || !sameMedium(*now, location.drive))
        throw Failure(QString::fromLatin1(MediumGone));
    // A null slot means not opened yet; when opening throws, it stays null and a later call tries
    // again.
    std::unique_ptr<OpenedDrive> &root = opened[location.drive.letter];
    if (!root)
        root = openDriveOn(workers.of(location.drive), location.drive);
    return {*root, std::move(location.names)};
}

std::unique_ptr<TextReader> FileServices::openForReading(const QString &path)
{
    const Call call(*this);
    const Located file = locate(path);
    return textReader(file.root.openFile(file.names));
}

std::unique_ptr<TextWriter> FileServices::openForWriting(const QString &path)
{
    const Call call(*this);
    const Located file = locate(path);
    return textWriter(writableEntry(file.root, file.names));
}

std::unique_ptr<PendingFile> FileServices::copyFile(
    const QString &source, const QString &destination)
{
    const Call call(*this);
    const Located from = locate(source);
    const std::unique_ptr<InputFile> input = from.root.openFile(from.names);
    // `from` stays valid if this adds a drive to `opened`, as it refers to the root object, not to
    // its slot.
    const Located to = locate(destination);
    return stageCopy(*input, *writableEntry(to.root, to.names));
}

void FileServices::deleteFile(const QString &path)
{
    const Call call(*this);
    const Located file = locate(path);
    file.root.entry(file.names)->removeEverySpelling();
}

QString FileServices::resolvedPath(const QString &path)
{
    const Call call(*this);
    const Located file = locate(path);
    // locate() has thrown for a path without a drive, so path[0] exists here; "E:\x.ico" comes
    // back with a small e.
    return drivePathOf(path[0].toLower(), file.root.resolve(file.names));
}

QString FileServices::drivePath(const QString &text, const QString &drive) const
{
    return paths.drivePath(text, drive);
}

QString FileServices::fromNativePath(const QString &text) const
{
    return isNativePath(text) ? paths.drivePath(text, QString()) : text;
}

std::optional<Drive> FileServices::medium(const QString &driveEntry) const
{
    for (const Drive &drive : paths.drives()) {
        // Only letter and colon count, so "e:" and "e: [TARNSTICK]" find the same drive whatever
        // its label is now.
        if (DriveEntry(drive).left(2) == driveEntry.left(2))
            return drive;
    }
    return std::nullopt;
}

QImage FileServices::loadPicture(const QString &path)
{
    // Answered before locate(), which throws for an empty path.
    if (path.isEmpty())
        return {};
    const Call call(*this);
    const Located file = locate(path);
    return loadPictureFrom(*file.root.openFile(file.names));
}

} // namespace host
