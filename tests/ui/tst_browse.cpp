/*
 * Drives ui::BrowseForIcon and ui::BrowseForRun through one data-driven test, with a fake host in
 * place of the file dialog and fake fields in place of the window. browse_data() gives the fields'
 * state before the call, the dialog's answer and the state expected after it. browse() builds
 * drive e:, seeds the fields and a green preview, queues the answer, makes the call and then
 * checks the request the dialog received and what became of the fields. The rows turn on whether
 * the path was typed or set by the program, and on what a cancelled dialog leaves behind.
 */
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
    // Retried rather than compared once, so that a window that needs the event loop to go away has
    // time to do so before the next row starts.
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

void TestBrowse::browse_data()
{
    // "<e>" stands for the folder of drive e:.
    QTest::addColumn<bool>("icon"); // BrowseForIcon, else BrowseForRun
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("typedBefore"); // since the last load
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("typedAfter");
    QTest::addColumn<QColor>("preview"); // invalid: cleared

    const QString run = u"Select program to be launched"_s;
    const QString runFilter = u"Executable (*.exe)|*.exe|All files (*.*)|*.*"_s;
    const QString icon = u"Selecting an icon"_s;
    const QString iconFilter = u"Icon (*.ico)|*.ico|All files (*.*)|*.*"_s;

    QTest::newRow("program chosen")
        << false << u"setup.exe"_s << false << false << u"e:\\Tools\\Setup.exe"_s << run
        << runFilter << u"e:\\Tools\\Setup.exe"_s << true << Earlier;
    // Cancelling leaves both the text and its typed state alone, while a chosen path counts as
    // typed, as the row above expects.
    QTest::newRow("program cancelled") << false << u"setup.exe"_s << false << true << QString()
                                       << run << runFilter << u"setup.exe"_s << false << Earlier;
    QTest::newRow("program cancelled, typed since the last load")
        << false << u"<e>/Setup.exe"_s << true << true << QString() << run << runFilter
        << u"<e>/Setup.exe"_s << true << Earlier;
    QTest::newRow("icon chosen") << true << u"e:\\red.ico"_s << false << false << u"e:\\Blue.ico"_s
                                 << icon << iconFilter << u"e:\\Blue.ico"_s << true
                                 << QColor(Qt::blue);
    QTest::newRow("icon cancelled, path typed since the last load")
        << true << u"e:\\red.ico"_s << true << true << QString() << icon << iconFilter
        << u"e:\\red.ico"_s << true << QColor(Qt::red);
    // The preview goes from green to red although the dialog was cancelled: BrowseForIcon draws
    // the preview again from the path in the field, here e:\red.ico through the selected drive.
    QTest::newRow("icon cancelled, path on the selected drive")
        << true << u"red.ico"_s << false << true << QString() << icon << iconFilter << u"red.ico"_s
        << false << QColor(Qt::red);
    QTest::newRow("icon cancelled, a platform path typed")
        << true << u"<e>/red.ico"_s << true << true << QString() << icon << iconFilter
        << u"<e>/red.ico"_s << true << QColor(Qt::red);
    // Such a path, not typed, is a path on the drive, where there is no such file.
    QTest::newRow("icon cancelled, a platform path set by the program")
        << true << u"<e>/red.ico"_s << false << true << QString() << icon << iconFilter
        << u"<e>/red.ico"_s << false << Earlier;
    // An empty path clears the preview, whereas a path that yields no picture, as in the next row,
    // leaves the green one in place.
    QTest::newRow("icon cancelled, no path")
        << true << QString() << false << true << QString() << icon << iconFilter << QString()
        << false << QColor();
    QTest::newRow("icon chosen, no picture")
        << true << u"e:\\red.ico"_s << false << false << u"e:\\notes.txt"_s << icon << iconFilter
        << u"e:\\notes.txt"_s << true << Earlier;
}

void TestBrowse::browse()
{
    QFETCH(bool, icon);
    QFETCH(QString, before);
    QFETCH(bool, typedBefore);
    QFETCH(bool, cancel);
    QFETCH(QString, chosen);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, after);
    QFETCH(bool, typedAfter);
    QFETCH(QColor, preview);

    FakeHost host;
    const QString root = host.addDrive(u'e', u"TARNSTICK"_s);
    // The drive's folder is known only once the host has made it, so the rows carry a placeholder
    // that is filled in here.
    before.replace(u"<e>"_s, root);
    after.replace(u"<e>"_s, root);
    host.writeFile(u'e', u"red.ico"_s, pictureBytes(Qt::red));
    host.writeFile(u'e', u"Blue.ico"_s, pictureBytes(Qt::blue));
    host.writeFile(u'e', u"notes.txt"_s, "not a picture\r\n");
    FakeFields fields(u"e: [TARNSTICK]"_s);
    QImage earlier(32, 32, QImage::Format_ARGB32);
    earlier.fill(Earlier);
    fields.setPreview(earlier);
    // Typing and setting put the same text in the field and differ in the typed state, which
    // decides how a platform path is read.
    if (icon)
        typedBefore ? fields.typeIcon(before) : fields.setIcon(before);
    else
        typedBefore ? fields.typeRun(before) : fields.setRun(before);

    // The answer has to be queued first, because the dialog opens and returns within the browse
    // call.
    if (cancel)
        host.cancelOpen();
    else
        host.answerOpen(chosen);
    if (icon)
        ui::BrowseForIcon(fields, host);
    else
        ui::BrowseForRun(fields, host);

    // A failed comparison returns from the test, so constFirst() is not reached on an empty list.
    QCOMPARE(host.openDialogs.size(), 1);
    const host::OpenDialog &shown = host.openDialogs.constFirst();
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.filter, filter);
    QCOMPARE(shown.flags, 3182596u);
    // The dialog starts from the field's text just as it stood, placeholder filled in but not
    // turned into drive form.
    QCOMPARE(shown.fileName, before);
    QCOMPARE(shown.drive, u"e:"_s);

    QCOMPARE(icon ? fields.icon() : fields.run(), after);
    QCOMPARE(icon ? fields.iconTyped() : fields.runTyped(), typedAfter);
    // The field that was not browsed for started empty and has to stay so.
    QCOMPARE(icon ? fields.run() : fields.icon(), QString());
    if (preview.isValid())
        QCOMPARE(fields.preview().pixelColor(0, 0), preview);
    else
        QVERIFY(fields.preview().isNull());
    QVERIFY(host.messages.isEmpty());
}

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
