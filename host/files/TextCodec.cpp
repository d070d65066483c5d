#include "host/files/TextCodec.h"

#include "host/files/CodePage.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <utility>

namespace host {

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LEBom[] = "\xFF\xFE";
constexpr char Utf16BEBom[] = "\xFE\xFF";
constexpr char LineEnd[] = "\r\n";
constexpr char Utf16LELineEnd[] = "\r\0\n\0";

// The bytes kept of a line: enough for KeptLineLength units in every encoding, even after the
// last character of a cut UTF-8 line is dropped.
constexpr qsizetype KeptLineBytes = 4 * KeptLineLength;

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return uchar(byte) < 0x80; });
}

// UTF-8 that keeps a U+FEFF at a line's start as the character it is there.
QString fromUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// UTF-16 units as they stand, unpaired surrogates included. A lone byte at the end is half a
// unit, no character: it is dropped, so that a value ending the file keeps its last name whole.
QString fromUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2) {
        const auto first = uchar(bytes[at]);
        const auto second = uchar(bytes[at + 1]);
        text += QChar(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return text;
}

// A line cut inside a UTF-8 sequence still reads as UTF-8 once its last character goes, whole
// or in part: at most three continuation bytes and the byte that leads them.
QByteArrayView withoutLastCharacter(QByteArrayView bytes)
{
    for (int i = 0; i < 3 && !bytes.isEmpty() && (uchar(bytes.back()) & 0xC0) == 0x80; ++i)
        bytes.chop(1);
    if (!bytes.isEmpty() && uchar(bytes.back()) >= 0xC0)
        bytes.chop(1);
    return bytes;
}

void appendUtf16LE(QStringView line, QByteArray &bytes)
{
    const qsizetype at = bytes.size();
    bytes.resize(at + line.size() * 2);
    qToLittleEndian<char16_t>(line.utf16(), line.size(), bytes.data() + at);
    bytes.append(Utf16LELineEnd, sizeof Utf16LELineEnd - 1);
}

} // namespace

bool LineEncoder::encode(QStringView text, QByteArray &bytes)
{
    if (utf16) {
        appendUtf16LE(text, bytes);
        return true;
    }
    // ASCII, which nearly every line is, is its own bytes in every code page, and never reads as
    // anything else.
    const qsizetype at = bytes.size();
    bytes.resize(at + text.size());
    char *const out = bytes.data() + at;
    qsizetype ascii = 0;
    for (; ascii < text.size() && text[ascii].unicode() < 0x80; ++ascii)
        out[ascii] = char(text[ascii].unicode());
    if (ascii == text.size()) {
        first = false;
        bytes += LineEnd;
        return true;
    }
    bytes.resize(at);
    // Code page text must also read back as written: not as UTF-8, as the bytes of
    // "\u00C3\u00A9" would (they are the UTF-8 of "\u00E9"), nor as UTF-16 or UTF-8 after
    // what looks like their BOM ("\u00FF\u00FE", "\u00EF\u00BB\u00BF") at the file's start.
    // UTF-16 with a real BOM always does. A line end never completes a BOM, whose bytes are all
    // above 0x7F.
    if (!toCodePage(text, line) || (!isAscii(line) && line.isValidUtf8()))
        return false;
    if (std::exchange(first, false)
        && (line.startsWith(Utf16LEBom) || line.startsWith(Utf16BEBom) || line.startsWith(Utf8Bom)))
        return false;
    bytes += line;
    bytes += LineEnd;
    return true;
}

void LineEncoder::startUtf16(QByteArray &bytes)
{
    utf16 = true;
    bytes += Utf16LEBom;
}

QByteArray encodeLines(const QStringList &lines)
{
    LineEncoder encoder;
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!encoder.encode(lines[i], bytes)) {
            bytes.clear();
            encoder.startUtf16(bytes);
            i = -1;
        }
    }
    return bytes;
}

LineDecoder::LineDecoder(Read read, qsizetype chunkSize)
    : read(std::move(read))
    , chunkSize(std::max(chunkSize, qsizetype(1)))
{ }

bool LineDecoder::readLine(QString &line)
{
    if (!encoding)
        encoding = readByteOrderMark();
    // The stream ends where less than a code unit is left: a lone last byte of UTF-16 starts
    // no line.
    while (bytes.size() - at < unitSize()) {
        if (!readMore())
            return false;
    }

    // The line gathers in the buffer from `at` on, read by read, until its line end shows or
    // KeptLineBytes of it are in.
    const qsizetype unit = unitSize();
    qsizetype scanned = 0;
    qsizetype end = findLineEnd(at);
    while (end < 0) {
        scanned = (bytes.size() - at) / unit * unit;
        if (scanned >= KeptLineBytes || !readMore())
            break;
        end = findLineEnd(at + scanned);
    }
    // Without a line end, the line runs to the end of the stream.
    const qsizetype length = end >= 0 ? end - at : bytes.size() - at;
    const bool cut = length >= KeptLineBytes;
    decode(QByteArrayView(bytes).sliced(at, std::min(length, KeptLineBytes)), cut, line);
    line.truncate(KeptLineLength);

    if (end >= 0)
        passLineEnd(end);
    else if (cut)
        passRestOfLine();
    else
        at = bytes.size();
    return true;
}

// Takes the line end at `end`; after a CR, an LF belongs to it too, even when it comes with
// the next read.
void LineDecoder::passLineEnd(qsizetype end)
{
    const bool carriageReturn = unitAt(end) == u'\r';
    at = end + unitSize();
    if (!carriageReturn)
        return;
    while (bytes.size() - at < unitSize() && readMore()) { }
    if (bytes.size() - at >= unitSize() && unitAt(at) == u'\n')
        at += unitSize();
}

// Reads on past the rest of a line too long to keep, storing none of it.
void LineDecoder::passRestOfLine()
{
    for (;;) {
        at += (bytes.size() - at) / unitSize() * unitSize();
        if (!readMore()) {
            at = bytes.size();
            return;
        }
        if (const qsizetype end = findLineEnd(at); end >= 0) {
            passLineEnd(end);
            return;
        }
    }
}

// Reads enough for the longest BOM and passes the one found.
LineDecoder::Encoding LineDecoder::readByteOrderMark()
{
    struct Mark
    {
        QByteArrayView bytes;
        Encoding encoding;
    };
    static constexpr Mark Marks[] = {{Utf8Bom, Encoding::Utf8}, {Utf16LEBom, Encoding::Utf16LE},
        {Utf16BEBom, Encoding::Utf16BE}};
    while (bytes.size() - at < qsizetype(sizeof Utf8Bom - 1) && readMore()) { }
    for (const Mark &mark : Marks) {
        if (QByteArrayView(bytes).sliced(at).startsWith(mark.bytes)) {
            at += mark.bytes.size();
            return mark.encoding;
        }
    }
    return Encoding::PerLine;
}

// Reads the next bytes after those not yet taken; false at the end of the stream.
bool LineDecoder::readMore()
{
    QByteArray more(chunkSize, Qt::Uninitialized);
    const qsizetype got = read(more.data(), more.size());
    if (got <= 0)
        return false;
    bytes.remove(0, at);
    at = 0;
    bytes.append(more.constData(), got);
    return true;
}

// The position of the first CR or LF from `from` on, or -1.
qsizetype LineDecoder::findLineEnd(qsizetype from) const
{
    if (unitSize() == 1) {
        // Most bytes are past CR in value, so one comparison passes them.
        const auto isLineEnd
            = [](char byte) { return uchar(byte) <= '\r' && (byte == '\r' || byte == '\n'); };
        const auto found = std::find_if(bytes.cbegin() + from, bytes.cend(), isLineEnd);
        return found == bytes.cend() ? -1 : found - bytes.cbegin();
    }
    for (qsizetype pos = from; pos + 2 <= bytes.size(); pos += 2) {
        if (unitAt(pos) == u'\r' || unitAt(pos) == u'\n')
            return pos;
    }
    return -1;
}

void LineDecoder::decode(QByteArrayView bytes, bool cut, QString &line) const
{
    switch (*encoding) {
    case Encoding::PerLine:
    case Encoding::Utf8:
        if (cut)
            bytes = withoutLastCharacter(bytes);
        // ASCII reads the same either way; assigned, it reuses the line's storage.
        if (isAscii(bytes))
            line = QLatin1StringView(bytes);
        else if (*encoding == Encoding::Utf8 || bytes.isValidUtf8())
            line = fromUtf8(bytes);
        else
            line = fromCodePage(bytes);
        return;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        line = fromUtf16(bytes, *encoding == Encoding::Utf16BE);
        return;
    }
}

} // namespace host
