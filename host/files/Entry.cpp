#include "host/files/Entry.h"

#include "host/files/StagedReplacement.h"

#include <QByteArray>

namespace host {

namespace {

// Where the exact name was found but is not in the folder's listing, and the listing is
// fresh: a medium that folds case itself (FAT, exFAT) lists the file under its own spelling.
// That is the listed spelling of the same file where the medium tells files apart by name,
// else (FUSE media number files by the name looked up) the one listed.
Name listedSpelling(
    Folder &folder, const EntryStatus &found, const QList<Name> &spellings, const Name &wanted)
{
    for (const Name &spelling : spellings) {
        if (folder.status(spelling).identity == found.identity)
            return spelling;
    }
    return spellings.size() == 1 ? spellings.first() : wanted;
}

// The copy of a file onto itself: there is nothing to put in place.
class NoChange : public PendingReplacement
{
    void place() override { }
    void undo() noexcept override { }
    void settle() noexcept override { }
};

} // namespace

Entry entryAt(OpenedDrive &root, std::shared_ptr<Listings> listings, const PathNames &names)
{
    if (names.isEmpty())
        throw Failure(QString::fromLatin1(NotRegularFile));
    Entry entry {
        root.folder(names.first(names.size() - 1)), std::move(listings), names.last(), {}, {}};
    Folder &folder = *entry.found.folder;
    const auto list = [&folder] { return folder.list(); };
    const auto spellingsOf = [&] {
        try {
            return entry.listings->spellingsOf(folder.identity(), entry.name, list);
        } catch (const NotAnswering &) {
            throw;
        } catch (const Failure &failure) {
            entry.unlisted = failure.description();
            return QList<Name>();
        }
    };
    QList<Name> spellings = spellingsOf();
    const EntryStatus exact = folder.status(entry.name);
    if (entry.unlisted)
        return entry;
    if (exact.kind != EntryKind::Missing) {
        if (!spellings.contains(entry.name)) {
            // Listed before the name came, or listed under another spelling: list it anew.
            entry.listings->forget(folder.identity());
            spellings = spellingsOf();
            if (!spellings.isEmpty() && !spellings.contains(entry.name))
                entry.name = listedSpelling(folder, exact, spellings, entry.name);
        }
    } else {
        for (const Name &spelling : std::as_const(spellings)) {
            if (folder.status(spelling).kind != EntryKind::Missing) {
                entry.name = spelling;
                break;
            }
        }
    }
    for (const Name &spelling : std::as_const(spellings)) {
        if (spelling != entry.name)
            entry.otherSpellings << spelling;
    }
    return entry;
}

Entry writableEntry(OpenedDrive &root, std::shared_ptr<Listings> listings, const PathNames &names)
{
    Entry entry = entryAt(root, std::move(listings), names);
    const EntryKind kind = entry.found.folder->status(entry.name).kind;
    if (kind == EntryKind::Directory)
        throw Failure(QString::fromLatin1(NotRegularFile));
    // Another spelling may be there, which a new file would only stand beside.
    if (kind == EntryKind::Missing && entry.unlisted)
        throw Failure(*entry.unlisted);
    return entry;
}

void removeEntry(const Entry &entry)
{
    Folder &folder = *entry.found.folder;
    switch (folder.status(entry.name).kind) {
    case EntryKind::Missing:
        if (entry.unlisted)
            throw Failure(*entry.unlisted);
        throw Failure::noSuchFile();
    case EntryKind::Directory:
    case EntryKind::Other:
        throw Failure(QString::fromLatin1(NotRegularFile));
    case EntryKind::RegularFile:
    case EntryKind::Link:
        break;
    }
    entry.listings->forget(folder.identity());
    folder.remove(entry.name);
}

void removeEverySpelling(const Entry &entry)
{
    removeEntry(entry);
    Folder &folder = *entry.found.folder;
    for (const Name &spelling : entry.otherSpellings) {
        const EntryKind kind = folder.status(spelling).kind;
        if (kind == EntryKind::RegularFile || kind == EntryKind::Link)
            folder.remove(spelling);
    }
}

std::unique_ptr<PendingReplacement> stageCopy(
    InputFile &source, const Entry &destination, std::shared_ptr<FileFaults> faults)
{
    const EntryStatus there = destination.found.folder->status(destination.name);
    if (there.kind == EntryKind::RegularFile && there.identity == source.identity())
        return std::make_unique<NoChange>();
    auto copy = std::make_unique<StagedReplacement>(destination, std::move(faults));
    QByteArray chunk(ReadChunkSize, Qt::Uninitialized);
    while (const qsizetype got = source.read(chunk.data(), chunk.size()))
        copy->write(QByteArrayView(chunk.constData(), got));
    copy->finish();
    return copy;
}

} // namespace host
