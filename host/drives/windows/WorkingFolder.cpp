#include "host/drives/WorkingFolder.h"

#include <windows.h>

namespace host {

// The root of the drive that holds Windows itself ("C:\" of "C:\Windows"), which no one ejects.
void moveWorkingFolderOffMedia()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length < 3 || length >= MAX_PATH || folder[1] != L':')
        return;
    folder[3] = L'\0';
    SetCurrentDirectoryW(folder);
}

} // namespace host
