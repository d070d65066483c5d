// The yardstick for start-up time, idle CPU and memory: the program Tarnwick is, less
// Tarnwick's own work. The same kind of window as the main window (a dialog of a fixed size
// with a title and a close box, centred, at the same font), with the same kinds and number of
// controls, showing text as the main window does, and a timer ticking every 100 ms like its
// Checker; but no drives, files, icon or logic behind them. On Windows it carries the same
// resources: manifest, icon and version information.
//
// The kind of window matters: Qt places a top-level Qt::Window (which a dialog is not) only
// after it has asked Direct3D 9 for the graphics adapter, once per process. Under Wine that
// sets up Direct3D, an OpenGL context included, and costs a plain window some 250 ms that the
// main window never pays.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog window(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint);
    QFont font = window.font();
    font.setPointSize(8);
    font.setStyleStrategy(QFont::PreferAntialias);
    window.setFont(font);
    window.setFixedSize(393, 137);

    auto *drives = new QComboBox(&window);
    drives->setGeometry(24, 8, 169, 21);
    drives->addItem(QStringLiteral("c:"));
    (new QLabel(QStringLiteral("No autorun.inf in use"), &window))->setGeometry(8, 32, 185, 17);

    auto *icon = new QGroupBox(QStringLiteral("Icon:"), &window);
    icon->setGeometry(200, 8, 185, 89);
    (new QLabel(icon))->setGeometry(8, 16, 32, 32);
    (new QPushButton(QStringLiteral("..."), icon))->setGeometry(48, 16, 25, 17);
    (new QLabel(QStringLiteral("Disabled"), icon))->setGeometry(80, 16, 97, 17);
    (new QCheckBox(icon))->hide();
    (new QLineEdit(icon))->setGeometry(48, 40, 129, 19);
    (new QCheckBox(QStringLiteral("Copy to drive c:"), icon))->setGeometry(8, 64, 169, 17);

    auto *run = new QGroupBox(QStringLiteral("Run:"), &window);
    run->setGeometry(8, 32, 185, 73);
    (new QLineEdit(run))->setGeometry(8, 16, 169, 19);
    (new QPushButton(QStringLiteral("..."), run))->setGeometry(8, 48, 25, 17);
    (new QLabel(QStringLiteral("Disabled"), run))->setGeometry(40, 48, 137, 17);
    (new QCheckBox(run))->hide();

    (new QPushButton(QStringLiteral("&About"), &window))->setGeometry(200, 104, 57, 25);
    (new QPushButton(QStringLiteral("&OK"), &window))->setGeometry(264, 104, 57, 25);
    (new QPushButton(QStringLiteral("&Quit"), &window))->setGeometry(328, 104, 57, 25);
    (new QCheckBox(QStringLiteral("Enable autorun.inf"), &window))->setGeometry(8, 112, 177, 17);

    // Centred as the main window is, once its native window knows its frame.
    window.winId();
    const QRect screen = window.screen()->geometry();
    window.move(screen.center() - window.frameGeometry().center() + window.pos());
    window.show();
    QTimer ticks;
    ticks.start(100);
    return app.exec();
}
