#include "host/DrivePaths.h"

#include "host/linux/PlatformFiles.h"

#include <QDir>

namespace host {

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

    const QStringList names = pathNames(native, NativeSeparators);
    const ClosestDrive holder = closestDrive(
        known, names,
        [](const Drive &drive) { return pathNames(drive.mountPoint, NativeSeparators); },
        Qt::CaseSensitive);
    if (!holder.drive)
        return text;
    return drivePathOf(holder.drive->letter, names.mid(holder.depth));
}

} // namespace host
