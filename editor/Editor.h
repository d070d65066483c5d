#pragma once

#include "editor/AutorunRewrite.h"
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
    // LoadDrive's record of what it left in Run and TIcon, on either path.
    void keepLoadedValues();
    // SaveAutorun's new autorun.inf, into `file` (opened here): the file it replaces streamed
    // through AutorunRewrite, and read again from the start where the new file starts over.
    void writeAutorun(std::unique_ptr<host::TextWriter> &file, const AutorunChanges &changes);
    // The autorun.inf that a save replaces, open for reading; none when there is no such file.
    // A file that is there but cannot be read fails the save, since replacing it would drop
    // lines the user never saw.
    std::unique_ptr<host::TextReader> replacedFile(const QString &path);
    // A failed save shows the icon the user chose again, not the copy's name; the preview
    // stays as it was.
    void giveIconBack(const QString &chosenIcon, bool typed);
    // RemoveAutorun's icon question, asked once more when a deletion fails on the normal path;
    // each time after a lookup of its own.
    void offerIconDeletion(bool afterFailure);
    // The entry `icon` names when it is the drive's own autorun icon both as written and as
    // found on the drive ("c:\autorun\..\DCIM\x.jpg" is not, nor "c:\autorun\x.ico" where
    // autorun links to DCIM); a missing one still is. None where no folder of the drive holds
    // it, as when the drive's medium has gone.
    std::unique_ptr<host::FoundEntry> rootAutorunIconFile(const QString &icon);
    // How a field's text is written to autorun.inf: StripSameDrive of the path it stands for
    // (FieldPath), so a typed platform path that names a file on a drive goes in drive form.
    QString writtenValue(const QString &text, bool typed) const;

    Fields &fields;
    host::Host &system;
};

} // namespace editor
