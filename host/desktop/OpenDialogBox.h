#pragma once

#include "host/Host.h"
#include "host/drives/DrivePaths.h"

#include <functional>

namespace host {

// Runs `look` on the worker of the medium that the drive-form path `drivePath` lies on, with the
// drives as they are now, and gives what it gives: no call on a medium is made on the window's
// thread. Throws what `look` throws, NotAnswering where that medium does not answer, and
// Failure::noSuchFile() for a path on no listed drive. `look` must own what it uses.
using LookAtMedium = std::function<QString(
    const QString &drivePath, const std::function<QString(const DrivePaths &)> &look)>;

// The platform's common Open dialog, with the OFN_* flags given their meaning there. File
// names cross it in drive form. Where the dialog starts is looked at through `lookAt`; where
// that medium does not answer, the dialog starts as it does for an empty name. Each platform
// implements it in its own folder.
void showOpenDialog(OpenDialog &dialog, const DrivePaths &paths, const LookAtMedium &lookAt);

} // namespace host
