#include "host/drives/WorkingFolder.h"

#include <QDir>

namespace host {

// A medium is mounted below "/", never on it, and every process may enter it.
void moveWorkingFolderOffMedia()
{
    QDir::setCurrent(QStringLiteral("/"));
}

} // namespace host
