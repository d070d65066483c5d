#include "host/DriveList.h"

#include <QDir>
#include <QTimer>

// windows.h first: the others build on its types.
// clang-format off
#include <windows.h>
#include <dbt.h>
#include <winnetwk.h>
// clang-format on

namespace host {

namespace {

constexpr wchar_t WindowClass[] = L"TarnwickDriveWatch";
constexpr int Letters = 26;
// How often the letters in use are compared, for drives that come and go unannounced.
constexpr int LettersCheckInterval = 1000; // ms
// Longest volume label and UNC name the system gives.
constexpr DWORD LabelSize = MAX_PATH + 1;
constexpr DWORD RemoteNameSize = 32768;

// Error mode for a drive query: an empty card reader or CD drive answers "not ready" at once
// instead of asking the user to insert a disk.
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

// The share's own name of a network drive ("photos" of \\server\photos), from the local
// connection table: a share that does not answer must not hold up the list.
QString shareName(const wchar_t *device)
{
    std::wstring remote(RemoteNameSize, L'\0');
    DWORD size = RemoteNameSize;
    if (WNetGetConnectionW(device, remote.data(), &size) != NO_ERROR)
        return {};
    const QString name = QString::fromWCharArray(remote.c_str());
    return name.section(QLatin1Char('\\'), -1, -1, QString::SectionSkipEmpty);
}

Drive driveAt(int index)
{
    Drive drive;
    drive.letter = QLatin1Char(char('a' + index));
    drive.mountPoint = QString(drive.letter) + QLatin1String(":\\");
    const std::wstring root = drive.mountPoint.toStdWString();
    if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) {
        drive.label = shareName(root.substr(0, 2).c_str());
        return drive;
    }
    // A drive without a medium has neither label nor serial number and stays in the list.
    wchar_t label[LabelSize] = {};
    DWORD serial = 0;
    if (GetVolumeInformationW(
            root.c_str(), label, LabelSize, &serial, nullptr, nullptr, nullptr, 0)) {
        drive.label = QString::fromWCharArray(label);
        drive.device = serial;
    }
    return drive;
}

// The drives of the letters in `present` (GetLogicalDrives' mask).
QList<Drive> logicalDrives(DWORD present)
{
    const NoCriticalErrorBoxes quiet;
    QList<Drive> drives;
    for (int index = 0; index < Letters; ++index) {
        if (present & (DWORD(1) << index))
            drives << driveAt(index);
    }
    return drives;
}

} // namespace

// The system announces media arriving and leaving with WM_DEVICECHANGE, sent to every
// top-level window. A hidden one of our own receives it; message-only windows receive no
// broadcasts. A drive made by subst, a network drive mapped by another program, or one that
// Wine adds comes unannounced: once a second the letters in use (GetLogicalDrives, a mask
// that touches no medium) are compared with those the list was read for. The list is read
// again, with its labels, only when a notice came or the letters changed.
class DriveList::Private
{
public:
    explicit Private(DriveList *list)
        : list(list)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = WindowClass;
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, WindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
            windowClass.hInstance, nullptr);
        if (window)
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        refresh.setSingleShot(true);
        QObject::connect(&refresh, &QTimer::timeout, list, [this] {
            letters = GetLogicalDrives();
            QList<Drive> now = logicalDrives(letters);
            if (now == drives)
                return;
            drives = std::move(now);
            Q_EMIT this->list->changed();
        });
        QObject::connect(&lettersCheck, &QTimer::timeout, list, [this] {
            if (GetLogicalDrives() != letters)
                refresh.start(0);
        });
        letters = GetLogicalDrives();
        drives = logicalDrives(letters);
        lettersCheck.start(LettersCheckInterval);
    }

    ~Private()
    {
        if (window)
            DestroyWindow(window);
    }

    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE
            && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
            auto *self = reinterpret_cast<Private *>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // The message is sent, and may arrive inside any call that waits: the list is
            // read again from the event loop.
            if (self)
                self->refresh.start(0);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    DriveList *list;
    HWND window = nullptr;
    QTimer refresh;
    QTimer lettersCheck;
    // The letters `drives` was read for.
    DWORD letters = 0;
    QList<Drive> drives;
};

DriveList::DriveList(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{ }

DriveList::~DriveList() = default;

QList<Drive> DriveList::drives() const
{
    return d->drives;
}

Drive DriveList::current() const
{
    const QString folder = QDir::currentPath();
    const QChar letter
        = folder.size() >= 2 && folder[1] == QLatin1Char(':') ? folder[0].toLower() : QChar();
    Drive c;
    for (const Drive &drive : std::as_const(d->drives)) {
        if (drive.letter == letter)
            return drive;
        if (drive.letter == QLatin1Char('c'))
            c = drive;
    }
    return c.letter.isNull() ? d->drives.value(0) : c;
}

} // namespace host
