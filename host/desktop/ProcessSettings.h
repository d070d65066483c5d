#pragma once

namespace host {

// Settings that hold for the whole run, made once at start before any window is built: a
// limit on what reading one picture may allocate, and the toolkit's own settings (where its
// file dialog would keep a history) kept from being read or written, as the program leaves
// no trace outside the drives it edits.
void applyProcessSettings();

// The toolkit's settings kept from being read or written, as far as the platform's own Open
// dialog needs it. Each platform implements it in its own folder, in a ProcessSettings.cpp.
void keepToolkitSettingsAway();

} // namespace host
