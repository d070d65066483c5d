/*
 * Runs writing, copying and deleting through FileServices on mounted media and checks that a
 * refused action reports the system's error and leaves the old content and listing as they were.
 * The old files are put on the small medium before each row and everything is removed afterwards,
 * while the read-only medium is just compared with its earlier state. Actions address the medium
 * as drive e:, but the checks read it by platform path, apart from the code under test.
 */
#include "TestFiles.h"
#include "host/Failure.h"
#include "host/FileServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace host;
using namespace Qt::StringLiterals;

// Writing to media that refuse the write: a full one and a write-protected one. Mounts for
// real, so it runs only inside the private mount namespace that tests/media/host_writes.sh
// sets up. TARNWICK_FULL_MEDIUM names an empty, writable tmpfs of 16 KiB;
// TARNWICK_READONLY_MEDIUM a read-only one holding autorun.inf and Autorunc.ico.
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

private:
    QString full;
    QString readOnly;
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
// Small enough for the 16 KiB medium beside the old files, so the copy succeeds until the filler
// has taken the rest.
const QByteArray NewIcon(3000, 'i');

QStringList entries(const QString &folder)
{
    // Sorting by QDir::Name is case-sensitive, so capitals come first: "Autorunc.ico" stands
    // before "autorun.inf" in the expected lists.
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
    // A short write still counts as progress; the loop ends when a write adds nothing or fails.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    // Read before close(), which may set errno itself.
    const bool isFull = errno == ENOSPC;
    ::close(fd);
    return isFull;
}

// Runs an action on the medium at `folder` as drive e:, the icon's source on c:.
QString run(Action action, const QString &folder, const QString &iconSource)
{
    FileServices files;
    // With c: on the root directory, any absolute platform path can be named as a path on c:.
    files.setDrives({{u'c', {}, u"/"_s}, {u'e', {}, folder}});
    // A failure in any step inside, from opening to commit(), becomes the result, so the tests do
    // not depend on which step meets it.
    return failureOf([&] {
        switch (action) {
        case Action::WriteAutorun: {
            const std::unique_ptr<TextWriter> writer = files.openForWriting(u"e:\\autorun.inf"_s);
            // The result of writeLine() can be ignored here: these lines are plain ASCII, so the
            // writer has no reason to start over in UTF-16LE.
            for (const QString &line : NewLines)
                writer->writeLine(line);
            writer->close();
            writer->commit();
            break;
        }
        case Action::CopyIcon:
            // "/tmp/x/disk.ico" becomes "c:\tmp\x\disk.ico". The QString copy is needed because
            // replace() changes its object and the parameter is const.
            files.copyFile(u"c:"_s + QString(iconSource).replace(u'/', u'\\'), u"e:\\Autorunc.ico"_s)
                ->commit();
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
    // Skipping here skips the whole class. Otherwise init() would run with an empty prefix and
    // write to "/autorun.inf".
    if (full.isEmpty() || readOnly.isEmpty())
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
    // This removes the filler as well, so the next init() finds room for the old files.
    for (const QString &name : entries(full))
        QVERIFY(QFile::remove(full + u'/' + name));
}

void TestMediaWrites::writesWhereThereIsRoom_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    // join() puts CR LF between the lines, and the appended one ends the last line.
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
    // Filled after init() has placed the old files, so the medium has no room left while both of
    // them are on it.
    QVERIFY(fill(full + u"/filler"_s));

    // The expected text is made from the same errno value, so the test fixes the cause and not the
    // wording.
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
    // Deleting needs no room, so it is a case here and not for the full medium.
    QTest::newRow("deletion") << Action::DeleteAutorun << u"autorun.inf"_s;
}

void TestMediaWrites::readOnlyMediumKeepsOldFile()
{
    QFETCH(Action, action);
    QFETCH(QString, name);
    // This medium's files come from outside the test, so their state is recorded first and not
    // compared with constants.
    const QByteArray old = readBytes(readOnly + u'/' + name);
    const QStringList before = entries(readOnly);
    QVERIFY(before.contains(name));

    QCOMPARE(run(action, readOnly, scratch.filePath(u"disk.ico"_s)),
        Failure::fromErrno(EROFS).description());

    QCOMPARE(readBytes(readOnly + u'/' + name), old);
    QCOMPARE(entries(readOnly), before);
}

QTEST_GUILESS_MAIN(TestMediaWrites)
#include "tst_mediawrites.moc"
