#pragma once

#include <QList>
#include <QString>

namespace host {

// One drive as the program shows it: a letter, an optional label, and where its files are.
struct Drive
{
    QChar letter; // lower case
    QString label; // volume label or share name; may be empty
    QString mountPoint; // the platform's own path of the drive's root folder
    // The mounted file system's device, as stat() gives it for the root folder (on Windows the
    // volume's serial number); 0 where unknown, also while a slow medium has not told it yet.
    // Another device at the same place is another medium.
    quint64 device = 0;

    bool operator==(const Drive &) const = default;
};

// Whether two drives are the same medium: the same device at the same place, whatever their
// letters and labels. A device not known matches any: a medium that tells it only once it has
// been listed is the same medium afterwards.
bool sameMedium(const Drive &a, const Drive &b);

// "e: [TARNSTICK]", or "c:" for a drive without a label.
QString DriveEntry(const Drive &drive);

} // namespace host
