#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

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

// Whether the line starts the [autorun] section as Windows reads sections: a line in brackets
// starts one ("[ AutoRun ] ; x" starts "AutoRun"), and [autorun] is its name in any case.
bool IsAutorunHeader(QStringView line);

} // namespace editor
