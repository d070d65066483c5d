/*
 * Maps a field's text to a path: typed text is converted first, then a missing drive is filled in.
 */
#include "editor/FieldPaths.h"

#include "editor/Rules.h"

namespace editor {

QString FieldPath(host::Host &system, const QString &text, bool typed)
{
    return typed ? system.fromNativePath(text) : text;
}

QString FieldFile(host::Host &system, const QString &driveEntry, const QString &text, bool typed)
{
    if (text.isEmpty())
        return text;
    // Converting first lets a typed platform path keep the drive it leads to, instead of taking
    // driveEntry's.
    return system.drivePath(FieldPath(system, text, typed), DriveRoot(driveEntry));
}

} // namespace editor
