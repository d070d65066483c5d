/*
 * Pins down the editor's text rules on plain strings, with no drive, window or fake host behind
 * them. Literal drive entries, paths and autorun.inf lines go straight into the functions, and the
 * results are compared by value; where a case has several variants, a data slot supplies the rows
 * and the slot of the same name runs once per row. Reading a line and rewriting a file are tested
 * apart: reading classifies and lower-cases single lines, while the rewrite takes a whole list in
 * order and hands its output to a callback. That rewrite may need a second pass, which the last
 * test repeats with a fresh rewrite object.
 */
#include "editor/AutorunRewrite.h"
#include "editor/Rules.h"
#include "host/Failure.h"
#include "host/Host.h"

#include <QTest>

using namespace Qt::StringLiterals;
using editor::AutorunLine;

// Rows of readingRules carry a Kind as a column, and Qt Test stores and fetches column values
// through the meta-type system.
Q_DECLARE_METATYPE(AutorunLine::Kind)

class TestRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in order of declaration. It pairs a slot with its rows by name
    // alone, so renaming one without its _data partner leaves QFETCH with no column to fetch.
    void pathsFromTheDriveEntry();
    void windowTitle_data();
    void windowTitle();
    void isRootAutorunIcon_data();
    void isRootAutorunIcon();
    void stripSameDrive_data();
    void stripSameDrive();
    void stripSameDriveRefusesTheBareDrive_data();
    void stripSameDriveRefusesTheBareDrive();
    void readingRules_data();
    void readingRules();
    void unknownLineIsCutForShowing_data();
    void unknownLineIsCutForShowing();
    void writtenLines_data();
    void writtenLines();
    void keptLines_data();
    void keptLines();
};

void TestRules::pathsFromTheDriveEntry()
{
    // The label is there to show that it leaks into none of the four results: each takes just the
    // drive letter or "e:" from the entry.
    const QString entry = u"e: [TARNSTICK]"_s;
    QCOMPARE(editor::DriveRoot(entry), u"e:"_s);
    QCOMPARE(editor::AutorunPath(entry), u"e:\\autorun.inf"_s);
    QCOMPARE(editor::CopyIconCaption(u"Copy to drive "_s, entry), u"Copy to drive e:"_s);
    // The drive letter sits between "Autorun" and ".ico" without its colon, so drive c: gives
    // "Autorunc.ico".
    QCOMPARE(editor::AutorunIconName(entry), u"Autorune.ico"_s);
}

void TestRules::windowTitle_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::newRow("no label") << u"a:"_s << u"A: - Tarnwick"_s;
    // The length of the whole entry decides, not whether it has a label: "d: [ab]" has 7
    // characters and loses its label, "e: [abc]" has 8 and shows it.
    QTest::newRow("7 characters: short form") << u"d: [ab]"_s << u"D: - Tarnwick"_s;
    QTest::newRow("8 characters: long form") << u"e: [abc]"_s << u"E: (Abc) - Tarnwick"_s;
    // The label is recased, with its first letter upper and the rest lower, and the next row shows
    // that this holds for accented letters too.
    QTest::newRow("upper-case label") << u"c: [SYSTEM]"_s << u"C: (System) - Tarnwick"_s;
    QTest::newRow("label beyond ASCII") << u"f: [ÉTÉ 2024]"_s << u"F: (Été 2024) - Tarnwick"_s;
}

void TestRules::windowTitle()
{
    QFETCH(QString, entry);
    QFETCH(QString, title);
    QCOMPARE(editor::WindowTitle(entry), title);
}

void TestRules::isRootAutorunIcon_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("root");
    QTest::newRow("upper case") << u"C:\\AUTORUN.ICO"_s << true;
    QTest::newRow("the copy's name") << u"c:\\autorunc.ico"_s << true;
    // The rule is a prefix match without regard to case, so it accepts more than icon files at the
    // root. The prefix "c:\autorun" is 10 characters long; what follows it, here "\x.ico", is not
    // looked at.
    QTest::newRow("a folder named autorun") << u"c:\\autorun\\x.ico"_s << true;
    QTest::newRow("exactly the prefix") << u"c:\\autorun"_s << true;
    QTest::newRow("other name") << u"c:\\auto.ico"_s << false;
    QTest::newRow("other drive") << u"d:\\autorunc.ico"_s << false;
    // At 9 characters the path cannot hold the prefix, and must give false rather than read past
    // its end. The empty path is the extreme of the same case.
    QTest::newRow("shorter than 10") << u"c:\\autoru"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("forward slash") << u"c:/autorunc.ico"_s << false;
}

void TestRules::isRootAutorunIcon()
{
    QFETCH(QString, path);
    QFETCH(bool, root);
    QCOMPARE(editor::IsRootAutorunIcon(path, u"c: [x]"), root);
}

void TestRules::stripSameDrive_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("same drive, upper case") << u"C:\\Setup.exe"_s << u"Setup.exe"_s;
    // Just the three characters "c:\" go. Folders and the spelling of the rest stay as they were,
    // unlike in reading, which lower-cases.
    QTest::newRow("same drive, in a folder") << u"c:\\Icons\\Disk.ico"_s << u"Icons\\Disk.ico"_s;
    QTest::newRow("other drive") << u"d:\\x.exe"_s << u"d:\\x.exe"_s;
    QTest::newRow("no drive") << u"setup.exe"_s << u"setup.exe"_s;
    // The three characters are the whole path here, so nothing is left, and that is a valid
    // result. Without the backslash the same drive is refused, as
    // stripSameDriveRefusesTheBareDrive shows.
    QTest::newRow("the root alone") << u"c:\\"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one character") << u"c"_s << u"c"_s;
}

void TestRules::stripSameDrive()
{
    QFETCH(QString, path);
    QFETCH(QString, stripped);
    QCOMPARE(editor::StripSameDrive(path, u"c: [x]"_s), stripped);
}

void TestRules::stripSameDriveRefusesTheBareDrive_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("lower case") << u"c:"_s;
    QTest::newRow("upper case") << u"C:"_s;
}

void TestRules::stripSameDriveRefusesTheBareDrive()
{
    QFETCH(QString, path);
    try {
        editor::StripSameDrive(path, u"c: [x]"_s);
        // Reached when nothing was thrown. Without it a call that returned normally would let the
        // test pass unnoticed.
        QFAIL("a bare drive was stripped");
    } catch (const host::Failure &failure) {
        // The message repeats the path as it was given, so "C:" is reported in upper case although
        // the drive is compared without regard to case.
        QCOMPARE(failure.description(), u"Invalid path: "_s + path);
    }
}

void TestRules::readingRules_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<AutorunLine::Kind>("kind");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString() << AutorunLine::Ignored << QString();
    // A key with nothing after it counts as an empty line, not as an icon with an empty path.
    QTest::newRow("icon= alone") << u"icon="_s << AutorunLine::Ignored << QString();
    QTest::newRow("five characters lowered into six")
        << u"\u0130con="_s << AutorunLine::Unknown << u"i\u0307con="_s;
    QTest::newRow("header") << u"[autorun]"_s << AutorunLine::Header << QString();
    QTest::newRow("header, mixed case") << u"[AutoRun]"_s << AutorunLine::Header << QString();
    // Reading is loose about headers: "[autoplay]" shares no more than "[auto" with "[autorun]"
    // and still counts as one.
    QTest::newRow("header prefix") << u"[autoplay]"_s << AutorunLine::Header << QString();
    QTest::newRow("relative icon")
        << u"ICON=Setup.ico"_s << AutorunLine::Icon << u"c:\\setup.ico"_s;
    QTest::newRow("icon on another drive")
        << u"icon=d:\\pics\\x.ico"_s << AutorunLine::Icon << u"d:\\pics\\x.ico"_s;
    // A path without a drive gets "c:\" put in front as it stands, so one that begins with a
    // backslash ends up with two. Two leading backslashes mark a network share, which the next row
    // leaves without a drive.
    QTest::newRow("icon from the root: doubled backslash")
        << u"icon=\\pics\\x.ico"_s << AutorunLine::Icon << u"c:\\\\pics\\x.ico"_s;
    QTest::newRow("icon on a network share, as it stands")
        << u"ICON=\\\\Server\\Share\\x.ico"_s << AutorunLine::Icon << u"\\\\server\\share\\x.ico"_s;
    QTest::newRow("icon of one character") << u"icon=x"_s << AutorunLine::Icon << u"c:\\x"_s;
    QTest::newRow("icon with index") << u"icon=X.EXE,0"_s << AutorunLine::Icon << u"c:\\x.exe,0"_s;
    QTest::newRow("program, lower-cased, not completed")
        << u"OPEN=Setup.EXE"_s << AutorunLine::Program << u"setup.exe"_s;
    QTest::newRow("program beyond ASCII at its end")
        << u"OPEN=SETUP.EXÉ"_s << AutorunLine::Program << u"setup.exé"_s;
    QTest::newRow("program of one character") << u"open=a"_s << AutorunLine::Program << u"a"_s;
    QTest::newRow("program beyond ASCII")
        << u"open=ÄRGER.EXE"_s << AutorunLine::Program << u"ärger.exe"_s;
    QTest::newRow("program keeps blanks")
        << u"open= x.exe "_s << AutorunLine::Program << u" x.exe "_s;
    // The key must be followed by "=" at once. With a blank between them the line is Unknown, and
    // its value is the whole line, lower-cased.
    QTest::newRow("blanks around =")
        << u"icon = x.ico"_s << AutorunLine::Unknown << u"icon = x.ico"_s;
    QTest::newRow("other key") << u"label=My disk"_s << AutorunLine::Unknown << u"label=my disk"_s;
    QTest::newRow("other section") << u"[Strings]"_s << AutorunLine::Unknown << u"[strings]"_s;
    QTest::newRow("comment") << u"; a comment"_s << AutorunLine::Unknown << u"; a comment"_s;
    // "d:" plus 32765 letters makes a path of 32767 characters, and "icon=" a line of 32772. It
    // must still be read as an icon and not be marked as cut, so the length a reader keeps has to
    // stay above that.
    const QString longestPath(32767, u'p');
    QTest::newRow("icon of the longest path Windows accepts") << u"icon=d:"_s
            + longestPath.sliced(2) << AutorunLine::Icon << u"d:"_s + longestPath.sliced(2);
}

void TestRules::readingRules()
{
    QFETCH(QString, line);
    QFETCH(AutorunLine::Kind, kind);
    QFETCH(QString, value);
    const AutorunLine read = editor::ReadAutorunLine(line, u"c: [x]"_s);
    QCOMPARE(read.kind, kind);
    QCOMPARE(read.value, value);
    QVERIFY(!read.cut);
    // The kind can also be asked for without a drive entry, and both ways must agree on each row.
    QCOMPARE(editor::AutorunLineKind(line), kind);
}

void TestRules::unknownLineIsCutForShowing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("cut");
    // The limit is 200 characters: "Label=" has 6, and 194 more reach it exactly without a cut.
    // One more sets the flag and is dropped from the shown text.
    const QString full = u"Label="_s + QString(194, u'X');
    QTest::newRow("200 characters") << full << full.toLower() << false;
    QTest::newRow("201 characters") << full + u'Y' << full.toLower() << true;
    const QString pair = u"\U0001F600"_s;
    // The emoji takes two UTF-16 units, here the 200th and 201st. A cut at 200 would leave half of
    // it, so the text ends at 199 instead.
    QTest::newRow("two-unit character at the cut")
        << full.left(199) + pair << full.left(199).toLower() << true;
    // The reader keeps no more of a line than this: its path may have lost its end.
    const QString cutPath(host::KeptLineLength - 5, u'P');
    // Key and path together are exactly KeptLineLength characters. At that length even an icon or
    // open line is Unknown, so a path without its end is not taken for a value.
    QTest::newRow("icon line as long as a reader keeps")
        << u"ICON="_s + cutPath << (u"icon="_s + cutPath).left(200).toLower() << true;
    QTest::newRow("open line as long as a reader keeps")
        << u"open="_s + cutPath << (u"open="_s + cutPath).left(200).toLower() << true;
}

void TestRules::unknownLineIsCutForShowing()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QFETCH(bool, cut);
    const AutorunLine read = editor::ReadAutorunLine(line, u"c: [x]"_s);
    QCOMPARE(read.kind, AutorunLine::Unknown);
    QCOMPARE(read.value, shown);
    QCOMPARE(read.cut, cut);
}

void TestRules::writtenLines_data()
{
    QTest::addColumn<bool>("withRun");
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<QStringList>("lines");
    // The program comes before the icon, the keys are upper-case and the values keep their
    // spelling. The [autorun] header is not among these lines; the rewrite adds it.
    QTest::newRow("both") << true << true
                          << QStringList {u"OPEN=Setup.exe"_s, u"ICON=Icons\\Disk.ico"_s};
    QTest::newRow("run only") << true << false << QStringList {u"OPEN=Setup.exe"_s};
    QTest::newRow("icon only") << false << true << QStringList {u"ICON=Icons\\Disk.ico"_s};
    QTest::newRow("neither") << false << false << QStringList();
}

void TestRules::writtenLines()
{
    QFETCH(bool, withRun);
    QFETCH(bool, withIcon);
    QFETCH(QStringList, lines);
    QCOMPARE(editor::ValueLines(withRun, u"Setup.exe"_s, withIcon, u"Icons\\Disk.ico"_s), lines);
}

void TestRules::keptLines_data()
{
    // Both values changed, to OPEN=new.exe and ICON=new.ico, unless a row says otherwise.
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<bool>("runChanged");
    QTest::addColumn<bool>("iconChanged");
    QTest::addColumn<QStringList>("kept");
    const QString header = u"[autorun]"_s;
    const QString open = u"OPEN=new.exe"_s;
    const QString icon = u"ICON=new.ico"_s;

    QTest::newRow("only the lines a save writes") << QStringList {u"[autorun]"_s, u"OPEN=old.exe"_s,
        u"ICON=old.ico"_s} << true << true << QStringList {header, open, icon};
    // The header comes out as "[autorun]" however it was spelt. The last "open=" stays because a
    // key without a value is no open line, just as in reading.
    QTest::newRow("its own lines in any case")
        << QStringList {u"[AutoRun]"_s, u"Open=old.exe"_s, u"icon=old.ico"_s, u"open="_s} << true
        << true << QStringList {header, open, icon, u"open="_s};
    QTest::newRow("other lines of [autorun], as spelt")
        << QStringList {u"[autorun]"_s, u"open=old.exe"_s, u"Label=My Disk"_s, u"action=Install"_s,
               u"; a comment"_s, u"shell\\install\\command=setup.exe"_s}
        << true << true
        << QStringList {header, open, icon, u"Label=My Disk"_s, u"action=Install"_s,
               u"; a comment"_s, u"shell\\install\\command=setup.exe"_s};
    // The first five characters must be "open=" or "icon=" in some case. "icon ", " open", "icons"
    // and "openx" differ from both, so these lines stay.
    QTest::newRow("keys by their first five characters")
        << QStringList {u"[autorun]"_s, u"icon  = autorun.ico"_s, u" open=spaced.exe"_s,
               u"icons=x"_s, u"openx=y"_s}
        << true << true
        << QStringList {header, open, icon, u"icon  = autorun.ico"_s, u" open=spaced.exe"_s,
               u"icons=x"_s, u"openx=y"_s};
    // An old open line goes even when it stands before the header, while the new lines wait for
    // the header and follow it directly.
    QTest::newRow("lines before the header stay before it")
        << QStringList {u"; by hand"_s, u"open=old.exe"_s, u"label=Disk"_s, u"[autorun]"_s,
               u"useautoplay=1"_s}
        << true << true
        << QStringList {u"; by hand"_s, u"label=Disk"_s, header, open, icon, u"useautoplay=1"_s};
    // Changed values lose their old lines in [Driver] as well, and the section's header stays
    // although nothing is left under it.
    QTest::newRow("other sections where they stand, their values the drive's too")
        << QStringList {u"[Content]"_s, u"MusicFiles=false"_s, u"[autorun]"_s, u"label=Disk"_s,
               u"[Driver]"_s, u"open=driver.exe"_s, u"ICON=driver.ico"_s}
        << true << true
        << QStringList {u"[Content]"_s, u"MusicFiles=false"_s, header, open, icon, u"label=Disk"_s,
               u"[Driver]"_s};
    QTest::newRow("[autorun] twice: the first is the header")
        << QStringList {u"[autorun]"_s, u"label=A"_s, u"[Other]"_s, u"x=1"_s, u"[AUTORUN]"_s,
               u"open=old.exe"_s, u"action=B"_s}
        << true << true
        << QStringList {header, open, icon, u"label=A"_s, u"[Other]"_s, u"x=1"_s, u"[AUTORUN]"_s,
               u"action=B"_s};
    QTest::newRow("headers as Windows reads them")
        << QStringList {u"  [ autorun ]  ; ours"_s, u"open=old.exe"_s, u"[autorun.amd64]"_s,
               u"open=x64.exe"_s, u"[autorun"_s, u"label=A"_s}
        << true << true
        << QStringList {header, open, icon, u"[autorun.amd64]"_s, u"[autorun"_s, u"label=A"_s};
    QTest::newRow("empty lines go, blank ones stay")
        << QStringList {u"[autorun]"_s, QString(), u"label=A"_s, u"  "_s, u"[Other]"_s, QString()}
        << true << true << QStringList {header, open, icon, u"label=A"_s, u"  "_s, u"[Other]"_s};
    // One character below KeptLineLength a line stays. At that length it may have lost its end, so
    // it is dropped rather than written back shortened, in whichever section it stands.
    const QString longest(host::KeptLineLength - 1, u'x');
    const QString cut(host::KeptLineLength, u'y');
    QTest::newRow("a line as long as the reader keeps goes")
        << QStringList {u"[autorun]"_s, longest, cut, u"[Other]"_s, cut} << true << true
        << QStringList {header, open, icon, longest, u"[Other]"_s};

    QTest::newRow("unchanged values keep their lines in every section")
        << QStringList {u"[AutoRun]"_s, u"Open=Setup32.EXE /Lang=DE"_s, u"[autorun.amd64]"_s,
               u"open=setup64.exe"_s, u"Icon=Disk.ico"_s}
        << false << false
        << QStringList {header, u"Open=Setup32.EXE /Lang=DE"_s, u"[autorun.amd64]"_s,
               u"open=setup64.exe"_s, u"Icon=Disk.ico"_s};
    // Each flag drops lines of its own key alone: both open lines go, in [autorun.amd64] too,
    // while the icon line keeps its place and its spelling.
    QTest::newRow("one value changed, the other kept")
        << QStringList {u"[autorun]"_s, u"ICON=Old.ico"_s, u"open=old.exe"_s, u"[autorun.amd64]"_s,
               u"open=old64.exe"_s}
        << true << false << QStringList {header, open, u"ICON=Old.ico"_s, u"[autorun.amd64]"_s};
    QTest::newRow("an icon= of five characters is no icon line") << QStringList {u"[autorun]"_s,
        u"icon="_s, u"icon=x"_s} << false << true << QStringList {header, icon, u"icon="_s};
    // Nothing in the list is an [autorun] header, so the lines already passed on are discarded and
    // the second pass puts the header and the new line first.
    QTest::newRow("no header: at the top")
        << QStringList {u"label=Disk"_s, u"open=old.exe"_s, u"[Content]"_s, u"x=1"_s} << true
        << false << QStringList {header, open, u"label=Disk"_s, u"[Content]"_s, u"x=1"_s};
    QTest::newRow("no lines") << QStringList() << true << true << QStringList {header, open, icon};
}

// A save's rewrite of the file it replaces, as the editor runs it: where the rewrite finds no
// header after it wrote lines, once more with the header at the top.
void TestRules::keptLines()
{
    QFETCH(QStringList, replaced);
    QFETCH(bool, runChanged);
    QFETCH(bool, iconChanged);
    QFETCH(QStringList, kept);
    // The same two flags choose which old lines go and which new ones are written. If they
    // differed, a value could be lost or stand in the file twice.
    editor::AutorunChanges changes {runChanged, iconChanged,
        editor::ValueLines(runChanged, u"new.exe"_s, iconChanged, u"new.ico"_s)};
    QStringList written;
    bool finished = false;
    for (const bool headerAtTop : {false, true}) {
        // The first pass may have passed lines on before it turned out that there is no header.
        // Kept, they would stand in front of the second pass's output.
        written.clear();
        editor::AutorunRewrite rewrite(
            changes, headerAtTop, [&](const QString &line) { written << line; });
        for (const QString &line : std::as_const(replaced))
            rewrite.take(line);
        finished = rewrite.finish();
        if (finished)
            break;
        // A pass may ask for another just when it wrote no header; failing after writing one would
        // be an error that a second pass cannot explain.
        QVERIFY(!rewrite.headerWritten());
    }
    // The pass with the header at the top has to succeed, as there is no third one.
    QVERIFY(finished);
    QCOMPARE(written, kept);
}

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
