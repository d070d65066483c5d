#include "host/FileServices.h"

#include "host/FileOps.h"
#include "host/Pictures.h"
#include "host/TextFiles.h"

namespace host {

std::unique_ptr<TextReader> FileServices::openForReading(const QString &path)
{
    return openTextReader(paths.existing(path));
}

std::unique_ptr<TextWriter> FileServices::openForWriting(const QString &path)
{
    return openTextWriter(paths.forWriting(path));
}

void FileServices::copyFile(const QString &source, const QString &destination)
{
    host::copyFile(paths.existing(source), paths.forWriting(destination));
}

void FileServices::deleteFile(const QString &path)
{
    host::deleteFile(paths.forWriting(path));
}

QString FileServices::drivePath(const QString &text, const QString &drive) const
{
    return paths.drivePath(text, drive);
}

QImage FileServices::loadPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    return loadPictureFile(paths.existing(path));
}

} // namespace host
