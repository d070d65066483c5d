#include "editor/Rules.h"

#include "host/Failure.h"

#include <algorithm>

namespace editor {

namespace {

using namespace Qt::StringLiterals;

constexpr auto TitleSuffix = " - Tarnwick"_L1;
constexpr auto AutorunFileName = "\\autorun.inf"_L1;
constexpr auto RootAutorunPrefix = "\\autorun"_L1;

constexpr char16_t toLowerUnit(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
}

// Writes the lower case of `text` to `out`, character by character; ASCII, the usual case,
// takes the short way.
void lowerInto(QStringView text, QChar *out)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out[i] = QChar(toLowerUnit(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(text[i], text[i + 1]));
            out[i] = QChar(QChar::highSurrogate(lower));
            out[i + 1] = QChar(QChar::lowSurrogate(lower));
            ++i;
        } else {
            out[i] = text[i].toLower();
        }
    }
}

QString lower(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    lowerInto(text, result.data());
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
    return a == b || a.toLower() == b.toLower();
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
        if (path[root.size() + i].toLower() != QLatin1Char(RootAutorunPrefix[i]))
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

AutorunLine ReadAutorunLine(QStringView line, QStringView driveEntry)
{
    constexpr qsizetype KeySize = 5;
    if (line.size() <= KeySize)
        return {};

    // The first five characters decide, so only they are lower-cased before the value is
    // known to be needed.
    QChar keyUnits[KeySize];
    lowerInto(line.first(KeySize), keyUnits);
    const QStringView key(keyUnits, KeySize);
    const QStringView rest = line.sliced(KeySize);

    if (key == u"icon=") {
        if (rest.size() >= 2 && rest[1] == u':')
            return {AutorunLine::Icon, lower(rest), false};
        const QStringView root = driveEntry.left(2);
        QString path(root.size() + 1 + rest.size(), Qt::Uninitialized);
        QChar *out = path.data();
        std::copy(root.begin(), root.end(), out);
        out[root.size()] = u'\\';
        lowerInto(rest, out + root.size() + 1);
        return {AutorunLine::Icon, path, false};
    }
    if (key == u"open=")
        return {AutorunLine::Program, lower(rest), false};
    if (key == u"[auto")
        return {AutorunLine::Header, {}, false};

    qsizetype shown = qMin(line.size(), UnknownLineShown);
    // Never split a character made of two UTF-16 units.
    if (shown < line.size() && line[shown - 1].isHighSurrogate())
        --shown;
    return {AutorunLine::Unknown, lower(line.first(shown)), shown < line.size()};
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
