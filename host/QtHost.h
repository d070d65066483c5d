#pragma once

#include "host/drives/DriveList.h"
#include "host/files/DriveFilesHost.h"

namespace host {

// The real host: the system's drives, fed to the file services as they come and go, Qt's
// message boxes and Open dialog, the screen. Once made, it has moved the working folder off
// the media.
class QtHost : public DriveFilesHost
{
    Q_OBJECT

public:
    QtHost();

    void information(const QString &message) override;
    bool question(const QString &message, const QString &caption) override;
    QStringList driveEntries() const override;
    QString currentDrive() const override;
    void showOpen(OpenDialog &dialog) override;
    void openReadme() override;
    void beep() override;
    QSize screenSize() const override;

private:
    DriveList driveList;
    // The drive that held the working folder at start, before the folder moved off the media.
    Drive startDrive;
};

} // namespace host
