#include "host/files/StagedReplacement.h"

namespace host {

namespace {

// A leftover takes room, and on FAT a dot does not even hide its name.
void removeLeftovers(const Entry &folder)
{
    Folder &open = *folder.found.folder;
    const auto list = [&open] { return open.list(); };
    bool removed = false;
    for (const Name &name : folder.listings->namesIn(open.identity(), list)) {
        if (isTemporaryName(name)) {
            skipOnFailure([&] { open.removeLeftover(name); });
            removed = true;
        }
    }
    if (removed)
        folder.listings->forget(open.identity());
}

} // namespace

StagedReplacement::StagedReplacement(const Entry &destination, std::shared_ptr<FileFaults> faults)
    : destination(destination)
    , faults(std::move(faults))
{
    removeLeftovers(destination);
    Folder &folder = *destination.found.folder;
    file = folder.createUnnamed(destination.name);
    if (!file) {
        underFreshName(destination.name, [&](const Name &name) {
            file = folder.createNamed(name, destination.name);
            return file != nullptr;
        });
        destination.listings->forget(folder.identity());
    }
}

void StagedReplacement::write(QByteArrayView bytes)
{
    try {
        while (!bytes.isEmpty()) {
            const qsizetype written = file->write(bytes);
            // A regular file that takes no byte at all has no room left for it.
            if (written == 0)
                throw mediumFull();
            bytes = bytes.sliced(written);
        }
    } catch (const Failure &) {
        file.reset();
        throw;
    }
}

void StagedReplacement::finish()
{
    try {
        file->flush();
    } catch (const Failure &) {
        file.reset();
        throw;
    }
}

void StagedReplacement::place()
{
    faults->beforeCommit();
    destination.listings->forget(destination.found.folder->identity());
    file->commit();
}

void StagedReplacement::undo() noexcept
{
    skipOnFailure([&] { file->undo(); });
    file.reset();
}

// The save has succeeded by now: whatever fails here, or does not answer, only leaves an old
// copy or a second spelling, which the next save clears.
void StagedReplacement::settle() noexcept
{
    skipOnFailure([&] { file->settle(); });
    file.reset();
    skipOnFailure([&] {
        Folder &folder = *destination.found.folder;
        // On a case-insensitive medium another spelling may be the very file just put in place.
        const std::optional<FileIdentity> placed = folder.status(destination.name).identity;
        for (const Name &spelling : destination.otherSpellings) {
            skipOnFailureWhileAnswering([&] {
                const EntryStatus there = folder.status(spelling);
                if ((there.kind == EntryKind::RegularFile || there.kind == EntryKind::Link)
                    && there.identity != placed)
                    folder.remove(spelling);
            });
        }
    });
}

} // namespace host
