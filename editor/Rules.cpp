#include "editor/Rules.h"

#include "host/Failure.h"
#include "host/Host.h"

#include <QStringBuilder>
#include <optional>

namespace editor {

namespace {

using namespace Qt::StringLiterals;

constexpr auto TitleSuffix = " - Tarnwick"_L1;
constexpr auto AutorunFileName = "\\autorun.inf"_L1;
constexpr QStringView RootAutorunPrefix = u"\\autorun";

constexpr qsizetype KeySize = 5;
constexpr QStringView IconKey = u"icon=";
constexpr QStringView OpenKey = u"open=";
constexpr QStringView HeaderStart = u"[auto";
constexpr QStringView AutorunSection = u"autorun";
constexpr QStringView Blanks = u" \t";

// Case-insensitive as the rules compare: both sides lower-cased.
bool sameLower(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].toLower() != b[i].toLower())
            return false;
    }
    return true;
}

// The whole line lower-cased, as QString::toLower does it. Its Unicode tables cost more than
// all the rest of reading a line, so a line of ASCII, which nearly every line is, has its 26
// capital letters lowered here.
QString lowerCased(const QString &line)
{
    QString lower(line.size(), Qt::Uninitialized);
    QChar *const out = lower.data();
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c >= 0x80)
            return line.toLower();
        out[i] = c >= u'A' && c <= u'Z' ? QChar(char16_t(c - u'A' + u'a')) : QChar(c);
    }
    return lower;
}

// The name of the section a line starts, between its brackets and without blanks
// ("[ AutoRun ] ; x" starts "AutoRun"); no value for a line that starts none.
std::optional<QStringView> sectionName(QStringView line)
{
    while (!line.isEmpty() && Blanks.contains(line.front()))
        line = line.sliced(1);
    const qsizetype close = line.indexOf(u']');
    if (!line.startsWith(u'[') || close < 0)
        return std::nullopt;
    QStringView name = line.sliced(1, close - 1);
    while (!name.isEmpty() && Blanks.contains(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && Blanks.contains(name.back()))
        name.chop(1);
    return name;
}

AutorunLine unknownLine(const QString &lower)
{
    qsizetype shown = qMin(lower.size(), UnknownLineShown);
    // Never split a character made of two UTF-16 units.
    if (shown < lower.size() && lower[shown - 1].isHighSurrogate())
        --shown;
    return {AutorunLine::Unknown, lower.first(shown), shown < lower.size()};
}

// The kind of a line of `lineSize` characters whose lower-cased text begins with `lower`, at
// least its first five characters and one more where the line has them.
AutorunLine::Kind kindOf(QStringView lower, qsizetype lineSize)
{
    if (lower.size() <= KeySize)
        return AutorunLine::Ignored;
    const QStringView key = lower.first(KeySize);
    // The reader keeps only the start of a line this long: a path in it may have lost its end.
    const bool whole = lineSize < host::KeptLineLength;
    if (whole && key == IconKey)
        return AutorunLine::Icon;
    if (whole && key == OpenKey)
        return AutorunLine::Program;
    if (key == HeaderStart)
        return AutorunLine::Header;
    return AutorunLine::Unknown;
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
    const QString root = DriveRoot(driveEntry).toUpper();
    if (length <= 7)
        return root + TitleSuffix;
    // The label between "c: [" and the closing bracket, capitalised.
    return root + " ("_L1 + driveEntry[4].toUpper() + driveEntry.sliced(5, length - 6).toLower()
        + u')' + TitleSuffix;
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
    const QStringView start = path.left(10);
    return start.size() == root.size() + RootAutorunPrefix.size()
        && sameLower(start.first(root.size()), root)
        && sameLower(start.sliced(root.size()), RootAutorunPrefix);
}

QString StripSameDrive(const QString &path, const QString &driveEntry)
{
    if (!sameLower(QStringView(path).left(2), QStringView(driveEntry).left(2)))
        return path;
    if (path.size() < 3)
        throw host::Failure(QLatin1String(host::InvalidPathPrefix) + path);
    return path.sliced(3);
}

AutorunLine::Kind AutorunLineKind(const QString &line)
{
    // The first five characters as the whole line lower-cased begins, and whether there are
    // more: a character after them cannot change them. Lowered here, without a copy of the
    // line, while they are ASCII.
    const qsizetype length = qMin(line.size(), KeySize + 1);
    char16_t ascii[KeySize + 1];
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = line[i].unicode();
        if (c >= 0x80)
            return kindOf(QStringView(line).first(length).toString().toLower(), line.size());
        ascii[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    return kindOf(QStringView(ascii, length), line.size());
}

AutorunLine ReadAutorunLine(const QString &line, const QString &driveEntry)
{
    // The kind as kindOf tells it, on the whole line lowered, which the value needs anyway; the
    // same steps written out here keep the load's pace (a call per line costs it some 8 %).
    QString lower = lowerCased(line);
    if (lower.size() <= KeySize)
        return {};
    const QStringView key = QStringView(lower).first(KeySize);
    // The reader keeps only the start of a line this long: a path in it may have lost its end.
    const bool whole = line.size() < host::KeptLineLength;
    if (whole && key == IconKey) {
        // DriveRoot, a backslash and the path. Unlike the plain rule, which prefixes a network
        // path too ("\\server\x.ico"), that is kept as it stands: with a drive before it, it
        // would name no file at all.
        const QStringView path = QStringView(lower).sliced(KeySize);
        if (!path.startsWith(u"\\\\") && (path.size() < 2 || path[1] != u':'))
            return {AutorunLine::Icon, QStringView(driveEntry).left(2) % u'\\' % path, false};
        return {AutorunLine::Icon, std::move(lower.remove(0, KeySize)), false}; // the rest
    }
    if (whole && key == OpenKey)
        return {AutorunLine::Program, std::move(lower.remove(0, KeySize)), false};
    if (key == HeaderStart)
        return {AutorunLine::Header, {}, false};
    return unknownLine(lower);
}

QStringList ValueLines(
    bool withRun, const QString &runValue, bool withIcon, const QString &iconValue)
{
    QStringList lines;
    if (withRun)
        lines << "OPEN="_L1 + runValue;
    if (withIcon)
        lines << "ICON="_L1 + iconValue;
    return lines;
}

bool IsAutorunHeader(QStringView line)
{
    const std::optional<QStringView> name = sectionName(line);
    return name && sameLower(*name, AutorunSection);
}

} // namespace editor
