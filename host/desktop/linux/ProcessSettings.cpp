#include "host/desktop/ProcessSettings.h"

#include <QSettings>

namespace host {

namespace {

// A path below a file, so no folder can ever be made there and nothing is read or written.
constexpr char Nowhere[] = "/dev/null";

} // namespace

// Qt's own Open dialog keeps its history in the toolkit's settings.
void keepToolkitSettingsAway()
{
    const QString nowhere = QString::fromLatin1(Nowhere);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace host
