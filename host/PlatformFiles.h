#pragma once

#include "host/Drive.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace host {

// The platform seam of the file services: what each platform implements in its own folder
// (linux/PlatformFiles.cpp, windows/PlatformFiles.cpp), and all that the portable services
// above it (FileServices, FileOps, TextFiles, Pictures) use to reach files. A platform
// implements openDrive() with the four classes below, and DrivePaths::drivePath()
// (typed platform paths as drive-form paths). Every failure throws Failure with one line a
// user can read (Failure.h's descriptions where no system error is behind it).
//
// Everything happens beneath a drive's root folder held open (OpenedDrive), never by a path
// string looked up a second time: a second process that swaps a folder for a link between
// two steps cannot lead a step off the drive, and a medium unmounted mid-operation keeps all
// the operation does.
//
// Paths below a root arrive as names: "." and empty names dropped, and the ".." of the text
// taken back already (PathNames), so the platform sees only names to look up.

// The names below a drive's root that a drive-form path's text gives ("\Icons\.\x.ico"
// gives Icons, x.ico): both slashes separate, "." and empty names are dropped and ".." takes
// back the name before it, never climbing above the root.
using PathNames = QStringList;

// How many bytes the services above ask of a file at a time: a copy, a picture, lines.
inline constexpr qsizetype ReadChunkSize = qsizetype(64) * 1024;

// What is at an entry, a link there not followed.
enum class EntryKind { Missing, RegularFile, Link, Directory, Other };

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
};

// A new file being written as a hidden temporary file in the folder of the file it replaces,
// held open with that folder: it stays on the medium it was created on. Destroyed before it
// replaced anything, it is removed from that folder, and the old file is as it was.
class StagedFile
{
public:
    virtual ~StagedFile() = default;
    // Every byte is written, or it throws.
    virtual void write(QByteArrayView bytes) = 0;
    // Completes the file: flushed to the medium and closed; afterwards nothing more is written.
    virtual void finish() = 0;
    // Renames the finished file over the entry it replaces, which keeps that file's mode and,
    // where the process may set them, its owner and group; a link there is replaced, not
    // followed. Then removes every other spelling of the name (regular files and links), so
    // the folder holds one, as far as it can: once renamed the file is saved, and a spelling
    // that is the new file itself (a case-insensitive medium) stays. Afterwards the temporary
    // file is gone.
    virtual void replace() = 0;
};

// A name in a folder held open: where a file is written or deleted. The name is an existing
// entry matching it case-insensitively where there is one (the exact name first, else the
// first in byte order), spelt as the folder lists it, else the name as given.
class FolderEntry
{
public:
    virtual ~FolderEntry() = default;
    // What is at the name, a link not followed.
    virtual EntryKind kind() const = 0;
    // Whether the entry at the name (a link not followed) is the very file `file` reads;
    // `file` comes from the same platform's openFile().
    virtual bool holds(const InputFile &file) const = 0;
    // A temporary file that will replace this entry.
    virtual std::unique_ptr<StagedFile> stage() = 0;
    // Removes every entry of the folder whose name matches case-insensitively and is a
    // regular file or a link (a link itself, not what it leads to). Fails with
    // Failure::noSuchFile() when there is none, and with NotRegularFile when the name is a
    // folder or a device.
    virtual void removeEverySpelling() = 0;
};

// A drive's root folder, opened once per operation. Each name matches case-insensitively
// when the exact one is missing; links are followed while they stay on the drive (a link's
// target names entries exactly; an absolute target counts from the system's root and must
// come back onto the drive by the drive's own mount point), and one that leads off it fails
// with LeadsOutside. Each folder is listed at most once while this object lives; a listing is
// taken again after the services themselves renamed or removed an entry in that folder.
// What openFile() and entry() return (and what a FolderEntry stages) holds handles of its own
// and may outlive this object: a pending file is committed after its operation ended.
class OpenedDrive
{
public:
    virtual ~OpenedDrive() = default;
    // The existing file or folder that `names` lead to, as names below the root spelt as the
    // drive spells them, every link followed.
    virtual PathNames resolve(const PathNames &names) = 0;
    // The regular file that `names` lead to, every link followed.
    virtual std::unique_ptr<InputFile> openFile(const PathNames &names) = 0;
    // The entry to write or delete: the folder that all but the last name lead to, every link
    // followed; in it the last name, a link there not followed. No names (the root) fail with
    // NotRegularFile.
    virtual std::unique_ptr<FolderEntry> entry(const PathNames &names) = 0;
};

// Opens `drive`'s root folder (Drive::mountPoint). Where Drive::device is not 0, the folder
// must be on that device: a medium that is gone leaves a bare folder there, which fails with
// MediumGone instead of being written to.
std::unique_ptr<OpenedDrive> openDrive(const Drive &drive);

} // namespace host
