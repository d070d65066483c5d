// The autorun file as a crafted medium may hold it: any bytes, through the host's line
// decoding and the editor's reading rules; and the lines read, written back and read again.

#include "editor/Rules.h"
#include "fuzz/Check.h"
#include "host/TextCodec.h"

#include <QByteArrayView>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

// Every line of `bytes`, read `chunkSize` bytes at a time as from a file.
QStringList decodeAll(QByteArrayView bytes, qsizetype chunkSize)
{
    qsizetype offset = 0;
    host::LineDecoder decoder(
        [&](char *data, qsizetype size) {
            const qsizetype taken = std::min(size, bytes.size() - offset);
            if (taken > 0)
                std::memcpy(data, bytes.data() + offset, taken);
            offset += taken;
            return taken;
        },
        chunkSize);
    QStringList lines;
    QString line;
    while (decoder.readLine(line))
        lines << line;
    return lines;
}

void checkReadingRules(const QString &line, const QString &driveEntry)
{
    QString text = line;
    const editor::AutorunLine read = editor::ReadAutorunLine(text, driveEntry);
    const QString root = editor::DriveRoot(driveEntry);
    FUZZ_CHECK((read.kind == editor::AutorunLine::Ignored) == (line.size() <= 5), line);
    switch (read.kind) {
    case editor::AutorunLine::Icon:
        // Either a path with a drive of its own or one completed to the drive's root.
        FUZZ_CHECK(read.value.startsWith(root + u'\\')
                || (read.value.size() >= 2 && read.value[1] == u':'),
            line << read.value);
        editor::IsRootAutorunIcon(read.value, driveEntry);
        break;
    case editor::AutorunLine::Program:
        FUZZ_CHECK(read.value.size() == line.size() - 5, line << read.value);
        break;
    case editor::AutorunLine::Unknown:
        FUZZ_CHECK(read.value.size() <= editor::UnknownLineShown, line);
        FUZZ_CHECK(read.cut == (read.value.size() < line.size()), line << read.value);
        // Never a character made of two UTF-16 units cut in half.
        FUZZ_CHECK(!read.cut || !read.value.back().isHighSurrogate()
                || !line[read.value.size()].isLowSurrogate(),
            line << read.value);
        break;
    case editor::AutorunLine::Header:
    case editor::AutorunLine::Ignored:
        FUZZ_CHECK(read.value.isEmpty(), line << read.value);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Where the reads split the stream must not matter: a CR at the end of one read and its
    // LF at the start of the next, a BOM or a UTF-16 unit cut in two.
    const QStringList lines = decodeAll(bytes, host::LineDecoder::DefaultChunkSize);
    for (const qsizetype chunkSize : {qsizetype(1), qsizetype(2), qsizetype(5)}) {
        const QStringList again = decodeAll(bytes, chunkSize);
        FUZZ_CHECK(again == lines,
            "read" << chunkSize << "bytes at a time:" << again << "\nat once:" << lines);
    }

    // What the program writes reads back as the same lines.
    const QStringList written
        = decodeAll(host::encodeLines(lines), host::LineDecoder::DefaultChunkSize);
    FUZZ_CHECK(written == lines, "wrote" << lines << "\nread back" << written);

    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), line);
        for (const QString &driveEntry : {QStringLiteral("e: [TARNSTICK]"), QStringLiteral("c:")})
            checkReadingRules(line, driveEntry);
    }
    return 0;
}
