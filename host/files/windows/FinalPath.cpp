/*
 * Asks the system where an open handle really leads, then cuts the root's final name off the front
 * to leave the names below it.
 */
#include "host/files/windows/FinalPath.h"

#include "host/windows/SystemError.h"

namespace host {

QString finalName(HANDLE handle)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            throwLastError();
        // A length that fits excludes the terminating null; otherwise it is the size needed, so
        // the loop grows the buffer and asks again.
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length + 1);
    }
    // A drive's root loses its final backslash, "\\?\E:\" becoming "\\?\E:", so namesBeneath()
    // finds the separator just past it.
    QString text = QString::fromStdWString(name);
    while (text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return text;
}

PathNames namesBeneath(const QString &rootName, HANDLE handle)
{
    const QString name = finalName(handle);
    // The separator test keeps root "...\share" from accepting "...\share2".
    if (!name.startsWith(rootName, Qt::CaseInsensitive)
        || (name.size() > rootName.size() && name[rootName.size()] != QLatin1Char('\\')))
        throw Failure(QString::fromLatin1(LeadsOutside));
    PathNames names;
    // The root itself gives an empty list.
    for (const QString &below :
        name.mid(rootName.size()).split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        names << nameOf(below);
    return names;
}

} // namespace host
