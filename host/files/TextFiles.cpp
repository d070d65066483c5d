#include "host/files/TextFiles.h"

#include "host/files/StagedReplacement.h"
#include "host/files/TextCodec.h"
#include "host/files/WorkerSeam.h"

#include <QFileInfo>
#include <optional>

namespace host {

namespace {

class FileReader : public TextReader
{
public:
    explicit FileReader(std::unique_ptr<InputFile> input)
        : file(std::move(input))
        , lines([this](char *data, qsizetype size) { return file->read(data, size); })
    { }

    bool readLine(QString &line) override { return lines.readLine(line); }

private:
    std::unique_ptr<InputFile> file;
    LineDecoder lines;
};

// Streams the lines to the new file as they come, a chunk at a time, so that a file of any size
// costs no memory in proportion to it. The new file is made once the first chunk is full, or on
// close(): until then nothing of it is on the medium.
class StreamedTextWriter : public TextWriter
{
public:
    StreamedTextWriter(Entry entry, std::shared_ptr<FileFaults> faults)
        : entry(std::move(entry))
        , faults(std::move(faults))
    { }

    bool writeLine(const QString &line) override
    {
        if (!encoder.encode(line, pending)) {
            // What was written so far goes: the file starts over in UTF-16LE.
            file.reset();
            pending.clear();
            encoder.startUtf16(pending);
            return false;
        }
        if (pending.size() >= WrittenChunkSize)
            writePending();
        return true;
    }

    // One attempt: a failure path that closes again after a failed write or close() must not
    // fail a second time.
    void close() override
    {
        if (std::exchange(closed, true) || failure)
            return;
        writePending();
        try {
            file->finish();
        } catch (const Failure &finishing) {
            failure = finishing;
            throw;
        }
    }

private:
    void writePending()
    {
        try {
            if (!file)
                file = std::make_unique<StagedReplacement>(entry, faults);
            file->write(pending);
            pending.resize(0); // its room kept for the next chunk
        } catch (const Failure &writing) {
            file.reset();
            failure = writing;
            throw;
        }
    }

    // After a failed write or close() there is nothing complete to put in place.
    void place() override
    {
        close();
        if (failure)
            throw Failure(failure->description());
        file->place();
    }

    // Only a placed file is undone or settled, and only once.
    void undo() noexcept override { file->undo(); }
    void settle() noexcept override { file->settle(); }

    Entry entry;
    std::shared_ptr<FileFaults> faults;
    LineEncoder encoder;
    // Encoded, not yet written.
    QByteArray pending;
    // None until the first chunk is written, or once a write failed; complete once closed.
    std::unique_ptr<StagedReplacement> file;
    bool closed = false;
    // What ended the writing, where something did.
    std::optional<Failure> failure;
};

struct OpenedFolder
{
    std::shared_ptr<Listings> listings;
    std::unique_ptr<OpenedDrive> root;
    PathNames names;
};

// The folder holding `path` as a drive's root, and the file's name in it.
OpenedFolder openFolderOf(const QString &path)
{
    const QFileInfo file(path);
    auto listings = std::make_shared<Listings>();
    auto root = openDriveOn(
        std::make_shared<MediumWorker>(), Drive {QChar(), QString(), file.path()}, listings);
    return {std::move(listings), std::move(root), PathNames {nameOf(file.fileName())}};
}

} // namespace

std::unique_ptr<TextReader> textReader(std::unique_ptr<InputFile> file)
{
    return std::make_unique<FileReader>(std::move(file));
}

std::unique_ptr<TextWriter> textWriter(Entry entry, std::shared_ptr<FileFaults> faults)
{
    return std::make_unique<StreamedTextWriter>(std::move(entry), std::move(faults));
}

std::unique_ptr<TextReader> openTextReader(const QString &path)
{
    const OpenedFolder folder = openFolderOf(path);
    return textReader(folder.root->openFile(folder.names));
}

std::unique_ptr<TextWriter> openTextWriter(const QString &path)
{
    const OpenedFolder folder = openFolderOf(path);
    return textWriter(
        writableEntry(*folder.root, folder.listings, folder.names), std::make_shared<FileFaults>());
}

} // namespace host
