#pragma once

#include "host/Drive.h"
#include "host/PlatformFiles.h"

#include <QList>
#include <QString>

namespace host {

// Drive-form paths ("e:\Icons\Disk.ico") over a given set of drives: where one lies, and the
// drive-form path that a typed platform path names. The one home of "at or below the drive's
// root": a path is only ever split into its drive and names below that drive's root here,
// and only ever resolved beneath the root (PlatformFiles.h).
class DrivePaths
{
public:
    void setDrives(QList<Drive> drives) { known = std::move(drives); }
    const QList<Drive> &drives() const { return known; }

    // See Host::drivePath. Each platform implements it in its own folder.
    QString drivePath(const QString &text, const QString &drive) const;

    struct Location
    {
        Drive drive;
        PathNames names; // below the drive's root
    };
    // The listed drive a drive-form path lies on, and its names. Throws Failure
    // ("No such file or directory") for a path without a drive or on a drive not listed.
    Location locate(const QString &drivePath) const;

    // The platform path of an existing file or folder, resolved beneath its drive's root at
    // this moment, for a dialog to start in; nothing may be opened by it later.
    QString existing(const QString &drivePath) const;

private:
    QList<Drive> known;
};

// Whether a text typed by the user is a platform path (see Host::fromNativePath): on Linux one
// from the root ("/srv/art/x.ico") or home ("~", "~/x.ico", never "~$setup.exe"); on
// Windows one with its drive. Each platform implements it in its own folder.
bool isNativePath(QStringView text);

// Whether the text begins with a drive ("e:", either case).
bool startsWithDrive(QStringView text);

// What separates names in a drive-form path: either slash.
inline constexpr QStringView DriveSeparators = u"\\/";

// The names a path's text gives, split at each of `separators`: "." and empty names dropped,
// ".." taking back the name before it, never climbing above where the text starts. After
// "e:" with DriveSeparators, the names below the drive's root (see PathNames).
PathNames pathNames(QStringView text, QStringView separators);

// "e:\Icons\Disk.ico" for the names Icons, Disk.ico on the drive lettered e.
QString drivePathOf(QChar letter, const PathNames &names);

} // namespace host
