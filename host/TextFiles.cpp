#include "host/TextFiles.h"

#include "host/NativeFiles.h"
#include "host/TextCodec.h"

namespace host {

namespace {

class FileReader : public TextReader
{
public:
    explicit FileReader(const QString &path)
        : file(path)
        , lines([this](char *data, qsizetype size) { return file.read(data, size); })
    { }

    bool readLine(QString &line) override { return lines.readLine(line); }

private:
    InputFile file;
    LineDecoder lines;
};

// Keeps the lines until close(): the encoding depends on all of them, and the old file stays
// untouched until the new one is complete.
class FileWriter : public TextWriter
{
public:
    explicit FileWriter(QString path)
        : path(std::move(path))
    { }

    void writeLine(const QString &line) override { lines << line; }

    // One attempt: a failure path that closes again after a failed close() must not fail
    // a second time.
    void close() override { closed = true; }

    void commit() override
    {
        ReplacementFile file(path);
        file.write(encodeLines(lines));
        file.commit();
    }

private:
    QString path;
    QStringList lines;
    bool closed = false;
};

} // namespace

std::unique_ptr<TextReader> openTextReader(const QString &path)
{
    return std::make_unique<FileReader>(path);
}

std::unique_ptr<TextWriter> openTextWriter(const QString &path)
{
    return std::make_unique<FileWriter>(path);
}

} // namespace host
