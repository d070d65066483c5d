#include "host/ProcessSettings.h"
#include "host/QtHost.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    host::applyProcessSettings();
    host::QtHost host;
    ui::MainWindow window(host);
    // The window's own icon, shared rather than read from the resources a second time.
    QApplication::setWindowIcon(window.windowIcon());
    // Closing the window, by its close box, Quit or Esc, ends the program at once.
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    window.start();
    return app.exec();
}
