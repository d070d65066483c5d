#pragma once

namespace host {

// Moves the process's working folder to one that no medium holds, the system's own root, so
// that the program never keeps a medium busy: Eject and "Safely remove" work while it runs.
// Where that cannot be done the working folder stays where it was. Each platform implements
// it in its own folder.
void moveWorkingFolderOffMedia();

} // namespace host
