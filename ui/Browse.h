#pragma once

#include "editor/Fields.h"
#include "host/Host.h"

namespace ui {

// The "..." buttons: pick the program to launch, and the icon, through the Open dialog.
// A file chosen goes into its field as the dialog gives it, marked as typed; a cancel, or the
// very text the field holds, leaves the field as it was, typed or not. Every step is skipped
// when it fails; neither shows a message.
void BrowseForRun(editor::Fields &fields, host::Host &system);
void BrowseForIcon(editor::Fields &fields, host::Host &system);

} // namespace ui
