#pragma once

#include "host/Failure.h"

#include <QString>
#include <windows.h>

namespace host {

// The system's own one-line description of a Win32 error code, in the user's language: its
// line break and closing period dropped, as the C library's texts read on other platforms.
Failure systemFailure(DWORD error);
[[noreturn]] void throwLastError();

// A path as the wide-character Win32 functions take it, with backslashes.
inline std::wstring nativeWide(const QString &path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native.toStdWString();
}

} // namespace host
