#include "host/DrivePaths.h"

#include <QDir>

namespace host {

namespace {

// The names of a platform path, with "." and empty names dropped and ".." taken back, never
// above the system's root.
QStringList nativeNames(const QString &path)
{
    QStringList names;
    for (const QString &name : path.split(u'/')) {
        if (name.isEmpty() || name == u'.')
            continue;
        if (name == QLatin1String("..")) {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names << name;
    }
    return names;
}

bool hasPrefix(const QStringList &names, const QStringList &prefix)
{
    return names.size() >= prefix.size()
        && std::equal(prefix.cbegin(), prefix.cend(), names.cbegin());
}

} // namespace

QString DrivePaths::drivePath(const QString &text, const QString &drive) const
{
    if (text.isEmpty() || startsWithDrive(text))
        return text;

    QString native;
    if (text.startsWith(u'/')) {
        native = text;
    } else if (text == u'~' || text.startsWith(QLatin1String("~/"))) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        native = home + text.mid(1);
    } else {
        const bool rooted = text.startsWith(u'\\');
        return drive + (rooted ? QString() : QStringLiteral("\\")) + text;
    }

    // The drive whose mount point holds the path most closely.
    const QStringList names = nativeNames(native);
    const Drive *holder = nullptr;
    qsizetype depth = -1;
    for (const Drive &candidate : known) {
        const QStringList mountPoint = nativeNames(candidate.mountPoint);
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
