#pragma once

#include "host/drives/DrivePaths.h"

#include <QString>

namespace host {

// What keeps a file from being chosen where the Open dialog refuses read-only files.
enum class Protection {
    None,
    ReadOnlyFile, // the file itself is marked read-only
    WriteProtectedFolder, // its folder, or the whole medium, cannot be written
};

// The protection of the file at a platform path, by its marks rather than by the caller's
// rights, which for an administrator would overrule every mark.
Protection protectionOf(const QString &path);

// The platform path of the existing file or folder a drive-form path names, through the
// names as written: each is spelled as on the drive, and a link stays a link rather than
// becoming its target's path, so the dialog shows and returns the link the user named.
// Throws Failure where DrivePaths::existing does: nothing there, or a link leading off the
// drive.
QString namedPath(const DrivePaths &paths, const QString &drivePath);

} // namespace host
