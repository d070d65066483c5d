#include "host/QtHost.h"
#include "host/desktop/ProcessSettings.h"
#include "ui/Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    host::applyProcessSettings();
    host::QtHost host;
    return ui::runProgram(host);
}
