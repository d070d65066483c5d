#include "host/desktop/ProcessSettings.h"

namespace host {

// Nothing to keep away: the Open dialog is the system's, and nothing else reads or writes
// Qt's settings.
void keepToolkitSettingsAway() { }

} // namespace host
