#pragma once

#include "host/files/FileSeam.h"

namespace host {

// What the Linux file code offers the rest of the Linux host beyond the platform seam.

// What separates names in a platform path.
inline constexpr QStringView NativeSeparators = u"/";

// `names` below `drive`'s root as the drive spells them, each looked up as OpenedDrive looks
// names up, beneath the root opened here, in the folder the names before it lead to (links
// followed there). A link among them stays itself rather than becoming its target's names, so
// the Open dialog shows and returns the link the user named; the last name stays as given
// where it is missing. Throws Failure where a name before the last leads to no folder on the
// drive. A call on the medium: made on its worker (DriveFiles::lookAt).
PathNames spelledAsNamed(const Drive &drive, const PathNames &names);

// How many lookups beneath a drive's root the kernel's own resolution (openat2) has served in
// this process; the walk served the others. Tests tell by it which of the two served.
quint64 kernelLookups();

} // namespace host
