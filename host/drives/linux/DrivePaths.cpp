#include "host/drives/DrivePaths.h"

#include "host/files/linux/LinuxFileSeam.h"

#include <QDir>

namespace host {

namespace {

// A platform path: one from the root ("/srv/art/x.ico") or home ("~", "~/x.ico", never
// "~$setup.exe").
bool isNativePath(QStringView text)
{
    return text.startsWith(u'/') || text == u"~" || text.startsWith(u"~/");
}

} // namespace

// Linux mounts a network share as a drive of its own: no path names one otherwise.
std::optional<DrivePaths::Share> DrivePaths::shareOf(QStringView)
{
    return std::nullopt;
}

bool DrivePaths::startsWithServer(QStringView)
{
    return false;
}

QString DrivePaths::driveFormOf(const QString &text) const
{
    if (!isNativePath(text))
        return {};
    QString native = text;
    if (text.startsWith(u'~')) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        native = home + text.mid(1);
    }

    const QStringList names = pathNames(native, NativeSeparators);
    const ClosestDrive holder = closestDrive(
        known, names,
        [](const Drive &drive) { return pathNames(drive.mountPoint, NativeSeparators); },
        Qt::CaseSensitive);
    if (!holder.drive)
        return {};
    return drivePathOf(holder.drive->letter, names.mid(holder.depth));
}

} // namespace host
