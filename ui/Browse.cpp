#include "ui/Browse.h"

#include "editor/FieldPaths.h"
#include "editor/Rules.h"
#include "host/desktop/OpenFlags.h"

namespace ui {

namespace {

constexpr char RunTitle[] = "Select program to be launched";
constexpr char RunFilter[] = "Executable (*.exe)|*.exe|All files (*.*)|*.*";
constexpr char IconTitle[] = "Selecting an icon";
constexpr char IconFilter[] = "Icon (*.ico)|*.ico|All files (*.*)|*.*";

// Only existing files, no read-only box, no read-only file, long names, links as themselves.
constexpr quint32 BrowseFlags = host::OFN_FILEMUSTEXIST | host::OFN_HIDEREADONLY
    | host::OFN_NOREADONLYRETURN | host::OFN_LONGNAMES | host::OFN_NODEREFERENCELINKS;
static_assert(BrowseFlags == 3182596);

// Shows the Open dialog over `fileName`: the file chosen, or on cancel `fileName` as it was.
QString browse(host::Host &system, const char *title, const char *filter, const QString &fileName,
    const QString &drive)
{
    host::OpenDialog dialog;
    dialog.title = QString::fromLatin1(title);
    dialog.filter = QString::fromLatin1(filter);
    dialog.flags = BrowseFlags;
    dialog.fileName = fileName;
    dialog.drive = drive;
    host::skipOnFailure([&] { system.showOpen(dialog); });
    return dialog.fileName;
}

} // namespace

void BrowseForRun(editor::Fields &fields, host::Host &system)
{
    const QString chosen
        = browse(system, RunTitle, RunFilter, fields.run(), editor::DriveRoot(fields.drive()));
    if (chosen == fields.run())
        return;
    fields.setRun(chosen);
    fields.setRunTyped(true);
}

void BrowseForIcon(editor::Fields &fields, host::Host &system)
{
    const QString chosen
        = browse(system, IconTitle, IconFilter, fields.icon(), editor::DriveRoot(fields.drive()));
    if (chosen != fields.icon()) {
        fields.setIcon(chosen);
        fields.setIconTyped(true);
    }
    // Even after a cancel: an icon path typed since the last load now shows, an empty one
    // clears the preview, and a file that is no picture leaves the preview as it was.
    host::skipOnFailure([&] {
        fields.setPreview(system.loadPicture(
            editor::FieldFile(system, fields.drive(), fields.icon(), fields.iconTyped())));
    });
}

} // namespace ui
