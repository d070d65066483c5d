/*
 * Owns one Win32 handle, with INVALID_HANDLE_VALUE as the empty state, so a second close() does
 * nothing. Copying is forbidden, as two owners would close the same handle.
 */
#pragma once

#include <windows.h>

namespace host {

// A Win32 handle that closes when destroyed.
class Handle
{
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : value(handle)
    { }
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool isValid() const { return value != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return value; }
    // The caller must close the result; the destructor no longer will.
    HANDLE release()
    {
        const HANDLE taken = value;
        value = INVALID_HANDLE_VALUE;
        return taken;
    }
    void reset(HANDLE handle)
    {
        close();
        value = handle;
    }
    void close()
    {
        if (isValid())
            CloseHandle(value);
        value = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE value;
};

} // namespace host
