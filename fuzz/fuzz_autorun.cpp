// The autorun file as a crafted medium may hold it: any bytes, through the host's line
// decoding and the editor's reading rules, each line checked against the rules written out
// plainly; the lines read, written back and read again; and a save's lines saved again.

#include "editor/AutorunRewrite.h"
#include "editor/Rules.h"
#include "fuzz/Check.h"
#include "fuzz/Target.h"
#include "host/files/TextCodec.h"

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

// The reading rules written out plainly, as the reference for every line: Qt lower-cases the
// whole line, then its first five characters decide.
editor::AutorunLine expectedReading(const QString &line, const QString &driveEntry)
{
    using editor::AutorunLine;
    const QString lower = line.toLower();
    if (lower.size() <= 5)
        return {AutorunLine::Ignored, QString(), false};
    const QString key = lower.left(5);
    const QString rest = lower.mid(5);
    // The reader keeps no more of a line than this: a path in it may have lost its end.
    const bool whole = line.size() < host::KeptLineLength;
    if (key == QStringLiteral("icon=") && whole) {
        if (rest.startsWith(QStringLiteral("\\\\")) || (rest.size() >= 2 && rest.at(1) == u':'))
            return {AutorunLine::Icon, rest, false};
        return {AutorunLine::Icon, driveEntry.left(2) + QStringLiteral("\\") + rest, false};
    }
    if (key == QStringLiteral("open=") && whole)
        return {AutorunLine::Program, rest, false};
    if (key == QStringLiteral("[auto"))
        return {AutorunLine::Header, QString(), false};
    QString shown = lower.left(editor::UnknownLineShown);
    if (shown.size() < lower.size() && shown.back().isHighSurrogate())
        shown.chop(1);
    return {AutorunLine::Unknown, shown, shown.size() < lower.size()};
}

void checkReadingRules(const QString &line, const QString &driveEntry)
{
    const editor::AutorunLine read = editor::ReadAutorunLine(line, driveEntry);
    const editor::AutorunLine expected = expectedReading(line, driveEntry);
    FUZZ_CHECK(
        read.kind == expected.kind && read.value == expected.value && read.cut == expected.cut,
        line << "read as" << read.kind << read.value << read.cut << "\nexpected" << expected.kind
             << expected.value << expected.cut);
    FUZZ_CHECK(editor::AutorunLineKind(line) == read.kind,
        line << "of the kind" << editor::AutorunLineKind(line) << "read as" << read.kind);
    editor::IsRootAutorunIcon(read.value, driveEntry);
}

// What a save makes of `lines` with `changes`, as the editor does it: once more with the header
// at the top where the file turns out to have none.
QStringList rewritten(const QStringList &lines, const editor::AutorunChanges &changes)
{
    QStringList saved;
    for (const bool headerAtTop : {false, true}) {
        saved.clear();
        editor::AutorunRewrite rewrite(
            changes, headerAtTop, [&](const QString &line) { saved << line; });
        for (const QString &line : lines)
            rewrite.take(line);
        if (rewrite.finish())
            break;
    }
    return saved;
}

// Run and TIcon as a load of `lines` leaves them.
QStringList loadedValues(const QStringList &lines)
{
    QStringList values(2);
    for (const QString &line : lines) {
        const editor::AutorunLine read = editor::ReadAutorunLine(line, QStringLiteral("e:"));
        if (read.kind == editor::AutorunLine::Program)
            values[0] = read.value;
        else if (read.kind == editor::AutorunLine::Icon)
            values[1] = read.value;
    }
    return values;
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

    // A save that changes both values, and one that changes neither, reads back as written and
    // shows what the window showed; saving again unchanged writes the same lines.
    editor::AutorunChanges both {
        true, true, {QStringLiteral("OPEN=X.exe"), QStringLiteral("ICON=x.ico")}};
    for (const editor::AutorunChanges &changes : {both, editor::AutorunChanges()}) {
        const QStringList saved = rewritten(lines, changes);
        const QStringList savedRead
            = decodeAll(host::encodeLines(saved), host::LineDecoder::DefaultChunkSize);
        FUZZ_CHECK(savedRead == saved, "saved" << saved << "\nread back" << savedRead);
        const QStringList shown = changes.run
            ? QStringList {QStringLiteral("x.exe"), QStringLiteral("e:\\x.ico")}
            : loadedValues(lines);
        FUZZ_CHECK(loadedValues(savedRead) == shown,
            "saved" << saved << "\nshows" << loadedValues(savedRead) << "\nnot" << shown);
        FUZZ_CHECK(rewritten(savedRead, {}) == saved,
            "saved" << saved << "\nthen" << rewritten(savedRead, {}));
    }

    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), line);
        FUZZ_CHECK(line.size() <= host::KeptLineLength, line.size());
        for (const QString &driveEntry : {QStringLiteral("e: [TARNSTICK]"), QStringLiteral("c:")})
            checkReadingRules(line, driveEntry);
    }
    return 0;
}
