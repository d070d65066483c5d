#include "host/linux/OpenDialogSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace host {

namespace {

constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// Follows links, so a link is judged by its target. Mode 0444 counts as marked, 0464 does not, as
// one write bit is enough; a failed stat() counts as unmarked.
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

// The path of the entry in `folder` that `name` means, as drive paths match names: the name
// itself where it is there, else the first entry in byte order that matches it in any case.
QString entryIn(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(name));
    if (exact.exists() || exact.isSymLink())
        return exact.filePath();
    const QString wanted = name.toLower();
    QByteArray best;
    const QStringList entries
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QByteArray bytes = QFile::encodeName(entry);
        if ((best.isEmpty() || bytes < best) && entry.toLower() == wanted)
            best = bytes;
    }
    return dir.filePath(best.isEmpty() ? name : QFile::decodeName(best));
}

} // namespace

QString namedPath(const DrivePaths &paths, const QString &drivePath)
{
    // Fails unless the path leads to something on its drive.
    paths.existing(drivePath);
    const DrivePaths::Location location = paths.locate(drivePath);
    QString path = location.drive.mountPoint;
    for (const QString &name : location.names)
        path = entryIn(path, name);
    return path;
}

Protection protectionOf(const QString &path)
{
    if (markedReadOnly(path))
        return Protection::ReadOnlyFile;
    // For a link, this checks the target's medium but the folder holding the link itself.
    if (onReadOnlyMedium(path) || markedReadOnly(QFileInfo(path).absolutePath()))
        return Protection::WriteProtectedFolder;
    return Protection::None;
}

} // namespace host
