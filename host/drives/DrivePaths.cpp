/*
 * Splits path texts into a drive and plain names, and joins such names back into paths. The
 * splitting happens in pathNames, for typed paths as for mount points; namesBelowRoot then refuses
 * a NUL and converts each name. Writing goes through locate, which throws when no listed drive
 * matches, while locateForReading tries a network share first and falls back to it. Only existing
 * opens the drive, to resolve the names there.
 */
#include "host/drives/DrivePaths.h"

#include "host/Failure.h"

#include <algorithm>

namespace host {

bool startsWithDrive(QStringView text)
{
    // The size test comes first because the indexing after it needs two characters.
    return text.size() >= 2 && text[1] == u':' && text[0].isLetter() && text[0].unicode() < 0x80;
}

QStringList pathNames(QStringView text, QStringView separators)
{
    QStringList names;
    qsizetype start = 0;
    // Runs up to the text's size, so that its end closes the last name as a separator would.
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

QString drivePathOf(QChar letter, const QStringList &names)
{
    return QString(letter) + QLatin1String(":\\") + names.join(u'\\');
}

ClosestDrive closestDrive(const QList<Drive> &drives, const QStringList &names,
    const std::function<std::optional<QStringList>(const Drive &)> &mountNames,
    Qt::CaseSensitivity sensitivity)
{
    ClosestDrive closest;
    for (const Drive &candidate : drives) {
        const std::optional<QStringList> mount = mountNames(candidate);
        // The first match counts even at depth 0, as a mount at "/" has no names; after it only a
        // deeper one wins, so a tie keeps the earlier drive. The last test keeps std::equal from
        // reading past the end of `names`.
        if (!mount || (closest.drive && mount->size() <= closest.depth)
            || mount->size() > names.size())
            continue;
        const bool holds = std::equal(mount->cbegin(), mount->cend(), names.cbegin(),
            [&](const QString &a, const QString &b) {
                return sensitivity == Qt::CaseSensitive ? a == b
                                                        : matchesIgnoringCase(nameOf(a), nameOf(b));
            });
        // Points into `drives`, so the result holds only while that list stays unchanged.
        if (holds)
            closest = {&candidate, mount->size()};
    }
    return closest;
}

namespace {

// The names that the text after a drive's root gives, below that root.
PathNames namesBelowRoot(QStringView text)
{
    PathNames names;
    for (const QString &name : pathNames(text, DriveSeparators)) {
        // A NUL would end the name early at the system's interface and name another file.
        if (name.contains(QChar(0)))
            throw Failure::noSuchFile();
        names << nameOf(name);
    }
    return names;
}

} // namespace

const Drive *DrivePaths::withLetter(QChar letter) const
{
    // Listed letters are lower case, so only the argument is folded.
    const auto drive = std::find_if(known.cbegin(), known.cend(),
        [letter = letter.toLower()](const Drive &d) { return d.letter == letter; });
    return drive == known.cend() ? nullptr : &*drive;
}

DrivePaths::Location DrivePaths::locate(const QString &drivePath) const
{
    const Drive *drive = startsWithDrive(drivePath) ? withLetter(drivePath[0]) : nullptr;
    if (!drive)
        throw Failure::noSuchFile();
    // Skips "e:"; a slash after it yields an empty name, which is dropped, so "e:x" and "e:\x" are
    // the same place.
    return {*drive, namesBelowRoot(QStringView(drivePath).mid(2))};
}

QString DrivePaths::drivePath(const QString &text, const QString &drive) const
{
    // A network path names no drive and stays as typed, as a drive-form path does.
    if (text.isEmpty() || startsWithDrive(text) || startsWithServer(text))
        return text;
    // A path from the root lies at the drive's root, as Windows reads "\pics\x.ico" and
    // "/pics/x.ico".
    const bool rooted = text.startsWith(u'\\') || text.startsWith(u'/');
    // With "e:" as the drive, "x.ico" and "\x.ico" both become "e:\x.ico".
    return drive + (rooted ? QString() : QStringLiteral("\\")) + text;
}

DrivePaths::Location DrivePaths::locateForReading(const QString &path) const
{
    const std::optional<Share> share = shareOf(path);
    if (!share)
        return locate(path);
    return {share->drive, namesBelowRoot(share->below)};
}

QString DrivePaths::existing(const QString &drivePath) const
{
    const Location location = locate(drivePath);
    const PathNames resolved = openDrive(location.drive)->resolve(location.names);
    QString path = location.drive.mountPoint;
    if (resolved.isEmpty())
        return path;
    // A mount point such as "/" already ends in a slash; a second one would give "//pics".
    if (!path.endsWith(u'/') && !path.endsWith(u'\\'))
        path += u'/';
    QStringList shown;
    for (const Name &name : resolved)
        shown << shownName(name);
    return path + shown.join(u'/');
}

} // namespace host
