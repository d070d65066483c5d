#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

using namespace testfiles;

namespace {

// The preview's colour by name, "" for the empty preview.
QString previewName(const QImage &preview)
{
    if (preview.isNull())
        return {};
    // The centre exists in any image that is not null: a picture of one pixel gives (0, 0).
    const QColor color = preview.pixelColor(preview.width() / 2, preview.height() / 2);
    if (color == QColor(Qt::red))
        return u"red"_s;
    if (color == QColor(Qt::blue))
        return u"blue"_s;
    // A third name keeps an unexpected picture from passing for an empty preview.
    return u"other"_s;
}

// Drive c: [x] with red.png and blue.png in its root, d: with a green picture in a folder.
void addDrives(FakeHost &host)
{
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    host.writeFile(u'c', u"red.png"_s, pictureBytes(Qt::red));
    // Spelt with a capital, while the tests ask for blue.png: the icon is found only if the lookup
    // ignores case, on a case-sensitive file system too.
    host.writeFile(u'c', u"Blue.png"_s, pictureBytes(Qt::blue));
    // The same path holds red here and blue on d:, so the preview's colour tells which drive an
    // icon came from.
    host.writeFile(u'c', u"pics/x.png"_s, pictureBytes(Qt::red));
    host.writeFile(u'd', u"pics/x.png"_s, pictureBytes(Qt::blue));
}

// A host that notes what the window showed whenever an information box appeared.
class WatchingHost : public FakeHost
{
public:
    struct Shown
    {
        QString run;
        QString icon;
        QString preview;
    };
    // Not owned. It must be set before LoadDrive runs, because information() reads the fields
    // through it.
    const FakeFields *fields = nullptr;
    QList<Shown> shown;

    void information(const QString &message) override
    {
        // The values are taken during the load, in the order of Shown's members, so lines read
        // after the box cannot change them.
        shown.append({fields->run(), fields->icon(), previewName(fields->preview())});
        FakeHost::information(message);
    }
};

} // namespace

class TestLoadDrive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void load_data();
    void load();
    void clearsWhatThePreviousDriveShowed();
    void readsAnUpperCaseFileName();
    void showsTenUnknownLinesAndCountsTheRest_data();
    void showsTenUnknownLinesAndCountsTheRest();
    void cutsALongUnknownLine();
    void keyLineLongerThanAnyPathIsUnknown_data();
    void keyLineLongerThanAnyPathIsUnknown();
    void binaryFileEndsAfterElevenBoxes();
    void notARegularFile_data();
    void notARegularFile();
    void boxesSeeTheFieldsAsReadSoFar();
};

void TestLoadDrive::load_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no autorun.inf
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("no file") << QByteArray() << QString() << QString() << QString()
                             << QStringList();
    QTest::newRow("empty file") << ""_ba << QString() << QString() << QString() << QStringList();
    QTest::newRow("headers pass silently") << "[autorun]\r\n[AutoRun]\r\n[autoplay]\r\n"_ba
                                           << QString() << QString() << QString() << QStringList();
    QTest::newRow("relative icon") << "[autorun]\r\nICON=Red.PNG\r\n"_ba << QString()
                                   << u"c:\\red.png"_s << u"red"_s << QStringList();
    QTest::newRow("icon on another drive") << "icon=d:\\pics\\x.png\r\n"_ba << QString()
                                           << u"d:\\pics\\x.png"_s << u"blue"_s << QStringList();
    QTest::newRow("icon from the root: doubled backslash")
        << "icon=\\pics\\x.png\r\n"_ba << QString() << u"c:\\\\pics\\x.png"_s << u"red"_s
        << QStringList();
    QTest::newRow("icon on a network share: no drive before it")
        << "ICON=\\\\Server\\Share\\x.png\r\n"_ba << QString() << u"\\\\server\\share\\x.png"_s
        << QString() << QStringList();
    QTest::newRow("icon with an index is a missing file")
        << "icon=red.png,0\r\n"_ba << QString() << u"c:\\red.png,0"_s << QString() << QStringList();
    QTest::newRow("program without a drive")
        << "open=Setup.EXE\r\n"_ba << u"setup.exe"_s << QString() << QString() << QStringList();
    QTest::newRow("short lines ignored")
        << "icon=\r\n\r\nopen=a\r\n"_ba << u"a"_s << QString() << QString() << QStringList();
    QTest::newRow("later line wins") << "open=one.exe\nopen=two.exe\n"_ba << u"two.exe"_s
                                     << QString() << QString() << QStringList();
    QTest::newRow("unknown lines in order")
        << "label=My disk\r\nicon = x.ico\r\n"_ba << QString() << QString() << QString()
        << QStringList {u"Unknown line: 'label=my disk"_s, u"Unknown line: 'icon = x.ico"_s};
    QTest::newRow("keys after a second section")
        << "[autorun]\r\n[Strings]\r\nopen=a.exe\r\nicon=blue.png\r\n"_ba << u"a.exe"_s
        << u"c:\\blue.png"_s << u"blue"_s << QStringList {u"Unknown line: '[strings]"_s};
    QTest::newRow("second icon unloadable: preview from the first")
        << "icon=red.png\r\nicon=missing.ico\r\n"_ba << QString() << u"c:\\missing.ico"_s
        << u"red"_s << QStringList();
    QTest::newRow("two icons: preview from the second")
        << "icon=red.png\ricon=blue.png\r"_ba << QString() << u"c:\\blue.png"_s << u"blue"_s
        << QStringList();
    QTest::newRow("the first icon again after the second")
        << "icon=red.png\r\nicon=blue.png\r\nicon=red.png\r\n"_ba << QString() << u"c:\\red.png"_s
        << u"red"_s << QStringList();
    // More distinct paths than loading keeps pending at a time.
    const auto missingIcons = [](int first, int count) {
        QByteArray lines;
        for (int i = first; i < first + count; ++i)
            lines += "icon=missing-" + QByteArray::number(i) + ".ico\r\n";
        return lines;
    };
    QTest::newRow("thousands of unloadable icons after a loadable one")
        << "icon=red.png\r\n"_ba + missingIcons(0, 5000) << QString() << u"c:\\missing-4999.ico"_s
        << u"red"_s << QStringList();
    QTest::newRow("a loadable icon among thousands")
        << "icon=blue.png\r\n"_ba + missingIcons(0, 1500) + "icon=red.png\r\n"
            + missingIcons(1500, 1500)
        << QString() << u"c:\\missing-2999.ico"_s << u"red"_s << QStringList();
}

void TestLoadDrive::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, run);
    QFETCH(QString, icon);
    QFETCH(QString, preview);
    QFETCH(QStringList, messages);

    FakeHost host;
    addDrives(host);
    if (!file.isNull())
        host.writeFile(u'c', u"autorun.inf"_s, file);
    FakeFields fields(u"c: [x]"_s);

    editor::Editor(fields, host).LoadDrive();

    QCOMPARE(fields.run(), run);
    QCOMPARE(fields.icon(), icon);
    QCOMPARE(previewName(fields.preview()), preview);
    QCOMPARE(host.messages, messages);
    const bool inUse = !file.isNull();
    QCOMPARE(fields.enabledAll(), inUse ? 1 : 0);
    QCOMPARE(fields.frameVisible(0), inUse);
    QCOMPARE(fields.frameVisible(1), inUse);
    QCOMPARE(fields.title(), u"C: - Tarnwick"_s);
    // What a save tells a changed value by.
    QCOMPARE(fields.loadedRun(), run);
    QCOMPARE(fields.loadedIcon(), icon);
}

void TestLoadDrive::clearsWhatThePreviousDriveShowed()
{
    FakeHost host;
    addDrives(host);
    host.writeFile(u'c', u"autorun.inf"_s, "open=setup.exe\r\nicon=red.png\r\n");
    FakeFields fields(u"c: [x]"_s);
    // One editor does both loads, so anything it kept from c: would show up after the second.
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    // Ticked here so that the second load can be seen to clear it.
    fields.setCopyIcon(1);
    fields.setCopyIconEnabled(false);

    // d: has no autorun.inf, so nothing from c: may be left in the fields.
    fields.setDrive(u"d: [DATA]"_s);
    editor.LoadDrive();

    QCOMPARE(fields.run(), QString());
    QCOMPARE(fields.icon(), QString());
    QVERIFY(fields.preview().isNull());
    QCOMPARE(fields.copyIcon(), 0);
    QCOMPARE(fields.copyIconEnabled(), false);
    QCOMPARE(fields.copyIconCaption(), u"Copy to drive d:"_s);
    QCOMPARE(fields.title(), u"D: (Data) - Tarnwick"_s);
    QCOMPARE(fields.enabledAll(), 0);
    QVERIFY(fields.notEnabledVisible());
}

void TestLoadDrive::readsAnUpperCaseFileName()
{
    FakeHost host;
    addDrives(host);
    // The name is looked for as autorun.inf, so this file is found only by ignoring case.
    host.writeFile(u'c', u"AUTORUN.INF"_s, "OPEN=Setup.exe\r\n");
    FakeFields fields(u"c: [x]"_s);

    editor::Editor(fields, host).LoadDrive();

    QCOMPARE(fields.enabledAll(), 1);
    QCOMPARE(fields.run(), u"setup.exe"_s);
}

void TestLoadDrive::showsTenUnknownLinesAndCountsTheRest_data()
{
    QTest::addColumn<int>("unknownLines");
    QTest::addColumn<QString>("countBox"); // none where all were shown

    QTest::newRow("twenty-five") << 25 << u"15 more unknown lines were not shown."_s;
    QTest::newRow("eleven") << 11 << u"1 more unknown lines were not shown."_s;
    QTest::newRow("exactly ten, all shown") << 10 << QString();
}

void TestLoadDrive::showsTenUnknownLinesAndCountsTheRest()
{
    QFETCH(int, unknownLines);
    QFETCH(QString, countBox);
    FakeHost host;
    addDrives(host);
    QByteArray file;
    QStringList expected;
    for (int line = 1; line <= unknownLines; ++line) {
        file += "what=" + QByteArray::number(line) + "\r\n";
        if (line <= 10)
            expected << u"Unknown line: 'what=%1"_s.arg(line);
    }
    if (!countBox.isEmpty())
        expected << countBox;
    host.writeFile(u'c', u"autorun.inf"_s, file + "open=last.exe\r\n");
    FakeFields fields(u"c: [x]"_s);

    editor::Editor(fields, host).LoadDrive();

    QCOMPARE(host.messages, expected);
    QCOMPARE(fields.run(), u"last.exe"_s);
}

void TestLoadDrive::cutsALongUnknownLine()
{
    FakeHost host;
    addDrives(host);
    // 6 + 244 makes 250 characters, of which the box shows the first 200, "label=" and 194 of the
    // x, and then an ellipsis.
    const QByteArray line = "Label=" + QByteArray(244, 'X');
    host.writeFile(u'c', u"autorun.inf"_s, line + "\r\n");
    FakeFields fields(u"c: [x]"_s);

    editor::Editor(fields, host).LoadDrive();

    const QString shown = QString::fromLatin1(line.left(200)).toLower();
    QCOMPARE(host.messages, QStringList {u"Unknown line: '"_s + shown + u"…"_s});
}

void TestLoadDrive::keyLineLongerThanAnyPathIsUnknown_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("icon") << "ICON="_ba;
    QTest::newRow("open") << "OPEN="_ba;
}

// Longer than a line the reader keeps whole, so its path may have lost its end: shown as an
// unknown line, and the values read before it stay.
void TestLoadDrive::keyLineLongerThanAnyPathIsUnknown()
{
    QFETCH(QByteArray, key);
    FakeHost host;
    addDrives(host);
    // With its key the line has 40005 characters, well over the 32767 of the longest Windows path.
    const QByteArray line = key + QByteArray(40000, 'X');
    host.writeFile(u'c', u"autorun.inf"_s, "open=a.exe\r\nicon=red.png\r\n" + line + "\r\n");
    FakeFields fields(u"c: [x]"_s);

    editor::Editor(fields, host).LoadDrive();

    const QString shown = QString::fromLatin1(line.left(200)).toLower();
    QCOMPARE(host.messages, QStringList {u"Unknown line: '"_s + shown + u"…"_s});
    QCOMPARE(fields.run(), u"a.exe"_s);
    QCOMPARE(fields.icon(), u"c:\\red.png"_s);
}

void TestLoadDrive::binaryFileEndsAfterElevenBoxes()
{
    FakeHost host;
    addDrives(host);
    QByteArray file(qsizetype(256) * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(1234);
    for (char &byte : file)
        byte = char(random.bounded(256));
    host.writeFile(u'c', u"autorun.inf"_s, file);
    FakeFields fields(u"c: [x]"_s);

    editor::Editor(fields, host).LoadDrive();

    // Ten boxes for single lines and one for the count of the rest, however many lines the noise
    // makes.
    QCOMPARE(host.messages.size(), 11);
    QVERIFY(host.messages.last().endsWith(u" more unknown lines were not shown."_s));
    QCOMPARE(fields.enabledAll(), 1);
}

void TestLoadDrive::notARegularFile_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("directory") << false;
#ifdef Q_OS_UNIX
    // Opening a fifo to read normally blocks until someone opens it to write, and nobody does
    // here: a load that simply opened it would hang the test.
    QTest::newRow("fifo") << true;
#endif
}

void TestLoadDrive::notARegularFile()
{
    QFETCH(bool, fifo);
    FakeHost host;
    addDrives(host);
    const QString path = host.root(u'c') + u"/autorun.inf"_s;
    if (fifo) {
#ifdef Q_OS_UNIX
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else {
        QVERIFY(QDir().mkdir(path));
    }
    FakeFields fields(u"c: [x]"_s);

    editor::Editor(fields, host).LoadDrive();

    // Something that is no regular file counts as no autorun.inf, and without a box.
    QCOMPARE(fields.enabledAll(), 0);
    QVERIFY(fields.notEnabledVisible());
    QVERIFY(host.messages.isEmpty());
}

void TestLoadDrive::boxesSeeTheFieldsAsReadSoFar()
{
    WatchingHost host;
    addDrives(host);
    // The three unknown lines first=, second= and third= each stop the reading at a box. Before
    // the first box red.png loads and missing.ico does not, so the box must see the new icon path
    // beside the red preview. That means icons read so far are tried before a box appears, not at
    // the end of the file.
    host.writeFile(u'c', u"autorun.inf"_s,
        "open=one.exe\r\nicon=red.png\r\nicon=missing.ico\r\nfirst=box\r\n"
        "open=two.exe\r\nicon=gone.ico\r\nsecond=box\r\n"
        "icon=blue.png\r\nthird=box\r\nopen=three.exe\r\n");
    FakeFields fields(u"c: [x]"_s);
    host.fields = &fields;

    editor::Editor(fields, host).LoadDrive();

    QCOMPARE(host.shown.size(), 3);
    QCOMPARE(host.shown[0].run, u"one.exe"_s);
    QCOMPARE(host.shown[0].icon, u"c:\\missing.ico"_s);
    QCOMPARE(host.shown[0].preview, u"red"_s);
    QCOMPARE(host.shown[1].run, u"two.exe"_s);
    QCOMPARE(host.shown[1].icon, u"c:\\gone.ico"_s);
    // gone.ico does not load either, so red is still the last picture that did.
    QCOMPARE(host.shown[1].preview, u"red"_s);
    QCOMPARE(host.shown[2].icon, u"c:\\blue.png"_s);
    QCOMPARE(host.shown[2].preview, u"blue"_s);
    // This line follows the last box, so only the finished load shows it.
    QCOMPARE(fields.run(), u"three.exe"_s);
}

// QImage and QColor work without a window system, so a QCoreApplication is enough. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLoadDrive)
#include "tst_loaddrive.moc"
