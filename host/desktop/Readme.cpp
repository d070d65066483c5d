#include "host/desktop/Readme.h"

#include <QDir>
#include <QFileInfo>

namespace host {

namespace {

constexpr char ReadmeName[] = "readme.txt";
// The documentation folder as the install lays it out, from the program's folder
// (cmake/Install.cmake).
constexpr char DocsFromProgram[] = TARNWICK_DOCS_FROM_PROGRAM;

} // namespace

QString readmeFile(const QString &programFolder)
{
    const QDir folder(programFolder);
    QString installed = QDir::cleanPath(folder.filePath(
        QString::fromUtf8(DocsFromProgram) + QLatin1Char('/') + QLatin1String(ReadmeName)));
    if (QFileInfo(installed).isFile())
        return installed;
    QString built = folder.filePath(QLatin1String(ReadmeName));
    if (QFileInfo(built).isFile())
        return built;
    return {};
}

} // namespace host
