/*
 * Turns a drive-form path into a platform path under its drive's mount point and, separately,
 * reads a file's write protection from mode bits and mount flags.
 */
#include "host/desktop/linux/OpenDialogSupport.h"

#include "host/files/linux/LinuxFileSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace host {

namespace {

constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// Mode 0444 has no write bit, so it counts; 0644 keeps the owner's, so it does not. A failed
// stat() gives false.
bool markedReadOnly(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
        && (status.st_mode & AnyWriteBit) == 0;
}

bool onReadOnlyMedium(const QString &path)
{
    struct statvfs volume
    {
    };
    return ::statvfs(QFile::encodeName(path).constData(), &volume) == 0
        && (volume.f_flag & ST_RDONLY) != 0;
}

} // namespace

QString namedPath(const DrivePaths &paths, const QString &drivePath)
{
    // Fails unless the path leads to something on its drive.
    paths.existing(drivePath);
    const DrivePaths::Location location = paths.locate(drivePath);
    QStringList names;
    for (const Name &name : spelledAsNamed(location.drive, location.names))
        names << QFile::decodeName(name);
    return QDir(location.drive.mountPoint).filePath(names.join(u'/'));
}

Protection protectionOf(const QString &path)
{
    if (markedReadOnly(path))
        return Protection::ReadOnlyFile;
    // The file's own mark is tested first, so a 0444 file on a read-only medium is reported as
    // ReadOnlyFile, not as WriteProtectedFolder.
    if (onReadOnlyMedium(path) || markedReadOnly(QFileInfo(path).absolutePath()))
        return Protection::WriteProtectedFolder;
    return Protection::None;
}

} // namespace host
