#include "host/Failure.h"

namespace host {

// The Linux side speaks with the C library's words, also where no call gave them.
Failure Failure::noSuchFile()
{
    return Failure(QString::fromLatin1(NoSuchFile));
}

} // namespace host
