// On Windows a path on a network share is a path like any other: an icon or a program there
// previews, copies and resolves. What Tarnwick writes and deletes stays on the drive. The
// share is \\tarnserver\art of the Wine prefix that wine-prefix.sh sets up: Disk.ico, the
// program's icon, and a folder Sub.
#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace testfiles;

namespace {

const QString ShareIcon = u"\\\\tarnserver\\art\\Disk.ico"_s;

} // namespace

class TestWindowsShares : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesAndPreviewsFromAShare();
    void resolvesOnAShare_data();
    void resolvesOnAShare();
};

// The icon is read from the share for the preview and for the copy onto the drive; the share
// itself is never written to or deleted from.
void TestWindowsShares::copiesAndPreviewsFromAShare()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    const QByteArray icon = readBytes(ShareIcon);
    QVERIFY(icon.startsWith(QByteArray("\0\0\1\0", 4)));
    QImage preview;
    QCOMPARE(failureOf([&] { preview = host.loadPicture(host.drivePath(ShareIcon, u"c:"_s)); }),
        u"<no failure>"_s);
    QVERIFY(!preview.isNull());

    FakeFields fields(u"c: [x]"_s);
    fields.setEnabledAll(1);
    fields.setIcon(ShareIcon);
    fields.setEnabledIcon(1);
    fields.setCopyIcon(1);
    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'c', u"Autorunc.ico"_s), icon);
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nICON=Autorunc.ico\r\n"_ba);
    QVERIFY(!fields.preview().isNull());

    const QString noSuchFile = host::Failure::noSuchFile().description();
    QCOMPARE(
        failureOf([&] { host.openForWriting(u"\\\\tarnserver\\art\\autorun.inf"_s); }), noSuchFile);
    QCOMPARE(failureOf([&] { host.copyFile(ShareIcon, u"\\\\tarnserver\\art\\Copy.ico"_s); }),
        noSuchFile);
    QCOMPARE(failureOf([&] { host.deleteFile(ShareIcon); }), noSuchFile);
    QCOMPARE(entriesOf(u"//tarnserver/art"_s), (QStringList {u"Disk.ico"_s, u"Sub"_s}));
}

void TestWindowsShares::resolvesOnAShare_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("as stored") << ShareIcon << ShareIcon;
    QTest::newRow("either slash, dot-dot") << u"//tarnserver/art/Sub/../Disk.ico"_s << ShareIcon;
    QTest::newRow("names in another case, as the share spells them")
        << u"\\\\tarnserver\\art\\sub\\..\\DISK.ICO"_s << ShareIcon;
    QTest::newRow("dot-dot stays on the share")
        << u"\\\\tarnserver\\art\\..\\..\\Disk.ico"_s << ShareIcon;
}

void TestWindowsShares::resolvesOnAShare()
{
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    QString got;
    QCOMPARE(failureOf([&] { got = host.resolvedPath(path); }), u"<no failure>"_s);
    QCOMPARE(got, resolved);
}

QTEST_GUILESS_MAIN(TestWindowsShares)
#include "tst_winshares.moc"
