// The Windows side of the file services, on the removable drive t: of the Wine prefix that
// wine-prefix.sh sets up: its folder "inside" links to its own folder "sub", "outside" to a
// folder off the drive; its serial port COM9 is a file off the drive.
#include "host/files/Entry.h"
#include "host/files/FileSeam.h"
#include "host/files/MediumWorker.h"
#include "host/files/StagedReplacement.h"
#include "host/files/TextFiles.h"
#include "host/windows/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

const host::Drive DriveT {u't', u"TARNTEST"_s, u"t:\\"_s, 0};
constexpr DWORD Marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;

QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const host::Failure &failure) {
        return failure.description();
    }
    return u"<no failure>"_s;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(host::nativeWide(path).c_str());
}

// A drive's root opened on a medium's worker, as the program opens it.
std::unique_ptr<host::OpenedDrive> openOnWorker(
    const host::Drive &drive, std::shared_ptr<host::Listings> listings = nullptr)
{
    static host::MediumWorker worker;
    if (!listings)
        listings = std::make_shared<host::Listings>();
    return worker.call([&] { return host::openDrive(drive, listings); });
}

// A new file on t: to replace `names`, complete, not yet in place.
std::unique_ptr<host::StagedReplacement> stageOnT(
    const host::PathNames &names, const QByteArray &bytes)
{
    auto listings = std::make_shared<host::Listings>();
    const std::unique_ptr<host::OpenedDrive> drive = openOnWorker(DriveT, listings);
    auto file = std::make_unique<host::StagedReplacement>(
        host::writableEntry(*drive, listings, names), std::make_shared<host::FileFaults>());
    file->write(bytes);
    file->finish();
    return file;
}

void save(const host::PathNames &names, const QByteArray &bytes)
{
    stageOnT(names, bytes)->commit();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestWindowsFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveKeepsMarks_data();
    void saveKeepsMarks();
    void readOnlyFileStaysIntact();
    void failedSecondCommitUndoesTheFirst();
    void leftoversAreCleared();
    void heldFolderStays_data();
    void heldFolderStays();
    void linksStayOnTheDrive_data();
    void linksStayOnTheDrive();
    void readsOnlyFiles_data();
    void readsOnlyFiles();
    void refusesDevices_data();
    void refusesDevices();
    void readsNamesLikeDevices_data();
    void readsNamesLikeDevices();
    void refusesDeviceNamespaces_data();
    void refusesDeviceNamespaces();
    void failureIsOneLine_data();
    void failureIsOneLine();

private:
    std::unique_ptr<QTemporaryDir> folder;
    host::PathNames folderNames;
};

void TestWindowsFiles::init()
{
    folder = std::make_unique<QTemporaryDir>(u"t:/save-XXXXXX"_s);
    QVERIFY(folder->isValid());
    folderNames = {host::nameOf(QDir(folder->path()).dirName())};
}

void TestWindowsFiles::cleanup()
{
    // Read-only files would stay behind.
    for (const QString &name : QDir(folder->path()).entryList(QDir::Files | QDir::Hidden))
        SetFileAttributesW(host::nativeWide(folder->filePath(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
    folder.reset();
}

void TestWindowsFiles::saveKeepsMarks_data()
{
    QTest::addColumn<DWORD>("marks");
    QTest::newRow("plain file") << DWORD(0);
    QTest::newRow("hidden") << DWORD(FILE_ATTRIBUTE_HIDDEN);
    QTest::newRow("hidden and system") << DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

// Many users hide autorun.inf; a save must not show it again, nor leave its temporary file.
void TestWindowsFiles::saveKeepsMarks()
{
    QFETCH(DWORD, marks);
    const QString path = folder->filePath(u"autorun.inf"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("[autorun]\r\nOPEN=old.exe\r\n") > 0);
    old.close();
    if (marks)
        QVERIFY(SetFileAttributesW(host::nativeWide(path).c_str(), marks));

    save(folderNames + host::PathNames {"AUTORUN.INF"}, "[autorun]\r\nOPEN=new.exe\r\n");

    QCOMPARE(readBytes(path), QByteArray("[autorun]\r\nOPEN=new.exe\r\n"));
    QCOMPARE(attributesOf(path) & Marks, marks);
    QCOMPARE(
        QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"autorun.inf"_s});
}

void TestWindowsFiles::readOnlyFileStaysIntact()
{
    const QString path = folder->filePath(u"autorun.inf"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("[autorun]\r\nOPEN=old.exe\r\n") > 0);
    old.close();
    const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    QVERIFY(SetFileAttributesW(host::nativeWide(path).c_str(), marks));

    QCOMPARE(failureOf([&] {
        save(folderNames + host::PathNames {"autorun.inf"}, "[autorun]\r\nOPEN=new.exe\r\n");
    }),
        host::systemFailure(ERROR_ACCESS_DENIED).description());

    QCOMPARE(readBytes(path), QByteArray("[autorun]\r\nOPEN=old.exe\r\n"));
    QCOMPARE(attributesOf(path) & Marks, marks);
    QCOMPARE(
        QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"autorun.inf"_s});
}

// The second of two new files fails to go in place (a read-only autorun.inf): the first, put in
// place already, is undone, and both old files hold their old bytes.
void TestWindowsFiles::failedSecondCommitUndoesTheFirst()
{
    const QString icon = folder->filePath(u"Autorunt.ico"_s);
    const QString autorun = folder->filePath(u"autorun.inf"_s);
    QFile old(icon);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old icon") > 0);
    old.close();
    QFile oldAutorun(autorun);
    QVERIFY(oldAutorun.open(QIODevice::WriteOnly) && oldAutorun.write("[autorun]\r\n") > 0);
    oldAutorun.close();
    QVERIFY(SetFileAttributesW(host::nativeWide(autorun).c_str(), FILE_ATTRIBUTE_READONLY));

    const QString failure = failureOf([&] {
        const std::unique_ptr<host::PendingReplacement> iconCopy
            = stageOnT(folderNames + host::PathNames {"Autorunt.ico"}, "new icon");
        const std::unique_ptr<host::PendingReplacement> file = stageOnT(
            folderNames + host::PathNames {"autorun.inf"}, "[autorun]\r\nOPEN=x.exe\r\n");
        host::commitTogether({iconCopy.get(), file.get()});
    });

    QCOMPARE(failure, host::systemFailure(ERROR_ACCESS_DENIED).description());
    QCOMPARE(readBytes(icon), QByteArray("old icon"));
    QCOMPARE(readBytes(autorun), QByteArray("[autorun]\r\n"));
    QCOMPARE(filesIn(folder->path()), (QStringList {u"Autorunt.ico"_s, u"autorun.inf"_s}));
}

// A temporary file of ours that a killed save left goes with the next save into its folder; one
// that a save still writes, and names merely like ours, stay.
void TestWindowsFiles::leftoversAreCleared()
{
    for (const QString &name : {u".autorun.inf.tarnwick-k1ll3d00"_s, u".autorun.inf.k1ll3d00"_s}) {
        QFile file(folder->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("left") > 0);
    }
    const std::unique_ptr<host::PendingReplacement> iconCopy
        = stageOnT(folderNames + host::PathNames {"Autorunt.ico"}, "icon");

    save(folderNames + host::PathNames {"autorun.inf"}, "[autorun]\r\n");
    iconCopy->commit();

    QCOMPARE(filesIn(folder->path()),
        (QStringList {u".autorun.inf.k1ll3d00"_s, u"Autorunt.ico"_s, u"autorun.inf"_s}));
    QCOMPARE(readBytes(folder->filePath(u"Autorunt.ico"_s)), QByteArray("icon"));
}

void TestWindowsFiles::heldFolderStays_data()
{
    QTest::addColumn<bool>("staged");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("writer, folder removed") << false << false;
    QTest::newRow("writer, folder renamed") << false << true;
    QTest::newRow("staged copy, folder renamed") << true << true;
}

// The folder a file is written into is held until the file is in place, so another program
// can neither remove it nor rename it and put another folder in its place meanwhile. The
// staged copy holds it after the entry it came from is gone.
void TestWindowsFiles::heldFolderStays()
{
    QFETCH(bool, staged);
    QFETCH(bool, renamed);
    QVERIFY(QDir(folder->path()).mkdir(u"held"_s));
    const QString held = folder->filePath(u"held"_s);
    const std::wstring heldWide = host::nativeWide(held);
    const std::wstring movedWide = host::nativeWide(folder->filePath(u"moved"_s));
    const auto change = [&] {
        return renamed ? MoveFileW(heldWide.c_str(), movedWide.c_str())
                       : RemoveDirectoryW(heldWide.c_str());
    };
    const QString name = staged ? u"Autorund.ico"_s : u"autorun.inf"_s;

    std::unique_ptr<host::TextWriter> writer;
    std::unique_ptr<host::PendingReplacement> copy;
    if (staged) {
        copy = stageOnT(folderNames + host::PathNames {"held", host::nameOf(name)}, "icon");
    } else {
        writer = host::openTextWriter(held + u'/' + name);
        QVERIFY(writer->writeLine(u"[autorun]"_s));
    }
    QVERIFY(!change());
    QCOMPARE(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    QVERIFY(QFileInfo(held).isDir());

    if (staged) {
        copy->commit();
    } else {
        writer->close();
        writer->commit();
    }
    copy.reset();
    writer.reset();
    QCOMPARE(QDir(held).entryList(QDir::Files | QDir::Hidden), QStringList {name});
    // Released, the folder is anyone's again.
    QVERIFY(QFile::remove(held + u'/' + name));
    QVERIFY(change());
}

void TestWindowsFiles::linksStayOnTheDrive_data()
{
    QTest::addColumn<host::PathNames>("names");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("link within the drive is followed")
        << host::PathNames {"inside", "file.txt"} << u"sub/file.txt"_s;
    QTest::newRow("names in another case, as the drive spells them")
        << host::PathNames {"SUB", "FILE.TXT"} << u"sub/file.txt"_s;
    QTest::newRow("link leading off the drive")
        << host::PathNames {"outside", "file.txt"} << QString::fromLatin1(host::LeadsOutside);
    QTest::newRow("link leading off the drive, itself")
        << host::PathNames {"outside"} << QString::fromLatin1(host::LeadsOutside);
}

void TestWindowsFiles::linksStayOnTheDrive()
{
    QFETCH(host::PathNames, names);
    QFETCH(QString, resolved);
    const std::unique_ptr<host::OpenedDrive> drive = openOnWorker(DriveT);
    QString answer;
    const QString failure
        = failureOf([&] { answer = QString::fromUtf8(drive->resolve(names).join('/')); });
    QCOMPARE(answer.isEmpty() ? failure : answer, resolved);
    // Reading goes the same way, checked on the handle it reads from.
    const QString reading = failureOf([&] { drive->openFile(names); });
    QCOMPARE(reading == u"<no failure>"_s, !resolved.startsWith(u"The path"));
}

void TestWindowsFiles::readsOnlyFiles_data()
{
    QTest::addColumn<host::PathNames>("names");
    QTest::addColumn<QString>("failure");
    QTest::newRow("missing file") << host::PathNames {"missing.txt"}
                                  << host::systemFailure(ERROR_FILE_NOT_FOUND).description();
    QTest::newRow("missing folder") << host::PathNames {"missing", "file.txt"}
                                    << host::systemFailure(ERROR_PATH_NOT_FOUND).description();
    QTest::newRow("folder") << host::PathNames {"sub"} << QString::fromLatin1(host::NotRegularFile);
}

void TestWindowsFiles::readsOnlyFiles()
{
    QFETCH(host::PathNames, names);
    QFETCH(QString, failure);
    const std::unique_ptr<host::OpenedDrive> drive = openOnWorker(DriveT);
    QCOMPARE(failureOf([&] { drive->openFile(names); }), failure);
}

void TestWindowsFiles::refusesDevices_data()
{
    QTest::addColumn<host::PathNames>("names");
    QTest::newRow("console") << host::PathNames {host::nameOf(u"CON")};
    QTest::newRow("null device, with an extension") << host::PathNames {host::nameOf(u"nul.txt")};
    QTest::newRow("in a folder") << host::PathNames {
        host::nameOf(u"sub"), host::nameOf(u"Aux.ico")};
    QTest::newRow("printer, two extensions") << host::PathNames {host::nameOf(u"PRN.tar.gz")};
    QTest::newRow("serial port") << host::PathNames {host::nameOf(u"COM9")};
    QTest::newRow("serial port, any case and extension")
        << host::PathNames {host::nameOf(u"cOm9.ico")};
    QTest::newRow("serial port, trailing dots and spaces")
        << host::PathNames {host::nameOf(u"COM9. . ")};
    QTest::newRow("serial port, spaces before the extension")
        << host::PathNames {host::nameOf(u"com9  .txt")};
    QTest::newRow("serial port, a stream") << host::PathNames {host::nameOf(u"COM9:data")};
    QTest::newRow("parallel port") << host::PathNames {host::nameOf(u"lpt1")};
    QTest::newRow("superscript digit") << host::PathNames {host::nameOf(u"COM\u00B9.ico")};
    QTest::newRow("console input") << host::PathNames {host::nameOf(u"CONIN$")};
    QTest::newRow("console output") << host::PathNames {host::nameOf(u"conout$.log")};
}

// A device's name, in any folder of the drive, opens the device, not a file: refused before
// anything is opened. COM9 is a file off the drive, which an opening would read.
void TestWindowsFiles::refusesDevices()
{
    QFETCH(host::PathNames, names);
    const std::unique_ptr<host::OpenedDrive> drive = openOnWorker(DriveT);
    const QString notRegular = QString::fromLatin1(host::NotRegularFile);

    QCOMPARE(failureOf([&] { drive->openFile(names); }), notRegular);
    QCOMPARE(failureOf([&] { drive->resolve(names); }), notRegular);
}

void TestWindowsFiles::readsNamesLikeDevices_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("longer name") << u"CONSOLE.txt"_s;
    QTest::newRow("two digits") << u"COM10"_s;
    QTest::newRow("device name inside") << u"my.nul"_s;
    QTest::newRow("leading space") << u" aux.ico"_s;
}

// Only a device's own name is one: names that begin or end alike are files.
void TestWindowsFiles::readsNamesLikeDevices()
{
    QFETCH(QString, name);
    QFile file(folder->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a file") > 0);
    file.close();
    const std::unique_ptr<host::OpenedDrive> drive = openOnWorker(DriveT);
    char bytes[16] = {};

    qsizetype got = 0;
    QCOMPARE(failureOf([&] {
        got = drive->openFile(folderNames + host::PathNames {host::nameOf(name)})
                  ->read(bytes, sizeof bytes);
    }),
        u"<no failure>"_s);
    QCOMPARE(QByteArray(bytes, got), QByteArray("a file"));
}

void TestWindowsFiles::refusesDeviceNamespaces_data()
{
    QTest::addColumn<QString>("root");
    QTest::newRow("device namespace") << u"\\\\.\\COM9"_s;
    QTest::newRow("device namespace, forward slashes") << u"//./COM9"_s;
    QTest::newRow("a drive through the device namespace") << u"\\\\.\\T:\\"_s;
    QTest::newRow("global root") << u"\\\\?\\GLOBALROOT\\Device\\Null"_s;
    QTest::newRow("a device without parsing") << u"\\\\?\\COM9"_s;
    QTest::newRow("object manager's own") << u"\\??\\T:\\"_s;
}

// A root in the system's device namespaces rather than on a drive: refused before anything is
// opened.
void TestWindowsFiles::refusesDeviceNamespaces()
{
    QFETCH(QString, root);

    QCOMPARE(failureOf([&] {
        openOnWorker({u't', {}, root, 0});
    }),
        QString::fromLatin1(host::NotRegularFile));
}

void TestWindowsFiles::failureIsOneLine_data()
{
    QTest::addColumn<DWORD>("error");
    QTest::newRow("access denied") << DWORD(ERROR_ACCESS_DENIED);
    QTest::newRow("disk full") << DWORD(ERROR_DISK_FULL);
    QTest::newRow("write protected") << DWORD(ERROR_WRITE_PROTECT);
    QTest::newRow("device not ready") << DWORD(ERROR_NOT_READY);
}

// The system's own text, read as a line of the failure message: no line break, no closing
// period (as the texts of other platforms read), no error number.
void TestWindowsFiles::failureIsOneLine()
{
    QFETCH(DWORD, error);
    const QString text = host::systemFailure(error).description();
    QVERIFY(!text.isEmpty());
    QVERIFY2(!text.contains(u'\n') && !text.contains(u'\r'), qPrintable(text));
    QVERIFY2(!text.endsWith(u'.') && !text.endsWith(u' '), qPrintable(text));
    QVERIFY2(!text.contains(QString::number(error)), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestWindowsFiles)
#include "tst_winfiles.moc"
