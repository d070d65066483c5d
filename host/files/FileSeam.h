#pragma once

#include "host/Failure.h"
#include "host/drives/Drive.h"
#include "host/files/Names.h"

#include <QByteArrayView>
#include <memory>

namespace host {

// The platform seam of the file services: the few file calls each platform implements in its
// own folder (linux/LinuxFileSeam.cpp resolves and linux/LinuxReplacement.cpp writes, both over
// linux/Descriptors.h; windows/WindowsFileSeam.cpp). What both do alike is written once above
// it (Entry, Names, StagedReplacement): which spelling of a name to act on, the checks before
// removing every spelling, the temporary names, the write loop, putting two replacements in place
// as one. A platform implements openDrive() with the classes below, mediumFull(), and
// DrivePaths::driveFormOf() (platform paths as drive-form paths), shareOf() (the network share
// a path names) and startsWithServer(). Every failure throws Failure with one line a user can read
// (Failure.h's descriptions where no system error is behind it).
//
// What both platforms guarantee:
// - Every call works beneath a drive's root folder opened once per operation (OpenedDrive),
//   and a folder, once found, is kept open (Folder) for as long as anything found or made in
//   it lives: a second process that swaps a folder for a link between two steps can lead no step
//   off the drive or into another folder, and a medium unmounted mid-operation keeps all the
//   operation does. Linux looks every name up relative to an open folder's descriptor. The
//   Win32 API opens only by path: Windows opens an entry by its open folder's path as it is
//   now, and does nothing with the handle until its final path names that very entry.
// - Names are the bytes the medium stores (Names.h) and are acted on exactly; matching a name
//   case-insensitively is done above the seam, from the folder's listing.
// - Nothing but a regular file is ever read.
//
// Which calls may throw NotAnswering: the file services reach this seam only through the
// medium's worker (WorkerSeam.h), so every function below that is not a destructor may throw
// NotAnswering there, besides its own failures, and that failure means the call may still land:
// commit() is then undone as it returns, undo() and settle() go on regardless and throw nothing
// through the worker. Destructors never throw: closing and removing are queued on the worker.

// How many bytes the services above ask of a file at a time: a copy, a picture, lines.
inline constexpr qsizetype ReadChunkSize = qsizetype(64) * 1024;

// What is at an entry, a link there not followed.
enum class EntryKind { Missing, RegularFile, Link, Directory, Other };

struct EntryStatus
{
    EntryKind kind = EntryKind::Missing;
    // What is there, where it exists and is no link that the platform follows regardless.
    std::optional<FileIdentity> identity;
};

// A regular file open for reading. It was opened non-blocking and is known to be a regular
// file on no pseudo file system (/proc, /sys, ...), so reading it never waits on a FIFO, a
// device or a kernel interface. Closes when destroyed.
class InputFile
{
public:
    virtual ~InputFile() = default;
    // Up to `size` bytes into `data`; 0 at the end.
    virtual qsizetype read(char *data, qsizetype size) = 0;
    // The file's size as the medium reports it now.
    virtual qint64 size() const = 0;
    virtual FileIdentity identity() const = 0;
};

// A new file made in an open folder to replace the entry `target` there: written, flushed, then
// put in place. Destroyed before it was put in place, or after undo(), it is gone from the
// medium and the target is as it was.
class Replacement
{
public:
    virtual ~Replacement() = default;
    // Writes from the start of `bytes` as much as one call to the system takes, and says how
    // much: 0 when it took nothing.
    virtual qsizetype write(QByteArrayView bytes) = 0;
    // Completes the written file on the medium, with the mode and, where the process may set
    // them, the owner and group (Linux) or the marks (Windows) of the file at the target, where
    // there is one.
    virtual void flush() = 0;
    // Puts the flushed file at the target, a link there replaced and not followed; what was
    // there stays on the medium under a temporary name of ours until undo() puts it back (and
    // removes the new file) or settle() removes it. Linux swaps the two entries in one step
    // where the file system can (renameat2's exchange), else renames the old one aside and the
    // new one in, as Windows does by the files' handles.
    virtual void commit() = 0;
    virtual void undo() = 0;
    virtual void settle() = 0;
};

// A folder beneath a drive's root, kept open: it stays the folder it was found as (Linux: by
// its descriptor; Windows: its handle, without delete sharing, keeps it from being renamed or
// removed). What is made in it holds it too, and may outlive the operation.
class Folder
{
public:
    virtual ~Folder() = default;
    virtual FileIdentity identity() const = 0;
    // Every name in the folder, read from it now.
    virtual QList<Name> list() const = 0;
    virtual EntryStatus status(const Name &name) const = 0;
    // A new file to replace `target`, without a name until it is put in place, where the file
    // system allows (Linux's O_TMPFILE); else none. A killed save then leaves nothing.
    virtual std::unique_ptr<Replacement> createUnnamed(const Name &target) = 0;
    // A new file to replace `target`, created under the temporary name `name` only where
    // nothing is there, not even a link; none when the name is taken. While it is written it is
    // hidden, and readable by its owner alone where a file is at the target (mode 0600).
    virtual std::unique_ptr<Replacement> createNamed(const Name &name, const Name &target) = 0;
    // Removes the entry `name`, a link itself and not what it leads to.
    virtual void remove(const Name &name) = 0;
    // Removes the temporary file `name` unless a save still writes it, as one killed before it
    // was done does not; anything else there stays.
    virtual void removeLeftover(const Name &name) = 0;
};

// A folder found beneath a drive's root, and its names below the root as the drive spells them.
struct FoundFolder
{
    std::shared_ptr<Folder> folder;
    PathNames names;
};

// A drive's root folder, opened once per operation. Each name matches case-insensitively as
// Windows matches names when the exact one is missing, the exact spelling always tried first
// (Linux: by caseKey, from the listings that openDrive() is given; Windows: the system
// itself); links are followed while they stay on the drive (a link's target names entries
// exactly; an absolute target counts from the system's root and must come back onto the drive
// by the drive's own mount point), and one that leads off it fails with LeadsOutside. A mount
// inside the drive is followed.
class OpenedDrive
{
public:
    virtual ~OpenedDrive() = default;
    // The regular file that `names` lead to, every link followed.
    virtual std::unique_ptr<InputFile> openFile(const PathNames &names) = 0;
    // The folder that `names` lead to, every link followed; the root for no names.
    virtual FoundFolder folder(const PathNames &names) = 0;
    // The existing file or folder that `names` lead to, as names below the root spelt as the
    // drive spells them, every link followed.
    virtual PathNames resolve(const PathNames &names) = 0;
};

// Opens `drive`'s root folder (Drive::mountPoint), with the operation's `listings`. Where
// Drive::device is not 0, the folder must be on that device: a medium that is gone leaves a
// bare folder there, which fails with MediumGone instead of being written to.
std::unique_ptr<OpenedDrive> openDrive(
    const Drive &drive, std::shared_ptr<Listings> listings = std::make_shared<Listings>());

// The failure of a write that the medium took no byte of: it has no room.
Failure mediumFull();

} // namespace host
