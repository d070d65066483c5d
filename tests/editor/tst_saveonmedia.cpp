#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every file on a medium with its bytes.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable"_ba);
    }
    return files;
}

// Makes the file `path` below `root`, its folders with it; `path` is bytes, a "\\" in it a plain
// character of a name.
bool makeFile(const QByteArray &root, const QByteArray &path, const QByteArray &linkTarget = {})
{
    QByteArray at = root;
    const QList<QByteArray> names = path.split('/');
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        at += '/' + names[i];
        if (::mkdir(at.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    at += '/' + names.last();
    if (!linkTarget.isEmpty())
        return ::symlink(linkTarget.constData(), at.constData()) == 0;
    const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, "photo", 5) == 5;
    if (fd >= 0)
        ::close(fd);
    return written;
}

bool isThere(const QByteArray &root, const QByteArray &path)
{
    struct stat status = {};
    return ::lstat((root + '/' + path).constData(), &status) == 0;
}

// Empties the folder, whatever bytes its names hold.
void empty(const QByteArray &root)
{
    ::nftw(
        root.constData(),
        [](const char *path, const struct stat *, int, struct FTW *at) {
            return at->level == 0 ? 0 : ::remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

// Saving onto real media. tests/media/save_on_media.sh mounts them in a private mount
// namespace and names them in the environment.
class TestSaveOnMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedSaveLeavesTheMediumIntact_data();
    void failedSaveLeavesTheMediumIntact();
    void replacesTheFileAsTheMediumSpellsIt();
    void refusedRemovalSaysSo();
    void removingTheIconTouchesOnlyTheEntryAsked_data();
    void removingTheIconTouchesOnlyTheEntryAsked();
};

void TestSaveOnMedia::failedSaveLeavesTheMediumIntact_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full") << u"TARNWICK_FULL_MEDIUM"_s << u"No space left on device"_s;
    QTest::newRow("read-only") << u"TARNWICK_READONLY_MEDIUM"_s << u"Read-only file system"_s;
    // The icon copy goes in place first; autorun.inf then cannot, and the copy is undone.
    QTest::newRow("a file mounted over autorun.inf")
        << u"TARNWICK_MOUNTED_OVER_MEDIUM"_s << u"Device or resource busy"_s;
    QTest::newRow("autorun.inf immutable")
        << u"TARNWICK_IMMUTABLE_MEDIUM"_s << u"Operation not permitted"_s;
}

void TestSaveOnMedia::failedSaveLeavesTheMediumIntact()
{
    QFETCH(QString, variable);
    QFETCH(QString, reason);
    const QString folder = qEnvironmentVariable(qPrintable(variable));
    if (folder.isEmpty())
        QSKIP("needs a prepared medium: run tests/media/save_on_media.sh");
    const QMap<QString, QByteArray> before = contents(folder);
    QVERIFY(before.contains(u"autorun.inf"_s));

    FakeHost host;
    host.addDrive(u'e', u"STICK"_s, folder);
    host.addDrive(u'f');
    host.writeFile(u'f', u"Disk.ico"_s, testfiles::pictureBytes(Qt::red));
    FakeFields fields(host.currentDrive());
    fields.setEnabledAll(1);
    // Longer than the old file, so the new one needs more room than the old one freed.
    fields.setRun(u"e:\\Programs\\Setup with a rather long name\\install.exe /quiet"_s);
    fields.setIcon(u"f:\\Disk.ico"_s);
    fields.setEnabledRun(1);
    fields.setEnabledIcon(1);
    fields.setCopyIcon(1);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList {u"You can't save to e: [STICK]\r\nReason: "_s + reason});
    QCOMPARE(contents(folder), before);
}

void TestSaveOnMedia::replacesTheFileAsTheMediumSpellsIt()
{
    const QString folder = qEnvironmentVariable("TARNWICK_UPPER_CASE_MEDIUM");
    if (folder.isEmpty())
        QSKIP("needs a prepared medium: run tests/media/save_on_media.sh");
    QVERIFY(contents(folder).contains(u"AUTORUN.INF"_s));

    FakeHost host;
    host.addDrive(u'e', u"STICK"_s, folder);
    FakeFields fields(host.currentDrive());
    fields.setEnabledAll(1);
    fields.setRun(u"new.exe"_s);
    fields.setEnabledRun(1);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    // TIcon was left as it was (empty, no load having filled it): its line stays.
    const QMap<QString, QByteArray> expected {
        {u"AUTORUN.INF"_s, "[autorun]\r\nOPEN=new.exe\r\nicon=Autorune.ico\r\n"_ba}};
    QCOMPARE(contents(folder), expected);
    QCOMPARE(fields.run(), u"new.exe"_s);
}

namespace {

// A host that notes the boxes and the questions in the order the user saw them.
class OrderedHost : public FakeHost
{
public:
    void information(const QString &message) override
    {
        shown << message;
        FakeHost::information(message);
    }
    bool question(const QString &message, const QString &caption) override
    {
        shown << message;
        return FakeHost::question(message, caption);
    }

    QStringList shown;
};

} // namespace

// A removal that the medium refuses (a file mounted over autorun.inf cannot be unlinked) says
// so before the icon question, and the medium keeps both files.
void TestSaveOnMedia::refusedRemovalSaysSo()
{
    const QString folder = qEnvironmentVariable("TARNWICK_MOUNTED_OVER_MEDIUM");
    if (folder.isEmpty())
        QSKIP("needs a prepared medium: run tests/media/save_on_media.sh");
    const QMap<QString, QByteArray> before = contents(folder);
    QVERIFY(before.contains(u"autorun.inf"_s));
    QVERIFY(before.contains(u"Autorune.ico"_s));

    OrderedHost host;
    host.addDrive(u'e', u"STICK"_s, folder);
    FakeFields fields(host.currentDrive());
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    QCOMPARE(fields.icon(), u"e:\\autorune.ico"_s);
    fields.setEnabledAll(0);
    host.answerQuestion(true);
    host.answerQuestion(false);

    editor.Commit();

    QCOMPARE(host.shown,
        (QStringList {u"Do you really want to delete autorun.inf of drive E: ?"_s,
            u"You can't delete e:\\autorun.inf\r\nReason: Device or resource busy"_s,
            u"Do you want to delete icon 'e:\\autorune.ico' also?"_s}));
    QCOMPARE(contents(folder), before);
}

void TestSaveOnMedia::removingTheIconTouchesOnlyTheEntryAsked_data()
{
    // On the medium: files holding "photo", and a link. Paths are bytes, "/" between names.
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("questions");
    // The one entry gone afterwards; none where the deletion fails with `message`.
    QTest::addColumn<QByteArray>("gone");
    QTest::addColumn<QString>("message");

    QTest::newRow("a link into a folder named autorun\\..\\DCIM")
        << QList<QByteArray> {"DCIM/Photo.jpg", "autorun\\..\\DCIM/Photo.jpg"}
        << QByteArray("Autorune.ico") << QByteArray("autorun\\..\\DCIM/Photo.jpg")
        << u"e:\\autorune.ico"_s << 2 << QByteArray("Autorune.ico") << QString();
    QTest::newRow("a link into one of two folders whose names show alike")
        << QList<QByteArray> {"autorun/\xfe/Photo.jpg", "autorun/\xff/Photo.jpg"}
        << QByteArray("autorun/pick.ico") << QByteArray("\xff/Photo.jpg")
        << u"e:\\autorun\\pick.ico"_s << 2 << QByteArray("autorun/pick.ico") << QString();
    const QString shownAlike = u"e:\\autorun\\a\ufffd.jpg"_s;
    QTest::newRow("two names that show alike, neither of them the one asked")
        << QList<QByteArray> {"autorun/a\xfe.jpg", "autorun/a\xff.jpg"} << QByteArray()
        << QByteArray() << shownAlike << 3 << QByteArray()
        << u"You can't delete "_s + shownAlike + u"\r\nReason: No such file or directory"_s;
}

// On a medium whose names are bytes ("\\" a plain character, names that are no UTF-8), Yes to
// the icon question deletes the one entry the question was about, a link itself: never a file
// that a path text parsed again or two names shown alike lead to.
void TestSaveOnMedia::removingTheIconTouchesOnlyTheEntryAsked()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, target);
    QFETCH(QString, icon);
    QFETCH(int, questions);
    QFETCH(QByteArray, gone);
    QFETCH(QString, message);
    const QByteArray medium = qgetenv("TARNWICK_CRAFTED_MEDIUM");
    if (medium.isEmpty())
        QSKIP("needs a prepared medium: run tests/media/save_on_media.sh");
    empty(medium);
    QVERIFY(makeFile(medium, "autorun.inf"));
    for (const QByteArray &file : files)
        QVERIFY(makeFile(medium, file));
    if (!link.isEmpty())
        QVERIFY(makeFile(medium, link, target));
    FakeHost host;
    host.addDrive(u'e', u"STICK"_s, QFile::decodeName(medium));
    FakeFields fields(host.currentDrive());
    fields.setIcon(icon);
    fields.setEnabledAll(0);
    for (int answer = 0; answer < questions; ++answer)
        host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    QCOMPARE(host.questions.size(), questions);
    QCOMPARE(host.messages, message.isEmpty() ? QStringList() : QStringList {message});
    QVERIFY(!isThere(medium, "autorun.inf"));
    for (const QByteArray &file : files + QList<QByteArray> {link}) {
        if (!file.isEmpty())
            QVERIFY2(isThere(medium, file) == (file != gone), file.constData());
    }
    empty(medium);
}

QTEST_GUILESS_MAIN(TestSaveOnMedia)
#include "tst_saveonmedia.moc"
