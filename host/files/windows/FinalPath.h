#pragma once

#include "host/files/FileSeam.h"

#include <QString>
#include <windows.h>

namespace host {

// The system's own name of where a handle leads, every junction and link on the way
// followed: "\\?\E:\Icons\Disk.ico" on a local drive, "\\?\UNC\server\share\x.ico" on a
// network one.
QString finalName(HANDLE handle);

// The names below a drive's root that `handle` leads to, as the drive spells them, given the
// final name of the root itself (a network share, or a folder given a letter of its own, lie
// elsewhere). Throws LeadsOutside when a junction or link took it off the drive: the test is
// made on the handle that is used, so nothing can be swapped in between.
PathNames namesBeneath(const QString &rootName, HANDLE handle);

} // namespace host
