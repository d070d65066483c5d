#include "editor/Rules.h"

#include "host/Failure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace editor {

namespace {

using namespace Qt::StringLiterals;

constexpr auto TitleSuffix = " - Tarnwick"_L1;
constexpr auto AutorunFileName = "\\autorun.inf"_L1;
constexpr auto RootAutorunPrefix = "\\autorun"_L1;

// One UTF-16 unit lower-cased; ASCII without a call into the Unicode tables.
char16_t lowerUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit + (char16_t(unit - u'A') < 26 ? u'a' - u'A' : 0);
    return char16_t(QChar::toLower(char32_t(unit)));
}

// Four UTF-16 units read as one 64-bit word, so ASCII text is lower-cased four at a time.
constexpr quint64 Lanes = 0x0001000100010001;
constexpr quint64 BeyondAscii = Lanes * 0xff80;

quint64 loadUnits(const char16_t *text)
{
    quint64 word = 0;
    std::memcpy(&word, text, sizeof word);
    return word;
}

// Lower-cases four ASCII units at once: bit 7 of a lane, added to, tells whether it reached
// 'A' and whether it passed 'Z'; the upper-case lanes gain 0x20.
constexpr quint64 lowerAscii(quint64 word)
{
    const quint64 fromA = word + Lanes * (0x80 - u'A');
    const quint64 pastZ = word + Lanes * (0x80 - u'Z' - 1);
    return word | ((fromA & ~pastZ & Lanes * 0x80) >> 2);
}

// Lower-cases `size` UTF-16 units where they stand, character by character.
void lowerInPlace(char16_t *text, qsizetype size)
{
    const auto lowerFour = [text](qsizetype at) {
        const quint64 word = loadUnits(text + at);
        if (word & BeyondAscii)
            return false;
        const quint64 lowered = lowerAscii(word);
        std::memcpy(text + at, &lowered, sizeof lowered);
        return true;
    };
    qsizetype i = 0;
    while (i + 4 <= size && lowerFour(i))
        i += 4;
    // The last few ASCII units as the last four, again: lower-casing twice changes nothing.
    if (i < size && i + 4 > size && size >= 4 && lowerFour(size - 4))
        return;
    for (; i < size; ++i) {
        const char16_t unit = text[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1])) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(unit, text[i + 1]));
            text[i] = QChar::highSurrogate(lower);
            text[i + 1] = QChar::lowSurrogate(lower);
            ++i;
        } else {
            text[i] = lowerUnit(unit);
        }
    }
}

// The first five characters of a line, lower-cased, as the reading rules compare them.
struct Key
{
    quint64 head; // characters 1 to 4
    char16_t fifth;

    bool operator==(const Key &) const = default;
};

constexpr Key keyOf(const char16_t (&word)[6])
{
    return {std::bit_cast<quint64>(std::array<char16_t, 4> {word[0], word[1], word[2], word[3]}),
        word[4]};
}

Key lineKey(const char16_t *line)
{
    Key key {loadUnits(line), line[4]};
    if (!(key.head & BeyondAscii) && key.fifth < 0x80) {
        key.head = lowerAscii(key.head);
        key.fifth = lowerUnit(key.fifth);
        return key;
    }
    char16_t units[5];
    std::copy_n(line, 5, units);
    lowerInPlace(units, 5);
    return {loadUnits(units), units[4]};
}

char16_t *units(QString &text)
{
    return reinterpret_cast<char16_t *>(text.data());
}

QString lower(QStringView text)
{
    QString result = text.toString();
    lowerInPlace(units(result), result.size());
    return result;
}

QString upper(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = text[i].toUpper();
    return result;
}

bool sameLower(QChar a, QChar b)
{
    return a == b || lowerUnit(a.unicode()) == lowerUnit(b.unicode());
}

} // namespace

QString DriveRoot(const QString &driveEntry)
{
    return driveEntry.left(2);
}

QString AutorunPath(const QString &driveEntry)
{
    return DriveRoot(driveEntry) + AutorunFileName;
}

QString WindowTitle(const QString &driveEntry)
{
    const qsizetype length = driveEntry.size();
    const QString root = upper(QStringView(driveEntry).left(2));
    if (length <= 7)
        return root + TitleSuffix;
    // The label between "c: [" and the closing bracket, capitalised.
    return root + " ("_L1 + driveEntry[4].toUpper()
        + lower(QStringView(driveEntry).sliced(5, length - 6)) + u')' + TitleSuffix;
}

QString CopyIconCaption(const QString &tag, const QString &driveEntry)
{
    return tag + DriveRoot(driveEntry);
}

QString AutorunIconName(const QString &driveEntry)
{
    return "Autorun"_L1 + driveEntry.left(1) + ".ico"_L1;
}

bool IsRootAutorunIcon(QStringView path, QStringView driveEntry)
{
    const QStringView root = driveEntry.left(2);
    const qsizetype expected = root.size() + RootAutorunPrefix.size();
    if (qMin(path.size(), qsizetype(10)) != expected)
        return false;
    for (qsizetype i = 0; i < root.size(); ++i) {
        if (!sameLower(path[i], root[i]))
            return false;
    }
    for (qsizetype i = 0; i < RootAutorunPrefix.size(); ++i) {
        if (lowerUnit(path[root.size() + i].unicode())
            != QLatin1Char(RootAutorunPrefix[i]).unicode())
            return false;
    }
    return true;
}

QString StripSameDrive(const QString &path, const QString &driveEntry)
{
    const QStringView start = QStringView(path).left(2);
    const QStringView root = QStringView(driveEntry).left(2);
    if (start.size() != root.size())
        return path;
    for (qsizetype i = 0; i < start.size(); ++i) {
        if (!sameLower(start[i], root[i]))
            return path;
    }
    if (path.size() < 3)
        throw host::Failure(QLatin1String(host::InvalidPathPrefix) + path);
    return path.sliced(3);
}

AutorunLine ReadAutorunLine(QString &line, QStringView driveEntry)
{
    constexpr qsizetype KeySize = 5;
    if (line.size() <= KeySize)
        return {};

    // The first five characters decide; the value is then lower-cased where it stands.
    char16_t *const text = units(line);
    const Key key = lineKey(text);

    if (key == keyOf(u"icon=")) {
        lowerInPlace(text + KeySize, line.size() - KeySize);
        if (line.size() >= KeySize + 2 && line[KeySize + 1] == u':')
            return {AutorunLine::Icon, QStringView(line).sliced(KeySize), false};
        // Relative to the root: the key's place takes the drive root and a backslash.
        const QStringView root = driveEntry.left(2);
        const qsizetype start = KeySize - root.size() - 1;
        std::copy(root.utf16(), root.utf16() + root.size(), text + start);
        text[KeySize - 1] = u'\\';
        return {AutorunLine::Icon, QStringView(line).sliced(start), false};
    }
    if (key == keyOf(u"open=")) {
        lowerInPlace(text + KeySize, line.size() - KeySize);
        return {AutorunLine::Program, QStringView(line).sliced(KeySize), false};
    }
    if (key == keyOf(u"[auto"))
        return {AutorunLine::Header, {}, false};

    qsizetype shown = qMin(line.size(), UnknownLineShown);
    // Never split a character made of two UTF-16 units.
    if (shown < line.size() && line[shown - 1].isHighSurrogate())
        --shown;
    lowerInPlace(text, shown);
    return {AutorunLine::Unknown, QStringView(line).first(shown), shown < line.size()};
}

QStringList AutorunLines(
    bool withRun, const QString &runValue, bool withIcon, const QString &iconValue)
{
    QStringList lines {QStringLiteral("[autorun]")};
    if (withRun)
        lines << "OPEN="_L1 + runValue;
    if (withIcon)
        lines << "ICON="_L1 + iconValue;
    return lines;
}

} // namespace editor
