#include "host/ProcessSettings.h"

#include <QImageReader>
#include <QSettings>

namespace host {

namespace {

// Far above a 256 x 256 icon's 256 KiB, far below what a crafted header can claim.
constexpr int PictureAllocationLimitMiB = 16;
// A path below a file, so no folder can ever be made there and nothing is read or written.
constexpr char Nowhere[] = "/dev/null";

void keepToolkitSettingsAway()
{
    const QString nowhere = QString::fromLatin1(Nowhere);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace

void applyProcessSettings()
{
    QImageReader::setAllocationLimit(PictureAllocationLimitMiB);
    keepToolkitSettingsAway();
}

} // namespace host
