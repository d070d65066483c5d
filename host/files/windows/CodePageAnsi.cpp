#include "host/files/CodePage.h"

#include <windows.h>

namespace host {

// The system's ANSI code page, whatever GetACP() names: Windows-1252 in Western Europe and
// the Americas, another single- or double-byte code page elsewhere, or UTF-8.

QString fromCodePage(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const int size = int(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(
        CP_ACP, 0, bytes.data(), size, reinterpret_cast<wchar_t *>(text.data()), length);
    return text;
}

bool toCodePage(QStringView text, QByteArray &bytes)
{
    bytes.clear();
    if (text.isEmpty())
        return true;
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = int(text.size());
    // No best fit: "ő" must not quietly become "o". UTF-8 takes neither the flag nor the
    // used-default report, and refuses invalid text instead.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *const usedDefaultReport = utf8 ? nullptr : &usedDefault;
    const int length
        = WideCharToMultiByte(CP_ACP, flags, wide, size, nullptr, 0, nullptr, usedDefaultReport);
    if (length <= 0 || usedDefault)
        return false;
    bytes.resize(length);
    WideCharToMultiByte(
        CP_ACP, flags, wide, size, bytes.data(), length, nullptr, usedDefaultReport);
    // Some code pages map several characters to one byte; only a true round trip counts.
    return !usedDefault && fromCodePage(bytes) == text;
}

} // namespace host
