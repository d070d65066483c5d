#pragma once

#include "host/Host.h"
#include "host/drives/DrivePaths.h"

namespace host {

// The platform's common Open dialog, with the OFN_* flags given their meaning there. File
// names cross it in drive form. Each platform implements it in its own folder.
void showOpenDialog(OpenDialog &dialog, const DrivePaths &paths);

} // namespace host
