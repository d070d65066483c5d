#include "TestFiles.h"
#include "host/Failure.h"
#include "host/FileServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;
using namespace Qt::StringLiterals;

// Copying, writing and deleting files on drive e:, a fresh folder per test, through the file
// services: staged files replace the old ones only on commit(), keep their mode and owner,
// and leave one spelling of their name.
class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and for data-driven ones before each row, so
    // no row sees files made by another.
    void init();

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

private:
    // Gives the host path of a name in the drive's folder; an empty name gives the folder itself,
    // as init() uses it.
    QString path(const QString &name) const { return drive->path(name); }
    QStringList entries() const { return drive->entries(); }
    // The reference belongs to the current drive and must not be kept past the next init(), which
    // replaces it.
    FileServices &files() { return drive->files; }

    std::unique_ptr<testfiles::DriveFolder> drive;
};

using namespace testfiles;

namespace {

// Uses lstat, so a symbolic link reports on itself and not on its target. The word struct is
// needed because a function called stat hides the type's plain name.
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

// Takes a text file through the whole writer sequence: open, lines, close, then commit if asked.
// With commit false the writer is destroyed on return, which abandons the staged file.
void writeLines(FileServices &files, const QString &path, const QStringList &lines, bool commit)
{
    const std::unique_ptr<TextWriter> writer = files.openForWriting(path);
    for (const QString &line : lines)
        writer->writeLine(line);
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

// Both branches return the same base type, so a test can commit or drop the result without knowing
// how it was staged. Nothing is committed here.
std::unique_ptr<PendingFile> stage(FileServices &files, Staging staging, const QString &name)
{
    if (staging == Staging::Copy)
        return files.copyFile(u"e:\\disk.ico"_s, u"e:\\"_s + name);
    std::unique_ptr<TextWriter> writer = files.openForWriting(u"e:\\"_s + name);
    writer->writeLine(u"[autorun]"_s);
    // Closing before the return matters: replacesOnCommit() reads the staged file while it is
    // still pending and expects the whole line in it.
    writer->close();
    return writer;
}

} // namespace

void TestFileOps::init()
{
    // The new folder is created before the old DriveFolder is destroyed by the assignment. If a
    // check below fails, Qt Test skips the test function that was to follow.
    drive = std::make_unique<DriveFolder>();
    QVERIFY(drive->isValid());
    QVERIFY(writeBytes(path(u"disk.ico"_s), "icon bytes"));
    // Every test thus starts with exactly two entries, disk.ico and folder, which the expected
    // listings build on.
    QVERIFY(QDir(path({})).mkdir(u"folder"_s));
}

void TestFileOps::replacesOnCommit_data()
{
    addStagingRows();
}

void TestFileOps::replacesOnCommit()
{
    QFETCH(Staging, staging);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    // The old content is longer than either new one, so overwriting in place without truncating
    // would leave a visible tail.
    QVERIFY(writeBytes(path(name), "an older and longer file"));

    const std::unique_ptr<PendingFile> pending = stage(files(), staging, name);

    // Complete in a hidden file beside the old one, which is still as it was.
    QCOMPARE(readBytes(path(name)), "an older and longer file");
    const QStringList staged = entries();
    // Four entries: the staged file, the old file, disk.ico and folder. The staged one comes first
    // because a dot sorts before letters; for autorun.inf its name must begin with
    // ".autorun.inf.".
    QCOMPARE(staged.size(), 4);
    QVERIFY2(staged.first().startsWith(u'.' + name + u'.'), qPrintable(staged.join(u' ')));
    QCOMPARE(readBytes(path(staged.first())), content);

    pending->commit();

    QCOMPARE(readBytes(path(name)), content);
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(entries(), (QStringList {name, u"disk.ico"_s, u"folder"_s}));
}

void TestFileOps::notCommittedKeepsOldFile_data()
{
    addStagingRows();
}

void TestFileOps::notCommittedKeepsOldFile()
{
    QFETCH(Staging, staging);
    QFETCH(QString, name);
    QVERIFY(writeBytes(path(name), "old"));
    const QStringList before = entries();

    // Resetting the temporary destroys the pending file at once, so the checks below see the
    // folder after the clean-up.
    stage(files(), staging, name).reset();

    QCOMPARE(readBytes(path(name)), "old");
    QCOMPARE(entries(), before);
}

// Many reads and writes, and a size no single read covers.
void TestFileOps::copyOfLargeFile()
{
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, a prime, so it doesn't line up with power-of-two block
    // sizes: a block that is lost, repeated or swapped changes the content. For example, byte 0 is
    // 0, byte 4096 is 4096 * 31 % 251 = 221.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 % 251);
    QVERIFY(writeBytes(path(u"big.ico"_s), content));

    files().copyFile(u"e:\\big.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), content);
}

// Nothing is written: the file keeps its other names, which a replacement would part from it.
void TestFileOps::copyOntoItself()
{
    // The hard link gives the file a second name with the same inode, which is how the checks
    // below can tell a rewritten file from an untouched one.
    QCOMPARE(::link(QFile::encodeName(path(u"disk.ico"_s)).constData(),
                 QFile::encodeName(path(u"folder/hard.ico"_s)).constData()),
        0);
    QVERIFY(QFile::link(path(u"disk.ico"_s), path(u"folder/link.ico"_s)));

    // Three ways to name one file as both source and destination: another case, a symbolic link
    // and a hard link. Each call must still return an object that can be committed.
    files().copyFile(u"e:\\disk.ico"_s, u"e:\\DISK.ICO"_s)->commit();
    files().copyFile(u"e:\\folder\\link.ico"_s, u"e:\\disk.ico"_s)->commit();
    files().copyFile(u"e:\\folder\\hard.ico"_s, u"e:\\disk.ico"_s)->commit();

    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
    // Had a staged copy been renamed over disk.ico, the name would point at a new inode with a
    // link count of 1, and hard.ico would keep the old one.
    QCOMPARE(statusOf(path(u"disk.ico"_s)).st_nlink, nlink_t(2));
    QCOMPARE(statusOf(path(u"disk.ico"_s)).st_ino, statusOf(path(u"folder/hard.ico"_s)).st_ino);
    QCOMPARE(entries(), (QStringList {u"disk.ico"_s, u"folder"_s}));
}

void TestFileOps::copyRefuses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing source") << u"none.ico"_s << u"Autorunc.ico"_s << NoSuchFileText;
    // An empty name leaves just e:\, the root of the drive, which is a directory.
    QTest::newRow("empty source") << QString() << u"Autorunc.ico"_s << NotRegularFileText;
    QTest::newRow("source a directory") << u"folder"_s << u"Autorunc.ico"_s << NotRegularFileText;
    // Opening a FIFO for reading normally blocks until a writer appears, so the refusal has to
    // come without such an open.
    QTest::newRow("source a FIFO") << u"fifo"_s << u"Autorunc.ico"_s << NotRegularFileText;
    QTest::newRow("destination folder missing")
        << u"disk.ico"_s << u"none\\Autorunc.ico"_s << NoSuchFileText;
    // FOLDER matches the existing folder because names on e: are looked up without regard to case.
    QTest::newRow("destination a folder") << u"disk.ico"_s << u"FOLDER"_s << NotRegularFileText;
}

// Refused before anything is written: the old destination stays and nothing is left behind.
void TestFileOps::copyRefuses()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, description);
    // The FIFO is made for every row, before the listing is taken, so it counts as part of the
    // unchanged state.
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    const QStringList before = entries();

    // There is no commit() here: the failure must come from copyFile() itself.
    QCOMPARE(failureOf([&] { files().copyFile(u"e:\\"_s + source, u"e:\\"_s + destination); }),
        description);

    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "old icon");
    QCOMPARE(entries(), before);
}

void TestFileOps::copyReplacesLinkNotTarget()
{
    QVERIFY(writeBytes(path(u"folder/target.ico"_s), "target"));
    // The relative target is resolved from the folder that holds the link, so it leads to
    // folder/target.ico.
    QVERIFY(QFile::link(u"folder/target.ico"_s, path(u"Autorunc.ico"_s)));

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    QVERIFY(!QFileInfo(path(u"Autorunc.ico"_s)).isSymLink());
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "icon bytes");
    QCOMPARE(readBytes(path(u"folder/target.ico"_s)), "target");
}

// A link to the source at the destination is not the source itself: it becomes a copy.
void TestFileOps::copyOntoLinkToSource()
{
    // Following this link would make source and destination the same file, and the copy would then
    // be skipped as in copyOntoItself().
    QVERIFY(QFile::link(u"disk.ico"_s, path(u"Autorunc.ico"_s)));

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    QVERIFY(!QFileInfo(path(u"Autorunc.ico"_s)).isSymLink());
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "icon bytes");
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

// The copy takes the replaced file's mode, or a new file's, never the source's.
void TestFileOps::copyPermissions()
{
    QCOMPARE(::chmod(QFile::encodeName(path(u"disk.ico"_s)).constData(), 0600), 0);
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    // 0604 differs both from the source's 0600 and from the 0644 of a new file, so the result
    // shows which mode was taken.
    QCOMPARE(::chmod(QFile::encodeName(path(u"Autorunc.ico"_s)).constData(), 0604), 0);
    // The umask belongs to the whole process, so it is fixed for the copies and put back before
    // the comparisons, which return early on failure. A new file then gets 0666 without 022, that
    // is 0644.
    const mode_t previous = ::umask(022);

    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();
    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorund.ico"_s)->commit();

    ::umask(previous);
    // The mask drops the file type bits from st_mode, leaving only the permissions.
    QCOMPARE(statusOf(path(u"Autorunc.ico"_s)).st_mode & 0777, mode_t(0604));
    QCOMPARE(statusOf(path(u"Autorund.ico"_s)).st_mode & 0777, mode_t(0644));
}

// Saved by root, another user's 0600 file stays theirs, so they keep access to it.
void TestFileOps::replacedFileKeepsOwner()
{
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    constexpr uid_t Owner = 4321;
    constexpr gid_t Group = 8765;
    for (const QString &name : {u"Autorunc.ico"_s, u"autorun.inf"_s}) {
        QVERIFY(writeBytes(path(name), "old"));
        // Root creates the file as its own, so the ids must be changed for the check to mean
        // anything: a replacement that ignored the old owner would come out with root's.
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
        // Without this check the test would also pass if nothing had been replaced, since the old
        // file has the expected owner and mode too.
        QVERIFY(readBytes(path(name)) != "old");
    }
}

// Both new files complete, then the save fails before either replaced its old file.
void TestFileOps::stagedPairKeepsBothOldFiles()
{
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "old autorun"));
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    const QStringList before = entries();
    {
        // The copy stays pending while the text file is staged and dropped, and goes itself at the
        // closing brace, before the folder is checked.
        const std::unique_ptr<PendingFile> copy
            = files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s);
        writeLines(files(), u"e:\\autorun.inf"_s, {u"[autorun]"_s}, false);
    }
    QCOMPARE(readBytes(path(u"autorun.inf"_s)), "old autorun");
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "old icon");
    QCOMPARE(entries(), before);
}

// On a case-sensitive medium two spellings of one name can both exist: a save replaces the
// first in byte order and removes the other, so the next load cannot find the old one.
void TestFileOps::writingLeavesOneSpelling()
{
    QVERIFY(writeBytes(path(u"AUTORUN.INF"_s), "upper"));
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "lower"));
    QVERIFY(writeBytes(path(u"AutoRunC.ico"_s), "one"));
    QVERIFY(writeBytes(path(u"autorunc.ICO"_s), "two"));

    writeLines(files(), u"e:\\Autorun.inf"_s, {u"[autorun]"_s}, true);
    files().copyFile(u"e:\\disk.ico"_s, u"e:\\Autorunc.ico"_s)->commit();

    // Capitals come before small letters in byte order, so AUTORUN.INF beats autorun.inf and
    // AutoRunC.ico beats autorunc.ICO. The surviving file keeps that spelling, not the one passed
    // in the call.
    QCOMPARE(
        entries(), (QStringList {u"AUTORUN.INF"_s, u"AutoRunC.ico"_s, u"disk.ico"_s, u"folder"_s}));
    QCOMPARE(readBytes(path(u"AUTORUN.INF"_s)), "[autorun]\r\n");
    QCOMPARE(readBytes(path(u"AutoRunC.ico"_s)), "icon bytes");
}

void TestFileOps::deleteRemovesFile()
{
    // The name differs in case from the file on disk, so this also covers the lookup without
    // regard to case.
    files().deleteFile(u"e:\\DISK.ico"_s);

    QCOMPARE(entries(), QStringList {u"folder"_s});
}

void TestFileOps::deleteRemovesLinkItself()
{
    QVERIFY(QFile::link(u"disk.ico"_s, path(u"Autorunc.ico"_s)));

    files().deleteFile(u"e:\\Autorunc.ico"_s);

    QCOMPARE(entries(), (QStringList {u"disk.ico"_s, u"folder"_s}));
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

// Every file and link spelt like the name goes; a folder spelt so stays.
void TestFileOps::deleteRemovesEverySpelling()
{
    QVERIFY(writeBytes(path(u"folder/AUTORUN.INF"_s), "upper"));
    QVERIFY(writeBytes(path(u"folder/autorun.inf"_s), "lower"));
    // The link leads out of the folder to disk.ico, whose content is checked at the end to show
    // that only the link was removed.
    QVERIFY(QFile::link(u"../disk.ico"_s, path(u"folder/Autorun.inf"_s)));
    QVERIFY(QDir(path(u"folder"_s)).mkdir(u"AutoRun.Inf"_s));

    // The spelling asked for matches none of the four entries exactly. The folder among them must
    // not make the call fail, as files were there to delete.
    files().deleteFile(u"e:\\folder\\autorun.INF"_s);

    QCOMPARE(drive->entries(u"folder"_s), QStringList {u"AutoRun.Inf"_s});
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

void TestFileOps::deleteRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing") << u"none.ico"_s << NoSuchFileText;
    QTest::newRow("in a missing folder") << u"none\\disk.ico"_s << NoSuchFileText;
    QTest::newRow("directory") << u"folder"_s << NotRegularFileText;
    QTest::newRow("FIFO") << u"fifo"_s << NotRegularFileText;
    QTest::newRow("the root") << QString() << NotRegularFileText;
}

void TestFileOps::deleteRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    const QStringList before = entries();

    QCOMPARE(failureOf([&] { files().deleteFile(u"e:\\"_s + name); }), description);

    QCOMPARE(entries(), before);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
