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

// Keeps the lines until close(): the encoding depends on all of them.
class StagedTextWriter : public TextWriter
{
public:
    StagedTextWriter(Entry entry, std::shared_ptr<FileFaults> faults)
        : entry(std::move(entry))
        , faults(std::move(faults))
    { }

    void writeLine(const QString &line) override { lines << line; }

    // One attempt: a failure path that closes again after a failed close() must not fail
    // a second time.
    void close() override
    {
        if (std::exchange(closed, true))
            return;
        try {
            auto file = std::make_unique<StagedReplacement>(entry, faults);
            file->write(encodeLines(lines));
            file->finish();
            staged = std::move(file);
        } catch (const Failure &failure) {
            closeFailure = failure;
            throw;
        }
    }

private:
    // After a failed close() there is nothing complete to put in place, for the same reason.
    void place() override
    {
        close();
        if (closeFailure)
            throw Failure(closeFailure->description());
        staged->place();
    }

    // Only a placed file is undone or settled, and only once.
    void undo() noexcept override { staged->undo(); }
    void settle() noexcept override { staged->settle(); }

    Entry entry;
    std::shared_ptr<FileFaults> faults;
    QStringList lines;
    bool closed = false;
    std::unique_ptr<StagedReplacement> staged; // none before close()
    std::optional<Failure> closeFailure;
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
    return std::make_unique<StagedTextWriter>(std::move(entry), std::move(faults));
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
