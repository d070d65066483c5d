#pragma once

namespace host {

// At each entry of the platform seam: debug and sanitizer builds end the program where a call
// on a medium is made anywhere but on a medium's worker (MediumWorker), the only place one is
// made: never on the window's thread, which would stop painting while the medium waits.
void expectMediumWorker();

} // namespace host
