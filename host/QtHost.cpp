#include "host/QtHost.h"

#include "host/desktop/MessageBox.h"
#include "host/desktop/OpenDialogBox.h"
#include "host/desktop/Twips.h"

#include <QApplication>
#include <QScreen>

namespace host {

namespace {

constexpr char ApplicationTitle[] = "Tarnwick";

} // namespace

QtHost::QtHost()
{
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
    return box.exec() == MessageBox::Yes;
}

QStringList QtHost::driveEntries() const
{
    QStringList entries;
    for (const Drive &drive : driveList.drives())
        entries << DriveEntry(drive);
    return entries;
}

QString QtHost::currentDrive() const
{
    return DriveEntry(driveList.current());
}

void QtHost::showOpen(OpenDialog &dialog)
{
    showOpenDialog(dialog, drivePaths(),
        [this](const QString &drivePath, const std::function<QString(const DrivePaths &)> &look) {
            return lookAt(drivePath, look);
        });
}

void QtHost::beep()
{
    QApplication::beep();
}

QSize QtHost::screenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() * TwipsPerPixel : QSize();
}

} // namespace host
