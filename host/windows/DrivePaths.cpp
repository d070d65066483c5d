#include "host/DrivePaths.h"

#include <QStringBuilder>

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

// Where the name starting at `from` ends: at the next separator, or at the end of the text.
qsizetype nameEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && !DriveSeparators.contains(text[from]))
        ++from;
    return from;
}

} // namespace

bool isNativePath(QStringView text)
{
    return startsWithDrive(text);
}

// "\\server\share\names": a server and a share, each a name of its own; "\\.\" and "\\?\"
// name the system's devices and namespaces, never a share, and a share is never "." or "..".
std::optional<DrivePaths::Location> shareLocation(QStringView path)
{
    if (path.size() < 2 || !DriveSeparators.contains(path[0]) || !DriveSeparators.contains(path[1]))
        return std::nullopt;
    const qsizetype serverEnd = nameEnd(path, 2);
    if (serverEnd == path.size())
        return std::nullopt;
    const QStringView server = path.sliced(2, serverEnd - 2);
    const qsizetype shareEnd = nameEnd(path, serverEnd + 1);
    const QStringView name = path.sliced(serverEnd + 1, shareEnd - serverEnd - 1);
    const auto isName = [](QStringView part) {
        return !part.isEmpty() && part != u"." && part != u".." && part != u"?";
    };
    if (!isName(server) || !isName(name))
        return std::nullopt;
    Drive share;
    share.label = name.toString();
    share.mountPoint = QStringLiteral("\\\\") % server % u'\\' % name % u'\\';
    return DrivePaths::Location {share, pathNames(path.sliced(shareEnd), DriveSeparators)};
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
