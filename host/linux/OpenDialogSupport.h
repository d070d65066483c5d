#pragma once

#include <QString>

namespace host {

// What keeps a file from being chosen where the Open dialog refuses read-only files.
enum class Protection {
    None,
    ReadOnlyFile, // the file itself is marked read-only
    WriteProtectedFolder, // its folder, or the whole medium, cannot be written
};

// The protection of the file at a platform path, by its marks rather than by the caller's
// rights, which for an administrator would overrule every mark.
Protection protectionOf(const QString &path);

} // namespace host
