// The yardstick for start-up time: a Qt window of the main window's size that shows nothing.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(393, 137);
    window.show();
    return app.exec();
}
