/*
 * Turns drive-form text into a drive and a list of names, and names back into text or a platform
 * path. locate() finds the drive and normalises the rest as text alone with pathNames(); the drive
 * itself is first opened in existing(), which resolves those names beneath its root.
 */
#include "host/DrivePaths.h"

#include "host/Failure.h"

#include <algorithm>

namespace host {

bool startsWithDrive(QStringView text)
{
    return text.size() >= 2 && text[1] == u':' && text[0].isLetter() && text[0].unicode() < 0x80;
}

PathNames pathNames(QStringView text, QStringView separators)
{
    PathNames names;
    qsizetype start = 0;
    // Runs one step past the last character so that the final name is taken too: "\a\..\b" adds a,
    // drops it at "..", and ends with b alone.
    for (qsizetype end = 0; end <= text.size(); ++end) {
        if (end < text.size() && !separators.contains(text[end]))
            continue;
        const QStringView name = text.sliced(start, end - start);
        start = end + 1;
        if (name.isEmpty() || name == u".")
            continue;
        if (name == u"..") {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names << name.toString();
    }
    return names;
}

QString drivePathOf(QChar letter, const PathNames &names)
{
    return QString(letter) + QLatin1String(":\\") + names.join(u'\\');
}

DrivePaths::Location DrivePaths::locate(const QString &drivePath) const
{
    if (!startsWithDrive(drivePath))
        throw Failure::noSuchFile();
    const QChar letter = drivePath[0].toLower();
    const auto drive = std::find_if(
        known.cbegin(), known.cend(), [letter](const Drive &d) { return d.letter == letter; });
    if (drive == known.cend())
        throw Failure::noSuchFile();
    Location location {*drive, pathNames(QStringView(drivePath).mid(2), DriveSeparators)};
    // A NUL would end the name early at the system's interface and name another file.
    if (std::any_of(location.names.cbegin(), location.names.cend(),
            [](const QString &name) { return name.contains(QChar(0)); }))
        throw Failure::noSuchFile();
    return location;
}

QString DrivePaths::existing(const QString &drivePath) const
{
    const Location location = locate(drivePath);
    const PathNames resolved = openDrive(location.drive)->resolve(location.names);
    QString path = location.drive.mountPoint;
    // No names left means the root itself, given exactly as the mount point is written.
    if (resolved.isEmpty())
        return path;
    // A mount point such as "/" already ends in a slash; adding another would give "//x.ico".
    if (!path.endsWith(u'/') && !path.endsWith(u'\\'))
        path += u'/';
    return path + resolved.join(u'/');
}

} // namespace host
