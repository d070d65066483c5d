#pragma once

#include "host/drives/Drive.h"
#include "host/files/FileSeam.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace host {

// Drive-form paths ("e:\Icons\Disk.ico") over a given set of drives: where one lies, and the
// drive-form path that a typed platform path names. The one home of "at or below the drive's
// root": a path is only ever split into its drive and names below that drive's root here,
// and only ever resolved beneath the root (FileSeam.h).
class DrivePaths
{
public:
    void setDrives(QList<Drive> drives) { known = std::move(drives); }
    const QList<Drive> &drives() const { return known; }
    // The listed drive of the letter, in either case; none where no drive has it.
    const Drive *withLetter(QChar letter) const;

    // See Host::drivePath.
    QString drivePath(const QString &text, const QString &drive) const;
    // The drive-form path that a platform path names by the listed drives' mount points, the
    // innermost holding it ("/media/stick/x.exe" gives "d:\x.exe" where d: is mounted at
    // /media/stick), whether or not anything is there; empty for a text that is no platform
    // path or lies on no listed drive. The one place where a platform path is read as a drive's:
    // Host::fromNativePath decides when. Each platform implements it in its own folder.
    QString driveFormOf(const QString &text) const;

    struct Location
    {
        // A network share is a drive without a letter, its root the share's.
        Drive drive;
        PathNames names; // below the drive's root, as the text's names encode
    };
    // The listed drive a drive-form path lies on, and its names: where a file is written or
    // deleted. Throws Failure::noSuchFile() for a path without a drive or on a drive not
    // listed.
    Location locate(const QString &drivePath) const;
    // Where a file to read lies: as locate(), or on a network share where the platform has
    // them (shareOf), so that an icon or a program there previews and is copied.
    Location locateForReading(const QString &path) const;

    // The platform path of an existing file or folder, resolved beneath its drive's root at
    // this moment, for a dialog to start in; nothing may be opened by it later. A call on the
    // medium: made on its worker (DriveFiles::lookAt).
    QString existing(const QString &drivePath) const;

private:
    struct Share
    {
        Drive drive;
        QStringView below; // the text after the share's root
    };
    // The network share a path names: on Windows "\\server\share\Icons\x.ico" (either slash);
    // none for any other path, and none on Linux, which mounts shares as drives. A path that
    // starts as one but leads into Windows' device namespaces ("\\.\COM2") throws Failure with
    // NotRegularFile, as a device's name on a drive does. Each platform implements it in its
    // own folder.
    static std::optional<Share> shareOf(QStringView path);
    // Whether the text begins as a network path does, naming no drive: on Windows
    // "\\server\share\x.ico" (either slash); never on Linux. Each platform implements it in
    // its own folder.
    static bool startsWithServer(QStringView text);

    QList<Drive> known;
};

// Whether the text begins with a drive ("e:", either case).
bool startsWithDrive(QStringView text);

// What separates names in a drive-form path: either slash.
inline constexpr QStringView DriveSeparators = u"\\/";

// The names a path's text gives, split at each of `separators`: "." and empty names dropped,
// ".." taking back the name before it, never climbing above where the text starts. After
// "e:" with DriveSeparators, the names below the drive's root.
QStringList pathNames(QStringView text, QStringView separators);

// "e:\Icons\Disk.ico" for the names Icons, Disk.ico on the drive lettered e.
QString drivePathOf(QChar letter, const QStringList &names);

// The drive whose mount point holds a path most closely: of those whose mount point, as names,
// begins the path's `names`, the one with the most (`depth`); none where no mount point does.
// `mountNames` gives a drive's mount point as names, or none where it cannot hold the path;
// names compare as `sensitivity` says, case-insensitively by Windows' rule
// (matchesIgnoringCase).
struct ClosestDrive
{
    const Drive *drive = nullptr;
    qsizetype depth = 0;
};
ClosestDrive closestDrive(const QList<Drive> &drives, const QStringList &names,
    const std::function<std::optional<QStringList>(const Drive &)> &mountNames,
    Qt::CaseSensitivity sensitivity);

} // namespace host
