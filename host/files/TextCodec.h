#pragma once

#include "host/Host.h"
#include "host/files/FileSeam.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace host {

// The text file rules on bytes, apart from any file, so they hold for every way a stream of
// bytes can arrive.

// Splits a byte stream into lines and decodes them. Lines end at CR LF, LF or CR. A BOM
// (UTF-8, UTF-16LE, UTF-16BE) decides for the whole stream and is not part of the first line;
// without one each line is UTF-8 when valid, else the 8-bit code page.
class LineDecoder
{
public:
    // Fills up to `size` bytes at `data`; returns how many, 0 at the end. May throw.
    using Read = std::function<qsizetype(char *data, qsizetype size)>;

    static constexpr qsizetype DefaultChunkSize = ReadChunkSize;

    explicit LineDecoder(Read read, qsizetype chunkSize = DefaultChunkSize);

    // The next line without its line end, cut to KeptLineLength; false at the end.
    bool readLine(QString &line);

private:
    enum class Encoding { PerLine, Utf8, Utf16LE, Utf16BE };

    Encoding readByteOrderMark();
    bool readMore();
    void passLineEnd(qsizetype end);
    void passRestOfLine();
    qsizetype findLineEnd(qsizetype from) const;
    qsizetype unitSize() const
    {
        return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? 2 : 1;
    }
    // The code unit at `pos`: a byte, or two in UTF-16.
    char16_t unitAt(qsizetype pos) const
    {
        const auto byte = [this, pos](qsizetype i) { return char16_t(uchar(bytes[pos + i])); };
        if (encoding == Encoding::Utf16LE)
            return char16_t(byte(0) | byte(1) << 8);
        if (encoding == Encoding::Utf16BE)
            return char16_t(byte(0) << 8 | byte(1));
        return byte(0);
    }
    void decode(QByteArrayView bytes, bool cut, QString &line) const;

    Read read;
    qsizetype chunkSize;
    // What was read and not yet taken, from `at` on.
    QByteArray bytes;
    qsizetype at = 0;
    // Known once the first bytes are read.
    std::optional<Encoding> encoding;
};

// Encodes a file's lines one by one, each followed by CR LF: in the 8-bit code page while every
// line so far fits it and the bytes read back as the same lines, else in UTF-16LE after a BOM.
// Which of the two a file takes depends on all its lines, so a file written as they come starts
// over in UTF-16LE at the first line that the code page cannot hold.
class LineEncoder
{
public:
    // Appends `text` and its line end to `bytes`. False, appending nothing, for a line that the
    // code page cannot hold while the file is still in it: the file then starts over, its bytes
    // from startUtf16() on, and its lines are encoded again from the first.
    bool encode(QStringView text, QByteArray &bytes);
    // From here on UTF-16LE: appends the BOM that starts such a file.
    void startUtf16(QByteArray &bytes);

private:
    bool utf16 = false;
    bool first = true;
    QByteArray line;
};

// A file's bytes for `lines`, as LineEncoder encodes them.
QByteArray encodeLines(const QStringList &lines);

} // namespace host
