#include "host/FileServices.h"

#include "host/FileOps.h"
#include "host/Pictures.h"
#include "host/TextFiles.h"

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
}

void FileServices::beginOperation()
{
    ++operations;
}

void FileServices::endOperation()
{
    if (--operations == 0)
        opened.clear();
}

FileServices::Located FileServices::locate(const QString &path)
{
    DrivePaths::Location location = paths.locate(path);
    OpenedRoot &root = opened[location.drive.letter];
    // A drive that changed within the operation is opened anew; drive changes wait for
    // operations to end, so this is only a test's drive list changing.
    if (!root.root || !(root.drive == location.drive)) {
        root.root = openDrive(location.drive);
        root.drive = location.drive;
    }
    return {*root.root, std::move(location.names)};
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
    return drivePathOf(path[0].toLower(), file.root.resolve(file.names));
}

QString FileServices::drivePath(const QString &text, const QString &drive) const
{
    return paths.drivePath(text, drive);
}

QString FileServices::fromNativePath(const QString &text) const
{
    // On Linux a path from the root or home; on Windows one with its drive.
    if (text.startsWith(u'/') || text.startsWith(u'~') || startsWithDrive(text))
        return paths.drivePath(text, QString());
    return text;
}

QString FileServices::medium(const QString &driveEntry) const
{
    for (const Drive &drive : paths.drives()) {
        if (DriveEntry(drive).left(2) == driveEntry.left(2))
            return QString::number(drive.device) + u' ' + drive.mountPoint;
    }
    return {};
}

QImage FileServices::loadPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    const Call call(*this);
    const Located file = locate(path);
    return loadPictureFrom(*file.root.openFile(file.names));
}

} // namespace host
