#include "editor/Editor.h"

#include "editor/DisplayRules.h"
#include "editor/FieldPaths.h"
#include "editor/Rules.h"

#include <algorithm>
#include <optional>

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

// The pictures of the last few icon paths a load tried. A file naming the same icons line after
// line (20 MiB of them within the loading figure's 150 ms) then decodes each once; a file of ever
// new paths only tries each, as it would without this. Remembering only the last path, a file
// that alternates two icons took over ten seconds; four leave room for a few more.
class RecentPictures
{
public:
    explicit RecentPictures(host::Host &system)
        : system(system)
    { }

    // The picture in the file at `path`; none where it cannot be loaded.
    std::optional<QImage> load(const QString &path)
    {
        const auto known = std::find_if(tried.cbegin(), tried.cend(),
            [&](const Tried &picture) { return picture.path == path; });
        if (known != tried.cend())
            return known->picture;
        if (tried.size() == Kept)
            tried.removeFirst();
        tried.append({path, std::nullopt});
        host::skipOnFailure([&] { tried.last().picture = system.loadPicture(path); });
        return tried.last().picture;
    }

private:
    static constexpr qsizetype Kept = 4;
    struct Tried
    {
        QString path;
        std::optional<QImage> picture;
    };

    host::Host &system;
    QList<Tried> tried;
};

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

void Editor::LoadDrive()
{
    const host::Host::Hold hold(system);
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
        fields.setEnabledAll(0);
        ShowEnabledAll(fields);
        keepLoadedValues();
        return;
    }
    fields.setEnabledAll(1);
    ShowEnabledAll(fields);
    keepLoadedValues();
}

void Editor::keepLoadedValues()
{
    fields.setLoadedRun(fields.run());
    fields.setLoadedIcon(fields.icon());
}

void Editor::readAutorun(host::TextReader &file)
{
    const QString drive = fields.drive();
    RecentPictures pictures(system);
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
                fields.setIcon(line.value);
                if (const std::optional<QImage> picture = pictures.load(line.value))
                    fields.setPreview(*picture);
                break;
            case AutorunLine::Program:
                fields.setRun(line.value);
                break;
            case AutorunLine::Unknown:
                // Not a box for each: the first ShownUnknownLines, a long line cut, then a count.
                if (++unknownLines <= ShownUnknownLines)
                    system.information(
                        UnknownLine.arg(line.cut ? line.value + CutMark : line.value));
                break;
            }
        }
    });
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
    if (fields.enabledAll() != 0) {
        // The flags that decide which lines are written follow the texts only on the next
        // tick, so an OK pressed within a tick of typing would save the fields as they were
        // before it: a program typed into an empty field would be lost. They are brought in
        // line first.
        SyncFields();
        SaveAutorun();
    } else {
        RemoveAutorun();
    }
}

void Editor::SaveAutorun()
{
    const host::Host::Hold hold(system);
    const QString drive = fields.drive();
    const QString chosenIcon = fields.icon();
    const bool chosenIconTyped = fields.iconTyped();
    // Any failure leaves for the failure path: one message, no reload.
    try {
        // A value is one line: a line break in it would write lines of its own.
        if (holdsLineBreak(fields.run()) || holdsLineBreak(fields.icon()))
            throw host::Failure(QString::fromLatin1(host::LineBreakInPath));
        // A save writes only what the user changed, where a plain rewrite would write every
        // value: lower-casing a stored value corrupts it ("Open=Setup.EXE /Lang=DE"), and
        // rewriting a platform section's value changes what another Windows starts. A value
        // whose field holds what the load left in it keeps its lines where they stand; a
        // changed one, TIcon too when the copy box replaced it, has all its lines replaced by
        // one after the header.
        AutorunChanges changes;
        changes.run = fields.run() != fields.loadedRun();
        // A value goes as stored; only a platform path typed since the load goes in drive form.
        const QString runValue
            = changes.run ? writtenValue(fields.run(), fields.runTyped()) : QString();
        std::unique_ptr<host::PendingReplacement> iconCopy;
        if (fields.copyIcon() != 0) {
            const QString source = FieldFile(system, drive, fields.icon(), fields.iconTyped());
            fields.setIcon(AutorunIconName(drive));
            iconCopy = system.copyFile(source, DriveRoot(drive) + u'\\' + fields.icon());
        }
        changes.icon = iconCopy || fields.icon() != fields.loadedIcon();
        const QString iconValue
            = changes.icon ? writtenValue(fields.icon(), fields.iconTyped()) : QString();
        changes.lines = ValueLines(changes.run && fields.enabledRun() != 0, runValue,
            changes.icon && fields.enabledIcon() != 0, iconValue);
        // Every other line of the file as it is now stays where it stands.
        std::unique_ptr<host::TextWriter> file;
        writeAutorun(file, changes);
        file->close();
        // Both new files are complete: only now do they replace the old ones, as one step.
        host::commitTogether({iconCopy.get(), file.get()});
    } catch (const host::Failure &failure) {
        // TIcon shows the user's icon again, not the copy's name; the preview never changed.
        giveIconBack(chosenIcon, chosenIconTyped);
        system.information(CantSave.arg(drive, failure.description()));
        return;
    }
    LoadDrive();
}

void Editor::writeAutorun(std::unique_ptr<host::TextWriter> &file, const AutorunChanges &changes)
{
    const QString path = AutorunPath(fields.drive());
    bool headerAtTop = false;
    // Each pass reads the replaced file from its first line. The writing starts over at most
    // twice: once when the writer must start over in UTF-16, once when the file has no header.
    for (;;) {
        std::unique_ptr<host::TextReader> replaced = replacedFile(path);
        if (!file)
            file = system.openForWriting(path);
        bool startedOver = false;
        AutorunRewrite rewrite(changes, headerAtTop,
            [&](const QString &line) { startedOver = startedOver || !file->writeLine(line); });
        QString line;
        // Once the writer has started over, the rest is read only to find the header.
        while (replaced && !(startedOver && rewrite.headerWritten()) && replaced->readLine(line))
            rewrite.take(line);
        const bool complete = rewrite.finish();
        if (complete && !startedOver)
            return;
        headerAtTop = headerAtTop || !rewrite.headerWritten();
        // A file that fits the code page but lacked a header starts over in a new file.
        if (!startedOver)
            file.reset();
    }
}

std::unique_ptr<host::TextReader> Editor::replacedFile(const QString &path)
{
    try {
        return system.openForReading(path);
    } catch (const host::Failure &failure) {
        if (host::isMissingFile(failure))
            return nullptr;
        throw;
    }
}

void Editor::giveIconBack(const QString &chosenIcon, bool typed)
{
    if (fields.icon() == chosenIcon)
        return;
    fields.setIcon(chosenIcon);
    fields.setIconTyped(typed);
}

void Editor::RemoveAutorun()
{
    const host::Host::Hold hold(system);
    const QString drive = fields.drive();
    if (!system.question(ReallyDeleteAutorun.arg(DriveRoot(drive).toUpper()), RemovingCaption))
        return;
    // Any failure leaves for the failure path, which goes on to the icon question. Unlike a
    // silent failure path, which would leave the user believing the file gone, it says why the
    // file is still there; only a missing one has nothing to tell.
    bool failed = false;
    try {
        // Only a file that opens is deleted: never a dangling link or one leading off the drive.
        system.openForReading(AutorunPath(drive)).reset();
        system.deleteFile(AutorunPath(drive));
    } catch (const host::Failure &failure) {
        failed = true;
        if (!host::isMissingFile(failure))
            system.information(CantDelete.arg(AutorunPath(drive), failure.description()));
    }
    offerIconDeletion(failed);
}

void Editor::offerIconDeletion(bool afterFailure)
{
    const QString icon = fields.icon();
    // Held from the question to the deletion: Yes deletes the entry the question was about.
    const std::unique_ptr<host::FoundEntry> file = rootAutorunIconFile(icon);
    if (!file)
        return;
    if (!system.question(DeleteIconAlso.arg(icon), RemovingCaption))
        return;
    try {
        file->remove();
    } catch (const host::Failure &failure) {
        if (!afterFailure) {
            offerIconDeletion(true);
            return;
        }
        system.information(CantDelete.arg(icon, failure.description()));
    }
}

std::unique_ptr<host::FoundEntry> Editor::rootAutorunIconFile(const QString &icon)
{
    const QString drive = fields.drive();
    if (!IsRootAutorunIcon(icon, drive))
        return nullptr;
    std::unique_ptr<host::FoundEntry> file;
    host::skipOnFailure(
        [&] { file = system.findFile(FieldFile(system, drive, icon, fields.iconTyped())); });
    // Judged on the entry found too: a path whose folders lead elsewhere is not the icon.
    if (!file || !IsRootAutorunIcon(file->drivePath(), drive))
        return nullptr;
    return file;
}

QString Editor::writtenValue(const QString &text, bool typed) const
{
    return StripSameDrive(FieldPath(system, text, typed), fields.drive());
}

} // namespace editor
