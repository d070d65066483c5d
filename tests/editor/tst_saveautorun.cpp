#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace testfiles;

namespace {

QByteArray utf16WithBom(const QString &text)
{
    QByteArray bytes("\xff\xfe");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// Fields as a loaded drive c: [x] has them, with the flags the tick would set.
void enter(FakeFields &fields, const QString &run, const QString &icon)
{
    fields.setEnabledAll(1);
    fields.setRun(run);
    fields.setIcon(icon);
    fields.setEnabledRun(run.isEmpty() ? 0 : 1);
    fields.setEnabledIcon(icon.isEmpty() ? 0 : 1);
}

} // namespace

class TestSaveAutorun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenBytes_data();
    void writtenBytes();
    void flagsDecideTheLines_data();
    void flagsDecideTheLines();
    void nativePathIsWrittenInDriveForm_data();
    void nativePathIsWrittenInDriveForm();
    void refusesALineBreak_data();
    void refusesALineBreak();
    void failedSaveGivesTheIconBack_data();
    void failedSaveGivesTheIconBack();
    void reloadShowsWhatWasWritten();
    void copiesAForeignIcon_data();
    void copiesAForeignIcon();
    void copyWithEmptyIconFails();
    void copyOntoItselfKeepsTheIcon();
    void failureNamesTheWholeEntryAndKeepsTheOldFile();
    void replacesAnUpperCaseFileName();
};

void TestSaveAutorun::writtenBytes_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("same drive stripped, case kept")
        << u"C:\\Setup.exe"_s << u"c:\\Icons\\Disk.ico"_s
        << "[autorun]\r\nOPEN=Setup.exe\r\nICON=Icons\\Disk.ico\r\n"_ba;
    QTest::newRow("other drive kept")
        << u"d:\\x.exe"_s << QString() << "[autorun]\r\nOPEN=d:\\x.exe\r\n"_ba;
    QTest::newRow("relative paths stay relative")
        << u"Setup.exe"_s << u"pics\\x.ico"_s
        << "[autorun]\r\nOPEN=Setup.exe\r\nICON=pics\\x.ico\r\n"_ba;
    QTest::newRow("UNC path as typed") << u"\\\\server\\share\\x.exe"_s << QString()
                                       << "[autorun]\r\nOPEN=\\\\server\\share\\x.exe\r\n"_ba;
    QTest::newRow("paths from the root as typed")
        << u"\\Setup.exe"_s << u"\\pics\\x.ico"_s
        << "[autorun]\r\nOPEN=\\Setup.exe\r\nICON=\\pics\\x.ico\r\n"_ba;
    QTest::newRow("the root alone as typed")
        << u"\\"_s << QString() << "[autorun]\r\nOPEN=\\\r\n"_ba;
    QTest::newRow("blanks only") << u"  "_s << u" "_s << "[autorun]\r\nOPEN=  \r\nICON= \r\n"_ba;
    QTest::newRow("icon only") << QString() << u"d:\\art\\disk.ico"_s
                               << "[autorun]\r\nICON=d:\\art\\disk.ico\r\n"_ba;
    QTest::newRow("both empty") << QString() << QString() << "[autorun]\r\n"_ba;
    QTest::newRow("Windows-1252") << u"Café€.exe"_s << QString()
                                  << "[autorun]\r\nOPEN=Caf\xe9\x80.exe\r\n"_ba;
    QTest::newRow("beyond Windows-1252: UTF-16LE")
        << u"Ωmega.exe"_s << QString() << utf16WithBom(u"[autorun]\r\nOPEN=Ωmega.exe\r\n"_s);
}

void TestSaveAutorun::writtenBytes()
{
    QFETCH(QString, run);
    QFETCH(QString, icon);
    QFETCH(QByteArray, bytes);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    FakeFields fields(u"c: [x]"_s);
    enter(fields, run, icon);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), bytes);
}

void TestSaveAutorun::flagsDecideTheLines_data()
{
    QTest::addColumn<int>("runFlag");
    QTest::addColumn<int>("iconFlag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("both") << 1 << 1 << "[autorun]\r\nOPEN=a.exe\r\nICON=a.ico\r\n"_ba;
    QTest::newRow("run only") << 1 << 0 << "[autorun]\r\nOPEN=a.exe\r\n"_ba;
    QTest::newRow("icon only") << 0 << 1 << "[autorun]\r\nICON=a.ico\r\n"_ba;
    QTest::newRow("neither") << 0 << 0 << "[autorun]\r\n"_ba;
}

void TestSaveAutorun::flagsDecideTheLines()
{
    QFETCH(int, runFlag);
    QFETCH(int, iconFlag);
    QFETCH(QByteArray, bytes);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"a.exe"_s, u"a.ico"_s);
    fields.setEnabledRun(runFlag);
    fields.setEnabledIcon(iconFlag);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), bytes);
}

void TestSaveAutorun::nativePathIsWrittenInDriveForm_data()
{
    QTest::addColumn<QChar>("drive");
    QTest::addColumn<QString>("below");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("another drive")
        << QChar(u'd') << u"/Art/Disk.ico"_s << "[autorun]\r\nICON=d:\\Art\\Disk.ico\r\n"_ba;
    QTest::newRow("the drive itself, stripped")
        << QChar(u'c') << u"/Art/Disk.ico"_s << "[autorun]\r\nICON=Art\\Disk.ico\r\n"_ba;
}

// A platform path typed by hand is written as the drive-form path it names.
void TestSaveAutorun::nativePathIsWrittenInDriveForm()
{
    QFETCH(QChar, drive);
    QFETCH(QString, below);
    QFETCH(QByteArray, bytes);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    FakeFields fields(u"c: [x]"_s);
    enter(fields, QString(), host.root(drive) + below);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), bytes);
}

void TestSaveAutorun::reloadShowsWhatWasWritten()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"C:\\Setup.exe"_s, u"c:\\Icons\\Disk.ico"_s);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(fields.run(), u"setup.exe"_s);
    QCOMPARE(fields.icon(), u"c:\\icons\\disk.ico"_s);
    QCOMPARE(fields.enabledAll(), 1);
}

void TestSaveAutorun::copiesAForeignIcon_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QChar>("sourceDrive");
    QTest::addColumn<QString>("sourcePath");
    QTest::newRow("another drive") << u"d:\\art\\disk.ico"_s << QChar(u'd') << u"art/disk.ico"_s;
    QTest::newRow("relative to the drive") << u"pics\\x.ico"_s << QChar(u'c') << u"pics/x.ico"_s;
}

void TestSaveAutorun::copiesAForeignIcon()
{
    QFETCH(QString, icon);
    QFETCH(QChar, sourceDrive);
    QFETCH(QString, sourcePath);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    const QByteArray picture = pictureBytes(Qt::red);
    host.writeFile(sourceDrive, sourcePath, picture);
    FakeFields fields(u"c: [x]"_s);
    enter(fields, QString(), icon);
    fields.setCopyIcon(1);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'c', u"Autorunc.ico"_s), picture);
    QCOMPARE(host.readFile(sourceDrive, sourcePath), picture);
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nICON=Autorunc.ico\r\n"_ba);
    QCOMPARE(fields.icon(), u"c:\\autorunc.ico"_s);
    QCOMPARE(fields.copyIcon(), 0);
    QVERIFY(!fields.preview().isNull());
}

void TestSaveAutorun::copyWithEmptyIconFails()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nOPEN=old.exe\r\n");
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"new.exe"_s, QString());
    fields.setCopyIcon(1);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages,
        QStringList {
            u"You can't save to c: [x]\r\nReason: "_s + host::Failure::noSuchFile().description()});
    QCOMPARE(fields.icon(), QString());
    QCOMPARE(fields.run(), u"new.exe"_s);
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nOPEN=old.exe\r\n"_ba);
    QVERIFY(!host.exists(u'c', u"Autorunc.ico"_s));
}

void TestSaveAutorun::refusesALineBreak_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("copy");
    QTest::newRow("LF in Run") << u"a.exe\nicon=injected.ico"_s << QString() << 0;
    QTest::newRow("CR in Run") << u"a.exe\ricon=injected.ico"_s << QString() << 0;
    QTest::newRow("LF in TIcon") << QString() << u"x.ico\nopen=injected.exe"_s << 0;
    QTest::newRow("CR LF in TIcon to be copied") << QString() << u"d:\\a\r\nb.ico"_s << 1;
}

// A value is one line: one with a line break would write lines of its own.
void TestSaveAutorun::refusesALineBreak()
{
    QFETCH(QString, run);
    QFETCH(QString, icon);
    QFETCH(int, copy);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
#ifdef Q_OS_UNIX
    // Windows allows no line break in a name: there, the file to copy cannot exist.
    host.writeFile(u'd', u"a\r\nb.ico"_s, pictureBytes(Qt::red));
#endif
    const QByteArray old = "[autorun]\r\nopen=old.exe\r\n";
    host.writeFile(u'c', u"autorun.inf"_s, old);
    FakeFields fields(u"c: [x]"_s);
    enter(fields, run, icon);
    fields.setCopyIcon(copy);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages,
        QStringList {u"You can't save to c: [x]\r\nReason: The path holds a line break"_s});
    QCOMPARE(QDir(host.root(u'c')).entryList(QDir::Files | QDir::Hidden),
        QStringList {u"autorun.inf"_s});
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), old);
    QCOMPARE(fields.run(), run);
    QCOMPARE(fields.icon(), icon);
}

void TestSaveAutorun::failedSaveGivesTheIconBack_data()
{
    // Either the copy's source is missing, or its picture is there and a folder named
    // autorun.inf stands in the way of the file.
    QTest::addColumn<bool>("sourceThere");
    QTest::addColumn<QString>("reason");
    QTest::newRow("copy source missing") << false << host::Failure::noSuchFile().description();
    QTest::newRow("autorun.inf cannot be written") << true << u"Not a regular file"_s;
}

// With the copy box checked, TIcon names the copy while the save runs; when the save fails,
// the user's own icon and its picture are back, so OK once the fault is mended saves it.
void TestSaveAutorun::failedSaveGivesTheIconBack()
{
    QFETCH(bool, sourceThere);
    QFETCH(QString, reason);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    const QByteArray picture = pictureBytes(Qt::red);
    const QString inTheWay = host.root(u'c') + u"/autorun.inf"_s;
    if (sourceThere) {
        host.writeFile(u'd', u"art/disk.png"_s, picture);
        QVERIFY(QDir().mkdir(inTheWay));
    } else {
        // The file alone is missing: its folder is there.
        QVERIFY(QDir().mkdir(host.root(u'd') + u"/art"_s));
    }
    FakeFields fields(u"c: [x]"_s);
    enter(fields, QString(), u"d:\\art\\disk.png"_s);
    fields.setCopyIcon(1);
    QImage shown(8, 8, QImage::Format_ARGB32);
    shown.fill(Qt::blue);
    fields.setPreview(shown);
    editor::Editor editor(fields, host);

    editor.SaveAutorun();

    QCOMPARE(host.messages, QStringList {u"You can't save to c: [x]\r\nReason: "_s + reason});
    QCOMPARE(fields.icon(), u"d:\\art\\disk.png"_s);
    // Reloaded from the user's path; when that fails, the preview keeps what it showed.
    QCOMPARE(fields.preview().pixelColor(0, 0), sourceThere ? QColor(Qt::red) : QColor(Qt::blue));
    QVERIFY(!host.exists(u'c', u"Autorunc.ico"_s));

    if (sourceThere)
        QVERIFY(QDir().rmdir(inTheWay));
    else
        host.writeFile(u'd', u"art/disk.png"_s, picture);
    editor.SaveAutorun();

    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nICON=Autorunc.ico\r\n"_ba);
    QCOMPARE(host.readFile(u'c', u"Autorunc.ico"_s), picture);
}

void TestSaveAutorun::copyOntoItselfKeepsTheIcon()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    const QByteArray picture = pictureBytes(Qt::blue);
    host.writeFile(u'c', u"Autorunc.ico"_s, picture);
    FakeFields fields(u"c: [x]"_s);
    enter(fields, QString(), u"c:\\Autorunc.ico"_s);
    fields.setCopyIcon(1);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'c', u"Autorunc.ico"_s), picture);
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nICON=Autorunc.ico\r\n"_ba);
}

void TestSaveAutorun::failureNamesTheWholeEntryAndKeepsTheOldFile()
{
    FakeHost host;
    host.addDrive(u'c', u"system"_s);
    const QByteArray old = "[autorun]\r\nopen=old.exe\r\n";
    host.writeFile(u'c', u"autorun.inf"_s, old);
    FakeFields fields(u"c: [system]"_s);
    enter(fields, u"c:"_s, QString());

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages,
        QStringList {u"You can't save to c: [system]\r\nReason: Invalid path: c:"_s});
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), old);
    QCOMPARE(fields.run(), u"c:"_s);
}

void TestSaveAutorun::replacesAnUpperCaseFileName()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"AUTORUN.INF"_s, "[autorun]\r\nopen=old.exe\r\n");
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"new.exe"_s, QString());

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(QDir(host.root(u'c')).entryList(QDir::Files), QStringList {u"AUTORUN.INF"_s});
    QCOMPARE(host.readFile(u'c', u"AUTORUN.INF"_s), "[autorun]\r\nOPEN=new.exe\r\n"_ba);
}

QTEST_GUILESS_MAIN(TestSaveAutorun)
#include "tst_saveautorun.moc"
