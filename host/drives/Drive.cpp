/*
 * Compares drives by place and device, and builds their display text.
 */
#include "host/drives/Drive.h"

namespace host {

bool sameMedium(const Drive &a, const Drive &b)
{
    // Not transitive: devices 5 and 7 each match 0 but not each other.
    return a.mountPoint == b.mountPoint && (a.device == b.device || a.device == 0 || b.device == 0);
}

QString DriveEntry(const Drive &drive)
{
    QString entry = QString(drive.letter) + QLatin1Char(':');
    if (!drive.label.isEmpty())
        entry += QLatin1String(" [") + drive.label + QLatin1Char(']');
    return entry;
}

} // namespace host
