// The drive list from the Wine prefix that wine-prefix.sh sets up: t: is a removable drive
// labelled TARNTEST, u: a CD drive without a disc. Their volumes are asked off the list's
// thread; both answer at once, but on a loaded machine an answer may come after the list's
// short wait for it, so the tests wait for a label rather than expect it at the start.
#include "host/QtHost.h"
#include "host/drives/DriveList.h"
#include "host/drives/windows/VolumeLabels.h"

#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

// windows.h first: dbt.h builds on its types.
// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

using namespace Qt::StringLiterals;

namespace {

QStringList entriesOf(const host::DriveList &list)
{
    QStringList entries;
    for (const host::Drive &drive : list.drives())
        entries << host::DriveEntry(drive);
    return entries;
}

// What the system sends every top-level window when a volume arrives or leaves.
void announce(WPARAM event, wchar_t letter)
{
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = DWORD(1) << (letter - L'A');
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume),
        SMTO_ABORTIFHUNG, 5000, nullptr);
}

} // namespace

class TestWindowsDrives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsEveryDrive_data();
    void listsEveryDrive();
    void lettersInOrder();
    void currentDrive_data();
    void currentDrive();
    void startDriveKeptOffItsMedium();
    void labelComesOnceTheVolumeAnswers();
    void followsMediaArrivingAndLeaving();
    void followsDrivesWithoutNotice();
};

void TestWindowsDrives::listsEveryDrive_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("system drive, no label") << u"c:"_s;
    QTest::newRow("removable drive with its label") << u"t: [TARNTEST]"_s;
    QTest::newRow("CD drive without a disc") << u"u:"_s;
}

void TestWindowsDrives::listsEveryDrive()
{
    QFETCH(QString, entry);
    const host::DriveList list;
    QTRY_VERIFY2(entriesOf(list).contains(entry), qPrintable(entriesOf(list).join(u", ")));
}

void TestWindowsDrives::lettersInOrder()
{
    const host::DriveList list;
    const QList<host::Drive> drives = list.drives();
    QVERIFY(drives.size() >= 3);
    QVERIFY(std::is_sorted(drives.cbegin(), drives.cend(),
        [](const host::Drive &a, const host::Drive &b) { return a.letter < b.letter; }));
    for (const host::Drive &drive : drives)
        QCOMPARE(drive.letter, drive.letter.toLower());
}

void TestWindowsDrives::currentDrive_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("entry");
    QTest::newRow("a folder on a removable drive") << u"t:/sub"_s << u"t: [TARNTEST]"_s;
    QTest::newRow("the system drive") << u"c:/windows"_s << u"c:"_s;
}

void TestWindowsDrives::currentDrive()
{
    QFETCH(QString, folder);
    QFETCH(QString, entry);
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(folder));
    const host::DriveList list;
    QTRY_COMPARE(host::DriveEntry(list.current()), entry);
}

// Started in a folder of t:, the program opens t: and works in the system drive's root, so
// that t: can be removed safely while it runs.
void TestWindowsDrives::startDriveKeptOffItsMedium()
{
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(u"t:/sub"_s));
    const host::QtHost system;
    QCOMPARE(QDir::currentPath(), u"C:/"_s);
    QTRY_COMPARE(system.currentDrive(), u"t: [TARNTEST]"_s);
}

// A removable drive whose volume does not answer: the list comes without it, the drive in it
// by its letter alone, and its label follows once the volume answers.
void TestWindowsDrives::labelComesOnceTheVolumeAnswers()
{
    QSemaphore answer;
    host::setVolumeQuery([&answer](const std::wstring &root) {
        if (root == L"t:\\")
            answer.tryAcquire(1, 30000);
        return host::systemVolume(root);
    });
    const auto restore = qScopeGuard([&] {
        answer.release();
        host::setVolumeQuery(host::systemVolume);
    });
    const host::DriveList list;
    QSignalSpy changed(&list, &host::DriveList::changed);
    QVERIFY2(entriesOf(list).contains(u"t:"_s), qPrintable(entriesOf(list).join(u", ")));

    answer.release();
    QTRY_VERIFY2(
        entriesOf(list).contains(u"t: [TARNTEST]"_s), qPrintable(entriesOf(list).join(u", ")));
    QCOMPARE(changed.count(), 1);
}

// A letter defined while the program runs, as a card reader's medium or a network drive
// would appear, is listed once the system announces it, and gone once it announces that
// it left.
void TestWindowsDrives::followsMediaArrivingAndLeaving()
{
    host::DriveList list;
    QSignalSpy changed(&list, &host::DriveList::changed);
    QVERIFY(!entriesOf(list).contains(u"v:"_s));

    QVERIFY(DefineDosDeviceW(0, L"V:", L"C:\\windows"));
    announce(DBT_DEVICEARRIVAL, L'V');
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY2(entriesOf(list).contains(u"v:"_s), qPrintable(entriesOf(list).join(u", ")));

    QVERIFY(DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"V:", nullptr));
    announce(DBT_DEVICEREMOVECOMPLETE, L'V');
    QTRY_COMPARE(changed.count(), 2);
    QVERIFY(!entriesOf(list).contains(u"v:"_s));
}

// A drive made as subst makes it, or as Wine adds one, comes and goes without any notice: the
// list takes it in, and lets it go, within a few seconds all the same, and changes only then.
void TestWindowsDrives::followsDrivesWithoutNotice()
{
    host::DriveList list;
    QSignalSpy changed(&list, &host::DriveList::changed);
    QVERIFY(!entriesOf(list).contains(u"w:"_s));

    QVERIFY(DefineDosDeviceW(0, L"W:", L"C:\\windows"));
    QTRY_VERIFY2(entriesOf(list).contains(u"w:"_s), qPrintable(entriesOf(list).join(u", ")));
    QCOMPARE(changed.count(), 1);

    QVERIFY(DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"W:", nullptr));
    QTRY_VERIFY(!entriesOf(list).contains(u"w:"_s));
    QCOMPARE(changed.count(), 2);
}

QTEST_GUILESS_MAIN(TestWindowsDrives)
#include "tst_windrives.moc"
