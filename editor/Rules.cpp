#include "editor/Rules.h"

#include "host/Failure.h"
#include "host/TextCodec.h"

namespace editor {

namespace {

using namespace Qt::StringLiterals;

constexpr auto TitleSuffix = " - Tarnwick"_L1;
constexpr auto AutorunFileName = "\\autorun.inf"_L1;
constexpr QStringView RootAutorunPrefix = u"\\autorun";

constexpr qsizetype KeySize = 5;
constexpr auto IconKey = "icon="_L1;
constexpr auto OpenKey = "open="_L1;
constexpr auto HeaderStart = "[auto"_L1;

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

AutorunLine unknownLine(const QString &lower)
{
    qsizetype shown = qMin(lower.size(), UnknownLineShown);
    // Never split a character made of two UTF-16 units.
    if (shown < lower.size() && lower[shown - 1].isHighSurrogate())
        --shown;
    return {AutorunLine::Unknown, lower.first(shown), shown < lower.size()};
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

AutorunLine ReadAutorunLine(const QString &line, const QString &driveEntry)
{
    const QString lower = line.toLower();
    if (lower.size() <= KeySize)
        return {};
    // The reader keeps only the start of a line this long: a path in it may have lost its end.
    const bool whole = line.size() < host::KeptLineLength;
    if (whole && lower.startsWith(IconKey)) {
        const QString path = lower.sliced(KeySize);
        if (path.size() >= 2 && path[1] == u':')
            return {AutorunLine::Icon, path, false};
        return {AutorunLine::Icon, DriveRoot(driveEntry) + u'\\' + path, false};
    }
    if (whole && lower.startsWith(OpenKey))
        return {AutorunLine::Program, lower.sliced(KeySize), false};
    if (lower.startsWith(HeaderStart))
        return {AutorunLine::Header, {}, false};
    return unknownLine(lower);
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
