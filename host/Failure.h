#pragma once

#include <QString>
#include <exception>

namespace host {

// What every failing host service throws: one line a user can read, such as
// "No space left on device". Operations catch it region by region.
class Failure : public std::exception
{
public:
    explicit Failure(QString description)
        : text(std::move(description))
        , utf8(text.toUtf8())
    { }

    const QString &description() const noexcept { return text; }
    const char *what() const noexcept override { return utf8.constData(); }

    // The description for an errno value, from the C library, without the number.
    static Failure fromErrno(int error);
    // A file or folder that is not there where no system call said so (an empty path, a path
    // on no listed drive, a name its folder does not hold), in the words the system uses for
    // it elsewhere: NoSuchFile, as the C library says it; on Windows, the system's own text.
    // Each platform gives it in its own folder.
    static Failure noSuchFile();

private:
    QString text;
    QByteArray utf8;
};

// Runs a step whose failure is skipped: the operation goes on with its next step.
template<typename Step> void skipOnFailure(Step step)
{
    try {
        step();
    } catch (const Failure &) { }
}

// Descriptions for failures that have no system error behind them.
// The C library's words for a missing file (ENOENT), which noSuchFile() gives on Linux.
inline constexpr char NoSuchFile[] = "No such file or directory";
inline constexpr char NotRegularFile[] = "Not a regular file";
inline constexpr char InvalidPathPrefix[] = "Invalid path: ";
// A link on a drive that leads off it, instead of the system's "Invalid cross-device link".
inline constexpr char LeadsOutside[] = "The path leads outside the drive";
// A drive's root folder that no longer holds the drive's medium: it was unmounted, and what
// is there now is the bare folder it was mounted on (or another medium); or a letter that,
// within one operation, has gone or come to mean another medium.
inline constexpr char MediumGone[] = "The drive's medium is no longer there";
// A value with a line break, which would write lines of its own into the file.
inline constexpr char LineBreakInPath[] = "The path holds a line break";
// A medium on which a call has not returned in time (a hung network share, a stalled FUSE
// server, a failing stick retrying its reads): it counts as not ready.
inline constexpr char DriveDoesNotAnswer[] = "The drive does not answer";

// What a call on a medium that does not answer throws.
class NotAnswering : public Failure
{
public:
    NotAnswering()
        : Failure(QString::fromLatin1(DriveDoesNotAnswer))
    { }
};

// Runs a step on the operation's own medium whose failure is skipped, as skipOnFailure does,
// unless the medium does not answer: it is then not ready, and the operation leaves for its
// failure path.
template<typename Step> void skipOnFailureWhileAnswering(Step step)
{
    try {
        step();
    } catch (const NotAnswering &) {
        throw;
    } catch (const Failure &) { }
}

// Whether a failure says that the file is not there, as every platform describes a missing
// file: for a step that reads a missing file as one with nothing in it.
inline bool isMissingFile(const Failure &failure)
{
    return failure.description() == Failure::noSuchFile().description();
}

} // namespace host
