#include "host/QtHost.h"
#include "host/desktop/ProcessSettings.h"
#include "host/drives/DriveList.h"
#include "ui/Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Read while Qt connects to the display.
    host::DriveList::Ahead drives;
    QApplication app(argc, argv);
    host::applyProcessSettings();
    host::QtHost host(std::move(drives));
    return ui::runProgram(host);
}
