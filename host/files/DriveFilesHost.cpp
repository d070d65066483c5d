/*
 * Passes each file call of Host to the file services unchanged, so that results, ownership and
 * thrown failures reach the caller as the services give them; setDrives alone adds a step, a
 * signal.
 */
#include "host/files/DriveFilesHost.h"

namespace host {

void DriveFilesHost::setDrives(QList<Drive> drives)
{
    // The services take the list before the signal goes out, so a directly connected slot that
    // asks about a path or the drives already meets the new ones.
    files.setDrives(std::move(drives));
    Q_EMIT drivesChanged();
}

std::unique_ptr<TextReader> DriveFilesHost::openForReading(const QString &path)
{
    return files.openForReading(path);
}

void DriveFilesHost::readAhead(const QString &path)
{
    files.readAhead(path);
}

std::unique_ptr<TextWriter> DriveFilesHost::openForWriting(const QString &path)
{
    return files.openForWriting(path);
}

std::unique_ptr<PendingReplacement> DriveFilesHost::copyFile(
    const QString &source, const QString &destination)
{
    return files.copyFile(source, destination);
}

void DriveFilesHost::deleteFile(const QString &path)
{
    files.deleteFile(path);
}

std::unique_ptr<FoundEntry> DriveFilesHost::findFile(const QString &path)
{
    return files.findFile(path);
}

QString DriveFilesHost::drivePath(const QString &text, const QString &drive) const
{
    return files.drivePath(text, drive);
}

QString DriveFilesHost::fromNativePath(const QString &text)
{
    return files.fromNativePath(text);
}

QImage DriveFilesHost::loadPicture(const QString &path)
{
    return files.loadPicture(path);
}

std::optional<Drive> DriveFilesHost::medium(const QString &driveEntry) const
{
    return files.medium(driveEntry);
}

} // namespace host
