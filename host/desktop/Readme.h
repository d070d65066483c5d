#pragma once

#include <QString>

namespace host {

// readme.txt for the program in `programFolder`: where the install puts it, in the program's
// documentation folder; else beside the program, where a build tree makes it from the source
// tree's text. Empty where neither is there.
QString readmeFile(const QString &programFolder);

} // namespace host
