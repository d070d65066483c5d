// The Windows side of the file services, on the removable drive t: of the Wine prefix that
// wine-prefix.sh sets up: its folder "inside" links to its own folder "sub", "outside" to a
// folder off the drive.
#include "host/PlatformFiles.h"
#include "host/TextFiles.h"
#include "host/windows/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <windows.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(host::PathNames)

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

void save(const host::PathNames &names, const QByteArray &bytes)
{
    const std::unique_ptr<host::OpenedDrive> drive = host::openDrive(DriveT);
    const std::unique_ptr<host::StagedFile> staged = drive->entry(names)->stage();
    staged->write(bytes);
    staged->finish();
    staged->replace();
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
    void heldFolderStays_data();
    void heldFolderStays();
    void linksStayOnTheDrive_data();
    void linksStayOnTheDrive();
    void readsOnlyFiles_data();
    void readsOnlyFiles();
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
    folderNames = {QDir(folder->path()).dirName()};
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

    save(folderNames + host::PathNames {u"AUTORUN.INF"_s}, "[autorun]\r\nOPEN=new.exe\r\n");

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
        save(folderNames + host::PathNames {u"autorun.inf"_s}, "[autorun]\r\nOPEN=new.exe\r\n");
    }),
        host::systemFailure(ERROR_ACCESS_DENIED).description());

    QCOMPARE(readBytes(path), QByteArray("[autorun]\r\nOPEN=old.exe\r\n"));
    QCOMPARE(attributesOf(path) & Marks, marks);
    QCOMPARE(
        QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"autorun.inf"_s});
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
    std::unique_ptr<host::StagedFile> copy;
    if (staged) {
        copy = host::openDrive(DriveT)
                   ->entry(folderNames + host::PathNames {u"held"_s, name})
                   ->stage();
        copy->write("icon");
        copy->finish();
    } else {
        writer = host::openTextWriter(held + u'/' + name);
        writer->writeLine(u"[autorun]"_s);
    }
    QVERIFY(!change());
    QCOMPARE(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    QVERIFY(QFileInfo(held).isDir());

    if (staged) {
        copy->replace();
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
        << host::PathNames {u"inside"_s, u"file.txt"_s} << u"sub/file.txt"_s;
    QTest::newRow("names in another case, as the drive spells them")
        << host::PathNames {u"SUB"_s, u"FILE.TXT"_s} << u"sub/file.txt"_s;
    QTest::newRow("link leading off the drive")
        << host::PathNames {u"outside"_s, u"file.txt"_s} << QString::fromLatin1(host::LeadsOutside);
    QTest::newRow("link leading off the drive, itself")
        << host::PathNames {u"outside"_s} << QString::fromLatin1(host::LeadsOutside);
}

void TestWindowsFiles::linksStayOnTheDrive()
{
    QFETCH(host::PathNames, names);
    QFETCH(QString, resolved);
    const std::unique_ptr<host::OpenedDrive> drive = host::openDrive(DriveT);
    QString answer;
    const QString failure = failureOf([&] { answer = drive->resolve(names).join(u'/'); });
    QCOMPARE(answer.isEmpty() ? failure : answer, resolved);
    // Reading goes the same way, checked on the handle it reads from.
    const QString reading = failureOf([&] { drive->openFile(names); });
    QCOMPARE(reading == u"<no failure>"_s, !resolved.startsWith(u"The path"));
}

void TestWindowsFiles::readsOnlyFiles_data()
{
    QTest::addColumn<host::PathNames>("names");
    QTest::addColumn<QString>("failure");
    QTest::newRow("missing file") << host::PathNames {u"missing.txt"_s}
                                  << host::systemFailure(ERROR_FILE_NOT_FOUND).description();
    QTest::newRow("missing folder") << host::PathNames {u"missing"_s, u"file.txt"_s}
                                    << host::systemFailure(ERROR_PATH_NOT_FOUND).description();
    QTest::newRow("folder") << host::PathNames {u"sub"_s}
                            << QString::fromLatin1(host::NotRegularFile);
}

void TestWindowsFiles::readsOnlyFiles()
{
    QFETCH(host::PathNames, names);
    QFETCH(QString, failure);
    const std::unique_ptr<host::OpenedDrive> drive = host::openDrive(DriveT);
    QCOMPARE(failureOf([&] { drive->openFile(names); }), failure);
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
