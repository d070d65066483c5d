#include "host/OpenDialogSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace host {

namespace {

constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// A path below a file, so no folder can ever be made there and nothing is read or written.
constexpr char Nowhere[] = "/dev/null";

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

Protection protectionOf(const QString &path)
{
    if (markedReadOnly(path))
        return Protection::ReadOnlyFile;
    if (onReadOnlyMedium(path) || markedReadOnly(QFileInfo(path).absolutePath()))
        return Protection::WriteProtectedFolder;
    return Protection::None;
}

void keepToolkitSettingsAway()
{
    const QString nowhere = QString::fromLatin1(Nowhere);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace host
