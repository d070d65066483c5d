#pragma once

#include <QString>

namespace host {

// File services at platform paths; each throws Failure.

// Replaces `destination` with a copy of `source` through a temporary file beside it: a
// failed copy leaves the old destination intact, a link at the destination is replaced, and
// a copy onto itself changes nothing.
void copyFile(const QString &source, const QString &destination);

// Fails when the file is missing.
void deleteFile(const QString &path);

} // namespace host
