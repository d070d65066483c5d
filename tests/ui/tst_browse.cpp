#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "TestWindows.h"
#include "ui/Browse.h"

#include <QColor>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace testfiles;

namespace {

// The preview the window showed before browsing.
const QColor Earlier(Qt::green);

} // namespace

class TestBrowse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void browse_data();
    void browse();
};

void TestBrowse::cleanup()
{
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

void TestBrowse::browse_data()
{
    QTest::addColumn<bool>("icon"); // BrowseForIcon, else BrowseForRun
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QColor>("preview"); // invalid: cleared

    const QString run = u"Select program to be launched"_s;
    const QString runFilter = u"Executable (*.exe)|*.exe|All files (*.*)|*.*"_s;
    const QString icon = u"Selecting an icon"_s;
    const QString iconFilter = u"Icon (*.ico)|*.ico|All files (*.*)|*.*"_s;

    QTest::newRow("program chosen") << false << u"setup.exe"_s << false << u"e:\\Tools\\Setup.exe"_s
                                    << run << runFilter << u"e:\\Tools\\Setup.exe"_s << Earlier;
    QTest::newRow("program cancelled") << false << u"setup.exe"_s << true << QString() << run
                                       << runFilter << u"setup.exe"_s << Earlier;
    QTest::newRow("icon chosen") << true << u"e:\\red.ico"_s << false << u"e:\\Blue.ico"_s << icon
                                 << iconFilter << u"e:\\Blue.ico"_s << QColor(Qt::blue);
    QTest::newRow("icon cancelled, path typed since the last load")
        << true << u"e:\\red.ico"_s << true << QString() << icon << iconFilter << u"e:\\red.ico"_s
        << QColor(Qt::red);
    QTest::newRow("icon cancelled, path on the selected drive")
        << true << u"red.ico"_s << true << QString() << icon << iconFilter << u"red.ico"_s
        << QColor(Qt::red);
    QTest::newRow("icon cancelled, no path")
        << true << QString() << true << QString() << icon << iconFilter << QString() << QColor();
    QTest::newRow("icon chosen, no picture")
        << true << u"e:\\red.ico"_s << false << u"e:\\notes.txt"_s << icon << iconFilter
        << u"e:\\notes.txt"_s << Earlier;
}

void TestBrowse::browse()
{
    QFETCH(bool, icon);
    QFETCH(QString, before);
    QFETCH(bool, cancel);
    QFETCH(QString, chosen);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, after);
    QFETCH(QColor, preview);

    FakeHost host;
    host.addDrive(u'e', u"TARNSTICK"_s);
    host.writeFile(u'e', u"red.ico"_s, pictureBytes(Qt::red));
    host.writeFile(u'e', u"Blue.ico"_s, pictureBytes(Qt::blue));
    host.writeFile(u'e', u"notes.txt"_s, "not a picture\r\n");
    FakeFields fields(u"e: [TARNSTICK]"_s);
    QImage earlier(32, 32, QImage::Format_ARGB32);
    earlier.fill(Earlier);
    fields.setPreview(earlier);
    if (icon)
        fields.setIcon(before);
    else
        fields.setRun(before);

    if (cancel)
        host.cancelOpen();
    else
        host.answerOpen(chosen);
    if (icon)
        ui::BrowseForIcon(fields, host);
    else
        ui::BrowseForRun(fields, host);

    QCOMPARE(host.openDialogs.size(), 1);
    const host::OpenDialog &shown = host.openDialogs.constFirst();
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.filter, filter);
    QCOMPARE(shown.flags, 3182596u);
    QCOMPARE(shown.fileName, before);
    QCOMPARE(shown.drive, u"e:"_s);

    QCOMPARE(icon ? fields.icon() : fields.run(), after);
    QCOMPARE(icon ? fields.run() : fields.icon(), QString());
    if (preview.isValid())
        QCOMPARE(fields.preview().pixelColor(0, 0), preview);
    else
        QVERIFY(fields.preview().isNull());
    QVERIFY(host.messages.isEmpty());
}

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
