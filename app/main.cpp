#include "host/QtHost.h"
#include "ui/ApplicationIcon.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ui::applicationIcon());

    host::QtHost host;
    ui::MainWindow window(host);
    // Closing the window, by its close box, Quit or Esc, ends the program at once.
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    window.start();
    return app.exec();
}
