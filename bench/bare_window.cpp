// The yardstick for start-up time: a Qt window of the main window's size that shows nothing.
// It ticks every 100 ms like the main window's Checker, so idle figures compare like with like.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(393, 137);
    window.show();
    QTimer ticks;
    ticks.start(100);
    return app.exec();
}
