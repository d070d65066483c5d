#pragma once

#include "host/Drive.h"

#include <QList>
#include <QString>

namespace host {

// Maps drive-form paths ("e:\Icons\Disk.ico") to the platform's own paths and back, over a
// given set of drives. A mapped path never leaves its drive. Each platform implements it in
// its own folder.
class DrivePaths
{
public:
    void setDrives(QList<Drive> drives) { known = std::move(drives); }
    const QList<Drive> &drives() const { return known; }

    // See Host::drivePath.
    QString drivePath(const QString &text, const QString &drive) const;

    // The platform path of an existing file or folder; links that stay on the drive are
    // followed. Throws Failure ("No such file or directory") when there is none.
    QString existing(const QString &drivePath) const;

    // The platform path to write a file to: the folder must exist; the name is an existing
    // entry matching it case-insensitively where there is one, and a link there is not
    // followed (the writer replaces the link itself).
    QString forWriting(const QString &drivePath) const;

private:
    QList<Drive> known;
};

} // namespace host
