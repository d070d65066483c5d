#pragma once

#include <QImage>
#include <QString>

namespace host {

// The picture in the file at a platform path, for a 32 x 32 preview: of an icon holding
// several images, the one best for that size. Throws Failure when the file is missing or no
// image reader accepts it; crafted files cannot make it allocate more than a few MiB.
QImage loadPictureFile(const QString &path);

} // namespace host
