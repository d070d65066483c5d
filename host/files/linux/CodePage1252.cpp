#include "host/files/CodePage.h"

#include <array>

namespace host {

namespace {

// Windows-1252 at 0x80 to 0x9F, where it differs from Latin-1. The five bytes Windows leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same number, so
// every byte decodes and every decoded text encodes back to the same bytes.
constexpr std::array<char16_t, 32> HighControls = {
    u'\u20AC',
    u'\u0081',
    u'\u201A',
    u'\u0192',
    u'\u201E',
    u'\u2026',
    u'\u2020',
    u'\u2021',
    u'\u02C6',
    u'\u2030',
    u'\u0160',
    u'\u2039',
    u'\u0152',
    u'\u008D',
    u'\u017D',
    u'\u008F',
    u'\u0090',
    u'\u2018',
    u'\u2019',
    u'\u201C',
    u'\u201D',
    u'\u2022',
    u'\u2013',
    u'\u2014',
    u'\u02DC',
    u'\u2122',
    u'\u0161',
    u'\u203A',
    u'\u0153',
    u'\u009D',
    u'\u017E',
    u'\u0178',
};

constexpr unsigned char FirstHigh = 0x80;
constexpr unsigned char PastHigh = 0xA0;

bool toByte(char16_t unit, char &byte)
{
    if (unit < FirstHigh || (unit >= PastHigh && unit <= 0xFF)) {
        byte = char(unit);
        return true;
    }
    for (std::size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == unit) {
            byte = char(FirstHigh + i);
            return true;
        }
    }
    return false;
}

} // namespace

QString fromCodePage(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= FirstHigh && byte < PastHigh) ? HighControls[byte - FirstHigh] : byte;
    }
    return text;
}

bool toCodePage(QStringView text, QByteArray &bytes)
{
    bytes.resize(text.size());
    char *out = bytes.data();
    for (const QChar c : text) {
        if (!toByte(c.unicode(), *out++))
            return false;
    }
    return true;
}

} // namespace host
