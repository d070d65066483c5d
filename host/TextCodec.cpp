#include "host/TextCodec.h"

#include "host/CodePage.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>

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

// UTF-16 units as they stand, unpaired surrogates included; an odd byte at the end is one
// broken character.
QString fromUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2) {
        const auto first = uchar(bytes[at]);
        const auto second = uchar(bytes[at + 1]);
        text += QChar(bigEndian ? first << 8 | second : second << 8 | first);
    }
    if (bytes.size() % 2 != 0)
        text += QChar::ReplacementCharacter;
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

QByteArray encodeUtf16LE(const QStringList &lines)
{
    QByteArray bytes(Utf16LEBom);
    for (const QString &line : lines) {
        const qsizetype at = bytes.size();
        bytes.resize(at + line.size() * 2);
        qToLittleEndian<char16_t>(line.utf16(), line.size(), bytes.data() + at);
        bytes.append(Utf16LELineEnd, sizeof Utf16LELineEnd - 1);
    }
    return bytes;
}

} // namespace

QByteArray encodeLines(const QStringList &lines)
{
    QByteArray bytes;
    QByteArray line;
    // Code page text must also read back as written: not as UTF-8, as the bytes of
    // "\u00C3\u00A9" would (they are the UTF-8 of "\u00E9"), nor as UTF-16 or UTF-8 after
    // what looks like their BOM ("\u00FF\u00FE", "\u00EF\u00BB\u00BF"). UTF-16 with a real
    // BOM always does.
    for (const QString &text : lines) {
        if (!toCodePage(text, line) || (!isAscii(line) && line.isValidUtf8()))
            return encodeUtf16LE(lines);
        bytes += line;
        bytes += LineEnd;
    }
    if (bytes.startsWith(Utf16LEBom) || bytes.startsWith(Utf16BEBom) || bytes.startsWith(Utf8Bom))
        return encodeUtf16LE(lines);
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
    if (at == bytes.size() && !readMore())
        return false;

    const qsizetype unit = unitSize();
    // The line's bytes up to its line end; past KeptLineBytes they are passed over unstored.
    QByteArray kept;
    bool cut = false;
    const auto keep = [&](qsizetype from, qsizetype count) {
        const qsizetype room = KeptLineBytes - kept.size();
        cut = cut || count > room;
        kept.append(bytes.constData() + from, std::min(count, room));
    };
    for (;;) {
        qsizetype end = at;
        while (end + unit <= bytes.size() && unitAt(end) != u'\r' && unitAt(end) != u'\n')
            end += unit;
        keep(at, end - at);
        at = end;
        if (end + unit <= bytes.size()) {
            const bool carriageReturn = unitAt(end) == u'\r';
            at += unit;
            if (carriageReturn)
                skipLineFeed();
            break;
        }
        if (!readMore()) {
            // The last line has no line end; an odd byte left of UTF-16 still belongs to it.
            keep(at, bytes.size() - at);
            at = bytes.size();
            break;
        }
    }

    line = decode(kept, cut);
    line.truncate(KeptLineLength);
    return true;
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

// After a CR, an LF belongs to the same line end, even when it comes with the next read.
void LineDecoder::skipLineFeed()
{
    while (bytes.size() - at < unitSize() && readMore()) { }
    if (bytes.size() - at >= unitSize() && unitAt(at) == u'\n')
        at += unitSize();
}

qsizetype LineDecoder::unitSize() const
{
    return *encoding == Encoding::Utf16LE || *encoding == Encoding::Utf16BE ? 2 : 1;
}

// The code unit at `pos`: a byte, or two in UTF-16.
char16_t LineDecoder::unitAt(qsizetype pos) const
{
    const auto byte = [this, pos](qsizetype i) { return char16_t(uchar(bytes[pos + i])); };
    switch (*encoding) {
    case Encoding::Utf16LE:
        return char16_t(byte(0) | byte(1) << 8);
    case Encoding::Utf16BE:
        return char16_t(byte(0) << 8 | byte(1));
    case Encoding::PerLine:
    case Encoding::Utf8:
        break;
    }
    return byte(0);
}

QString LineDecoder::decode(QByteArrayView line, bool cut) const
{
    switch (*encoding) {
    case Encoding::PerLine:
        if (cut)
            line = withoutLastCharacter(line);
        return line.isValidUtf8() ? fromUtf8(line) : fromCodePage(line);
    case Encoding::Utf8:
        return fromUtf8(cut ? withoutLastCharacter(line) : line);
    case Encoding::Utf16LE:
        return fromUtf16(line, false);
    case Encoding::Utf16BE:
        return fromUtf16(line, true);
    }
    return {};
}

} // namespace host
