#pragma once

#include "host/Drive.h"
#include "host/linux/MountTable.h"

#include <QList>

namespace host {

// Gives the drive volumes letters that hold for the whole run: "/" is c:; the others take d:
// to z:, at first in the byte order of their mount points. A volume that appears later takes
// the lowest free letter, unless it comes back (same device or same label) while its old
// letter is free. Volumes past z: are not listed until a letter frees up.
class DriveLetters
{
public:
    // The drives for the volumes mounted now, in letter order.
    QList<Drive> update(const QList<Volume> &volumes);

private:
    struct Holder
    {
        QChar letter;
        Volume volume;
        bool present = false;
    };
    // Every letter given out so far, with the volume that held it last.
    QList<Holder> holders;
};

} // namespace host
