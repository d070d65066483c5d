#pragma once

#include "host/DrivePaths.h"
#include "host/Host.h"

namespace host {

// The common Open dialog over Qt's own file dialog, with the OFN_* flags given their
// meaning on this platform. File names cross it in drive form.
void showOpenDialog(OpenDialog &dialog, const DrivePaths &paths);

} // namespace host
