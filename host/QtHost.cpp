#include "host/QtHost.h"

#include "host/OpenDialogBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace host {

namespace {

constexpr char ApplicationTitle[] = "Tarnwick";
// A device-independent pixel is 1/96 inch, a twip 1/1440.
constexpr int TwipsPerPixel = 15;

} // namespace

QtHost::QtHost()
{
    paths.setDrives(driveList.drives());
    connect(&driveList, &DriveList::changed, this, [this] {
        paths.setDrives(driveList.drives());
        Q_EMIT drivesChanged();
    });
}

void QtHost::information(const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtHost::question(const QString &message, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, message, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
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
    showOpenDialog(dialog, paths);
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
