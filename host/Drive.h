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
    // The mounted file system's device, as stat() gives it for the root folder; 0 where
    // unknown. Another device at the same place is another medium.
    quint64 device = 0;

    bool operator==(const Drive &) const = default;
};

// Whether two drives are the same medium: the same device at the same place, whatever their
// letters and labels.
bool sameMedium(const Drive &a, const Drive &b);

// "e: [TARNSTICK]", or "c:" for a drive without a label.
QString DriveEntry(const Drive &drive);

} // namespace host
