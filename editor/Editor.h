#pragma once

#include "editor/Fields.h"
#include "host/Host.h"

namespace editor {

// The operations that load, keep consistent, save and remove a drive's autorun.inf. They
// keep nothing between events: every value lives in the fields.
class Editor
{
public:
    Editor(Fields &fields, host::Host &host) : fields(fields), host(host) { }

    // Fills the fields from the selected drive's autorun.inf, or shows that it has none.
    void LoadDrive();
    // The consistency tick: flags and copy box follow the texts; changes only what differs.
    void SyncFields();
    // OK: saves when the file is enabled, else removes it.
    void Commit();
    void SaveAutorun();
    void RemoveAutorun();

private:
    Fields &fields;
    host::Host &host;
};

} // namespace editor
