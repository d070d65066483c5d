#include "host/drives/DrivePaths.h"

#include "host/Failure.h"

#include <QStringBuilder>

namespace host {

namespace {

// Where the name that starts at `from` ends: at the next separator, or at the end of the text.
qsizetype nameEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && !DriveSeparators.contains(text[from]))
        ++from;
    return from;
}

// Whether "\\<server>\<first>..." leads into the system's device namespaces: "\\.\" always
// ("\\.\COM2", "\\.\c:"), "\\?\" but for a drive or "UNC" after it (the paths taken as they
// stand, "\\?\c:\x.ico").
bool intoDevices(QStringView server, QStringView first)
{
    if (server == u".")
        return true;
    return server == u"?" && !(first.size() == 2 && startsWithDrive(first))
        && first.compare(u"UNC", Qt::CaseInsensitive) != 0;
}

} // namespace

bool DrivePaths::startsWithServer(QStringView text)
{
    return text.startsWith(u"\\\\") || text.startsWith(u"//");
}

// "\\server\share\names": a server and a share, each a name of its own. "\\.\" and "\\?\" name
// the system's devices and namespaces, never a share: a device there is refused as a device's
// name on a drive is ("c:\con"), for the same reason, before anything is opened. Neither name
// is "." or "..", and a NUL would end either early at the system's interface.
std::optional<DrivePaths::Share> DrivePaths::shareOf(QStringView path)
{
    if (!startsWithServer(path))
        return std::nullopt;
    const qsizetype serverEnd = nameEnd(path, 2);
    if (serverEnd == path.size())
        return std::nullopt;
    const qsizetype shareEnd = nameEnd(path, serverEnd + 1);
    const QStringView server = path.sliced(2, serverEnd - 2);
    const QStringView share = path.sliced(serverEnd + 1, shareEnd - serverEnd - 1);
    if (intoDevices(server, share))
        throw Failure(QString::fromLatin1(NotRegularFile));

    const auto isName = [](QStringView name) {
        return !name.isEmpty() && name != u"." && name != u".." && name != u"?"
            && !name.contains(QChar(0));
    };
    if (!isName(server) || !isName(share))
        return std::nullopt;
    Drive root;
    root.mountPoint = u"\\\\" % server % u'\\' % share % u'\\';
    return Share {root, path.sliced(shareEnd)};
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
