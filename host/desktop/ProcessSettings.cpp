#include "host/desktop/ProcessSettings.h"

#include <QImageReader>

namespace host {

namespace {

// Far above a 256 x 256 icon's 256 KiB, far below what a crafted header can claim.
constexpr int PictureAllocationLimitMiB = 16;

} // namespace

void applyProcessSettings()
{
    QImageReader::setAllocationLimit(PictureAllocationLimitMiB);
    keepToolkitSettingsAway();
}

} // namespace host
