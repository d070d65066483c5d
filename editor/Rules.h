#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace editor {

// The rules that turn the drive entry ("c: [system]") into paths, names and the window
// title, and the autorun file's reading and writing rules. Characters are counted from 1;
// the first n characters of a shorter text are the whole text.

// "c:"
QString DriveRoot(const QString &driveEntry);
// "c:\autorun.inf"
QString AutorunPath(const QString &driveEntry);
// "C: (System) - Tarnwick" for entries of 8 characters or more, else "C: - Tarnwick".
QString WindowTitle(const QString &driveEntry);
// The copy box's Tag followed by the drive root: "Copy to drive c:".
QString CopyIconCaption(const QString &tag, const QString &driveEntry);
// The icon copy's name in the drive's root: "Autorunc.ico".
QString AutorunIconName(const QString &driveEntry);
// Whether `path` is the drive's own autorun icon, such as "c:\autorunc.ico": its first ten
// characters equal "c:\autorun" case-insensitively. Allocates nothing.
bool IsRootAutorunIcon(QStringView path, QStringView driveEntry);
// A path on the drive itself loses its first three characters ("c:\Setup.exe" becomes
// "Setup.exe"); any other path is returned unchanged. Throws host::Failure for a same-drive
// path too short to strip ("c:").
QString StripSameDrive(const QString &path, const QString &driveEntry);

// One line of autorun.inf as the reading rules see it, the whole line lower-cased.
struct AutorunLine
{
    enum Kind {
        Ignored, // five characters or fewer
        Header, // "[auto..."
        Icon, // "icon=": value is the icon path, completed to a drive-form path
        Program, // "open=": value is the program to launch, the rest of the line
        Unknown, // anything else: value is the line, cut to UnknownLineShown characters
    };
    Kind kind = Ignored;
    QString value;
    // An unknown line had more characters than its value holds.
    bool cut = false;
};

// How much of an unknown line is kept for showing it.
inline constexpr qsizetype UnknownLineShown = 200;

// Applies the reading rules to one line of the drive's autorun.inf. An icon path whose second
// character is not ":" lies in the drive's root, unless it is a network path ("\\server\x.ico"),
// which stays as it stands. A key line as long as the reader keeps of a line
// (host::KeptLineLength) may have lost the end of its path, so it is an unknown line.
AutorunLine ReadAutorunLine(const QString &line, const QString &driveEntry);
// The kind alone, as ReadAutorunLine tells it, without taking the value.
AutorunLine::Kind AutorunLineKind(const QString &line);

// The lines written for the values the user changed and left enabled: "OPEN=" and "ICON="
// followed by the value.
QStringList ValueLines(
    bool withRun, const QString &runValue, bool withIcon, const QString &iconValue);

// Which values a save changes (see AutorunRewrite), and the lines written for them.
struct AutorunChanges
{
    bool run = false;
    bool icon = false;
    QStringList lines; // ValueLines
};

// How a save rewrites the autorun.inf it replaces, one line at a time as it is read, so that a
// file of any size streams through. A value's lines are all the lines the reading rules take it
// from (open= for Run, icon= for TIcon), in whatever section. Those of a value the user did not
// change stay byte for byte where they stand, and nothing is written for it; a changed value's
// lines all go, and its new line follows the [autorun] header. The first [autorun] header is
// written "[autorun]" where it stands, or at the top of a file without one; every other line
// stays as it is spelt, where it is. Sections are as Windows reads them: a line in brackets
// starts one, and [autorun] is its name in any case. Empty lines go, and so do lines as long as
// the reader keeps of a line (host::KeptLineLength), which may have lost their end.
class AutorunRewrite
{
public:
    using Write = std::function<void(const QString &line)>;

    // `headerAtTop` for a file known to have no [autorun] header.
    AutorunRewrite(const AutorunChanges &changes, bool headerAtTop, Write write);
    // The next line of the replaced file.
    void take(const QString &line);
    bool headerWritten() const { return header; }
    // After the last line. False where the file had no [autorun] header and lines were written
    // before that was known: the rewrite then starts over with the header at the top.
    bool finish();

private:
    void writeHeader();

    const AutorunChanges &changes;
    Write write;
    bool header = false;
    bool written = false;
};

} // namespace editor
