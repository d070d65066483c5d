#pragma once

#include "host/Host.h"

#include <QString>

namespace editor {

// What a path in Run or TIcon names. A platform path the user typed, or the Open dialog put
// in, since the last load ("/media/stick/x.exe", "~/x.ico") stands for the drive-form path it
// names when it leads to something on a listed drive («d:\x.exe»); every other text stands for
// itself, a stored "/autorun/setup.exe" too, which Windows reads on the medium.

// The path `text` stands for, before the drive is completed: what StripSameDrive writes.
QString FieldPath(host::Host &system, const QString &text, bool typed);

// The drive-form path of the file `text` names, for the host (a copy's source, a preview): a
// path without a drive lies on `driveEntry`'s drive. An empty text names no file and stays
// empty.
QString FieldFile(host::Host &system, const QString &driveEntry, const QString &text, bool typed);

} // namespace editor
