#pragma once

#include "editor/Fields.h"
#include "host/Host.h"

namespace editor {

// The operations that load, keep consistent, save and remove a drive's autorun.inf. They
// keep nothing between events: every value lives in the fields.
class Editor
{
public:
    Editor(Fields &fields, host::Host &system)
        : fields(fields)
        , system(system)
    { }

    // Fills the fields from the selected drive's autorun.inf, or shows that it has none.
    void LoadDrive();
    // The consistency tick: flags and copy box follow the texts; changes only what differs.
    void SyncFields();
    // OK: saves when the file is enabled, else removes it.
    void Commit();
    void SaveAutorun();
    void RemoveAutorun();

private:
    // LoadDrive's reading of the open autorun.inf; a failing step is skipped.
    void readAutorun(host::TextReader &file);
    // A failed save shows the icon the user chose again, not the copy's name.
    void giveIconBack(const QString &chosenIcon);
    // RemoveAutorun's icon question, asked once more when a deletion fails on the normal path;
    // each time after a lookup of its own.
    void offerIconDeletion(bool afterFailure);
    // The entry `icon` names when it is the drive's own autorun icon both as written and as
    // found on the drive ("c:\autorun\..\DCIM\x.jpg" is not, nor "c:\autorun\x.ico" where
    // autorun links to DCIM); a missing one still is. None where no folder of the drive holds
    // it, as when the drive's medium has gone.
    std::unique_ptr<host::HeldFile> rootAutorunIconFile(const QString &icon);
    // How a field's text is written to autorun.inf: StripSameDrive of the text as typed, a
    // platform path typed by hand ("/media/x/a.exe") in drive form first.
    QString writtenValue(const QString &text) const;
    // The drive-form path a text from the fields names, for the host; one without a drive
    // lies on the selected drive. An empty text names no file and stays empty.
    QString typedPath(const QString &text) const;

    Fields &fields;
    host::Host &system;
};

} // namespace editor
