/*
 * Backs the program's host interface with the real desktop. The drive list is the shared state:
 * its drives are handed to the inherited file services at construction and again on each change,
 * while the drive queries read the list directly. Message boxes, the Open dialog, the readme and
 * the beep go to Qt or to the desktop helpers.
 */
#include "host/QtHost.h"

#include "host/desktop/MessageBox.h"
#include "host/desktop/OpenDialogBox.h"
#include "host/desktop/Readme.h"
#include "host/desktop/Twips.h"
#include "host/drives/WorkingFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScreen>
#include <QUrl>

namespace host {

namespace {

constexpr char ApplicationTitle[] = "Tarnwick";

} // namespace

// The start drive is read in the initializer list because the body then moves the working folder,
// after which current() could no longer tell where the program started.
QtHost::QtHost()
    : startDrive(driveList.current())
{
    moveWorkingFolderOffMedia();
    setDrives(driveList.drives());
    connect(&driveList, &DriveList::changed, this, [this] { setDrives(driveList.drives()); });
}

void QtHost::information(const QString &message)
{
    MessageBox box(
        MessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), message, MessageBox::Ok);
    box.exec();
}

bool QtHost::question(const QString &message, const QString &caption)
{
    MessageBox box(MessageBox::Question, caption, message, MessageBox::Yes | MessageBox::No);
    box.setDefaultButton(MessageBox::Yes);
    // Any result other than Yes counts as a refusal.
    return box.exec() == MessageBox::Yes;
}

QStringList QtHost::driveEntries() const
{
    QStringList entries;
    for (const Drive &drive : driveList.drives())
        entries << DriveEntry(drive);
    return entries;
}

// The drive the program was started in stays the current one while its medium is listed,
// as if the working folder had stayed there.
QString QtHost::currentDrive() const
{
    for (const Drive &drive : driveList.drives()) {
        // The letter alone is not enough: another medium under the same letter falls through to
        // the list's own current drive.
        if (drive.letter == startDrive.letter && sameMedium(drive, startDrive))
            return DriveEntry(drive);
    }
    return DriveEntry(driveList.current());
}

void QtHost::showOpen(OpenDialog &dialog)
{
    showOpenDialog(dialog, drivePaths(),
        [this](const QString &drivePath, const std::function<QString(const DrivePaths &)> &look) {
            return lookAt(drivePath, look);
        });
}

void QtHost::openReadme()
{
    const QString file = readmeFile(QCoreApplication::applicationDirPath());
    // An empty path short-circuits to the beep, so no URL is opened.
    if (file.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        beep();
}

void QtHost::beep()
{
    QApplication::beep();
}

QSize QtHost::screenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the result is an invalid QSize, -1 by -1, not zero.
    return screen ? screen->size() * TwipsPerPixel : QSize();
}

} // namespace host
