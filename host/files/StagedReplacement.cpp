#include "host/files/StagedReplacement.h"

#include <algorithm>
#include <vector>

namespace host {

namespace {

// A leftover takes room, and on FAT a dot does not even hide its name.
void removeLeftovers(const FolderEntry &folder)
{
    HeldFolder &held = *folder.found.folder;
    const auto list = [&held] { return held.list(); };
    bool removed = false;
    for (const Name &name : folder.listings->namesIn(held.identity(), list)) {
        if (isTemporaryName(name)) {
            skipOnFailure([&] { held.removeLeftover(name); });
            removed = true;
        }
    }
    if (removed)
        folder.listings->forget(held.identity());
}

} // namespace

StagedFile::StagedFile(const FolderEntry &destination, std::shared_ptr<FileFaults> faults)
    : destination(destination)
    , faults(std::move(faults))
{
    removeLeftovers(destination);
    HeldFolder &folder = *destination.found.folder;
    file = folder.createUnnamed(destination.name);
    if (!file) {
        underFreshName(destination.name, [&](const Name &name) {
            file = folder.createNamed(name, destination.name);
            return file != nullptr;
        });
        destination.listings->forget(folder.identity());
    }
}

void StagedFile::write(QByteArrayView bytes)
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

void StagedFile::finish()
{
    try {
        file->flush();
    } catch (const Failure &) {
        file.reset();
        throw;
    }
}

void StagedFile::place()
{
    faults->beforeCommit();
    destination.listings->forget(destination.found.folder->identity());
    file->commit();
}

void StagedFile::undo() noexcept
{
    skipOnFailure([&] { file->undo(); });
    file.reset();
}

void StagedFile::settle() noexcept
{
    skipOnFailure([&] { file->settle(); });
    file.reset();
    HeldFolder &folder = *destination.found.folder;
    // On a case-insensitive medium another spelling may be the very file just put in place.
    const std::optional<FileIdentity> placed = folder.status(destination.name).identity;
    for (const Name &spelling : destination.otherSpellings) {
        skipOnFailure([&] {
            const EntryStatus there = folder.status(spelling);
            if ((there.kind == EntryKind::RegularFile || there.kind == EntryKind::Link)
                && there.identity != placed)
                folder.remove(spelling);
        });
    }
}

void commitTogether(std::initializer_list<PendingFile *> files)
{
    std::vector<PendingFile *> placed;
    try {
        for (PendingFile *file : files) {
            if (!file)
                continue;
            file->place();
            placed.push_back(file);
        }
    } catch (const Failure &) {
        std::for_each(placed.rbegin(), placed.rend(), [](PendingFile *file) { file->undo(); });
        throw;
    }
    for (PendingFile *file : placed)
        file->settle();
}

} // namespace host
