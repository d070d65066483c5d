#pragma once

#include "host/Host.h"
#include "host/files/FileFaults.h"
#include "host/files/FileSeam.h"

namespace host {

// What the file services do with the entries of a drive's folders, over the platform seam,
// the same on every platform. Each throws Failure.

// An entry of a found folder, by the spelling of a name that is acted on.
struct Entry
{
    FoundFolder found;
    // The operation's listings of the folder's drive.
    std::shared_ptr<Listings> listings;
    Name name;
    // The other entries of the folder whose names match `name` case-insensitively.
    QList<Name> otherSpellings;
    // Why the folder could not be listed, where it could not: the other spellings are then
    // unknown, and a missing `name` fails with this rather than as a name that is not there.
    std::optional<QString> unlisted;
};

// The entry that `names` lead to beneath `root`: in the folder that all but the last name lead
// to, the spelling of the last name to act on. That is the exact one where it exists (also
// when the folder was listed before it came); on a medium that folds case itself, such as
// FAT, as the folder lists that file; else the first in byte order of those there that match
// it case-insensitively; else the name as given (also where the folder cannot be listed).
// No names (the root) fail with NotRegularFile.
Entry entryAt(OpenedDrive &root, std::shared_ptr<Listings> listings, const PathNames &names);

// The same, to write a file to: a folder there fails with NotRegularFile.
Entry writableEntry(OpenedDrive &root, std::shared_ptr<Listings> listings, const PathNames &names);

// Removes the entry itself, a link and not what it leads to. Fails with noSuchFile() where it is
// missing and NotRegularFile where it is a folder or a device.
void removeEntry(const Entry &entry);

// Removes the entry and every other spelling of it that is a regular file or a link; fails as
// removeEntry() does for the entry, before anything is removed.
void removeEverySpelling(const Entry &entry);

// A complete copy of `source`, flushed to the medium beside `destination`, which it replaces
// on commit. Copying a file onto itself (the very file, not a link to it) stages nothing and
// changes nothing: replacing it would only part it from its other names.
std::unique_ptr<PendingReplacement> stageCopy(
    InputFile &source, const Entry &destination, std::shared_ptr<FileFaults> faults);

} // namespace host
