#include "host/DrivePaths.h"

namespace host {

QString DrivePaths::drivePath(const QString &text, const QString &drive) const
{
    // A UNC path names no drive and stays as typed, as a drive-form path does.
    if (text.isEmpty() || startsWithDrive(text) || text.startsWith(QLatin1String("\\\\"))
        || text.startsWith(QLatin1String("//")))
        return text;
    const bool rooted = text.startsWith(u'\\') || text.startsWith(u'/');
    return drive + (rooted ? QString() : QStringLiteral("\\")) + text;
}

// A Windows path is a drive-form path already. Only where a drive's root is a folder of
// another drive (a drive letter given to a folder) does a path below that folder name the
// drive it lies on.
QString DrivePaths::driveFormOf(const QString &text) const
{
    if (!startsWithDrive(text))
        return {};
    const QStringList names = pathNames(QStringView(text).mid(2), DriveSeparators);
    const ClosestDrive holder = closestDrive(
        known, names,
        [&](const Drive &drive) -> std::optional<QStringList> {
            if (!startsWithDrive(drive.mountPoint)
                || drive.mountPoint[0].toLower() != text[0].toLower())
                return std::nullopt;
            return pathNames(QStringView(drive.mountPoint).mid(2), DriveSeparators);
        },
        Qt::CaseInsensitive);
    if (!holder.drive || holder.depth == 0)
        return {};
    return drivePathOf(holder.drive->letter, names.mid(holder.depth));
}

} // namespace host
