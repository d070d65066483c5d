// On Windows a path on a network share is a path like any other for reading: an icon or a
// program there previews, is copied onto the drive, and resolves beneath the share's root as
// a path resolves beneath a drive's. What Tarnwick writes and deletes stays on the drive. The
// share is \\tarnserver\art of the Wine prefix that wine-prefix.sh sets up: Disk.ico (the
// program's icon), a folder Sub, and "outside", a link off the share.
#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"
#include "ui/Browse.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace testfiles;

namespace {

const QString ShareIcon = u"\\\\tarnserver\\art\\Disk.ico"_s;

QByteArray shareIconBytes()
{
    return readBytes(u"//tarnserver/art/Disk.ico"_s);
}

} // namespace

class TestWindowsShares : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void previewsAnIconChosenOnAShare();
    void copiesFromAShareAndWritesOnlyTheDrive();
    void keepsAnIconOnAShareReadFromTheFile();
    void resolvesBeneathTheSharesRoot_data();
    void resolvesBeneathTheSharesRoot();
};

void TestWindowsShares::initTestCase()
{
    QVERIFY2(shareIconBytes().startsWith(QByteArray("\0\0\1\0", 4)),
        "the Wine prefix lacks the share \\\\tarnserver\\art (tests/windows/wine-prefix.sh)");
}

// The Open dialog gives an icon on the share: it goes into the field as given, and shows in the
// preview.
void TestWindowsShares::previewsAnIconChosenOnAShare()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    FakeFields fields(u"c: [x]"_s);
    host.answerOpen(ShareIcon);
    ui::BrowseForIcon(fields, host);

    QCOMPARE(fields.icon(), ShareIcon);
    QVERIFY(fields.iconTyped());
    QVERIFY(!fields.preview().isNull());
}

// "Copy to drive" reads the icon from the share and writes its copy on the drive; nothing on the
// share is written to, held for deletion or deleted.
void TestWindowsShares::copiesFromAShareAndWritesOnlyTheDrive()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    FakeFields fields(u"c: [x]"_s);
    fields.setEnabledAll(1);
    fields.typeIcon(ShareIcon);
    fields.setEnabledIcon(1);
    fields.setCopyIcon(1);
    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'c', u"Autorunc.ico"_s), shareIconBytes());
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nICON=Autorunc.ico\r\n"_ba);
    QVERIFY(!fields.preview().isNull());

    const QString noSuchFile = host::Failure::noSuchFile().description();
    QCOMPARE(
        failureOf([&] { host.openForWriting(u"\\\\tarnserver\\art\\autorun.inf"_s); }), noSuchFile);
    QCOMPARE(failureOf([&] { host.copyFile(ShareIcon, u"\\\\tarnserver\\art\\Copy.ico"_s); }),
        noSuchFile);
    QCOMPARE(failureOf([&] { host.findFile(ShareIcon); }), noSuchFile);
    QCOMPARE(failureOf([&] { host.deleteFile(ShareIcon); }), noSuchFile);
    QCOMPARE(
        entriesOf(u"//tarnserver/art"_s), (QStringList {u"Disk.ico"_s, u"Sub"_s, u"outside"_s}));
}

// An icon on the share that autorun.inf names loads as it stands, with no drive before it, and
// previews; a save that changes only Run leaves its line as it was.
void TestWindowsShares::keepsAnIconOnAShareReadFromTheFile()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    const QByteArray iconLine = "ICON=\\\\tarnserver\\art\\Disk.ico\r\n";
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n" + iconLine);
    FakeFields fields(u"c: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();

    QCOMPARE(fields.icon(), u"\\\\tarnserver\\art\\disk.ico"_s);
    QVERIFY(!fields.preview().isNull());

    fields.typeRun(u"new.exe"_s);
    editor.SyncFields();
    editor.SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nOPEN=new.exe\r\n" + iconLine);
    QCOMPARE(fields.icon(), u"\\\\tarnserver\\art\\disk.ico"_s);
}

// Names below the share's root are resolved as on a drive: either slash, "." and "..", never
// above the root, each name in any case; a link that leads off the share fails.
void TestWindowsShares::resolvesBeneathTheSharesRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure");
    const QString none = u"<no failure>"_s;
    QTest::newRow("as stored") << ShareIcon << none;
    QTest::newRow("either slash, dot-dot") << u"//tarnserver/art/Sub/./../Disk.ico"_s << none;
    QTest::newRow("names in another case") << u"\\\\TarnServer\\ART\\sub\\..\\DISK.ICO"_s << none;
    QTest::newRow("dot-dot stays on the share")
        << u"\\\\tarnserver\\art\\..\\..\\Disk.ico"_s << none;
    QTest::newRow("a link off the share")
        << u"\\\\tarnserver\\art\\outside\\file.txt"_s << QString::fromLatin1(host::LeadsOutside);
}

void TestWindowsShares::resolvesBeneathTheSharesRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, failure);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    QImage preview;
    QCOMPARE(failureOf([&] { preview = host.loadPicture(path); }), failure);
    QCOMPARE(preview.isNull(), failure != u"<no failure>"_s);
    QCOMPARE(failureOf([&] { host.copyFile(path, u"c:\\Copy.ico"_s)->commit(); }), failure);
    if (failure == u"<no failure>"_s)
        QCOMPARE(host.readFile(u'c', u"Copy.ico"_s), shareIconBytes());
    else
        QVERIFY(!host.exists(u'c', u"Copy.ico"_s));
}

QTEST_GUILESS_MAIN(TestWindowsShares)
#include "tst_winshares.moc"
