#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace host {

// The few file primitives the portable services build on, at platform paths. Each platform
// implements them in its own folder; every failure throws Failure.

// A regular file open for reading. Opening never waits on a FIFO or device: anything but a
// regular file fails with NotRegularFile, a missing one with NoSuchFile.
class InputFile
{
public:
    explicit InputFile(const QString &path);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Up to `size` bytes into `data`; 0 at the end.
    qsizetype read(char *data, qsizetype size);
    // Whether the entry at `path` is this very file. A link there is never the file itself,
    // since writing to `path` replaces the link rather than what it leads to.
    bool isAt(const QString &path) const;
    // The C runtime's descriptor, for devices that wrap one; it stays owned here.
    int descriptor() const { return fd; }

private:
    int fd = -1;
};

// A file that replaces `destination` as a whole. The bytes go to a temporary file beside it,
// which commit() makes durable and renames over the destination: until then, and whenever a
// step fails, the destination stays byte for byte as it was and the temporary file is
// removed. A link at the destination is replaced, not followed. The new file keeps the
// permissions of the file it replaces, else it gets those of any new file.
class ReplacementFile
{
public:
    explicit ReplacementFile(const QString &destination);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    void write(QByteArrayView bytes);
    void commit();

private:
    void discard() noexcept;

    QString destination;
    QString temporary;
    int fd = -1;
};

// What is at a path, without following a link there.
enum class EntryKind { Missing, RegularFile, Link, Directory, Other };
EntryKind entryKind(const QString &path);

// Removes the entry at `path` (a link itself, not what it leads to).
void removeEntry(const QString &path);

} // namespace host
