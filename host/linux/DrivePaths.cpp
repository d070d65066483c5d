/*
 * Turns a path given as text into its drive form. Text that starts with a drive stays as it is, a
 * native path goes to the drive with the deepest matching mount point, and anything else is put on
 * the drive passed in.
 */
#include "host/DrivePaths.h"

#include "host/linux/PlatformFiles.h"

#include <QDir>

namespace host {

namespace {

// Compares whole names, so "usb" does not match "usb2". The size test comes first because
// std::equal reads as many names as the prefix has.
bool hasPrefix(const QStringList &names, const QStringList &prefix)
{
    return names.size() >= prefix.size()
        && std::equal(prefix.cbegin(), prefix.cend(), names.cbegin());
}

} // namespace

bool isNativePath(QStringView text)
{
    return text.startsWith(u'/') || text == u"~" || text.startsWith(u"~/");
}

QString DrivePaths::drivePath(const QString &text, const QString &drive) const
{
    if (text.isEmpty() || startsWithDrive(text))
        return text;

    if (!isNativePath(text)) {
        const bool rooted = text.startsWith(u'\\');
        return drive + (rooted ? QString() : QStringLiteral("\\")) + text;
    }
    QString native = text;
    if (text.startsWith(u'~')) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        native = home + text.mid(1);
    }

    // The drive whose mount point holds the path most closely.
    const QStringList names = pathNames(native, NativeSeparators);
    const Drive *holder = nullptr;
    // Starts below zero so that a mount point without names, at depth 0, can still win.
    qsizetype depth = -1;
    for (const Drive &candidate : known) {
        const QStringList mountPoint = pathNames(candidate.mountPoint, NativeSeparators);
        if (mountPoint.size() > depth && hasPrefix(names, mountPoint)) {
            holder = &candidate;
            depth = mountPoint.size();
        }
    }
    if (!holder)
        return text;
    return drivePathOf(holder->letter, names.mid(depth));
}

} // namespace host
