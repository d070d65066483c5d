#pragma once

#include "host/files/FileSeam.h"

#include <QByteArray>
#include <QImage>

namespace host {

// The picture a file holds, for a 32 x 32 preview: of an icon holding several images, the
// one best for that size. The file is read into memory whole, up to 64 MiB, and decoded from
// there. Throws Failure when the file is larger or no image reader accepts it; a crafted file
// cannot make decoding allocate more than the limit that applyProcessSettings() sets.
QImage loadPictureFrom(InputFile &file);

} // namespace host
