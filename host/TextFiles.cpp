#include "host/TextFiles.h"

#include "host/FileOps.h"
#include "host/TextCodec.h"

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
class FileWriter : public TextWriter
{
public:
    explicit FileWriter(std::unique_ptr<FolderEntry> entry)
        : entry(std::move(entry))
    { }

    void writeLine(const QString &line) override { lines << line; }

    // One attempt: a failure path that closes again after a failed close() must not fail
    // a second time.
    void close() override
    {
        if (std::exchange(closed, true))
            return;
        try {
            std::unique_ptr<StagedFile> file = entry->stage();
            file->write(encodeLines(lines));
            file->finish();
            staged = pendingFile(std::move(file));
        } catch (const Failure &failure) {
            closeFailure = failure;
            throw;
        }
    }

    // After a failed close() there is nothing complete to put in place, for the same reason.
    void commit() override
    {
        close();
        if (closeFailure)
            throw Failure(closeFailure->description());
        staged->commit();
    }

private:
    std::unique_ptr<FolderEntry> entry;
    QStringList lines;
    bool closed = false;
    std::unique_ptr<PendingFile> staged;
    std::optional<Failure> closeFailure;
};

// The folder holding `path` as a drive's root, and the file's name in it.
std::pair<std::unique_ptr<OpenedDrive>, PathNames> openFolderOf(const QString &path)
{
    const QFileInfo file(path);
    return {openDrive(Drive {QChar(), QString(), file.path()}), PathNames {file.fileName()}};
}

} // namespace

std::unique_ptr<TextReader> textReader(std::unique_ptr<InputFile> file)
{
    return std::make_unique<FileReader>(std::move(file));
}

std::unique_ptr<TextWriter> textWriter(std::unique_ptr<FolderEntry> entry)
{
    return std::make_unique<FileWriter>(std::move(entry));
}

std::unique_ptr<TextReader> openTextReader(const QString &path)
{
    const auto [folder, names] = openFolderOf(path);
    return textReader(folder->openFile(names));
}

std::unique_ptr<TextWriter> openTextWriter(const QString &path)
{
    const auto [folder, names] = openFolderOf(path);
    return textWriter(writableEntry(*folder, names));
}

} // namespace host
