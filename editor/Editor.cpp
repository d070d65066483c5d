#include "editor/Editor.h"

#include "editor/DisplayRules.h"
#include "editor/Rules.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace editor {

namespace {

using namespace Qt::StringLiterals;

const QString UnknownLine = u"Unknown line: '%1"_s;
const QString MoreUnknownLines = u"%1 more unknown lines were not shown."_s;
const QString CutMark = u"…"_s;
const QString CantSave = u"You can't save to %1\r\nReason: %2"_s;
const QString RemovingCaption = u"Autorun.inf removing"_s;
const QString ReallyDeleteAutorun = u"Do you really want to delete autorun.inf of drive %1 ?"_s;
const QString DeleteIconAlso = u"Do you want to delete icon '%1' also?"_s;
const QString CantDelete = u"You can't delete %1\r\nReason: %2"_s;

// A file full of unrecognised lines (a binary file renamed autorun.inf) must not trap the
// user in hundreds of boxes: the first few are shown, the rest counted.
constexpr qsizetype ShownUnknownLines = 10;

// Icon paths wait for apply() only while they are this few and this short together: a file of
// ever new paths then costs a few more pictures tried, never memory in proportion to its size.
constexpr qsizetype PendingIconPaths = 1024;
constexpr qsizetype PendingIconCharacters = qsizetype(1024) * 1024;

// The values that the lines read since the fields were last brought up to date ask for.
// Reading line by line sets Run or TIcon on each key line and tries each icon's picture at
// once; the user sees the fields only when a message box shows and when the load ends. So the
// values wait here and apply() sets them right before each box and at the end, as they would
// stand then: the latest Run and TIcon, and the picture of the latest icon path that loads
// (when none does, the preview keeps what it showed). A picture is decoded once per box, not
// once per line.
class PendingValues
{
public:
    PendingValues(Fields &fields, host::Host &system)
        : fields(fields)
        , system(system)
    { }

    void setRun(const QString &text) { run = text; }

    void setIcon(const QString &path)
    {
        const auto known = icons.find(path);
        if (known != icons.end()) {
            *known = ++iconLines;
        } else {
            icons.insert(path, ++iconLines);
            iconCharacters += path.size();
        }
        if (icons.size() >= PendingIconPaths || iconCharacters >= PendingIconCharacters)
            apply();
    }

    void apply()
    {
        if (run)
            fields.setRun(*std::exchange(run, std::nullopt));
        if (icons.isEmpty())
            return;
        QList<std::pair<qsizetype, QString>> latestFirst;
        for (auto icon = icons.cbegin(); icon != icons.cend(); ++icon)
            latestFirst.append({icon.value(), icon.key()});
        std::sort(latestFirst.begin(), latestFirst.end(), std::greater<>());
        icons.clear();
        iconCharacters = 0;

        fields.setIcon(latestFirst.front().second);
        for (const auto &[line, path] : latestFirst) {
            try {
                fields.setPreview(system.loadPicture(path));
                return;
            } catch (const host::Failure &) { } // an earlier path's picture, then
        }
    }

private:
    Fields &fields;
    host::Host &system;
    std::optional<QString> run;
    // Each icon path read since the last apply(), with the number of its latest icon line.
    QHash<QString, qsizetype> icons;
    qsizetype iconLines = 0;
    qsizetype iconCharacters = 0;
};

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

void Editor::LoadDrive()
{
    host::Host::Operation operation(system);
    // The previous drive's values go before anything is read, so a failed load leaves none.
    const QString drive = fields.drive();
    fields.setIcon({});
    fields.setPreview({});
    fields.setRun({});
    fields.setCopyIcon(0);
    fields.setCopyIconCaption(CopyIconCaption(fields.copyIconTag(), drive));
    // Any failure from here leaves for the failure path; reading itself skips failed steps.
    try {
        fields.setTitle(WindowTitle(drive));
        const std::unique_ptr<host::TextReader> file = system.openForReading(AutorunPath(drive));
        readAutorun(*file);
    } catch (const host::Failure &) {
        // "No autorun.inf in use"; a missing or unreadable file is no news worth a message.
        fields.setEnabledAll(0);
        ShowEnabledAll(fields);
        return;
    }
    fields.setEnabledAll(1);
    ShowEnabledAll(fields);
}

void Editor::readAutorun(host::TextReader &file)
{
    const QString drive = fields.drive();
    PendingValues pending(fields, system);
    qsizetype unknownLines = 0;
    host::skipOnFailureWhileAnswering([&] {
        QString text;
        while (file.readLine(text)) {
            const AutorunLine line = ReadAutorunLine(text, drive);
            switch (line.kind) {
            case AutorunLine::Ignored:
            case AutorunLine::Header:
                break;
            case AutorunLine::Icon:
                pending.setIcon(line.value);
                break;
            case AutorunLine::Program:
                pending.setRun(line.value);
                break;
            case AutorunLine::Unknown:
                if (++unknownLines <= ShownUnknownLines) {
                    pending.apply();
                    system.information(
                        UnknownLine.arg(line.cut ? line.value + CutMark : line.value));
                }
                break;
            }
        }
    });
    pending.apply();
    if (unknownLines > ShownUnknownLines)
        system.information(MoreUnknownLines.arg(unknownLines - ShownUnknownLines));
}

void Editor::SyncFields()
{
    const QString icon = fields.icon();
    if (!icon.isEmpty()) {
        if (qAbs(fields.enabledIcon()) != 1)
            fields.setEnabledIcon(1);
    } else if (fields.enabledIcon() != 0) {
        fields.setEnabledIcon(0);
    }

    if (!fields.run().isEmpty()) {
        if (qAbs(fields.enabledRun()) != 1)
            fields.setEnabledRun(1);
    } else if (fields.enabledRun() != 0) {
        fields.setEnabledRun(0);
    }

    // The copy box is offered only for an icon that is not already the drive's own.
    if (IsRootAutorunIcon(icon, fields.drive())) {
        if (fields.copyIcon() != 0)
            fields.setCopyIcon(0);
        if (fields.copyIconEnabled())
            fields.setCopyIconEnabled(false);
    } else if (!fields.copyIconEnabled()) {
        fields.setCopyIconEnabled(true);
    }
}

void Editor::Commit()
{
    if (fields.enabledAll() != 0)
        SaveAutorun();
    else
        RemoveAutorun();
}

void Editor::SaveAutorun()
{
    host::Host::Operation operation(system);
    const QString drive = fields.drive();
    const QString chosenIcon = fields.icon();
    // Any failure leaves for the failure path: one message, no reload.
    try {
        // A value is one line: a line break in it would write lines of its own.
        if (holdsLineBreak(fields.run()) || holdsLineBreak(fields.icon()))
            throw host::Failure(QString::fromLatin1(host::LineBreakInPath));
        // The run value is worked out before the copy, the icon value after it.
        const QString runValue = writtenValue(fields.run());
        std::unique_ptr<host::PendingFile> iconCopy;
        if (fields.copyIcon() != 0) {
            const QString source = fields.icon();
            fields.setIcon(AutorunIconName(drive));
            iconCopy = system.copyFile(typedPath(source), DriveRoot(drive) + u'\\' + fields.icon());
        }
        const QString iconValue = writtenValue(fields.icon());
        const std::unique_ptr<host::TextWriter> file = system.openForWriting(AutorunPath(drive));
        const QStringList lines = AutorunLines(
            fields.enabledRun() != 0, runValue, fields.enabledIcon() != 0, iconValue);
        for (const QString &line : lines)
            file->writeLine(line);
        file->close();
        // Both new files are complete: only now do they replace the old ones.
        if (iconCopy)
            iconCopy->commit();
        file->commit();
    } catch (const host::Failure &failure) {
        giveIconBack(chosenIcon);
        system.information(CantSave.arg(drive, failure.description()));
        return;
    }
    LoadDrive();
}

void Editor::giveIconBack(const QString &chosenIcon)
{
    if (fields.icon() == chosenIcon)
        return;
    fields.setIcon(chosenIcon);
    host::skipOnFailure([&] { fields.setPreview(system.loadPicture(typedPath(chosenIcon))); });
}

void Editor::RemoveAutorun()
{
    host::Host::Operation operation(system);
    const QString drive = fields.drive();
    if (!system.question(ReallyDeleteAutorun.arg(DriveRoot(drive).toUpper()), RemovingCaption))
        return;
    // Any failure leaves for the failure path, which goes on silently.
    bool failed = false;
    try {
        // Opening and closing it again tells whether there is an autorun.inf to delete.
        system.openForReading(AutorunPath(drive)).reset();
        system.deleteFile(AutorunPath(drive));
    } catch (const host::Failure &) {
        failed = true; // silently on to the icon
    }
    offerIconDeletion(failed);
}

void Editor::offerIconDeletion(bool afterFailure)
{
    const QString icon = fields.icon();
    const QString file = rootAutorunIconFile(icon);
    if (file.isEmpty())
        return;
    if (!system.question(DeleteIconAlso.arg(icon), RemovingCaption))
        return;
    try {
        system.deleteFile(file);
    } catch (const host::Failure &failure) {
        if (!afterFailure) {
            offerIconDeletion(true); // the failure path asks once more
            return;
        }
        system.information(CantDelete.arg(icon, failure.description()));
    }
}

QString Editor::rootAutorunIconFile(const QString &icon)
{
    const QString drive = fields.drive();
    if (!IsRootAutorunIcon(icon, drive))
        return {};
    QString file;
    host::skipOnFailure([&] { file = system.resolvedPath(typedPath(icon)); });
    return IsRootAutorunIcon(file, drive) ? file : QString();
}

QString Editor::writtenValue(const QString &text) const
{
    return StripSameDrive(system.fromNativePath(text), fields.drive());
}

QString Editor::typedPath(const QString &text) const
{
    if (text.isEmpty())
        return text;
    return system.drivePath(text, DriveRoot(fields.drive()));
}

} // namespace editor
