#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"
#include "host/files/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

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

// Fields as a loaded drive has them, with the flags the tick would set; the texts typed since
// the load, or set by the program.
void enter(FakeFields &fields, const QString &run, const QString &icon, bool typed = false)
{
    fields.setEnabledAll(1);
    if (typed) {
        fields.typeRun(run);
        fields.typeIcon(icon);
    } else {
        fields.setRun(run);
        fields.setIcon(icon);
    }
    fields.setEnabledRun(run.isEmpty() ? 0 : 1);
    fields.setEnabledIcon(icon.isEmpty() ? 0 : 1);
}

// A medium that refuses to put the icon copy in place, as one with a file mounted over it does.
class RefusingHost : public FakeHost
{
public:
    std::unique_ptr<host::PendingReplacement> copyFile(
        const QString &source, const QString &destination) override
    {
        std::unique_ptr<host::PendingReplacement> copy = FakeHost::copyFile(source, destination);
        if (!refusesIconCopy)
            return copy;
        return std::make_unique<Refused>(std::move(copy));
    }

    bool refusesIconCopy = false;

private:
    // Destroyed, it takes the copy's new bytes with it, as any copy that never went in place.
    class Refused : public host::PendingReplacement
    {
    public:
        explicit Refused(std::unique_ptr<host::PendingReplacement> copy)
            : copy(std::move(copy))
        { }

    private:
        void place() override { throw host::Failure(u"Device or resource busy"_s); }
        void undo() noexcept override { }
        void settle() noexcept override { }

        std::unique_ptr<host::PendingReplacement> copy;
    };
};

// What the user does between the load and OK.
enum class Edit { Nothing, SameTextTyped, RunTyped, RunCleared, IconTyped, IconCleared, BothWide };

// The edit made to the loaded fields, the texts typed in lower case, as the reload reads them.
void edit(FakeFields &fields, Edit edit)
{
    switch (edit) {
    case Edit::Nothing:
        break;
    case Edit::SameTextTyped:
        fields.typeRun(fields.run());
        fields.typeIcon(fields.icon());
        break;
    case Edit::RunTyped:
        fields.typeRun(u"new setup.exe /quiet"_s);
        break;
    case Edit::RunCleared:
        fields.typeRun(QString());
        break;
    case Edit::IconTyped:
        fields.typeIcon(u"c:\\pics\\new.ico"_s);
        break;
    case Edit::IconCleared:
        fields.typeIcon(QString());
        break;
    case Edit::BothWide:
        fields.typeRun(u"\u03c9mega.exe"_s);
        fields.typeIcon(u"d:\\\u03c9.ico"_s);
        break;
    }
}

// A line as a save sorts it, written out plainly: one of a value's lines ("open=" or "icon=" and
// more, whole), the [autorun] header as Windows reads it, or another line.
enum class Sort { Run, Icon, Header, Other };
Sort sortOf(const QString &line)
{
    const QString key = line.left(5).toLower();
    if (line.size() > 5 && line.size() < host::KeptLineLength && key == u"open="_s)
        return Sort::Run;
    if (line.size() > 5 && line.size() < host::KeptLineLength && key == u"icon="_s)
        return Sort::Icon;
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.contains(u']')
        && trimmed.mid(1, trimmed.indexOf(u']') - 1)
                .trimmed()
                .compare(u"autorun"_s, Qt::CaseInsensitive)
            == 0)
        return Sort::Header;
    return Sort::Other;
}

// Whether every box was a load's about lines it does not know, as the reload shows them.
bool onlyUnknownLines(const QStringList &messages)
{
    return std::all_of(messages.cbegin(), messages.cend(), [](const QString &message) {
        return message.startsWith(u"Unknown line: '"_s)
            || message.endsWith(u" more unknown lines were not shown."_s);
    });
}

// The lines of autorun.inf on c: as the reader gives them, empty ones and those as long as it
// keeps left out, as a save leaves them out.
QStringList linesOf(const FakeHost &host)
{
    const std::unique_ptr<host::TextReader> reader
        = host::openTextReader(host.root(u'c') + u"/autorun.inf"_s);
    QStringList lines;
    QString line;
    while (reader->readLine(line)) {
        if (!line.isEmpty() && line.size() < host::KeptLineLength)
            lines << line;
    }
    return lines;
}

QStringList ofSort(const QStringList &lines, Sort sort)
{
    QStringList sorted;
    for (const QString &line : lines) {
        if (sortOf(line) == sort)
            sorted << line;
    }
    return sorted;
}

// The lines before the first [autorun] header; all of them where there is none.
QStringList beforeHeader(const QStringList &lines)
{
    QStringList before;
    for (const QString &line : lines) {
        if (sortOf(line) == Sort::Header)
            break;
        before << line;
    }
    return before;
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestSaveAutorun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenBytes_data();
    void writtenBytes();
    void keepsTheLinesItDoesNotEdit_data();
    void keepsTheLinesItDoesNotEdit();
    void keptLinesAreReadWhenSaving();
    void reloadShowsWhatTheWindowShowed_data();
    void reloadShowsWhatTheWindowShowed();
    void okBeforeTheTickSavesWhatTheWindowShows_data();
    void okBeforeTheTickSavesWhatTheWindowShows();
    void writesOnlyWhatChanged_data();
    void writesOnlyWhatChanged();
    void unreadableFileFailsTheSave_data();
    void unreadableFileFailsTheSave();
    void storedValuesSaveAsStored();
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
    void failedCommitKeepsBothOldFiles_data();
    void failedCommitKeepsBothOldFiles();
    void replacesAnUpperCaseFileName();
};

void TestSaveAutorun::writtenBytes_data()
{
    // On drive e: [x]; "<d>" and "<e>" stand for the folders of drives d: and e:, c: is the
    // system's root. Both texts are typed since the last load, or both set by the program.
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("runFlag");
    QTest::addColumn<int>("iconFlag");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("same drive stripped, case kept")
        << u"E:\\Setup.exe"_s << u"e:\\Icons\\Disk.ico"_s << false << 1 << 1
        << "[autorun]\r\nOPEN=Setup.exe\r\nICON=Icons\\Disk.ico\r\n"_ba;
    QTest::newRow("other drive kept")
        << u"d:\\x.exe"_s << QString() << false << 1 << 0 << "[autorun]\r\nOPEN=d:\\x.exe\r\n"_ba;
    QTest::newRow("relative paths stay relative")
        << u"Setup.exe"_s << u"pics\\x.ico"_s << false << 1 << 1
        << "[autorun]\r\nOPEN=Setup.exe\r\nICON=pics\\x.ico\r\n"_ba;
    QTest::newRow("UNC path as typed") << u"\\\\server\\share\\x.exe"_s << QString() << false << 1
                                       << 0 << "[autorun]\r\nOPEN=\\\\server\\share\\x.exe\r\n"_ba;
    QTest::newRow("paths from the root as typed")
        << u"\\Setup.exe"_s << u"\\pics\\x.ico"_s << false << 1 << 1
        << "[autorun]\r\nOPEN=\\Setup.exe\r\nICON=\\pics\\x.ico\r\n"_ba;
    QTest::newRow("the root alone as typed")
        << u"\\"_s << QString() << false << 1 << 0 << "[autorun]\r\nOPEN=\\\r\n"_ba;
    QTest::newRow("blanks only") << u"  "_s << u" "_s << false << 1 << 1
                                 << "[autorun]\r\nOPEN=  \r\nICON= \r\n"_ba;
    QTest::newRow("icon only") << QString() << u"d:\\art\\disk.ico"_s << false << 0 << 1
                               << "[autorun]\r\nICON=d:\\art\\disk.ico\r\n"_ba;
    QTest::newRow("both empty") << QString() << QString() << false << 0 << 0 << "[autorun]\r\n"_ba;
    QTest::newRow("Windows-1252") << u"Café€.exe"_s << QString() << false << 1 << 0
                                  << "[autorun]\r\nOPEN=Caf\xe9\x80.exe\r\n"_ba;
    QTest::newRow("beyond Windows-1252: UTF-16LE")
        << u"Ωmega.exe"_s << QString() << false << 1 << 0
        << utf16WithBom(u"[autorun]\r\nOPEN=Ωmega.exe\r\n"_s);

    // The flags, as the last tick left them, decide the lines, whatever the texts.
    QTest::newRow("both flags") << u"a.exe"_s << u"a.ico"_s << false << 1 << 1
                                << "[autorun]\r\nOPEN=a.exe\r\nICON=a.ico\r\n"_ba;
    QTest::newRow("run flag only")
        << u"a.exe"_s << u"a.ico"_s << false << 1 << 0 << "[autorun]\r\nOPEN=a.exe\r\n"_ba;
    QTest::newRow("icon flag only")
        << u"a.exe"_s << u"a.ico"_s << false << 0 << 1 << "[autorun]\r\nICON=a.ico\r\n"_ba;
    QTest::newRow("neither flag") << u"a.exe"_s << u"a.ico"_s << false << 0 << 0
                                  << "[autorun]\r\n"_ba;

    // A platform path typed since the last load is written as the drive-form path it names,
    // when it names something on a listed drive; every other value as StripSameDrive leaves it.
    const auto both = [](const char *value) {
        return "[autorun]\r\nOPEN="_ba + value + "\r\nICON=" + value + "\r\n";
    };
    QTest::newRow("typed, a file on another drive")
        << u"<d>/Art/Disk.ico"_s << u"<d>/Art/Disk.ico"_s << true << 1 << 1
        << both("d:\\Art\\Disk.ico");
    QTest::newRow("typed, a file on the drive itself, stripped")
        << u"<e>/Art/Disk.ico"_s << u"<e>/Art/Disk.ico"_s << true << 1 << 1
        << both("Art\\Disk.ico");
    QTest::newRow("typed, a folder")
        << u"<d>/Art"_s << u"<d>/Art"_s << true << 1 << 1 << both("d:\\Art");
    QTest::newRow("typed, missing on a drive") << u"<d>/Art/None.ico"_s << u"<d>/Art/None.ico"_s
                                               << true << 1 << 1 << both("<d>/Art/None.ico");
    QTest::newRow("typed, naming nothing on this system")
        << u"/autorun/setup.exe"_s << u"/autorun/setup.exe"_s << true << 1 << 1
        << both("/autorun/setup.exe");
    QTest::newRow("set, naming a file on another drive")
        << u"<d>/Art/Disk.ico"_s << u"<d>/Art/Disk.ico"_s << false << 1 << 1
        << both("<d>/Art/Disk.ico");
    QTest::newRow("set, from the root") << u"/autorun/setup.exe"_s << u"/autorun/setup.exe"_s
                                        << false << 1 << 1 << both("/autorun/setup.exe");
}

// What a save writes for the fields' texts and flags.
void TestSaveAutorun::writtenBytes()
{
    QFETCH(QString, run);
    QFETCH(QString, icon);
    QFETCH(bool, typed);
    QFETCH(int, runFlag);
    QFETCH(int, iconFlag);
    QFETCH(QByteArray, bytes);
    FakeHost host;
    host.addDrive(u'c', QString(), u"/"_s);
    host.addDrive(u'd');
    host.addDrive(u'e', u"x"_s);
    host.writeFile(u'd', u"Art/Disk.ico"_s, pictureBytes(Qt::red));
    host.writeFile(u'e', u"Art/Disk.ico"_s, pictureBytes(Qt::red));
    const auto fill = [&](QString value) {
        return value.replace(u"<d>"_s, host.root(u'd')).replace(u"<e>"_s, host.root(u'e'));
    };
    FakeFields fields(u"e: [x]"_s);
    enter(fields, fill(run), fill(icon), typed);
    fields.setEnabledRun(runFlag);
    fields.setEnabledIcon(iconFlag);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'e', u"autorun.inf"_s),
        bytes.replace("<d>", host.root(u'd').toLatin1())
            .replace("<e>", host.root(u'e').toLatin1()));
}

void TestSaveAutorun::keepsTheLinesItDoesNotEdit_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray own = "[autorun]\r\nOPEN=new.exe\r\nICON=new.ico\r\n";

    QTest::newRow("label, action, a comment and a [Content] section")
        << "[autorun]\r\nopen=old.exe\r\nlabel=My Disk\r\naction=Install Tarnwick\r\n"
           "icon=old.ico\r\n; made by hand\r\n\r\n[Content]\r\nMusicFiles=false\r\n"_ba
        << own
            + "label=My Disk\r\naction=Install Tarnwick\r\n; made by hand\r\n[Content]\r\n"
              "MusicFiles=false\r\n";
    QTest::newRow("another section's own open= and icon=, the drive's values too")
        << "[Driver]\r\nopen=driver.exe\r\nICON=driver.ico\r\n[AutoRun]\r\nopen=old.exe\r\n"_ba
        << "[Driver]\r\n"_ba + own;
    QTest::newRow("only Tarnwick's own lines")
        << "[autorun]\r\nOPEN=old.exe\r\nICON=old.ico\r\n"_ba << own;
    QTest::newRow("only Tarnwick's own lines, spelt otherwise")
        << "[AutoRun]\nopen=old.exe\n\nIcon=old.ico"_ba << own;
    QTest::newRow("a kept line beyond Windows-1252: UTF-16LE")
        << "[autorun]\r\nlabel=\xce\xa9mega\r\n"_ba
        << utf16WithBom(QString::fromLatin1(own) + u"label=Ωmega\r\n"_s);
    QTest::newRow("a UTF-16 file's lines in Windows-1252") << utf16WithBom(
        u"[autorun]\r\nopen=old.exe\r\nlabel=Café\r\n"_s) << own + "label=Caf\xe9\r\n";
    QTest::newRow("a line too long to keep whole goes")
        << "[autorun]\r\nlabel="_ba + QByteArray(host::KeptLineLength, 'x') + "\r\nlabel=short\r\n"
        << own + "label=short\r\n";
}

// A save rewrites the header and the open= and icon= lines of the values it changes, and keeps
// every other line of the file it replaces where it stands.
void TestSaveAutorun::keepsTheLinesItDoesNotEdit()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, bytes);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, old);
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"new.exe"_s, u"new.ico"_s);

    editor::Editor(fields, host).SaveAutorun();

    // The reload tells of the kept lines that the reading rules do not know, as any load does.
    for (const QString &message : std::as_const(host.messages))
        QVERIFY2(message.startsWith(u"Unknown line: '"_s), qPrintable(message));
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), bytes);
}

// What is kept is what the file holds when the save runs, not when it was loaded: Run, which the
// user left as loaded, keeps the file's line too.
void TestSaveAutorun::keptLinesAreReadWhenSaving()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=old.exe\r\nlabel=Loaded\r\n");
    FakeFields fields(u"c: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    editor.SyncFields();
    host.messages.clear();
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=later.exe\r\nlabel=Later\r\n");

    editor.SaveAutorun();

    QCOMPARE(
        host.readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nopen=later.exe\r\nlabel=Later\r\n"_ba);
}

void TestSaveAutorun::reloadShowsWhatTheWindowShowed_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<Edit>("edit");
    // Long enough that the new file is written a chunk at a time before its end is read.
    QByteArray many;
    for (int i = 0; many.size() < 2 * host::WrittenChunkSize; ++i)
        many += "label" + QByteArray::number(i) + "=" + QByteArray(60, 'x') + "\r\n";
    const QList<std::pair<const char *, QByteArray>> files {
        {"one section", "[autorun]\r\nopen=setup.exe\r\nicon=disk.ico\r\n"},
        {"values in mixed case", "[AutoRun]\r\nOpen=Setup32.EXE /Lang=DE\r\nIcon=Disk.ICO\r\n"},
        {"platform sections",
            "[autorun]\r\nopen=setup.exe\r\nicon=a.ico\r\n[autorun.amd64]\r\nopen=setup64.exe\r\n"
            "[autorun.x86]\r\nicon=x86.ico\r\n"},
        {"duplicate keys", "[autorun]\r\nopen=a.exe\r\nOPEN=b.exe\r\nicon=a.ico\r\nICON=b.ico\r\n"},
        {"duplicate headers",
            "[autorun]\r\nopen=a.exe\r\n[Other]\r\nx=1\r\n[AUTORUN]\r\nicon=b.ico\r\n"},
        {"lines before the header",
            "label=Nobody\r\n; by hand\r\nopen=before.exe\r\n[autorun]\r\nicon=x.ico\r\n"},
        {"the header not first",
            "[Content]\r\nMusicFiles=false\r\nopen=c.exe\r\n[ AutoRun ] ; ours\r\nicon=x.ico\r\n"},
        {"no header", "open=x.exe\r\nlabel=Disk\r\nicon=d:\\x.ico\r\n"},
        {"no header, other sections", "label=Disk\r\n[Content]\r\nopen=x.exe\r\n"},
        {"empty", ""},
        {"blank lines and short keys", "\r\n[autorun]\r\n\r\nicon=\r\nopen=\r\n  \r\nopen=a\r\n"},
        {"values as stored",
            "[autorun]\r\nicon=\\\\server\\share\\x.ico\r\nopen=\\setup.exe\r\n"
            "ICON=\\pics\\x.ico\r\n"},
        {"UTF-16", utf16WithBom(u"[autorun]\r\nopen=\u03a9mega.exe\r\nlabel=\u00c9t\u00e9\r\n"_s)},
        {"UTF-16 big-endian",
            "\xfe\xff\0[\0a\0u\0t\0o\0r\0u\0n\0]\0\r\0\n\0o\0p\0e\0n\0=\0x\0\r\0\n"_ba},
        {"Windows-1252", "[autorun]\r\nopen=caf\xe9.exe\r\nlabel=\x80\r\n"},
        {"LF", "[autorun]\nopen=a.exe\nicon=x.ico\nlabel=L\n"},
        {"CR", "[autorun]\ropen=a.exe\ricon=x.ico\rlabel=L"},
        {"mixed line ends", "label=M\r\n[autorun]\nopen=a.exe\ricon=x.ico\r\n\r\nlabel=N\n\r"},
        {"a line too long to keep whole",
            "[autorun]\r\nopen=a.exe\r\nlabel=" + QByteArray(host::KeptLineLength, 'x') + "\r\n"},
        {"long, one line beyond the code page at its end",
            "[autorun]\r\nopen=a.exe\r\n" + many + "label=\xce\xa9\r\n"},
        {"long, without a header", "open=a.exe\r\n" + many + "icon=x.ico\r\n"},
    };
    const QList<std::pair<const char *, Edit>> edits {{"nothing", Edit::Nothing},
        {"the same texts typed", Edit::SameTextTyped}, {"Run typed", Edit::RunTyped},
        {"Run cleared", Edit::RunCleared}, {"TIcon typed", Edit::IconTyped},
        {"TIcon cleared", Edit::IconCleared}, {"both beyond the code page", Edit::BothWide}};
    for (const auto &[file, bytes] : files) {
        for (const auto &[name, change] : edits)
            QTest::addRow("%s, %s", file, name) << bytes << change;
    }
}

// Whatever the file and whatever the user changes, the reload after a save shows what the
// window showed before OK: a value left as loaded keeps its lines, a changed one has exactly
// one line (none once cleared), right after the header, and every other line stays in order.
void TestSaveAutorun::reloadShowsWhatTheWindowShowed()
{
    QFETCH(QByteArray, old);
    QFETCH(Edit, edit);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, old);
    FakeFields fields(u"c: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    const QStringList before = linesOf(host);
    ::edit(fields, edit);
    editor.SyncFields();
    const QString run = fields.run();
    const QString icon = fields.icon();
    const bool runChanged = run != fields.loadedRun();
    const bool iconChanged = icon != fields.loadedIcon();
    host.messages.clear();

    editor.Commit();

    QVERIFY2(onlyUnknownLines(host.messages), qPrintable(host.messages.join(u'\n')));
    QCOMPARE(fields.run(), run);
    QCOMPARE(fields.icon(), icon);
    // Written out plainly: the lines of the changed values go, the first header is
    // "[autorun]" (a new one at the top where there was none), and the changed values' new lines
    // follow it at once.
    QStringList added;
    if (runChanged && !run.isEmpty())
        added << u"OPEN="_s + run;
    if (iconChanged && !icon.isEmpty())
        added << u"ICON="_s + (icon.startsWith(u"c:\\"_s) ? icon.mid(3) : icon);
    QStringList expected;
    for (const QString &line : before) {
        const Sort sort = sortOf(line);
        if ((sort == Sort::Run && runChanged) || (sort == Sort::Icon && iconChanged))
            continue;
        expected << line;
    }
    if (ofSort(before, Sort::Header).isEmpty()) {
        expected = QStringList {u"[autorun]"_s} + added + expected;
    } else {
        const qsizetype header = beforeHeader(expected).size();
        expected[header] = u"[autorun]"_s;
        expected = expected.first(header + 1) + added + expected.sliced(header + 1);
    }
    QCOMPARE(linesOf(host), expected);
}

void TestSaveAutorun::okBeforeTheTickSavesWhatTheWindowShows_data()
{
    QTest::addColumn<bool>("tickAfterLoad");
    QTest::addColumn<QString>("run"); // typed; null: left as loaded
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("a program typed before the first tick")
        << false << u"new.exe"_s << QString()
        << QStringList {u"[autorun]"_s, u"OPEN=new.exe"_s, u"icon=old.ico"_s};
    QTest::newRow("the icon cleared between two ticks")
        << true << QString() << u""_s << QStringList {u"[autorun]"_s, u"open=old.exe"_s};
}

// OK pressed before the tick has caught up with the fields saves what they show: the flags
// are brought in line with the texts first.
void TestSaveAutorun::okBeforeTheTickSavesWhatTheWindowShows()
{
    QFETCH(bool, tickAfterLoad);
    QFETCH(QString, run);
    QFETCH(QString, icon);
    QFETCH(QStringList, lines);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=old.exe\r\nicon=old.ico\r\n");
    FakeFields fields(u"c: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    if (tickAfterLoad)
        editor.SyncFields();
    if (!run.isNull())
        fields.typeRun(run);
    if (!icon.isNull())
        fields.typeIcon(icon);
    const QString shownRun = fields.run();
    const QString shownIcon = fields.icon();

    editor.Commit();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(linesOf(host), lines);
    QCOMPARE(fields.run(), shownRun);
    QCOMPARE(fields.icon(), shownIcon);
}

void TestSaveAutorun::writesOnlyWhatChanged_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("icon");

    const QByteArray mixedCase = "[autorun]\r\nOpen=Setup32.EXE /Lang=DE\r\nicon=Disk.ICO\r\n";
    QTest::newRow("an unchanged value keeps its case")
        << mixedCase << Edit::Nothing << mixedCase << u"setup32.exe /lang=de"_s
        << u"c:\\disk.ico"_s;
    QTest::newRow("typed back as it was, still unchanged")
        << mixedCase << Edit::SameTextTyped << mixedCase << u"setup32.exe /lang=de"_s
        << u"c:\\disk.ico"_s;
    QTest::newRow("one value changed, the other's line kept")
        << mixedCase << Edit::IconTyped
        << "[autorun]\r\nICON=pics\\new.ico\r\nOpen=Setup32.EXE /Lang=DE\r\n"_ba
        << u"setup32.exe /lang=de"_s << u"c:\\pics\\new.ico"_s;
    const QByteArray url = "[autorun]\r\nopen=start http://Example.com/Promo\r\n";
    QTest::newRow("a URL keeps its case")
        << url << Edit::Nothing << url << u"start http://example.com/promo"_s << QString();

    // Windows of 32 bits reads [autorun], of 64 bits [autorun.amd64]; Tarnwick shows the last.
    const QByteArray platforms
        = "[autorun]\r\nopen=setup.exe\r\n[autorun.amd64]\r\nopen=setup64.exe\r\n";
    QTest::newRow("platform sections, nothing changed")
        << platforms << Edit::Nothing << platforms << u"setup64.exe"_s << QString();
    QTest::newRow("platform sections, Run typed")
        << platforms << Edit::RunTyped
        << "[autorun]\r\nOPEN=new setup.exe /quiet\r\n[autorun.amd64]\r\n"_ba
        << u"new setup.exe /quiet"_s << QString();
    QTest::newRow("platform sections, Run cleared")
        << platforms << Edit::RunCleared << "[autorun]\r\n[autorun.amd64]\r\n"_ba << QString()
        << QString();

    // Read by no one before the first header, and so it stays.
    QTest::newRow("a line before the header stays there")
        << "label=Nobody\r\n[AutoRun]\r\nopen=a.exe\r\n"_ba << Edit::Nothing
        << "label=Nobody\r\n[autorun]\r\nopen=a.exe\r\n"_ba << u"a.exe"_s << QString();
    QTest::newRow("a file without a header gets it at the top")
        << "open=a.exe\r\nlabel=Disk\r\n"_ba << Edit::IconTyped
        << "[autorun]\r\nICON=pics\\new.ico\r\nopen=a.exe\r\nlabel=Disk\r\n"_ba << u"a.exe"_s
        << u"c:\\pics\\new.ico"_s;

    const QByteArray share = "[autorun]\r\nICON=\\\\Server\\Share\\X.ico\r\n";
    QTest::newRow("an icon on a share from the file, as it stands")
        << share << Edit::Nothing << share << QString() << u"\\\\server\\share\\x.ico"_s;
    QTest::newRow("an icon on a share from the file, Run typed")
        << share << Edit::RunTyped
        << "[autorun]\r\nOPEN=new setup.exe /quiet\r\nICON=\\\\Server\\Share\\X.ico\r\n"_ba
        << u"new setup.exe /quiet"_s << u"\\\\server\\share\\x.ico"_s;
    QTest::newRow("an icon on a share, typed back as it was")
        << share << Edit::SameTextTyped << share << QString() << u"\\\\server\\share\\x.ico"_s;
}

// The files, byte for byte: what the save writes and what the reload shows.
void TestSaveAutorun::writesOnlyWhatChanged()
{
    QFETCH(QByteArray, old);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, run);
    QFETCH(QString, icon);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, old);
    FakeFields fields(u"c: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    ::edit(fields, edit);
    editor.SyncFields();
    host.messages.clear();

    editor.Commit();

    QVERIFY2(onlyUnknownLines(host.messages), qPrintable(host.messages.join(u'\n')));
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), bytes);
    QCOMPARE(fields.run(), run);
    QCOMPARE(fields.icon(), icon);
}

void TestSaveAutorun::unreadableFileFailsTheSave_data()
{
#ifndef Q_OS_UNIX
    QSKIP("a FIFO and a link need a Unix file system");
#endif
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO") << u"fifo"_s << u"Not a regular file"_s;
    QTest::newRow("a link off the drive") << u"link"_s << u"The path leads outside the drive"_s;
}

// An autorun.inf that is there but cannot be read is not replaced: that would drop its lines
// unseen. The save fails with the reason, and the entry stays as it was.
void TestSaveAutorun::unreadableFileFailsTheSave()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    const QString path = host.root(u'c') + u"/autorun.inf"_s;
    QTemporaryDir outside;
    QVERIFY(testfiles::writeBytes(outside.filePath(u"autorun.inf"_s), "[autorun]\r\n"));
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(outside.filePath(u"autorun.inf"_s), path));
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"new.exe"_s, QString());

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList {u"You can't save to c: [x]\r\nReason: "_s + reason});
    const QFileInfo entry(path);
    QCOMPARE(entry.isSymLink(), kind == u"link"_s);
    QCOMPARE(entry.isFile(), kind == u"link"_s);
    QCOMPARE(QDir(host.root(u'c'))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {u"autorun.inf"_s});
#endif
}

// Values from the root, read from the file, are written back as they stand: on the medium they
// name its own files, whatever the system's root holds.
void TestSaveAutorun::storedValuesSaveAsStored()
{
    FakeHost host;
    host.addDrive(u'c', QString(), u"/"_s);
    host.addDrive(u'e', u"x"_s);
    const QByteArray stored = "[autorun]\r\nOPEN=/autorun/setup.exe\r\nICON=/autorun/disk.ico\r\n";
    host.writeFile(u'e', u"autorun.inf"_s, stored);
    FakeFields fields(u"e: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    editor.SyncFields();

    editor.SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.readFile(u'e', u"autorun.inf"_s), stored);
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
    // "<d>" stands for the folder of drive d:.
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QChar>("sourceDrive");
    QTest::addColumn<QString>("sourcePath");
    QTest::newRow("another drive")
        << u"d:\\art\\disk.ico"_s << false << QChar(u'd') << u"art/disk.ico"_s;
    QTest::newRow("relative to the drive")
        << u"pics\\x.ico"_s << false << QChar(u'c') << u"pics/x.ico"_s;
    QTest::newRow("a platform path typed")
        << u"<d>/art/disk.ico"_s << true << QChar(u'd') << u"art/disk.ico"_s;
    QTest::newRow("a path from the root, set")
        << u"/pics/x.ico"_s << false << QChar(u'c') << u"pics/x.ico"_s;
}

void TestSaveAutorun::copiesAForeignIcon()
{
    QFETCH(QString, icon);
    QFETCH(bool, typed);
    QFETCH(QChar, sourceDrive);
    QFETCH(QString, sourcePath);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    const QByteArray picture = pictureBytes(Qt::red);
    host.writeFile(sourceDrive, sourcePath, picture);
    FakeFields fields(u"c: [x]"_s);
    enter(fields, QString(), QString(icon).replace(u"<d>"_s, host.root(u'd')), typed);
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

// The failed save gives the empty icon path back and leaves the preview as it was.
void TestSaveAutorun::copyWithEmptyIconFails()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nOPEN=old.exe\r\n");
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"new.exe"_s, QString());
    fields.setCopyIcon(1);
    QImage shown(8, 8, QImage::Format_ARGB32);
    shown.fill(Qt::blue);
    fields.setPreview(shown);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages,
        QStringList {
            u"You can't save to c: [x]\r\nReason: "_s + host::Failure::noSuchFile().description()});
    QCOMPARE(fields.icon(), QString());
    QCOMPARE(fields.preview(), shown);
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
    // autorun.inf stands in the way of the file. "<d>" stands for the folder of drive d:. A
    // platform path to a missing file stays as typed and is looked for on c:, in a folder c:
    // lacks, which each platform words in its own way ("<no folder>").
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("sourceThere");
    QTest::addColumn<QString>("reason");
    QTest::newRow("copy source missing")
        << u"d:\\art\\disk.png"_s << false << false << host::Failure::noSuchFile().description();
    QTest::newRow("autorun.inf cannot be written")
        << u"d:\\art\\disk.png"_s << false << true << u"Not a regular file"_s;
    QTest::newRow("copy source missing, typed as a platform path")
        << u"<d>/art/disk.png"_s << true << false << u"<no folder>"_s;
}

// With the copy box checked, TIcon names the copy while the save runs; when the save fails,
// the user's own icon is back, typed as it was, so OK once the fault is mended saves it. The
// preview never changed.
void TestSaveAutorun::failedSaveGivesTheIconBack()
{
    QFETCH(QString, icon);
    QFETCH(bool, typed);
    QFETCH(bool, sourceThere);
    QFETCH(QString, reason);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    icon.replace(u"<d>"_s, host.root(u'd'));
    if (reason == u"<no folder>"_s)
        reason = failureOf([&] { host.openForReading(u"c:\\no\\such.png"_s); });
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
    enter(fields, QString(), icon, typed);
    fields.setCopyIcon(1);
    QImage shown(8, 8, QImage::Format_ARGB32);
    shown.fill(Qt::blue);
    fields.setPreview(shown);
    editor::Editor editor(fields, host);

    editor.SaveAutorun();

    QCOMPARE(host.messages, QStringList {u"You can't save to c: [x]\r\nReason: "_s + reason});
    QCOMPARE(fields.icon(), icon);
    QCOMPARE(fields.iconTyped(), typed);
    QCOMPARE(fields.preview(), shown);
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

void TestSaveAutorun::failedCommitKeepsBothOldFiles_data()
{
    // Which new file fails to go in place: commit number `failing` meets an armed failure, 1
    // the icon copy's, 2 autorun.inf's. The icon copy goes first, so that a save that stops
    // between the two never leaves an autorun.inf naming a copy not yet there: where the medium
    // refuses the icon copy, autorun.inf is never tried, and the failure armed for the first
    // commit never met.
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("oldIcon");
    QTest::addColumn<bool>("iconRefused");
    QTest::addColumn<QString>("reason");
    const QString armed = u"The file is held in place"_s;
    QTest::newRow("autorun.inf, over an old icon copy") << 2 << true << false << armed;
    QTest::newRow("autorun.inf, the icon copy new") << 2 << false << false << armed;
    QTest::newRow("the icon copy") << 1 << true << false << armed;
    QTest::newRow("the icon copy refused by the medium, before autorun.inf")
        << 1 << true << true << u"Device or resource busy"_s;
}

// When autorun.inf fails to go in place after the icon copy did (a file mounted over it, an
// immutable flag), the copy is undone: both old files hold their old bytes, nothing else is
// left, and the reason reaches the message.
void TestSaveAutorun::failedCommitKeepsBothOldFiles()
{
    QFETCH(int, failing);
    QFETCH(bool, oldIcon);
    QFETCH(bool, iconRefused);
    QFETCH(QString, reason);
    RefusingHost host;
    host.refusesIconCopy = iconRefused;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    host.writeFile(u'd', u"art/disk.png"_s, pictureBytes(Qt::red));
    const QByteArray old = "[autorun]\r\nopen=old.exe\r\nicon=Autorunc.ico\r\n";
    host.writeFile(u'c', u"autorun.inf"_s, old);
    if (oldIcon)
        host.writeFile(u'c', u"Autorunc.ico"_s, "old icon");
    const QStringList before = entriesOf(host.root(u'c'));
    FakeFields fields(u"c: [x]"_s);
    enter(fields, u"new.exe"_s, u"d:\\art\\disk.png"_s);
    fields.setCopyIcon(1);
    host.failCommit(failing, host::Failure(u"The file is held in place"_s));

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList {u"You can't save to c: [x]\r\nReason: "_s + reason});
    QCOMPARE(host.readFile(u'c', u"autorun.inf"_s), old);
    QCOMPARE(host.readFile(u'c', u"Autorunc.ico"_s), oldIcon ? "old icon"_ba : QByteArray());
    QCOMPARE(entriesOf(host.root(u'c')), before);
    QCOMPARE(fields.icon(), u"d:\\art\\disk.png"_s);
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
