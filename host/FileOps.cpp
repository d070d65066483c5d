/*
 * Stages new files over folder entries: stageCopy() writes and finishes a complete copy first, and
 * only then wraps it as a PendingFile, whose commit() replaces the destination.
 */
#include "host/FileOps.h"

#include "host/Failure.h"

#include <QByteArray>

namespace host {

namespace {

class StagedReplacement : public PendingFile
{
public:
    explicit StagedReplacement(std::unique_ptr<StagedFile> staged)
        : staged(std::move(staged))
    { }

    void commit() override
    {
        // The exchange empties `staged` before replace() runs, so a second commit() does nothing,
        // even when the first one threw.
        if (staged)
            std::exchange(staged, nullptr)->replace();
    }

private:
    std::unique_ptr<StagedFile> staged; // none once committed, or for a copy onto itself
};

} // namespace

std::unique_ptr<FolderEntry> writableEntry(OpenedDrive &root, const PathNames &names)
{
    std::unique_ptr<FolderEntry> entry = root.entry(names);
    if (entry->kind() == EntryKind::Directory)
        throw Failure(QString::fromLatin1(NotRegularFile));
    return entry;
}

std::unique_ptr<PendingFile> stageCopy(InputFile &source, FolderEntry &destination)
{
    if (destination.holds(source))
        return pendingFile(nullptr);
    std::unique_ptr<StagedFile> copy = destination.stage();
    QByteArray chunk(ReadChunkSize, Qt::Uninitialized);
    // A read may fill only part of the chunk, so just the `got` bytes are written: 100 KiB can
    // come as 65536 and then 36864 bytes, and the 0 after them ends the loop.
    while (const qsizetype got = source.read(chunk.data(), chunk.size()))
        copy->write(QByteArrayView(chunk.constData(), got));
    copy->finish();
    return pendingFile(std::move(copy));
}

std::unique_ptr<PendingFile> pendingFile(std::unique_ptr<StagedFile> staged)
{
    return std::make_unique<StagedReplacement>(std::move(staged));
}

} // namespace host
