#pragma once

#include "host/Host.h"
#include "host/PlatformFiles.h"

namespace host {

// Copying and writing over the platform seam; each throws Failure.

// The entry at `names` to write a file to; a folder there fails with NotRegularFile.
std::unique_ptr<FolderEntry> writableEntry(OpenedDrive &root, const PathNames &names);

// A complete copy of `source`, flushed to the medium beside `destination`, which it replaces
// on commit(). Copying a file onto itself (the very file, not a link to it) stages nothing and
// changes nothing: replacing it would only part it from its other names.
std::unique_ptr<PendingFile> stageCopy(InputFile &source, FolderEntry &destination);

// A staged file that replaces its entry on commit(), once.
std::unique_ptr<PendingFile> pendingFile(std::unique_ptr<StagedFile> staged);

} // namespace host
