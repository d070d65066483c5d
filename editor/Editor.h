#pragma once

#include "editor/Fields.h"
#include "host/Host.h"

namespace editor {

// The operations that load, keep consistent, save and remove a drive's autorun.inf. They
// keep nothing between events: every value lives in the fields.
class Editor
{
public:
    Editor(Fields &fields, host::Host &host)
        : fields(fields)
        , host(host)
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
    // RemoveAutorun's icon question, asked once more when a deletion fails on the normal path.
    void offerIconDeletion(bool afterFailure);
    // The drive-form path a text from the fields names; one without a drive lies on the
    // selected drive. An empty text names no file and stays empty.
    QString typedPath(const QString &text) const;

    Fields &fields;
    host::Host &host;
};

} // namespace editor
