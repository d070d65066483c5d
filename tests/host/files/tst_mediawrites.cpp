#include "TestFiles.h"
#include "host/Failure.h"
#include "host/files/DriveFiles.h"
#include "host/files/linux/LinuxFileSeam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace host;
using namespace Qt::StringLiterals;

// Writing to media that refuse the write, that a second process tampers with, or that are
// pulled mid-save. Mounts for real, so it runs only inside the private mount namespace that
// tests/media/host_writes.sh sets up. TARNWICK_FULL_MEDIUM names an empty, writable tmpfs of
// 16 KiB; TARNWICK_READONLY_MEDIUM a read-only one holding autorun.inf and Autorunc.ico;
// TARNWICK_MOUNT_FOLDER an empty folder where the test mounts media of its own.
class TestMediaWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void writesWhereThereIsRoom_data();
    void writesWhereThereIsRoom();
    void fullMediumKeepsOldFile_data();
    void fullMediumKeepsOldFile();
    void readOnlyMediumKeepsOldFile_data();
    void readOnlyMediumKeepsOldFile();
    void swappedFolderNeverLeadsOffTheMedium();
    void mediumPulledWhileStaged_data();
    void mediumPulledWhileStaged();
    void mediumPulledDuringCopy();
    void killedSaveLeavesNothing();

private:
    // A fresh tmpfs of `size` under TARNWICK_MOUNT_FOLDER; empty when mounting failed.
    QString mountMedium(const QString &name, const char *size);

    QString full;
    QString readOnly;
    QString mountFolder;
    QTemporaryDir scratch; // the copy source, off the media
};

using namespace testfiles;

namespace {

enum class Action { WriteAutorun, CopyIcon, DeleteAutorun };

const QByteArray OldAutorun = "[autorun]\r\nOPEN=old.exe\r\n";
const QByteArray OldIcon = "old icon";
// More than the old files, so the new ones need room the medium does not have.
const QStringList NewLines {
    u"[autorun]"_s, u"OPEN=Setup\\Install.exe /auto"_s, u"ICON=Autorunc.ico"_s};
const QByteArray NewIcon(3000, 'i');

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes a file until the medium takes no more; true when it ended full.
bool fill(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    const bool isFull = errno == ENOSPC;
    ::close(fd);
    return isFull;
}

// Runs an action on the medium at `folder` as drive e:, the icon's source on c:.
// The names in a folder held open, hidden ones too, in byte order: what a medium holds after
// it was detached from its mount point.
QStringList entriesAt(int folder)
{
    QStringList names;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir)
        return {u"<unlistable>"_s};
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"."_s && name != u".."_s)
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

QByteArray readAt(int folder, const char *name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable>";
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

// Whether a copy onto the medium whose root `folder` holds is under way: the medium's free
// room has shrunk since this was made. The new file may have no name to be seen by.
std::function<bool()> copyUnderWay(int folder)
{
    struct statfs before = {};
    ::fstatfs(folder, &before);
    return [folder, before] {
        struct statfs now = {};
        return ::fstatfs(folder, &now) == 0 && now.f_bfree < before.f_bfree;
    };
}

QString run(Action action, const QString &folder, const QString &iconSource)
{
    DriveFiles files;
    files.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, folder}});
    return failureOf([&] {
        switch (action) {
        case Action::WriteAutorun: {
            const std::unique_ptr<TextWriter> writer = files.openForWriting(u"e:\\autorun.inf"_s);
            writeAll(*writer, NewLines);
            writer->close();
            writer->commit();
            break;
        }
        case Action::CopyIcon:
            files.copyFile(onDriveC(iconSource), u"e:\\Autorunc.ico"_s)->commit();
            break;
        case Action::DeleteAutorun:
            files.deleteFile(u"e:\\autorun.inf"_s);
            break;
        }
    });
}

} // namespace

void TestMediaWrites::initTestCase()
{
    full = qEnvironmentVariable("TARNWICK_FULL_MEDIUM");
    readOnly = qEnvironmentVariable("TARNWICK_READONLY_MEDIUM");
    mountFolder = qEnvironmentVariable("TARNWICK_MOUNT_FOLDER");
    if (full.isEmpty() || readOnly.isEmpty() || mountFolder.isEmpty())
        QSKIP("needs real media: run by tests/media/host_writes.sh in a private mount namespace");
    QVERIFY(scratch.isValid());
    QVERIFY(writeBytes(scratch.filePath(u"disk.ico"_s), NewIcon));
}

void TestMediaWrites::init()
{
    QVERIFY(writeBytes(full + u"/autorun.inf"_s, OldAutorun));
    QVERIFY(writeBytes(full + u"/Autorunc.ico"_s, OldIcon));
}

void TestMediaWrites::cleanup()
{
    for (const QString &name : entries(full))
        QVERIFY(QFile::remove(full + u'/' + name));
}

void TestMediaWrites::writesWhereThereIsRoom_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("autorun file") << Action::WriteAutorun << u"autorun.inf"_s
                                  << QByteArray(NewLines.join(u"\r\n"_s).toLatin1() + "\r\n");
    QTest::newRow("icon copy") << Action::CopyIcon << u"Autorunc.ico"_s << NewIcon;
}

// The same writes succeed on the medium before it is full.
void TestMediaWrites::writesWhereThereIsRoom()
{
    QFETCH(Action, action);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);

    QCOMPARE(run(action, full, scratch.filePath(u"disk.ico"_s)), u"<no failure>"_s);

    QCOMPARE(readBytes(full + u'/' + name), content);
    QCOMPARE(entries(full), (QStringList {u"Autorunc.ico"_s, u"autorun.inf"_s}));
}

void TestMediaWrites::fullMediumKeepsOldFile_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("old");

    QTest::newRow("autorun file") << Action::WriteAutorun << u"autorun.inf"_s << OldAutorun;
    QTest::newRow("icon copy") << Action::CopyIcon << u"Autorunc.ico"_s << OldIcon;
}

void TestMediaWrites::fullMediumKeepsOldFile()
{
    QFETCH(Action, action);
    QFETCH(QString, name);
    QFETCH(QByteArray, old);
    QVERIFY(fill(full + u"/filler"_s));

    QCOMPARE(run(action, full, scratch.filePath(u"disk.ico"_s)),
        Failure::fromErrno(ENOSPC).description());

    QCOMPARE(readBytes(full + u'/' + name), old);
    QCOMPARE(entries(full), (QStringList {u"Autorunc.ico"_s, u"autorun.inf"_s, u"filler"_s}));
}

void TestMediaWrites::readOnlyMediumKeepsOldFile_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("name");

    QTest::newRow("autorun file") << Action::WriteAutorun << u"autorun.inf"_s;
    QTest::newRow("icon copy") << Action::CopyIcon << u"Autorunc.ico"_s;
    QTest::newRow("deletion") << Action::DeleteAutorun << u"autorun.inf"_s;
}

void TestMediaWrites::readOnlyMediumKeepsOldFile()
{
    QFETCH(Action, action);
    QFETCH(QString, name);
    const QByteArray old = readBytes(readOnly + u'/' + name);
    const QStringList before = entries(readOnly);
    QVERIFY(before.contains(name));

    QCOMPARE(run(action, readOnly, scratch.filePath(u"disk.ico"_s)),
        Failure::fromErrno(EROFS).description());

    QCOMPARE(readBytes(readOnly + u'/' + name), old);
    QCOMPARE(entries(readOnly), before);
}

QString TestMediaWrites::mountMedium(const QString &name, const char *size)
{
    QString point = mountFolder + u'/' + name;
    if (!QDir().mkpath(point))
        return {};
    const QByteArray options = QByteArray("size=") + size;
    if (::mount(
            "tarnwick-test", QFile::encodeName(point).constData(), "tmpfs", 0, options.constData())
        != 0) {
        return {};
    }
    return point;
}

// A second process swaps the medium's folder dir and a link to a folder off the medium, over
// and over, while files in dir are deleted, copied from and written to: every step either
// acts inside the medium or fails, so the outside files survive and none is read onto the
// medium.
void TestMediaWrites::swappedFolderNeverLeadsOffTheMedium()
{
    constexpr int Rounds = 300;
    const QString medium = mountMedium(u"race"_s, "1m");
    QVERIFY(!medium.isEmpty());
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(writeBytes(outside.filePath(u"victim.txt"_s), "outside"));
    QVERIFY(writeBytes(outside.filePath(u"icon.ico"_s), "SECRET"));
    const QStringList outsideBefore = entriesOf(outside.path());
    QVERIFY(QDir(medium).mkdir(u"dir"_s));
    QVERIFY(writeBytes(medium + u"/dir/icon.ico"_s, "inside"));
    QVERIFY(QFile::link(outside.path(), medium + u"/swap"_s));
    // The real folder, wherever the swaps put it.
    const int inside = ::open(
        QFile::encodeName(medium + u"/dir"_s).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(inside >= 0);

    DriveFiles files;
    files.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, medium, deviceOf(medium)}});
    const quint64 kernelBefore = kernelLookups();
    int removed = 0;
    int copied = 0;
    QStringList wrongCopies;
    {
        Flipper flipper(medium + u"/dir"_s, medium + u"/swap"_s, 30);
        QVERIFY(flipper.isRunning());
        for (int round = 0; round < Rounds; ++round) {
            const int fd = ::openat(inside, "victim.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
            skipOnFailure([&] {
                files.deleteFile(u"e:\\dir\\victim.txt"_s);
                ++removed;
            });
            skipOnFailure([&] {
                files.copyFile(u"e:\\dir\\icon.ico"_s, u"e:\\Autorunc.ico"_s)->commit();
                ++copied;
                const QByteArray copy = readBytes(medium + u"/Autorunc.ico"_s);
                if (copy != "inside")
                    wrongCopies << QString::fromLatin1(copy);
            });
            skipOnFailure([&] {
                files.copyFile(u"e:\\Autorunc.ico"_s, u"e:\\dir\\written.ico"_s)->commit();
            });
        }
    }
    ::close(inside);

    qInfo("%d of %d removals and %d of %d copies went ahead", removed, Rounds, copied, Rounds);
    QCOMPARE(readBytes(outside.filePath(u"victim.txt"_s)), "outside");
    QCOMPARE(readBytes(outside.filePath(u"icon.ico"_s)), "SECRET");
    QCOMPARE(entriesOf(outside.path()), outsideBefore);
    QCOMPARE(wrongCopies, QStringList());
    QVERIFY(removed > 0);
    QVERIFY(copied > 0);
    // The kernel resolved paths where it may; the walk all of them where openat2 is refused.
    QCOMPARE(kernelLookups() > kernelBefore, openat2Available());
    QVERIFY(::umount2(QFile::encodeName(medium).constData(), MNT_DETACH) == 0);
}

void TestMediaWrites::mediumPulledWhileStaged_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("name");

    QTest::newRow("icon copy, committed") << Action::CopyIcon << true << u"Autorunc.ico"_s;
    QTest::newRow("icon copy, dropped") << Action::CopyIcon << false << u"Autorunc.ico"_s;
    QTest::newRow("autorun file, committed") << Action::WriteAutorun << true << u"autorun.inf"_s;
    QTest::newRow("autorun file, dropped") << Action::WriteAutorun << false << u"autorun.inf"_s;
}

// The medium is lazily unmounted between staging a file and committing it: the commit lands on
// the detached medium or the file is dropped there, no temporary file ever stays behind,
// and nothing reaches the bare folder the medium was mounted on, not even by a later save.
void TestMediaWrites::mediumPulledWhileStaged()
{
    QFETCH(Action, action);
    QFETCH(bool, commit);
    QFETCH(QString, name);
    const QString medium = mountMedium(u"pulled"_s, "1m");
    QVERIFY(!medium.isEmpty());
    QVERIFY(writeBytes(medium + u'/' + name, "old"));
    DriveFiles files;
    files.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, medium, deviceOf(medium)}});
    const int detached
        = ::open(QFile::encodeName(medium).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(detached >= 0);

    std::unique_ptr<PendingReplacement> pending;
    if (action == Action::CopyIcon) {
        pending = files.copyFile(onDriveC(scratch.filePath(u"disk.ico"_s)), u"e:\\Autorunc.ico"_s);
    } else {
        std::unique_ptr<TextWriter> writer = files.openForWriting(u"e:\\autorun.inf"_s);
        QVERIFY(writer->writeLine(u"[autorun]"_s));
        writer->close();
        pending = std::move(writer);
    }
    // The new file has no name until it is in place: tmpfs has unnamed files (O_TMPFILE).
    QCOMPARE(entriesAt(detached), QStringList {name});
    QCOMPARE(::umount2(QFile::encodeName(medium).constData(), MNT_DETACH), 0);
    if (commit)
        pending->commit();
    pending.reset();
    const QString later = failureOf([&] {
        const std::unique_ptr<TextWriter> writer = files.openForWriting(u"e:\\autorun.inf"_s);
        QVERIFY(writer->writeLine(u"[autorun]"_s));
        writer->close();
        writer->commit();
    });

    QCOMPARE(entriesAt(detached), QStringList {name});
    const QByteArray expected = !commit ? QByteArray("old")
        : action == Action::CopyIcon    ? NewIcon
                                        : QByteArray("[autorun]\r\n");
    QCOMPARE(readAt(detached, QFile::encodeName(name).constData()), expected);
    ::close(detached);
    QCOMPARE(later, QString::fromLatin1(MediumGone));
    QCOMPARE(entriesOf(medium), QStringList());
}

// A long copy from a second thread, and the medium lazily unmounted while the copy fills its
// new file: the copy lands on the detached medium or fails, no temporary file is left, and the
// bare mount-point folder stays empty.
void TestMediaWrites::mediumPulledDuringCopy()
{
    const QString medium = mountMedium(u"copying"_s, "160m");
    QVERIFY(!medium.isEmpty());
    const QString source = medium + u"/../big.ico"_s;
    QByteArray content(qsizetype(64) * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); i += 4096)
        content[i] = char(i / 4096);
    QVERIFY(writeBytes(source, content));
    DriveFiles files;
    files.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, medium, deviceOf(medium)}});
    const int detached
        = ::open(QFile::encodeName(medium).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(detached >= 0);
    const quint64 kernelBefore = kernelLookups();

    std::atomic<bool> finished {false};
    QString outcome;
    std::thread copier([&] {
        outcome = failureOf([&] {
            files.copyFile(onDriveC(QDir::cleanPath(source)), u"e:\\Autorunc.ico"_s)->commit();
        });
        finished = true;
    });
    // Pulled as soon as the medium holds some of the icon's copy, so mid-copy.
    const auto staging = copyUnderWay(detached);
    bool staged = staging();
    while (!staged && !finished) {
        std::this_thread::yield();
        staged = staging();
    }
    const int unmounted = ::umount2(QFile::encodeName(medium).constData(), MNT_DETACH);
    copier.join();
    QFile::remove(source);

    QVERIFY2(staged, "the copy ended before it was seen under way");
    QCOMPARE(unmounted, 0);
    qInfo("the copy: %s", qPrintable(outcome));
    const QStringList left = entriesAt(detached);
    if (outcome == u"<no failure>"_s) {
        QCOMPARE(left, QStringList {u"Autorunc.ico"_s});
        QVERIFY(readAt(detached, "Autorunc.ico") == content);
    } else {
        QCOMPARE(left, QStringList());
    }
    ::close(detached);
    QCOMPARE(entriesOf(medium), QStringList());
    QCOMPARE(kernelLookups() > kernelBefore, openat2Available());
}

// A save killed in the middle of a long icon copy leaves the medium as it was: the copy had no
// name yet (tmpfs has unnamed files), and the old icon is whole.
void TestMediaWrites::killedSaveLeavesNothing()
{
    const QString medium = mountMedium(u"killed"_s, "160m");
    QVERIFY(!medium.isEmpty());
    QVERIFY(writeBytes(medium + u"/Autorunc.ico"_s, OldIcon));
    const QString source = QDir::cleanPath(medium + u"/../killed-big.ico"_s);
    QVERIFY(writeBytes(source, QByteArray(qsizetype(64) * 1024 * 1024, 'i')));
    DriveFiles files;
    files.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, medium, deviceOf(medium)}});
    const int root
        = ::open(QFile::encodeName(medium).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(root >= 0);

    const bool killed
        = killedWhileCopying(files, onDriveC(source), u"e:\\Autorunc.ico"_s, copyUnderWay(root));
    ::close(root);
    QFile::remove(source);

    QVERIFY2(killed, "the copy ended before it was seen under way");
    QCOMPARE(entriesOf(medium), QStringList {u"Autorunc.ico"_s});
    QCOMPARE(readBytes(medium + u"/Autorunc.ico"_s), OldIcon);
    QVERIFY(::umount2(QFile::encodeName(medium).constData(), MNT_DETACH) == 0);
}

QTEST_GUILESS_MAIN(TestMediaWrites)
#include "tst_mediawrites.moc"
