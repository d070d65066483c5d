#pragma once

#include "host/Host.h"

namespace ui {

// The program over `system`, in a running QApplication: the main window, until it is closed,
// which ends the program at once, even while a call on a medium has not returned. Gives the
// exit code.
int runProgram(host::Host &system);

} // namespace ui
