#include "host/DrivePaths.h"

namespace host {

namespace {

bool sameNames(const PathNames &names, const PathNames &prefix)
{
    if (names.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (names[i].compare(prefix[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

bool isNativePath(QStringView text)
{
    return startsWithDrive(text);
}

// A Windows path is a drive-form path already, and stays as typed. Only where a drive's root
// is a folder of another drive (a drive letter given to a folder) does a path below that
// folder name the drive it lies on. A UNC path names no drive and stays as typed too.
QString DrivePaths::drivePath(const QString &text, const QString &drive) const
{
    if (text.isEmpty() || text.startsWith(QLatin1String("\\\\"))
        || text.startsWith(QLatin1String("//")))
        return text;
    if (!startsWithDrive(text)) {
        const bool rooted = text.startsWith(u'\\') || text.startsWith(u'/');
        return drive + (rooted ? QString() : QStringLiteral("\\")) + text;
    }
    const PathNames names = pathNames(QStringView(text).mid(2), DriveSeparators);
    const Drive *holder = nullptr;
    PathNames holderRoot;
    for (const Drive &candidate : known) {
        if (!startsWithDrive(candidate.mountPoint)
            || candidate.mountPoint[0].toLower() != text[0].toLower())
            continue;
        const PathNames root = pathNames(QStringView(candidate.mountPoint).mid(2), DriveSeparators);
        if ((!holder || root.size() > holderRoot.size()) && sameNames(names, root)) {
            holder = &candidate;
            holderRoot = root;
        }
    }
    if (!holder || holderRoot.isEmpty())
        return text;
    return drivePathOf(holder->letter, names.mid(holderRoot.size()));
}

} // namespace host
