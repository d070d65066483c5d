#include "host/windows/SystemError.h"

namespace host {

namespace {

// For a code the system has no text for.
constexpr char UnknownError[] = "Error %1";

} // namespace

Failure systemFailure(DWORD error)
{
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
            | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    QString text = QString::fromWCharArray(buffer, int(length)).trimmed();
    LocalFree(buffer);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.isEmpty())
        text = QString::fromLatin1(UnknownError).arg(error);
    return Failure(text);
}

void throwLastError()
{
    throw systemFailure(GetLastError());
}

// On Windows every reason is the system's own, also where no call gave it.
Failure Failure::noSuchFile()
{
    return systemFailure(ERROR_FILE_NOT_FOUND);
}

} // namespace host
