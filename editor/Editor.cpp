#include "editor/Editor.h"

#include "editor/DisplayRules.h"
#include "editor/Rules.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Distinct icon paths kept before they are applied, so that a file of ever new paths costs
// time, not memory in proportion to its size.
constexpr size_t PendingIconPaths = 1024;

// The values the lines read since the fields were last brought up to date ask for. Setting
// widgets and decoding a picture for every line would make a large file load slowly, so the
// fields take these values only right before a message box and at the end of the file: the
// user sees exactly what applying each line at once would show, and so applying them earlier
// changes nothing the user sees. Values are copied into storage kept from line to line, so
// reading allocates only for an icon path not seen before.
class PendingValues
{
public:
    PendingValues(Fields &fields, host::Host &host)
        : fields(fields)
        , host(host)
    { }

    void setRun(QStringView text)
    {
        run.setUnicode(text.data(), text.size());
        runRead = true;
    }

    void setIcon(QStringView path)
    {
        ++lastRead;
        if (const auto known = iconPaths.find(path); known != iconPaths.end()) {
            known->second = lastRead;
            return;
        }
        iconPaths.emplace(path.toString(), lastRead);
        if (iconPaths.size() >= PendingIconPaths)
            flush();
    }

    void flush()
    {
        if (std::exchange(runRead, false))
            fields.setRun(run);
        if (iconPaths.empty())
            return;
        std::vector<std::pair<qsizetype, QString>> latestFirst;
        latestFirst.reserve(iconPaths.size());
        for (const auto &[path, read] : iconPaths)
            latestFirst.emplace_back(read, path);
        iconPaths.clear();
        std::sort(latestFirst.begin(), latestFirst.end(),
            [](const auto &a, const auto &b) { return a.first > b.first; });
        fields.setIcon(latestFirst.front().second);
        // The preview shows the picture of the latest icon path that loads; when none does,
        // it keeps what it showed.
        for (const auto &[read, path] : latestFirst) {
            try {
                fields.setPreview(host.loadPicture(path));
                return;
            } catch (const host::Failure &) { }
        }
    }

private:
    // Paths are looked up as the views the reading rules give, so only a new path is copied.
    struct PathHash
    {
        using is_transparent = void;
        size_t operator()(QStringView path) const { return qHash(path, QHashSeed::globalSeed()); }
    };

    Fields &fields;
    host::Host &host;
    QString run;
    bool runRead = false;
    // Each icon path read, once, with when it was last read.
    std::unordered_map<QString, qsizetype, PathHash, std::equal_to<>> iconPaths;
    qsizetype lastRead = 0;
};

} // namespace

void Editor::LoadDrive()
{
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
        const std::unique_ptr<host::TextReader> file = host.openForReading(AutorunPath(drive));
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
    PendingValues pending(fields, host);
    qsizetype unknownLines = 0;
    QString text;
    host::skipOnFailure([&] {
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
                    pending.flush();
                    const QString shown = line.value.toString();
                    host.information(UnknownLine.arg(line.cut ? shown + CutMark : shown));
                }
                break;
            }
        }
    });
    pending.flush();
    if (unknownLines > ShownUnknownLines)
        host.information(MoreUnknownLines.arg(unknownLines - ShownUnknownLines));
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
    const QString drive = fields.drive();
    // Any failure leaves for the failure path: one message, no reload.
    try {
        // The run value is worked out before the copy, the icon value after it.
        const QString runValue = StripSameDrive(typedPath(fields.run()), drive);
        std::unique_ptr<host::PendingFile> iconCopy;
        if (fields.copyIcon() != 0) {
            const QString source = fields.icon();
            const QString copyName = AutorunIconName(drive);
            fields.setIcon(copyName);
            iconCopy = host.copyFile(typedPath(source), DriveRoot(drive) + u'\\' + copyName);
        }
        const QString iconValue = StripSameDrive(typedPath(fields.icon()), drive);
        const std::unique_ptr<host::TextWriter> file = host.openForWriting(AutorunPath(drive));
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
        host.information(CantSave.arg(drive, failure.description()));
        return;
    }
    LoadDrive();
}

void Editor::RemoveAutorun()
{
    const QString drive = fields.drive();
    if (!host.question(ReallyDeleteAutorun.arg(DriveRoot(drive).toUpper()), RemovingCaption))
        return;
    // Any failure leaves for the failure path, which goes on silently.
    bool failed = false;
    try {
        // Opening and closing it again tells whether there is an autorun.inf to delete.
        host.openForReading(AutorunPath(drive)).reset();
        host.deleteFile(AutorunPath(drive));
    } catch (const host::Failure &) {
        failed = true; // silently on to the icon
    }
    offerIconDeletion(failed);
}

void Editor::offerIconDeletion(bool afterFailure)
{
    const QString icon = fields.icon();
    if (!IsRootAutorunIcon(icon, fields.drive()))
        return;
    if (!host.question(DeleteIconAlso.arg(icon), RemovingCaption))
        return;
    try {
        host.deleteFile(typedPath(icon));
    } catch (const host::Failure &failure) {
        if (!afterFailure) {
            offerIconDeletion(true); // the failure path asks once more
            return;
        }
        host.information(CantDelete.arg(icon, failure.description()));
    }
}

QString Editor::typedPath(const QString &text) const
{
    if (text.isEmpty())
        return text;
    return host.drivePath(text, DriveRoot(fields.drive()));
}

} // namespace editor
