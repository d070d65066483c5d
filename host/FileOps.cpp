#include "host/FileOps.h"

#include "host/Failure.h"
#include "host/NativeFiles.h"

#include <QByteArray>

namespace host {

namespace {

constexpr qsizetype CopyChunkSize = qsizetype(64) * 1024;

} // namespace

void copyFile(const QString &source, const QString &destination)
{
    InputFile input(source);
    // Nothing to copy; replacing the file would only part it from its other names.
    if (input.isAt(destination))
        return;
    ReplacementFile output(destination);
    QByteArray chunk(CopyChunkSize, Qt::Uninitialized);
    while (const qsizetype got = input.read(chunk.data(), chunk.size()))
        output.write(QByteArrayView(chunk.constData(), got));
    output.commit();
}

void deleteFile(const QString &path)
{
    switch (entryKind(path)) {
    case EntryKind::Missing:
        throw Failure(QString::fromLatin1(NoSuchFile));
    case EntryKind::Directory:
    case EntryKind::Other:
        throw Failure(QString::fromLatin1(NotRegularFile));
    case EntryKind::RegularFile:
    case EntryKind::Link:
        break;
    }
    removeEntry(path);
}

} // namespace host
