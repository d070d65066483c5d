#pragma once

#include "editor/Fields.h"

namespace editor {

// The display rules: each runs when its check box's value changes, and when an operation
// calls it directly.

// Every frame, from index 0 up, shows when EnabledAll is set; with both hidden, the
// "No autorun.inf in use" label beneath them shows.
void ShowEnabledAll(Fields &fields);
// ERun reads "Enabled" or "Disabled".
void ShowEnabledRun(Fields &fields);
// EIcon reads "Enabled" or "Disabled".
void ShowEnabledIcon(Fields &fields);

} // namespace editor
