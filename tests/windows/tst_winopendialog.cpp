// The system's Open dialog (GetOpenFileNameW), driven through a timer that acts as the user
// once the dialog shows: it reads the dialog's title and file types, types a name into it
// and confirms, or cancels. The file chosen comes back exactly as the dialog gives it. The
// drive t: is the test prefix's (wine-prefix.sh).
#include "host/desktop/OpenDialogBox.h"
#include "host/files/MediumWorker.h"

#include <QDir>
#include <QTest>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// Control identifiers of the common Open dialog: the file types and the file name.
constexpr int FileTypes = 0x470;
constexpr int FileName = 0x47C;
constexpr UINT ActAfter = 100; // ms

struct User
{
    QString typed; // empty: cancels
    QString title;
    QStringList fileTypes;
    QString startName;
};
User user;

BOOL CALLBACK findDialog(HWND window, LPARAM found)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (!IsWindowVisible(window) || std::wstring(name) != L"#32770")
        return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    return FALSE;
}

QString textOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return QString::fromWCharArray(text);
}

void CALLBACK act(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    KillTimer(nullptr, timer);
    user.title = textOf(dialog);
    const HWND types = GetDlgItem(dialog, FileTypes);
    const int count = int(SendMessageW(types, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        wchar_t type[256] = {};
        SendMessageW(types, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(type));
        user.fileTypes << QString::fromWCharArray(type);
    }
    user.startName = textOf(GetDlgItem(dialog, FileName));
    if (user.typed.isEmpty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    SetDlgItemTextW(dialog, FileName, user.typed.toStdWString().c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

} // namespace

class TestWindowsOpenDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosesAFile_data();
    void choosesAFile();
};

void TestWindowsOpenDialog::choosesAFile_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("startName");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("stalled"); // t: does not answer
    QTest::newRow("a whole path, its letter as chosen")
        << u"t:\\sub\\old.ico"_s << u"T:\\sub\\file.txt"_s << u"old.ico"_s << u"T:\\sub\\file.txt"_s
        << false;
    QTest::newRow("a whole path, lower case") << u"T:\\sub\\old.ico"_s << u"t:\\sub\\file.txt"_s
                                              << u"old.ico"_s << u"t:\\sub\\file.txt"_s << false;
    // The system's dialog spells the drive of the folder it started in as it likes: upper case.
    QTest::newRow("a name without a drive starts on the drive's root")
        << u"file.txt"_s << u"sub\\file.txt"_s << u"file.txt"_s << u"T:\\sub\\file.txt"_s << false;
    QTest::newRow("cancelled: the name stays")
        << u"t:/sub/old.ico"_s << QString() << u"old.ico"_s << u"t:/sub/old.ico"_s << false;
    // The system's dialog would wait on the medium: it starts as for an empty name instead.
    QTest::newRow("a medium that does not answer")
        << u"t:\\sub\\old.ico"_s << QString() << QString() << u"t:\\sub\\old.ico"_s << true;
}

void TestWindowsOpenDialog::choosesAFile()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, startName);
    QFETCH(QString, chosen);
    QFETCH(bool, stalled);
    host::DrivePaths paths;
    paths.setDrives({host::Drive {u't', u"TARNTEST"_s, u"t:\\"_s, 0}});
    host::OpenDialog dialog;
    dialog.title = u"Selecting an icon"_s;
    dialog.filter = u"Icon (*.ico)|*.ico|All files (*.*)|*.*"_s;
    // The system's own flag values, which the dialog is given as they are.
    dialog.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
    dialog.fileName = start;
    dialog.drive = u"t:"_s;
    user = User {typed, {}, {}, {}};
    const QString workingFolder = u"C:/"_s;
    QVERIFY(QDir::setCurrent(workingFolder));

    SetTimer(nullptr, 0, ActAfter, act);
    host::MediumWorker worker;
    host::showOpenDialog(dialog, paths,
        [&](const QString &, const std::function<QString(const host::DrivePaths &)> &look) {
            if (stalled)
                throw host::NotAnswering();
            return worker.call([now = paths, look] { return look(now); });
        });

    QCOMPARE(user.title, dialog.title);
    QCOMPARE(user.fileTypes, (QStringList {u"Icon (*.ico)"_s, u"All files (*.*)"_s}));
    QCOMPARE(user.startName, startName);
    QCOMPARE(dialog.fileName, chosen);
    // The folder the dialog showed last stays the dialog's: the drive is not kept busy.
    QCOMPARE(QDir::currentPath(), workingFolder);
}

QTEST_MAIN(TestWindowsOpenDialog)
#include "tst_winopendialog.moc"
