// The yardsticks for start-up time: a Qt window of the main window's size that shows nothing,
// or, given "label", one line of text, which makes Qt set up its fonts as any window with text
// must. It ticks every 100 ms like the main window's Checker, so idle figures compare like
// with like.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(393, 137);
    if (QApplication::arguments().contains(QStringLiteral("label")))
        new QLabel(QStringLiteral("Tarnwick"), &window);
    window.show();
    QTimer ticks;
    ticks.start(100);
    return app.exec();
}
