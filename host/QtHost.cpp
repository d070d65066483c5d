#include "host/QtHost.h"

#include "host/OpenDialogBox.h"
#include "host/Twips.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>

namespace host {

namespace {

constexpr char ApplicationTitle[] = "Tarnwick";
// Longer runs without a blank may be broken anywhere, between any two characters.
constexpr qsizetype LongestUnbrokenRun = 40;
constexpr QChar ZeroWidthSpace = u'\u200B';

// A message box wraps its text at blanks only, and cuts off a run without one that is wider
// than the box can grow, such as a line of a binary file quoted in a message. A zero-width
// space between the characters of such a run lets it wrap anywhere, and shows nothing.
QString wrappable(const QString &message)
{
    QString text;
    text.reserve(message.size());
    for (qsizetype pos = 0; pos < message.size();) {
        if (message.at(pos).isSpace()) {
            text += message.at(pos++);
            continue;
        }
        qsizetype end = pos;
        while (end < message.size() && !message.at(end).isSpace())
            ++end;
        const QStringView run = QStringView(message).sliced(pos, end - pos);
        pos = end;
        if (run.size() <= LongestUnbrokenRun) {
            text += run;
            continue;
        }
        // Between characters as the user sees them, never inside a surrogate pair or
        // before a combining mark.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
        qsizetype from = 0;
        for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
            if (from > 0)
                text += ZeroWidthSpace;
            text += run.sliced(from, to - from);
            from = to;
        }
    }
    return text;
}

} // namespace

QtHost::QtHost()
{
    setDrives(driveList.drives());
    connect(&driveList, &DriveList::changed, this, [this] { setDrives(driveList.drives()); });
}

void QtHost::information(const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), wrappable(message),
        QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtHost::question(const QString &message, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, wrappable(message),
        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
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
    showOpenDialog(dialog, drivePaths());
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
