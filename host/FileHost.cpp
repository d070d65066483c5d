/*
 * Passes each file call of the host on to `files` and hands its result back unaltered. Nothing is
 * caught here, so a Failure thrown below reaches the caller. Only a change of the drive list does
 * more: it is also announced by signal.
 */
#include "host/FileHost.h"

namespace host {

void FileHost::setDrives(QList<Drive> drives)
{
    files.setDrives(std::move(drives));
    // Emitted after `files` has taken the new list, so a directly connected slot finds it already
    // in place.
    Q_EMIT drivesChanged();
}

std::unique_ptr<TextReader> FileHost::openForReading(const QString &path)
{
    return files.openForReading(path);
}

std::unique_ptr<TextWriter> FileHost::openForWriting(const QString &path)
{
    return files.openForWriting(path);
}

std::unique_ptr<PendingFile> FileHost::copyFile(const QString &source, const QString &destination)
{
    return files.copyFile(source, destination);
}

void FileHost::deleteFile(const QString &path)
{
    files.deleteFile(path);
}

std::unique_ptr<HeldFile> FileHost::findFile(const QString &path)
{
    return files.findFile(path);
}

QString FileHost::drivePath(const QString &text, const QString &drive) const
{
    return files.drivePath(text, drive);
}

QString FileHost::fromNativePath(const QString &text)
{
    return files.fromNativePath(text);
}

QImage FileHost::loadPicture(const QString &path)
{
    return files.loadPicture(path);
}

std::optional<Drive> FileHost::medium(const QString &driveEntry) const
{
    return files.medium(driveEntry);
}

} // namespace host
