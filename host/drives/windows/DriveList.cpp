#include "host/drives/DriveList.h"

#include "host/drives/windows/VolumeLabels.h"
#include "host/windows/ErrorMode.h"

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
// Longest UNC name the system gives.
constexpr DWORD RemoteNameSize = 32768;
// How long listing the drives waits for media to tell their volumes: one that answers within
// it is listed with its label at once, a slower one by its letter until it answers.
constexpr int QuickAnswer = 100; // ms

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

// Local disks answer at once; removable, optical and network drives may take long, or never
// answer: their volumes are asked off the window's thread, and until one has answered the
// drive is listed by its letter alone.
Drive driveAt(int index, VolumeLabels &labels)
{
    Drive drive;
    drive.letter = QLatin1Char(char('a' + index));
    drive.mountPoint = QString(drive.letter) + QLatin1String(":\\");
    const std::wstring root = drive.mountPoint.toStdWString();
    const UINT type = GetDriveTypeW(root.c_str());
    VolumeLabels::Answer answer;
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK)
        answer = {true, systemVolume(root)};
    else
        answer = labels.answerFor(drive.letter);
    // A drive without a medium has neither label nor serial number and stays in the list.
    if (answer.volume) {
        drive.label = answer.volume->label;
        drive.device = answer.volume->serial;
    }
    // A network drive whose volume has no label, or whose server does not answer.
    if (type == DRIVE_REMOTE && answer.answered && drive.label.isEmpty())
        drive.label = shareName(root.substr(0, 2).c_str());
    return drive;
}

// The drives of the letters in `present` (GetLogicalDrives' mask).
QList<Drive> listDrives(DWORD present, VolumeLabels &labels)
{
    const NoCriticalErrorBoxes quiet;
    QList<Drive> drives;
    for (int index = 0; index < Letters; ++index) {
        if (present & (DWORD(1) << index))
            drives << driveAt(index, labels);
        else
            labels.forget(QLatin1Char(char('a' + index)));
    }
    return drives;
}

QList<Drive> logicalDrives(DWORD present, VolumeLabels &labels)
{
    listDrives(present, labels);
    labels.awaitAnswers(QDeadlineTimer(QuickAnswer));
    return listDrives(present, labels);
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
        QObject::connect(&refresh, &QTimer::timeout, list, [this] { update(); });
        QObject::connect(&lettersCheck, &QTimer::timeout, list, [this] {
            if (GetLogicalDrives() != letters)
                refresh.start(0);
        });
        letters = GetLogicalDrives();
        drives = logicalDrives(letters, labels);
        lettersCheck.start(LettersCheckInterval);
    }

    ~Private()
    {
        if (window)
            DestroyWindow(window);
    }

    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;

    void update()
    {
        letters = GetLogicalDrives();
        QList<Drive> now = logicalDrives(letters, labels);
        if (now == drives)
            return;
        drives = std::move(now);
        Q_EMIT list->changed();
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE
            && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
            auto *self = reinterpret_cast<Private *>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // The message is sent, and may arrive inside any call that waits: the list is
            // read again from the event loop, every medium's volume asked afresh.
            if (self) {
                self->labels.forget();
                self->refresh.start(0);
            }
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
    // A volume that answers goes into the list at once.
    VolumeLabels labels {[this] { update(); }};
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
