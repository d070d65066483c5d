#include "TestFiles.h"
#include "host/Failure.h"
#include "host/files/DriveFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace host;
using namespace Qt::StringLiterals;

// Reading, copying, writing and deleting files on drive e:, a fresh folder per test, through
// the file services: only regular files are read; staged files replace the old ones only on
// commit(), keep their mode and owner, and leave one spelling of their name.
class TestDriveFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void readsOnlyTheFileItChecked();
    void unlistedFolderFailsAsItsListingDid();
    void oldFileWaitingToGoBackOutlivesAnotherSave();
    void readAheadServesTheFirstReading_data();
    void readAheadServesTheFirstReading();
    void readAheadThatDoesNotAnswer();

    void replacesOnCommit_data();
    void replacesOnCommit();
    void notCommittedKeepsOldFile_data();
    void notCommittedKeepsOldFile();
    void copyOfLargeFile();
    void copyOntoItself();
    void copyRefuses_data();
    void copyRefuses();
    void copyReplacesLinkNotTarget();
    void copyOntoLinkToSource();
    void copyPermissions();
    void replacedFileKeepsOwner();
    void stagedPairKeepsBothOldFiles();
    void writingLeavesOneSpelling();

    void deleteRemovesFile();
    void deleteRemovesLinkItself();
    void deleteRemovesEverySpelling();
    void deleteRefuses_data();
    void deleteRefuses();

    void otherSpellingOfTheNewFileStays();
    void otherSpellingLeftStillSaves();
    void commitAfterFailedCloseGivesItsReason();
    void ownerRefusedByTheMediumStillSaves_data();
    void ownerRefusedByTheMediumStillSaves();
    void caseInsensitiveMediumKeepsTheSavedFile();
    void killedSaveOnAMediumWithoutUnnamedFiles();
    void pairOnAMediumThatCannotSwapEntries();

    void failedCommitUndoesTheOnesBefore_data();
    void failedCommitUndoesTheOnesBefore();
    void leftoversOfKilledSavesAreCleared();
    void killedSaveLeavesNoLooserCopy();
    void deepFolderNeedsNoDescriptorPerLevel();
    void foundFileIsRemovedAlone_data();
    void foundFileIsRemovedAlone();

private:
    QString path(const QString &name) const { return drive->path(name); }
    QStringList entries() const { return drive->entries(); }
    DriveFiles &files() { return drive->files; }

    std::unique_ptr<testfiles::DriveFolder> drive;
};

using namespace testfiles;

namespace {

struct stat statusOf(const QString &path)
{
    struct stat status
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

const QString NoSuchFileText = QString::fromLatin1(NoSuchFile);
const QString NotRegularFileText = QString::fromLatin1(NotRegularFile);

void writeLines(DriveFiles &files, const QString &path, const QStringList &lines, bool commit)
{
    const std::unique_ptr<TextWriter> writer = files.openForWriting(path);
    writeAll(*writer, lines);
    writer->close();
    if (commit)
        writer->commit();
}

enum class Staging { Copy, Writer };

// What stages a new file on e:, a copy of disk.ico or a text file of one line, with the name
// it replaces and the bytes it holds.
void addStagingRows()
{
    QTest::addColumn<Staging>("staging");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("copy") << Staging::Copy << u"Autorunc.ico"_s << QByteArray("icon bytes");
    QTest::newRow("writer") << Staging::Writer << u"autorun.inf"_s << QByteArray("[autorun]\r\n");
}

// Where new files are made: without a name, as on this test's file system (O_TMPFILE), or
// under a temporary name, as on a medium that has no unnamed files (FAT, exFAT).
enum class Made { Unnamed, Named };

// Runs `body` in a child process that `prepare` sets up first; whether it ran and failed no
// check, none where `prepare` failed.
std::optional<bool> passesInChild(
    const std::function<bool()> &prepare, const std::function<void()> &body)
{
    const pid_t child = forkAlone();
    if (child < 0)
        return false;
    if (child == 0) {
        if (!prepare())
            ::_exit(2);
        body();
        ::_exit(QTest::currentTestFailed() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return false;
    if (WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// Runs `body` where files are made as `made` says: for Named, in a child process whose
// openat() refuses O_TMPFILE as a FAT medium does. False where it failed a check; none where
// the child cannot be made so.
std::optional<bool> passesWhereFilesAre(Made made, const std::function<void()> &body)
{
    if (made == Made::Unnamed) {
        body();
        return !QTest::currentTestFailed();
    }
    return passesInChild(refuseUnnamedFiles, body);
}

#define VERIFY_PASSES_WHERE_FILES_ARE(made, body)                                                  \
    do {                                                                                           \
        const std::optional<bool> passed = passesWhereFilesAre(made, body);                        \
        if (!passed)                                                                               \
            QSKIP("a seccomp filter is refused here");                                             \
        QVERIFY(*passed);                                                                          \
    } while (false)

std::unique_ptr<PendingReplacement> stage(DriveFiles &files, Staging staging, const QString &name)
{
    if (staging == Staging::Copy)
        return files.copyFile(u"e:\\disk.ico"_s, u"e:\\"_s + name);
    std::unique_ptr<TextWriter> writer = files.openForWriting(u"e:\\"_s + name);
    writeAll(*writer, {u"[autorun]"_s});
    writer->close();
    return writer;
}

// Whether the process sleeps inside open(), as a FIFO's writer does until a reader comes
// (where the system call it is in may not be read, that it sleeps).
bool waitsInOpen(pid_t pid)
{
    const QString proc = u"/proc/%1/"_s.arg(pid);
    const QList<QByteArray> stat = readBytes(proc + u"stat"_s).split(' ');
    const QByteArray call = readBytes(proc + u"syscall"_s);
    return stat.size() > 2 && stat[2] == "S"
        && (call == "<unreadable>" || call.startsWith(QByteArray::number(SYS_openat) + ' '));
}

} // namespace

namespace {

// The case-insensitive medium that tests/media/case_insensitive.sh mounts, as drive e:; empty
// where there is none.
QString caseInsensitiveMedium()
{
    return qEnvironmentVariable("TARNWICK_CASE_INSENSITIVE_MEDIUM");
}

// Whether two entries of the folder can be swapped in one step (renameat2's exchange).
bool swapsEntries(const QString &folder)
{
    const QByteArray a = QFile::encodeName(folder + u"/swap-a"_s);
    const QByteArray b = QFile::encodeName(folder + u"/swap-b"_s);
    if (!writeBytes(QFile::decodeName(a), "a") || !writeBytes(QFile::decodeName(b), "b"))
        return false;
    const bool swapped
        = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
    ::unlink(a.constData());
    ::unlink(b.constData());
    return swapped;
}

} // namespace

void TestDriveFiles::init()
{
    drive = std::make_unique<DriveFolder>();
    QVERIFY(drive->isValid());
    QVERIFY(writeBytes(path(u"disk.ico"_s), "icon bytes"));
    QVERIFY(QDir(path({})).mkdir(u"folder"_s));
}

// A second process swaps the file being read and a FIFO over and over: what is read is that
// file or nothing, and the FIFO is never opened, which would wake a writer that waits for its
// first reader (at a second name of the FIFO, which nothing swaps). A device would be opened
// the same way, and opening some devices does something of its own.
void TestDriveFiles::readsOnlyTheFileItChecked()
{
    constexpr int Rounds = 3000;
    const QString file = path(u"folder/autorun.inf"_s);
    const QString fifo = path(u"folder/fifo"_s);
    QVERIFY(writeBytes(file, "[autorun]\r\n"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray waiting = QFile::encodeName(path(u"waiting"_s));
    QCOMPARE(::link(QFile::encodeName(fifo).constData(), waiting.constData()), 0);
    pid_t writer = ::fork();
    QVERIFY(writer >= 0);
    if (writer == 0) {
        ::open(waiting.constData(), O_WRONLY | O_CLOEXEC);
        ::_exit(0);
    }
    const auto stopWriter = qScopeGuard([&writer] {
        if (writer > 0) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        }
    });
    QTRY_VERIFY(waitsInOpen(writer));

    int read = 0;
    QStringList wrongLines;
    {
        Flipper flipper(file, fifo, 30);
        QVERIFY(flipper.isRunning());
        for (int round = 0; round < Rounds; ++round) {
            skipOnFailure([&] {
                const std::unique_ptr<TextReader> reader
                    = files().openForReading(u"e:\\folder\\autorun.inf"_s);
                QString line;
                if (reader->readLine(line) && line == u"[autorun]"_s)
                    ++read;
                else
                    wrongLines << line;
            });
        }
    }
    const bool woken = ::waitpid(writer, nullptr, WNOHANG) == writer;
    if (woken)
        writer = -1;

    qInfo("%d of %d reads went ahead", read, Rounds);
    QVERIFY2(!woken, "the FIFO was opened for reading");
    QCOMPARE(wrongLines, QStringList());
    QVERIFY(read > 0);
}

// The program opens its first load's file while it builds its window: the reading that follows
// as the next operation's first call takes that file, on the worker that opened it, where it
// is the same file; else the file opened ahead is let go, closed, and the reading opens its own.
void TestDriveFiles::readAheadServesTheFirstReading_data()
{
    QTest::addColumn<QString>("ahead");
    QTest::addColumn<bool>("operationBetween");
    QTest::addColumn<QByteArray>("content"); // empty for no autorun.inf
    QTest::addColumn<int>("opened");

    const QString autorun = u"e:\\autorun.inf"_s;
    QTest::newRow("the same file") << autorun << false << QByteArray("[autorun]\r\n") << 1;
    QTest::newRow("another spelling of it")
        << u"e:\\AUTORUN.INF"_s << false << QByteArray("[autorun]\r\n") << 2;
    QTest::newRow("the same missing file") << autorun << false << QByteArray() << 1;
    QTest::newRow("another file") << u"e:\\disk.ico"_s << false << QByteArray("[autorun]\r\n") << 2;
    QTest::newRow("after another operation") << autorun << true << QByteArray("[autorun]\r\n") << 2;
}

void TestDriveFiles::readAheadServesTheFirstReading()
{
    QFETCH(QString, ahead);
    QFETCH(bool, operationBetween);
    QFETCH(QByteArray, content);
    QFETCH(int, opened);
    const auto threads = [] {
        const QStringList ids
            = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(ids.cbegin(), ids.cend());
    };
    const auto openHere = [this] {
        QStringList files;
        for (const QFileInfo &fd : QDir(u"/proc/self/fd"_s).entryInfoList(QDir::System)) {
            if (fd.symLinkTarget().startsWith(path({})))
                files << fd.symLinkTarget();
        }
        return files;
    };
    if (!content.isEmpty())
        QVERIFY(writeBytes(path(u"autorun.inf"_s), content));
    files().faults().failCall(0, FileFaults::CallFault::Error, "openFile");
    const QSet<QString> before = threads();

    files().readAhead(ahead);
    QTRY_COMPARE(files().faults().calls(), 1);
    const QSet<QString> started = threads() - before;
    QCOMPARE(started.size(), 1);
    if (operationBetween) {
        files().beginHold();
        files().endHold();
    }
    QString line;
    const QString failure
        = failureOf([&] { QVERIFY(files().openForReading(u"e:\\autorun.inf"_s)->readLine(line)); });

    QCOMPARE(files().faults().calls(), opened);
    QCOMPARE(line, content.isEmpty() ? QString() : u"[autorun]"_s);
    QCOMPARE(failure, content.isEmpty() ? u"No such file or directory"_s : u"<no failure>"_s);
    QCOMPARE(threads() - before - started, QSet<QString>());
    QTRY_COMPARE(openHere(), QStringList());
}

// A file opened ahead whose medium does not answer fails the reading that takes it as any call
// does, and the medium answers again once that call has returned.
void TestDriveFiles::readAheadThatDoesNotAnswer()
{
    using namespace std::chrono_literals;
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "[autorun]\r\n"));
    const auto cleanup = qScopeGuard([] { setAnswerTime(5s); });
    files().faults().failCall(1, FileFaults::CallFault::Late, "openFile");
    files().readAhead(u"e:\\autorun.inf"_s);
    setAnswerTime(50ms);
    QCOMPARE(failureOf([&] { files().openForReading(u"e:\\autorun.inf"_s); }),
        QString::fromLatin1(DriveDoesNotAnswer));
    setAnswerTime(5s);

    files().faults().letGo();
    QTRY_COMPARE(
        failureOf([&] { files().openForReading(u"e:\\autorun.inf"_s); }), u"<no failure>"_s);
}

void TestDriveFiles::replacesOnCommit_data()
{
    QTest::addColumn<Staging>("staging");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Made>("made");

    for (const auto &[made, where] :
        {std::pair {Made::Unnamed, "unnamed"}, {Made::Named, "named"}}) {
        QTest::addRow("copy, %s", where)
            << Staging::Copy << u"Autorunc.ico"_s << QByteArray("icon bytes") << made;
        QTest::addRow("writer, %s", where)
            << Staging::Writer << u"autorun.inf"_s << QByteArray("[autorun]\r\n") << made;
    }
}

// Complete beside the old file, which stays as it was until the commit: without a name where
// the file system allows, else hidden under a name of our own.
void TestDriveFiles::replacesOnCommit()
{
    QFETCH(Staging, staging);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Made, made);
    QVERIFY(writeBytes(path(name), "an older and longer file"));

    VERIFY_PASSES_WHERE_FILES_ARE(made, [&] {
        const std::unique_ptr<PendingReplacement> pending = stage(files(), staging, name);

        QCOMPARE(readBytes(path(name)), "an older and longer file");
        const QStringList staged = entries();
        if (made == Made::Unnamed) {
            QCOMPARE(staged, (QStringList {name, u"disk.ico"_s, u"folder"_s}));
        } else {
            QCOMPARE(staged.size(), 4);
            QVERIFY2(staged.first().startsWith(u'.' + name + u".tarnwick-"_s),
                qPrintable(staged.join(u' ')));
            QCOMPARE(readBytes(path(staged.first())), content);
        }

        pending->commit();

        QCOMPARE(readBytes(path(name)), content);
        QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
        QCOMPARE(entries(), (QStringList {name, u"disk.ico"_s, u"folder"_s}));
    });
}

void TestDriveFiles::notCommittedKeepsOldFile_data()
{
    addStagingRows();
}

void TestDriveFiles::notCommittedKeepsOldFile()
{
    QFETCH(Staging, staging);
    QFETCH(QString, name);
    QVERIFY(writeBytes(path(name), "old"));
    const QStringList before = entries();

    stage(files(), staging, name).reset();

    QCOMPARE(readBytes(path(name)), "old");
    QCOMPARE(entries(), before);
}

// Many reads and writes, and a size no single read covers.
void TestDriveFiles::copyOfLargeFile()
{
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 % 251);
    QVERIFY(writeBytes(path(u"big.ico"_s), content));

    files().copyFile(u"e:\\big.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), content);
}

// Nothing is written: the file keeps its other names, which a replacement would part from it.
void TestDriveFiles::copyOntoItself()
{
    QCOMPARE(::link(QFile::encodeName(path(u"disk.ico"_s)).constData(),
                 QFile::encodeName(path(u"folder/hard.ico"_s)).constData()),
        0);
    QVERIFY(QFile::link(path(u"disk.ico"_s), path(u"folder/link.ico"_s)));

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\DISK.ICO"_s)->commit();
    files().copyFile(u"e:\\folder\\link.ico"_s, u"e:\\disk.ico"_s)->commit();
    files().copyFile(u"e:\\folder\\hard.ico"_s, u"e:\\disk.ico"_s)->commit();

    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
    QCOMPARE(statusOf(path(u"disk.ico"_s)).st_nlink, nlink_t(2));
    QCOMPARE(statusOf(path(u"disk.ico"_s)).st_ino, statusOf(path(u"folder/hard.ico"_s)).st_ino);
    QCOMPARE(entries(), (QStringList {u"disk.ico"_s, u"folder"_s}));
}

void TestDriveFiles::copyRefuses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing source") << u"none.ico"_s << u"Autorunc.ico"_s << NoSuchFileText;
    QTest::newRow("empty source") << QString() << u"Autorunc.ico"_s << NotRegularFileText;
    QTest::newRow("source a directory") << u"folder"_s << u"Autorunc.ico"_s << NotRegularFileText;
    QTest::newRow("source a FIFO") << u"fifo"_s << u"Autorunc.ico"_s << NotRegularFileText;
    QTest::newRow("destination folder missing")
        << u"disk.ico"_s << u"none\\Autorunc.ico"_s << NoSuchFileText;
    QTest::newRow("destination a folder") << u"disk.ico"_s << u"FOLDER"_s << NotRegularFileText;
}

// Refused before anything is written: the old destination stays and nothing is left behind.
void TestDriveFiles::copyRefuses()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, description);
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    const QStringList before = entries();

    QCOMPARE(failureOf([&] { files().copyFile(u"e:\\"_s + source, u"e:\\"_s + destination); }),
        description);

    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "old icon");
    QCOMPARE(entries(), before);
}

void TestDriveFiles::copyReplacesLinkNotTarget()
{
    QVERIFY(writeBytes(path(u"folder/target.ico"_s), "target"));
    QVERIFY(QFile::link(u"folder/target.ico"_s, path(u"Autorunc.ico"_s)));

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    QVERIFY(!QFileInfo(path(u"Autorunc.ico"_s)).isSymLink());
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "icon bytes");
    QCOMPARE(readBytes(path(u"folder/target.ico"_s)), "target");
}

// A link to the source at the destination is not the source itself: it becomes a copy.
void TestDriveFiles::copyOntoLinkToSource()
{
    QVERIFY(QFile::link(u"disk.ico"_s, path(u"Autorunc.ico"_s)));

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    QVERIFY(!QFileInfo(path(u"Autorunc.ico"_s)).isSymLink());
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "icon bytes");
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

// The copy takes the replaced file's mode, or a new file's, never the source's.
void TestDriveFiles::copyPermissions()
{
    QCOMPARE(::chmod(QFile::encodeName(path(u"disk.ico"_s)).constData(), 0600), 0);
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    QCOMPARE(::chmod(QFile::encodeName(path(u"Autorunc.ico"_s)).constData(), 0604), 0);
    const mode_t previous = ::umask(022);

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();
    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorund.ico"_s)->commit();

    ::umask(previous);
    QCOMPARE(statusOf(path(u"Autorunc.ico"_s)).st_mode & 0777, mode_t(0604));
    QCOMPARE(statusOf(path(u"Autorund.ico"_s)).st_mode & 0777, mode_t(0644));
}

// Saved by root, another user's 0600 file stays theirs, so they keep access to it.
void TestDriveFiles::replacedFileKeepsOwner()
{
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    constexpr uid_t Owner = 4321;
    constexpr gid_t Group = 8765;
    for (const QString &name : {u"Autorunc.ico"_s, u"autorun.inf"_s}) {
        QVERIFY(writeBytes(path(name), "old"));
        QCOMPARE(::chown(QFile::encodeName(path(name)).constData(), Owner, Group), 0);
        QCOMPARE(::chmod(QFile::encodeName(path(name)).constData(), 0600), 0);
    }

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();
    writeLines(files(), u"e:\\autorun.inf"_s, {u"[autorun]"_s}, true);

    for (const QString &name : {u"Autorunc.ico"_s, u"autorun.inf"_s}) {
        const struct stat status = statusOf(path(name));
        QCOMPARE(status.st_uid, Owner);
        QCOMPARE(status.st_gid, Group);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        QVERIFY(readBytes(path(name)) != "old");
    }
}

// Both new files complete, then the save fails before either replaced its old file.
void TestDriveFiles::stagedPairKeepsBothOldFiles()
{
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "old autorun"));
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    const QStringList before = entries();
    {
        const std::unique_ptr<PendingReplacement> copy
            = files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s);
        writeLines(files(), u"e:\\autorun.inf"_s, {u"[autorun]"_s}, false);
    }
    QCOMPARE(readBytes(path(u"autorun.inf"_s)), "old autorun");
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "old icon");
    QCOMPARE(entries(), before);
}

// On a case-sensitive medium two spellings of one name can both exist: a save replaces the
// first in byte order and removes the other, so the next load cannot find the old one.
void TestDriveFiles::writingLeavesOneSpelling()
{
    QVERIFY(writeBytes(path(u"AUTORUN.INF"_s), "upper"));
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "lower"));
    QVERIFY(writeBytes(path(u"AutoRunC.ico"_s), "one"));
    QVERIFY(writeBytes(path(u"autorunc.ICO"_s), "two"));

    writeLines(files(), u"e:\\Autorun.inf"_s, {u"[autorun]"_s}, true);
    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    QCOMPARE(
        entries(), (QStringList {u"AUTORUN.INF"_s, u"AutoRunC.ico"_s, u"disk.ico"_s, u"folder"_s}));
    QCOMPARE(readBytes(path(u"AUTORUN.INF"_s)), "[autorun]\r\n");
    QCOMPARE(readBytes(path(u"AutoRunC.ico"_s)), "icon bytes");
}

void TestDriveFiles::deleteRemovesFile()
{
    files().deleteFile(u"e:\\DISK.ico"_s);

    QCOMPARE(entries(), QStringList {u"folder"_s});
}

void TestDriveFiles::deleteRemovesLinkItself()
{
    QVERIFY(QFile::link(u"disk.ico"_s, path(u"Autorunc.ico"_s)));

    files().deleteFile(u"e:\\Autorunc.ico"_s);

    QCOMPARE(entries(), (QStringList {u"disk.ico"_s, u"folder"_s}));
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

// Every file and link spelt like the name goes; a folder spelt so stays.
void TestDriveFiles::deleteRemovesEverySpelling()
{
    QVERIFY(writeBytes(path(u"folder/AUTORUN.INF"_s), "upper"));
    QVERIFY(writeBytes(path(u"folder/autorun.inf"_s), "lower"));
    QVERIFY(QFile::link(u"../disk.ico"_s, path(u"folder/Autorun.inf"_s)));
    QVERIFY(QDir(path(u"folder"_s)).mkdir(u"AutoRun.Inf"_s));

    files().deleteFile(u"e:\\folder\\autorun.INF"_s);

    QCOMPARE(drive->entries(u"folder"_s), QStringList {u"AutoRun.Inf"_s});
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

void TestDriveFiles::deleteRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing") << u"none.ico"_s << NoSuchFileText;
    QTest::newRow("in a missing folder") << u"none\\disk.ico"_s << NoSuchFileText;
    QTest::newRow("directory") << u"folder"_s << NotRegularFileText;
    QTest::newRow("FIFO") << u"fifo"_s << NotRegularFileText;
    QTest::newRow("the root") << QString() << NotRegularFileText;
}

void TestDriveFiles::deleteRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    const QStringList before = entries();

    QCOMPARE(failureOf([&] { files().deleteFile(u"e:\\"_s + name); }), description);

    QCOMPARE(entries(), before);
}

namespace {

// A file or folder that refuses every change, even root's, while this lives: the immutable
// flag, where the file system has one.
class Immutable
{
public:
    explicit Immutable(QString path)
        : path(std::move(path))
        , held(setFlag(true))
    { }
    ~Immutable()
    {
        if (held)
            setFlag(false);
    }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;

    bool isHeld() const { return held; }

private:
    bool setFlag(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString path;
    bool held = false;
};

} // namespace

// On a case-insensitive medium another spelling of the name can be the very file just put in
// place; two hard links to one file stand in for that here, the new file made under a name so
// that it can be linked to. It is never removed.
void TestDriveFiles::otherSpellingOfTheNewFileStays()
{
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "lower"));
    QVERIFY(writeBytes(path(u"AUTORUN.INF"_s), "upper"));

    VERIFY_PASSES_WHERE_FILES_ARE(Made::Named, [&] {
        const std::unique_ptr<TextWriter> writer = files().openForWriting(u"e:\\autorun.inf"_s);
        writeAll(*writer, {u"[autorun]"_s});
        writer->close();
        const QStringList staged = entries().filter(u".autorun.inf."_s);
        QCOMPARE(staged.size(), 1);
        QVERIFY(QFile::remove(path(u"AUTORUN.INF"_s)));
        QCOMPARE(::link(QFile::encodeName(path(staged.first())).constData(),
                     QFile::encodeName(path(u"AUTORUN.INF"_s)).constData()),
            0);

        writer->commit();

        QCOMPARE(readBytes(path(u"autorun.inf"_s)), "[autorun]\r\n");
        QCOMPARE(readBytes(path(u"AUTORUN.INF"_s)), "[autorun]\r\n");
    });
}

// Once the new file is in place the save has worked: another spelling that cannot be removed
// stays beside it.
void TestDriveFiles::otherSpellingLeftStillSaves()
{
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "lower"));
    QVERIFY(writeBytes(path(u"AUTORUN.INF"_s), "upper"));
    const Immutable kept(path(u"AUTORUN.INF"_s));
    if (!kept.isHeld())
        QSKIP("this file system or process cannot make a file immutable");

    QCOMPARE(failureOf([&] { writeLines(files(), u"e:\\autorun.inf"_s, {u"[autorun]"_s}, true); }),
        u"<no failure>"_s);

    QCOMPARE(readBytes(path(u"autorun.inf"_s)), "[autorun]\r\n");
    QCOMPARE(readBytes(path(u"AUTORUN.INF"_s)), "upper");
}

// commit() after a failed close() fails for the close's own reason.
void TestDriveFiles::commitAfterFailedCloseGivesItsReason()
{
    const std::unique_ptr<TextWriter> writer = files().openForWriting(u"e:\\folder\\autorun.inf"_s);
    writeAll(*writer, {u"[autorun]"_s});
    const Immutable folder(path(u"folder"_s));
    if (!folder.isHeld())
        QSKIP("this file system or process cannot make a folder immutable");

    const QString closed = failureOf([&] { writer->close(); });
    const QString committed = failureOf([&] { writer->commit(); });

    QCOMPARE(closed, QString::fromLocal8Bit(std::strerror(EPERM)));
    QCOMPARE(committed, closed);
}

void TestDriveFiles::ownerRefusedByTheMediumStillSaves_data()
{
    QTest::addColumn<int>("error");

    QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP;
    QTest::newRow("ENOSYS") << ENOSYS;
    QTest::newRow("EINVAL") << EINVAL;
}

// A medium that keeps no owners it lets be set (FUSE and similar answer chown() with one of
// these) takes the save, as one where the process may not set them does. A child process
// whose chown() calls all fail so stands in for it.
void TestDriveFiles::ownerRefusedByTheMediumStillSaves()
{
    QFETCH(int, error);
    constexpr uid_t OtherUser = 4321;
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "old"));
    if (::chown(QFile::encodeName(path(u"autorun.inf"_s)).constData(), OtherUser, OtherUser) != 0)
        QSKIP("giving a file another owner needs root");

    const std::optional<bool> passed = passesInChild(
        [error] {
            struct sock_filter refuseChown[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchown, 1, 0),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchownat, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (quint32(error) & SECCOMP_RET_DATA)),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            struct sock_fprog program = {std::size(refuseChown), refuseChown};
            return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
        },
        [&] {
            QCOMPARE(failureOf([&] {
                writeLines(files(), u"e:\\autorun.inf"_s, {u"[autorun]"_s}, true);
            }),
                u"<no failure>"_s);
        });
    if (!passed)
        QSKIP("a seccomp filter is refused here");

    QVERIFY(*passed);
    QCOMPARE(readBytes(path(u"autorun.inf"_s)), "[autorun]\r\n");
}

// On a real case-insensitive medium (an exFAT stick, mounted by tests/media/case_insensitive.sh)
// the exact name "autorun.inf" finds the "AUTORUN.INF" there: a save replaces it and keeps the
// new file, and a delete leaves nothing.
void TestDriveFiles::caseInsensitiveMediumKeepsTheSavedFile()
{
    const QString medium = caseInsensitiveMedium();
    if (medium.isEmpty())
        QSKIP("no case-insensitive medium given (tests/media/case_insensitive.sh mounts one)");
    QVERIFY(writeBytes(medium + u"/AUTORUN.INF"_s, "old"));
    DriveFiles stick;
    stick.setDrives({{u'e', {}, medium, deviceOf(medium)}});

    writeLines(stick, u"e:\\autorun.inf"_s, {u"[autorun]"_s}, true);
    QCOMPARE(entriesOf(medium), QStringList {u"AUTORUN.INF"_s});
    // Read by its listed name: FUSE keeps what it knew of each name looked up for a while.
    QCOMPARE(readBytes(medium + u"/AUTORUN.INF"_s), "[autorun]\r\n");

    stick.deleteFile(u"e:\\autorun.inf"_s);
    QCOMPARE(entriesOf(medium), QStringList());
}

// On a medium without unnamed files (exFAT through FUSE), a save killed while it copies leaves
// its temporary file under a name of ours, and the next save on the drive removes it.
void TestDriveFiles::killedSaveOnAMediumWithoutUnnamedFiles()
{
    const QString medium = caseInsensitiveMedium();
    if (medium.isEmpty())
        QSKIP("no case-insensitive medium given (tests/media/case_insensitive.sh mounts one)");
    QVERIFY(writeBytes(path(u"big.ico"_s), QByteArray(qsizetype(4) * 1024 * 1024, 'i')));
    QVERIFY(writeBytes(medium + u"/Autorunc.ico"_s, "old icon"));
    DriveFiles stick;
    stick.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, medium, deviceOf(medium)}});
    const auto copyOf = [&] { return entriesOf(medium).filter(u".Autorunc.ico.tarnwick-"_s); };

    const bool killed = killedWhileCopying(stick, onDriveC(path(u"big.ico"_s)),
        u"e:\\Autorunc.ico"_s, [&] { return !copyOf().isEmpty(); });

    QVERIFY2(killed, "the copy ended before it was seen under way");
    QCOMPARE(copyOf().size(), 1);
    writeLines(stick, u"e:\\autorun.inf"_s, {u"[autorun]"_s}, true);
    QCOMPARE(entriesOf(medium), (QStringList {u"Autorunc.ico"_s, u"autorun.inf"_s}));
    QCOMPARE(readBytes(medium + u"/Autorunc.ico"_s), "old icon");
    stick.deleteFile(u"e:\\autorun.inf"_s);
    stick.deleteFile(u"e:\\Autorunc.ico"_s);
}

// On a medium that cannot swap two entries (exFAT through FUSE) the old file is renamed aside
// and the new one in: a pair goes in place, and when its second file fails to, the first is put
// back; a live temporary file is never taken for a leftover.
void TestDriveFiles::pairOnAMediumThatCannotSwapEntries()
{
    const QString medium = caseInsensitiveMedium();
    if (medium.isEmpty())
        QSKIP("no case-insensitive medium given (tests/media/case_insensitive.sh mounts one)");
    QVERIFY(!swapsEntries(medium));
    QVERIFY(writeBytes(medium + u"/AUTORUN.INF"_s, "old autorun"));
    QVERIFY(writeBytes(medium + u"/Autorunc.ico"_s, "old icon"));
    DriveFiles stick;
    stick.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, medium, deviceOf(medium)}});
    const auto save = [&] {
        const std::unique_ptr<PendingReplacement> copy
            = stick.copyFile(onDriveC(path(u"disk.ico"_s)), u"e:\\Autorunc.ico"_s);
        const std::unique_ptr<TextWriter> writer = stick.openForWriting(u"e:\\autorun.inf"_s);
        writeAll(*writer, {u"[autorun]"_s});
        writer->close();
        commitTogether({copy.get(), writer.get()});
    };

    stick.faults().failCommit(2, Failure(u"The file is held in place"_s));
    QCOMPARE(failureOf(save), u"The file is held in place"_s);
    QCOMPARE(entriesOf(medium), (QStringList {u"AUTORUN.INF"_s, u"Autorunc.ico"_s}));
    QCOMPARE(readBytes(medium + u"/AUTORUN.INF"_s), "old autorun");
    QCOMPARE(readBytes(medium + u"/Autorunc.ico"_s), "old icon");

    QCOMPARE(failureOf(save), u"<no failure>"_s);
    QCOMPARE(entriesOf(medium), (QStringList {u"AUTORUN.INF"_s, u"Autorunc.ico"_s}));
    QCOMPARE(readBytes(medium + u"/AUTORUN.INF"_s), "[autorun]\r\n");
    QCOMPARE(readBytes(medium + u"/Autorunc.ico"_s), "icon bytes");
    stick.deleteFile(u"e:\\autorun.inf"_s);
    stick.deleteFile(u"e:\\Autorunc.ico"_s);
}

void TestDriveFiles::failedCommitUndoesTheOnesBefore_data()
{
    QTest::addColumn<Made>("made");
    QTest::addColumn<bool>("oldIcon");
    QTest::newRow("unnamed, over an old icon") << Made::Unnamed << true;
    QTest::newRow("unnamed, the icon new") << Made::Unnamed << false;
    QTest::newRow("named, over an old icon") << Made::Named << true;
    QTest::newRow("named, the icon new") << Made::Named << false;
}

// Two new files go in place as one: when the second fails to, the first is put back, so both
// old files hold their old bytes and no file of ours stays.
void TestDriveFiles::failedCommitUndoesTheOnesBefore()
{
    QFETCH(Made, made);
    QFETCH(bool, oldIcon);
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "old autorun"));
    if (oldIcon)
        QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    const QStringList before = entries();

    VERIFY_PASSES_WHERE_FILES_ARE(made, [&] {
        files().faults().failCommit(2, Failure(u"The file is held in place"_s));
        const QString failure = failureOf([&] {
            const std::unique_ptr<PendingReplacement> copy
                = files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s);
            const std::unique_ptr<TextWriter> writer = files().openForWriting(u"e:\\autorun.inf"_s);
            writeAll(*writer, {u"[autorun]"_s});
            writer->close();
            commitTogether({copy.get(), writer.get()});
        });

        QCOMPARE(failure, u"The file is held in place"_s);
        QCOMPARE(readBytes(path(u"autorun.inf"_s)), "old autorun");
        QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), oldIcon ? "old icon"_ba : "<unreadable>"_ba);
        QCOMPARE(entries(), before);
    });
}

// A temporary file of ours that a killed save left is removed by the next save into its folder,
// whichever file it was for; what only looks like one stays.
void TestDriveFiles::leftoversOfKilledSavesAreCleared()
{
    const QStringList leftovers {
        u".Autorunc.ico.tarnwick-k1ll3d00"_s, u".autorun.inf.tarnwick-0123abcd"_s};
    const QStringList lookalikes {u".autorun.inf.tarnwick-K1LL3D00"_s, u".autorun.inf.k1ll3d00"_s,
        u".autorun.inf.tarnwick-k1ll3d0"_s, u"notes.tarnwick-k1ll3d00"_s};
    for (const QString &name : leftovers + lookalikes)
        QVERIFY(writeBytes(path(name), "left"));
    QVERIFY(QDir(path({})).mkdir(u".folder.tarnwick-k1ll3d00"_s));
    QVERIFY(QFile::link(u"disk.ico"_s, path(u".link.tarnwick-k1ll3d00"_s)));

    writeLines(files(), u"e:\\autorun.inf"_s, {u"[autorun]"_s}, true);

    QStringList expected = lookalikes
        + QStringList {u".folder.tarnwick-k1ll3d00"_s, u".link.tarnwick-k1ll3d00"_s,
            u"autorun.inf"_s, u"disk.ico"_s, u"folder"_s};
    expected.sort();
    QCOMPARE(entries(), expected);
}

// A save killed while it copies, where new files have names (FAT, exFAT): the copy it left is
// readable by no one the file it was to replace keeps out, and the next save removes it.
void TestDriveFiles::killedSaveLeavesNoLooserCopy()
{
    QVERIFY(writeBytes(path(u"big.ico"_s), QByteArray(qsizetype(64) * 1024 * 1024, 'i')));
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    QCOMPARE(::chmod(QFile::encodeName(path(u"Autorunc.ico"_s)).constData(), 0600), 0);
    const auto copyOf
        = [&] { return entries().filter(QRegularExpression(u"^\\.Autorunc\\.ico\\."_s)); };
    const auto underWay = [&] {
        const QStringList copies = copyOf();
        return !copies.isEmpty() && statusOf(path(copies.first())).st_size > 0;
    };

    const bool killed = killedWhileCopying(
        files(), u"e:\\big.ico"_s, u"e:\\Autorunc.ico"_s, underWay, refuseUnnamedFiles);

    QVERIFY2(killed, "the copy ended before it was seen under way");
    const QStringList left = copyOf();
    QCOMPARE(left.size(), 1);
    QCOMPARE(statusOf(path(left.first())).st_mode & 0777, mode_t(0600));
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "old icon");

    writeLines(files(), u"e:\\autorun.inf"_s, {u"[autorun]"_s}, true);

    QCOMPARE(entries(),
        (QStringList {
            u"Autorunc.ico"_s, u"autorun.inf"_s, u"big.ico"_s, u"disk.ico"_s, u"folder"_s}));
}

// A folder nested deeper than the process may hold descriptors previews: the walk holds only
// the folder it stands in. The path is longer than the kernel resolves at once (PATH_MAX), so
// the walk serves.
void TestDriveFiles::deepFolderNeedsNoDescriptorPerLevel()
{
    constexpr int Levels = 100;
    const QByteArray level(60, 'd');
    const QByteArray picture = pictureBytes(Qt::red);
    // Made and removed level by level: the whole path is too long to name at once. The folder
    // `depth` levels down, held open alone.
    const auto folderAt = [&](int depth) {
        int fd = ::open(QFile::encodeName(path({})).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            const int next = ::openat(fd, level.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        return fd;
    };
    for (int i = 0; i < Levels; ++i) {
        const int fd = folderAt(i);
        QCOMPARE(::mkdirat(fd, level.constData(), 0700), 0);
        ::close(fd);
    }
    const int deepest = folderAt(Levels);
    const int file = ::openat(deepest, "x.png", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(
        file >= 0 && ::write(file, picture.constData(), size_t(picture.size())) == picture.size());
    ::close(file);
    QString drivePath = u"e:"_s;
    for (int i = 0; i < Levels; ++i)
        drivePath += u'\\' + QString::fromLatin1(level);
    drivePath += u"\\x.png"_s;
    struct rlimit limit = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    struct rlimit fewer = limit;
    fewer.rlim_cur = Levels / 2;

    QImage preview;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &fewer), 0);
    const QString failure = failureOf([&] { preview = files().loadPicture(drivePath); });
    ::setrlimit(RLIMIT_NOFILE, &limit);

    ::unlinkat(deepest, "x.png", 0);
    ::close(deepest);
    for (int i = Levels - 1; i >= 0; --i) {
        const int fd = folderAt(i);
        ::unlinkat(fd, level.constData(), AT_REMOVEDIR);
        ::close(fd);
    }
    QCOMPARE(failure, u"<no failure>"_s);
    QCOMPARE(preview.pixelColor(0, 0), QColor(Qt::red));
}

void TestDriveFiles::foundFileIsRemovedAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("a file") << u"DISK.ICO"_s << QString()
                            << QStringList {u"fifo"_s, u"folder"_s, u"link.ico"_s};
    QTest::newRow("a link, itself")
        << u"Link.ico"_s << QString() << QStringList {u"disk.ico"_s, u"fifo"_s, u"folder"_s};
    QTest::newRow("missing") << u"none.ico"_s << NoSuchFileText
                             << QStringList {u"disk.ico"_s, u"fifo"_s, u"folder"_s, u"link.ico"_s};
    QTest::newRow("a folder") << u"folder"_s << NotRegularFileText
                              << QStringList {u"disk.ico"_s, u"fifo"_s, u"folder"_s, u"link.ico"_s};
    QTest::newRow("a FIFO") << u"fifo"_s << NotRegularFileText
                            << QStringList {u"disk.ico"_s, u"fifo"_s, u"folder"_s, u"link.ico"_s};
}

// What a lookup found is removed alone: the entry itself, a link and not what it leads to, and
// only a file or a link.
void TestDriveFiles::foundFileIsRemovedAlone()
{
    QFETCH(QString, name);
    QFETCH(QString, failure);
    QFETCH(QStringList, left);
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    QVERIFY(QFile::link(u"disk.ico"_s, path(u"link.ico"_s)));

    QCOMPARE(failureOf([&] { files().findFile(u"e:\\"_s + name)->remove(); }),
        failure.isEmpty() ? u"<no failure>"_s : failure);

    QCOMPARE(entries(), left);
}

// A folder that cannot be listed (EIO) hides other spellings: the exact name still serves, and
// a name not there as spelt fails with the listing's failure, not as a missing file.
void TestDriveFiles::unlistedFolderFailsAsItsListingDid()
{
    QVERIFY(writeBytes(drive->path(u"Autorunc.ico"_s), "icon"));
    const QString listingFailure = Failure::fromErrno(EIO).description();
    const auto removeWhileUnlisted = [&](const QString &path) {
        files().faults().failCall(1, FileFaults::CallFault::Error, "list");
        return failureOf([&] { files().findFile(path)->remove(); });
    };

    QCOMPARE(removeWhileUnlisted(u"e:\\autorunc.ico"_s), listingFailure);
    QVERIFY(QFile::exists(drive->path(u"Autorunc.ico"_s)));
    files().faults().failCall(1, FileFaults::CallFault::Error, "list");
    QCOMPARE(failureOf([&] { files().openForWriting(u"e:\\autorunc.ico"_s); }), listingFailure);
    QCOMPARE(removeWhileUnlisted(u"e:\\Autorunc.ico"_s), u"<no failure>"_s);
    QVERIFY(!QFile::exists(drive->path(u"Autorunc.ico"_s)));
}

// The icon copy is in place, its old file parked under a temporary name, when putting the new
// autorun.inf in place does not answer. Meanwhile another save into the folder (another
// process) clears the leftovers of killed saves: the parked old icon is none of them, so once
// the late call returns, both old files are back.
void TestDriveFiles::oldFileWaitingToGoBackOutlivesAnotherSave()
{
    using namespace std::chrono_literals;
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "old autorun"));
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    const auto cleanup = qScopeGuard([] { setAnswerTime(5s); });
    files().faults().failCall(2, FileFaults::CallFault::Late, "commit");
    bool written = false;
    const QString failure = failureOf([&] {
        const std::unique_ptr<PendingReplacement> copy
            = files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s);
        const std::unique_ptr<TextWriter> writer = files().openForWriting(u"e:\\autorun.inf"_s);
        written = writer->writeLine(u"[autorun]"_s);
        writer->close();
        setAnswerTime(50ms);
        commitTogether({copy.get(), writer.get()});
    });
    setAnswerTime(5s);
    QVERIFY(written);
    QCOMPARE(failure, QString::fromLatin1(DriveDoesNotAnswer));

    DriveFiles otherProcess;
    otherProcess.setDrives(files().drives());
    writeLines(otherProcess, u"e:\\notes.txt"_s, {u"notes"_s}, true);

    files().faults().letGo();
    QTRY_VERIFY(failureOf([&] { files().openForReading(u"e:\\autorun.inf"_s); })
        != QString::fromLatin1(DriveDoesNotAnswer));
    QCOMPARE(readBytes(path(u"autorun.inf"_s)), "old autorun");
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "old icon");
    writeLines(otherProcess, u"e:\\notes.txt"_s, {u"notes"_s}, true);
    QCOMPARE(entries(),
        (QStringList {
            u"Autorunc.ico"_s, u"autorun.inf"_s, u"disk.ico"_s, u"folder"_s, u"notes.txt"_s}));
}

QTEST_GUILESS_MAIN(TestDriveFiles)
#include "tst_drivefiles.moc"
