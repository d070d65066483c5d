#pragma once

#include "host/drives/Drive.h"
#include "host/drives/linux/MountTable.h"

#include <QList>
#include <QMap>

namespace host {

// Gives the drive volumes letters that hold for the whole run: "/" is c:; the others take d:
// to z:, at first in the byte order of their mount points. A volume that appears later takes
// the lowest free letter, unless it comes back (same medium or same label) while its old
// letter is free. Volumes past z: are not listed until a letter frees up.
class DriveLetters
{
public:
    // The drives for the volumes mounted now, in letter order.
    QList<Drive> update(const QList<Volume> &volumes);

private:
    struct Holder
    {
        Volume volume; // the one that held the letter last
        bool present = false;
    };

    // Each pass gives letters to some of the volumes still waiting and takes those out.
    void keepLetters(QList<Volume> &waiting);
    void giveRootItsLetter(QList<Volume> &waiting);
    void giveBackOldLetters(QList<Volume> &waiting);
    void giveFreeLetters(QList<Volume> &waiting);

    void take(QChar letter, const Volume &volume);

    // Every letter given out so far.
    QMap<QChar, Holder> holders;
};

} // namespace host
