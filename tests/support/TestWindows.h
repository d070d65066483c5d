#pragma once

// The windows a GUI test meets: the modal ones the code under test opens, which the test
// answers as a user would, and the ones a test must not leave behind.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

namespace testwindows {

// Where in a test a helper was called, so that its failure points there: the caller's file and
// line when taken as a default argument, as std::source_location would give them (which not
// every compiler that builds or lints the tests has).
struct Where
{
    const char *file;
    int line;

    static constexpr Where current(const char *file = __builtin_FILE(), int line = __builtin_LINE())
    {
        return {file, line};
    }
};

// Runs `act` on the next modal window once it shows (a message box, a dialog in its exec()),
// then closes the window if `act` left it open, so a test never hangs in its event loop. A
// modal window already open when this is made is not the next one. The test fails when no
// modal window has shown by the time this goes out of scope; the failure points at `where`.
class NextModal
{
public:
    using Action = std::function<void(QWidget &window)>;

    explicit NextModal(Action act, Where where = Where::current())
        : act(std::move(act))
        , where(where)
        , alreadyOpen(QApplication::activeModalWidget())
    {
        QObject::connect(&poll, &QTimer::timeout, [this] { actOnceShown(); });
        poll.start(PollInterval);
    }

    ~NextModal()
    {
        if (!shown)
            QTest::qFail("no modal window showed", where.file, where.line);
    }

    NextModal(const NextModal &) = delete;
    NextModal &operator=(const NextModal &) = delete;

private:
    static constexpr int PollInterval = 10; // ms

    void actOnceShown()
    {
        QPointer<QWidget> window = QApplication::activeModalWidget();
        if (!window || window == alreadyOpen || !window->isVisible())
            return;
        poll.stop();
        shown = true;
        act(*window);
        if (!window || !window->isVisible())
            return;
        if (auto *dialog = qobject_cast<QDialog *>(window.data()))
            dialog->reject();
        else
            window->close();
    }

    Action act;
    Where where;
    QPointer<QWidget> alreadyOpen;
    QTimer poll;
    bool shown = false;
};

// The top-level widgets that still exist, by class and name; a test's cleanup() expects
// none, since a window left behind would be in the next test's way.
inline QStringList leftOpen()
{
    QStringList windows;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        windows << QStringLiteral("%1 %2").arg(
            QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
    }
    return windows;
}

} // namespace testwindows
