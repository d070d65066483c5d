#include "host/FileServices.h"

#include "host/FileOps.h"
#include "host/Pictures.h"
#include "host/TextFiles.h"

namespace host {

std::unique_ptr<TextReader> FileServices::openForReading(const QString &path)
{
    return openTextReader(paths.existing(path));
}

std::unique_ptr<TextWriter> FileServices::openForWriting(const QString &path)
{
    return openTextWriter(paths.forWriting(path));
}

namespace {

class PendingCopy : public PendingFile
{
public:
    PendingCopy(QString source, QString destination)
        : source(std::move(source))
        , destination(std::move(destination))
    { }

    void commit() override { host::copyFile(source, destination); }

private:
    QString source;
    QString destination;
};

} // namespace

std::unique_ptr<PendingFile> FileServices::copyFile(
    const QString &source, const QString &destination)
{
    return std::make_unique<PendingCopy>(paths.existing(source), paths.forWriting(destination));
}

void FileServices::deleteFile(const QString &path)
{
    host::deleteFile(paths.forWriting(path));
}

QString FileServices::resolvedPath(const QString &path)
{
    return paths.drivePath(paths.existing(path), QString());
}

QString FileServices::drivePath(const QString &text, const QString &drive) const
{
    return paths.drivePath(text, drive);
}

QString FileServices::fromNativePath(const QString &text) const
{
    if (text.startsWith(u'/') || text.startsWith(u'~'))
        return paths.drivePath(text, QString());
    return text;
}

QString FileServices::medium(const QString &driveEntry) const
{
    for (const Drive &drive : paths.drives()) {
        if (DriveEntry(drive).left(2) == driveEntry.left(2))
            return drive.mountPoint;
    }
    return {};
}

QImage FileServices::loadPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    return loadPictureFile(paths.existing(path));
}

} // namespace host
