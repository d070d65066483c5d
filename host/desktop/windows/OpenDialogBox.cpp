#include "host/desktop/OpenDialogBox.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

// windows.h first: commdlg.h builds on its types.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

namespace host {

namespace {

// The longest path Windows accepts, and its terminating NUL.
constexpr DWORD FileNameSize = 32768;

// "Icon (*.ico)|*.ico|All files (*.*)|*.*" as the dialog takes it: each description and
// pattern ends in a NUL, and the list in a second one.
std::wstring filterPairs(const QString &filter)
{
    std::wstring pairs;
    for (const QString &part : filter.split(QLatin1Char('|'))) {
        pairs += part.toStdWString();
        pairs += L'\0';
    }
    pairs += L'\0';
    return pairs;
}

// Whether the medium the dialog would start on answers: the system's dialog waits on it on the
// window's thread, so it is first looked at on its worker. A start on no listed drive (a
// share), or one that is missing, is the dialog's own to deal with.
bool answers(const QString &drivePath, const LookAtMedium &lookAt)
{
    try {
        lookAt(drivePath, [drivePath](const DrivePaths &now) {
            // The folder that holds the name, as the dialog opens it.
            const qsizetype slash = drivePath.lastIndexOf(QLatin1Char('\\'));
            return now.existing(slash < 0 ? drivePath : drivePath.left(slash + 1));
        });
    } catch (const NotAnswering &) {
        return false;
    } catch (const Failure &) { }
    return true;
}

} // namespace

// The system's dialog shows the system's own paths, which are drive-form paths already: it
// needs no drive list, and the file chosen goes into the field exactly as the dialog gives it.
// Where the medium of the name does not answer, it starts as for an empty name.
void showOpenDialog(OpenDialog &dialog, const DrivePaths &paths, const LookAtMedium &lookAt)
{
    QString start = dialog.fileName;
    start.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!start.isEmpty() && !answers(paths.drivePath(start, dialog.drive), lookAt))
        start.clear();
    std::wstring file = start.left(FileNameSize - 1).toStdWString();
    file.resize(FileNameSize, L'\0');
    const std::wstring title = dialog.title.toStdWString();
    const std::wstring filter = filterPairs(dialog.filter);
    // A name without a drive starts on the drive's root.
    const std::wstring root = (dialog.drive + QLatin1Char('\\')).toStdWString();

    OPENFILENAMEW box = {};
    box.lStructSize = sizeof box;
    const QWidget *owner = QApplication::activeWindow();
    box.hwndOwner = owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr;
    box.lpstrFilter = dialog.filter.isEmpty() ? nullptr : filter.c_str();
    box.nFilterIndex = 1;
    box.lpstrFile = file.data();
    box.nMaxFile = FileNameSize;
    box.lpstrInitialDir = startsWithDrive(start) || dialog.drive.isEmpty() ? nullptr : root.c_str();
    box.lpstrTitle = title.c_str();
    box.Flags = dialog.flags;
    // The dialog moves the working folder to the folder it showed last, chosen or cancelled:
    // put back, so that the medium does not stay busy.
    const QString workingFolder = QDir::currentPath();
    const BOOL chosen = GetOpenFileNameW(&box);
    QDir::setCurrent(workingFolder);
    if (!chosen)
        return;

    dialog.fileName = QString::fromWCharArray(file.c_str());
}

} // namespace host
