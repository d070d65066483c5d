#include "host/TextCodec.h"

#include "host/CodePage.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

namespace host {

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LEBom[] = "\xFF\xFE";
constexpr char Utf16BEBom[] = "\xFE\xFF";
constexpr qsizetype LongestBom = 3;
constexpr char LineEnd[] = "\r\n";
constexpr char Utf16LELineEnd[] = "\r\0\n\0";

constexpr quint64 LowBytes = 0x0101010101010101ULL;
constexpr quint64 HighBits = 0x8080808080808080ULL;

// The first CR or LF in [from, to), else `to`; `ascii` tells whether every byte before it
// is below 0x80. Eight bytes at a time: a word with no byte below 0x0E holds no line end;
// in one that has, the bytes equal to CR or LF are marked, and the lowest mark is exact.
qsizetype scanBytes(const char *data, qsizetype from, qsizetype to, bool &ascii)
{
    const auto zeroBytes = [](quint64 word) { return (word - LowBytes) & ~word & HighBits; };
    quint64 seen = 0;
    qsizetype pos = from;
    for (; to - pos >= qsizetype(sizeof(quint64)); pos += sizeof(quint64)) {
        quint64 word = 0;
        std::memcpy(&word, data + pos, sizeof word);
        if (((word - LowBytes * 0x0E) & ~word & HighBits) != 0) {
            const quint64 marks
                = zeroBytes(word ^ (LowBytes * '\n')) | zeroBytes(word ^ (LowBytes * '\r'));
            if (marks != 0) {
                const int before = std::countr_zero(marks) / 8;
                seen |= word & ((quint64(1) << (before * 8)) - 1);
                ascii = (seen & HighBits) == 0;
                return pos + before;
            }
        }
        seen |= word;
    }
    for (; pos < to; ++pos) {
        const auto byte = static_cast<unsigned char>(data[pos]);
        if (byte == '\n' || byte == '\r')
            break;
        seen |= byte;
    }
    ascii = (seen & HighBits) == 0;
    return pos;
}

bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *const e = p + bytes.size();
    quint64 seen = 0;
    for (; e - p >= qsizetype(sizeof seen); p += sizeof seen) {
        quint64 word = 0;
        std::memcpy(&word, p, sizeof word);
        seen |= word;
    }
    for (; p < e; ++p)
        seen |= static_cast<unsigned char>(*p);
    return (seen & HighBits) == 0;
}

// ASCII bytes into `line`, in its own storage when that is large enough.
void assignAscii(QByteArrayView bytes, QString &line)
{
    line = QLatin1StringView(bytes.data(), bytes.size());
}

// UTF-8 that keeps a U+FEFF at a line's start as the character it is there.
QString fromUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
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
    , buffer(std::max(chunkSize, LongestBom), Qt::Uninitialized)
{ }

bool LineDecoder::readLine(QString &line)
{
    if (!hasData())
        return false;
    for (;;) {
        bool ascii = false;
        const qsizetype lineEnd = findLineEnd(ascii);
        if (lineEnd >= 0) {
            const QByteArrayView tail(buffer.constData() + begin, lineEnd - begin);
            const bool carriageReturn = !isLineFeedAt(lineEnd);
            begin = lineEnd + unit;
            if (carriageReturn) {
                if (end - begin >= unit) {
                    if (isLineFeedAt(begin))
                        begin += unit;
                } else {
                    lineFeedMayFollow = true;
                }
            }
            if (pending.isEmpty()) {
                if (ascii)
                    assignAscii(tail, line);
                else
                    decode(tail, line);
                return true;
            }
            pending.append(tail);
            decode(pending, line);
            pending.clear();
            return true;
        }
        const qsizetype whole = (end - begin) / unit * unit;
        pending.append(buffer.constData() + begin, whole);
        begin += whole;
        if (!fill()) {
            // The last line has no line end; an odd byte left of UTF-16 still belongs to it.
            pending.append(buffer.constData() + begin, end - begin);
            begin = end;
            decode(pending, line);
            pending.clear();
            return true;
        }
    }
}

void LineDecoder::start()
{
    started = true;
    while (end - begin < LongestBom && fill()) { }
    const QByteArrayView head(buffer.constData() + begin, end - begin);
    if (head.startsWith(Utf8Bom)) {
        encoding = Encoding::Utf8;
        begin += sizeof Utf8Bom - 1;
    } else if (head.startsWith(Utf16LEBom)) {
        encoding = Encoding::Utf16LE;
        unit = 2;
        begin += sizeof Utf16LEBom - 1;
    } else if (head.startsWith(Utf16BEBom)) {
        encoding = Encoding::Utf16BE;
        unit = 2;
        begin += sizeof Utf16BEBom - 1;
    }
}

// Keeps the bytes not yet taken (less than a line's worth) and reads more after them.
bool LineDecoder::fill()
{
    if (exhausted)
        return false;
    const qsizetype kept = end - begin;
    if (kept > 0 && begin > 0)
        std::memmove(buffer.data(), buffer.constData() + begin, kept);
    begin = 0;
    end = kept;
    const qsizetype got = read(buffer.data() + end, buffer.size() - end);
    if (got <= 0) {
        exhausted = true;
        return false;
    }
    end += got;
    return true;
}

// Whether a line is left once the next read is in and an LF after a CR is passed.
bool LineDecoder::awaitData()
{
    if (!started)
        start();
    for (;;) {
        const qsizetype available = end - begin;
        if (available >= unit || (available > 0 && exhausted)) {
            if (lineFeedMayFollow) {
                lineFeedMayFollow = false;
                if (available >= unit && isLineFeedAt(begin)) {
                    begin += unit;
                    continue;
                }
            }
            return true;
        }
        if (!fill() && end == begin)
            return false;
    }
}

// The position of the first CR or LF from `begin` on, or -1; `ascii` tells whether every
// byte before it is below 0x80, so such a line needs no further look.
qsizetype LineDecoder::findLineEnd(bool &ascii) const
{
    const char *const data = buffer.constData();
    if (unit == 1) {
        const qsizetype found = scanBytes(data, begin, end, ascii);
        return found < end ? found : -1;
    }
    ascii = false;
    const qsizetype highByte = encoding == Encoding::Utf16LE ? 1 : 0;
    const qsizetype last = begin + (end - begin) / 2 * 2;
    for (qsizetype pos = begin; pos < last; pos += 2) {
        const char low = data[pos + 1 - highByte];
        if (data[pos + highByte] == 0 && (low == '\n' || low == '\r'))
            return pos;
    }
    return -1;
}

void LineDecoder::decode(QByteArrayView bytes, QString &line) const
{
    switch (encoding) {
    case Encoding::PerLine:
        if (isAscii(bytes))
            assignAscii(bytes, line);
        else if (bytes.isValidUtf8())
            line = fromUtf8(bytes);
        else
            line = fromCodePage(bytes);
        return;
    case Encoding::Utf8:
        if (isAscii(bytes))
            assignAscii(bytes, line);
        else
            line = fromUtf8(bytes);
        return;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        break;
    }
    const qsizetype units = bytes.size() / 2;
    const bool oddByte = bytes.size() % 2 != 0;
    line.resize(units + (oddByte ? 1 : 0));
    auto *const text = reinterpret_cast<char16_t *>(line.data());
    if (encoding == Encoding::Utf16LE)
        qFromLittleEndian<char16_t>(bytes.data(), units, text);
    else
        qFromBigEndian<char16_t>(bytes.data(), units, text);
    if (oddByte)
        text[units] = QChar::ReplacementCharacter;
}

} // namespace host
