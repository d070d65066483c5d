#pragma once

#include "host/DriveHold.h"
#include "host/Failure.h"
#include "host/drives/Drive.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>

namespace host {

// Paths handed to the host are in drive form ("e:\Icons\Disk.ico", either slash); the host
// maps them to the platform's own paths and never lets one leave its drive. On Windows a file
// that is only read (a text, a picture, a copy's source) may also lie on a network share
// ("\\server\share\x.ico"); what is written, deleted or kept for deletion lies on a listed
// drive. Every service throws Failure when it fails.

// Of each line a TextReader keeps at most this many UTF-16 units; the rest is read past without
// being stored, so one endless line costs time, never memory. That is enough for a
// five-character key and the longest path Windows accepts (32 767 units), and one more: a line
// this long may have been cut.
inline constexpr qsizetype KeptLineLength = 5 + 32767 + 1;

// A text file open for reading, line by line. Closes when destroyed.
class TextReader
{
public:
    virtual ~TextReader() = default;
    // Reads the next line without its line end (CR LF, LF or CR), cut to KeptLineLength, into
    // `line`, reusing its storage; false at the end of the file.
    virtual bool readLine(QString &line) = 0;
};

class PendingReplacement;

// Puts the files in place as one step, in their order (a null one counts as none): when one
// fails, those put in place before it are undone, so every old file holds its old bytes again,
// and the failure is thrown; one that does not answer is undone as it returns, however late.
// Once all are in place the old files are removed, which never fails the step.
void commitTogether(std::initializer_list<PendingReplacement *> files);

// A new file that replaces an old one as a whole. Its bytes wait beside the old one, complete
// and flushed to the medium; commit() puts it in place. Destroyed uncommitted, it is removed
// and the old file stays byte for byte as it was, so a save that fails between two files
// leaves both old ones.
class PendingReplacement
{
public:
    virtual ~PendingReplacement() = default;
    // Puts this file in place on its own.
    void commit() { commitTogether({this}); }

private:
    // The steps of commitTogether(): in place with the old file kept aside, the old file put
    // back, the old file removed.
    virtual void place() = 0;
    virtual void undo() noexcept = 0;
    virtual void settle() noexcept = 0;

    friend void commitTogether(std::initializer_list<PendingReplacement *> files);
};

// A text file being written: the lines reach its temporary file as they come, complete on
// close(), and the medium holds the new file only after commit().
class TextWriter : public PendingReplacement
{
public:
    // Adds one line; it ends in CR LF in the file. The file is in the 8-bit code page while
    // every line fits it, else UTF-16LE with a BOM: the first line that the code page cannot
    // hold starts the file over, empty, in UTF-16LE, and gives false. The caller then writes
    // every line again from the first, so that a file of any size is never held in memory.
    [[nodiscard]] virtual bool writeLine(const QString &line) = 0;
    // Tried once: a later call, after success or failure, does nothing.
    virtual void close() = 0;
};

// The Open dialog's settings and, afterwards, its answer.
struct OpenDialog
{
    QString title;
    // Pairs of description and pattern, all joined by "|".
    QString filter;
    // The OFN_* flag values of the common Open dialog.
    quint32 flags = 0;
    // In: where the dialog starts. Out: the file chosen, unchanged on cancel.
    QString fileName;
    // The drive ("e:") on whose root a file name without a drive starts.
    QString drive;
};

// An entry of a drive as one lookup found it: its folder, kept open, and its name as the
// medium stores it. What it does, it does to that entry, never to a path looked up again. It
// belongs to the operation that found it (Host::Hold).
class FoundEntry
{
public:
    virtual ~FoundEntry() = default;
    // The entry's drive-form path as the drive spells it, every link before it followed
    // ("e:\DCIM\x.jpg"); bytes of a name that are no text show as U+FFFD.
    virtual QString drivePath() const = 0;
    // Removes this one entry, a link itself and never what it leads to. Fails with noSuchFile()
    // where it is missing, NotRegularFile for a folder or a device, and MediumGone once the
    // drive's letter has come to mean another medium.
    virtual void remove() = 0;
};

class Host : public QObject
{
    Q_OBJECT

public:
    // Text files. A save reads the file it replaces while it writes the new one; else at most
    // one is open at a time.
    virtual std::unique_ptr<TextReader> openForReading(const QString &path) = 0;
    virtual std::unique_ptr<TextWriter> openForWriting(const QString &path) = 0;
    // Starts opening `path` for reading on its medium, without waiting: the next operation,
    // where its first call is openForReading(path), takes what was opened, and otherwise lets
    // it go as it ends. For the first load, opened while the window is built.
    virtual void readAhead(const QString &path) = 0;

    // One operation's hold on the drives, for as long as it lives: each drive's root is
    // opened once, at first use, and every path on it is resolved beneath that handle, so the
    // operation stays on the medium it started on; each folder is listed at most once. A letter
    // means the medium it meant when the operation began: one that has meanwhile gone, or come
    // back for another medium (while a question was open), fails with MediumGone.
    // Holds nest; without one, each service call is an operation of its own.
    using Hold = DriveHold<Host>;

    // Files. A copy of `source` that replaces `destination` on commit().
    virtual std::unique_ptr<PendingReplacement> copyFile(
        const QString &source, const QString &destination)
        = 0;
    // Deletes every spelling of the file's name in its folder; fails when there is none.
    virtual void deleteFile(const QString &path) = 0;
    // The entry that `path` names, kept as the lookup found it (see FoundEntry): in the folder
    // that all but its last name lead to, links that stay on the drive followed, the spelling
    // of its last name as a file is looked up (FileSeam.h), a link there not followed;
    // the name as given where no spelling of it is there. Fails where no folder of the drive is
    // there.
    virtual std::unique_ptr<FoundEntry> findFile(const QString &path) = 0;

    // The drive-form path that a path as autorun.inf holds it names: a path without a drive
    // lies on `drive` ("e:"), one from the root ("\pics\x.ico", "/pics/x.ico") at its root;
    // a drive-form path is returned as it is. A platform path is no exception: see
    // fromNativePath.
    virtual QString drivePath(const QString &text, const QString &drive) const = 0;
    // A platform path typed by the user ("/media/stick/x.exe", "~/x.ico") as the drive-form
    // path it names ("d:\x.exe") when it leads to an existing file or folder on a listed
    // drive; any other text unchanged, so "/autorun/setup.exe", which names nothing here,
    // stays as typed.
    virtual QString fromNativePath(const QString &text) = 0;

    // Message boxes, both modal. The information box has the caption "Tarnwick".
    virtual void information(const QString &message) = 0;
    // Yes and No with a question-mark icon; true for Yes.
    virtual bool question(const QString &message, const QString &caption) = 0;

    // The picture in a file; an empty path gives the null image.
    virtual QImage loadPicture(const QString &path) = 0;

    // Drive entries such as "c:" and "e: [TARNSTICK]", in letter order.
    virtual QStringList driveEntries() const = 0;
    // The entry of the drive that held the working folder when the program started, while its
    // medium is listed; else that of the drive holding the working folder now, else that of c:.
    virtual QString currentDrive() const = 0;
    // The medium behind a listed drive entry, as its drive, whose device and mount tell it
    // apart (sameMedium); none for an entry not listed. A letter that comes back for another
    // medium gives another medium.
    virtual std::optional<Drive> medium(const QString &driveEntry) const = 0;

    virtual void showOpen(OpenDialog &dialog) = 0;
    // Opens readme.txt in the desktop's viewer for text files, without waiting for it: the
    // copy installed with the program, or in a build tree the one made there from the source
    // tree's text. Beeps where there is none, or no viewer takes it.
    virtual void openReadme() = 0;

    virtual void beep() = 0;
    // Screen width and height in twips.
    virtual QSize screenSize() const = 0;

protected:
    friend Hold;
    virtual void beginHold() = 0;
    virtual void endHold() = 0;

Q_SIGNALS:
    // A medium was mounted or unmounted; emitted from the event loop, between operations.
    void drivesChanged();
};

} // namespace host
