#pragma once

#include <windows.h>

namespace host {

// The error mode for a query of a drive, for as long as it lives on this thread: an empty card
// reader or CD drive answers "not ready" at once instead of asking the user to insert a disk.
class NoCriticalErrorBoxes
{
public:
    NoCriticalErrorBoxes()
    {
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old);
    }
    ~NoCriticalErrorBoxes() { SetThreadErrorMode(old, nullptr); }
    NoCriticalErrorBoxes(const NoCriticalErrorBoxes &) = delete;
    NoCriticalErrorBoxes &operator=(const NoCriticalErrorBoxes &) = delete;

private:
    DWORD old = 0;
};

} // namespace host
