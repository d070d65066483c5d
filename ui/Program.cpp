#include "ui/Program.h"

#include "editor/Rules.h"
#include "ui/MainWindow.h"

#include <QApplication>

namespace ui {

int runProgram(host::Host &system)
{
    // The first load's file is opened on its medium while the window is built.
    system.readAhead(editor::AutorunPath(system.currentDrive()));
    MainWindow window(system);
    // Closing the window, by its close box, Quit or Esc, ends the program at once.
    QObject::connect(&window, &QDialog::finished, qApp, &QApplication::quit);
    window.start();
    // Closed while its first load waited for a medium, before the event loop ran: the loop
    // would not know it had been told to end.
    if (window.isHidden())
        return 0;
    return QApplication::exec();
}

} // namespace ui
