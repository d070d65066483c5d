#include "ui/BusyWait.h"

#include "ui/HandlerGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace ui {

namespace {

// How long into an operation a wait blocks before the window paints again.
constexpr qint64 QuickAnswer = 50; // ms
constexpr qint64 BusyCursorAfter = 500; // ms

// QEvent::Close is not listed, so the close box still works during a wait.
bool isUserInput(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool isMouseEvent(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

} // namespace

BusyWait::BusyWait(QDialog &window, const QAbstractButton &quit, const HandlerGuard &guard,
    std::function<void()> beforePainting)
    : window(window)
    , quit(quit)
    , guard(guard)
    , beforePainting(std::move(beforePainting))
{
    host::setAnswerWaiting(this);
}

BusyWait::~BusyWait()
{
    host::unsetAnswerWaiting(this);
}

bool BusyWait::waitFor(host::PendingAnswer &answer, QDeadlineTimer deadline)
{
    const QDeadlineTimer quick(std::max<qint64>(0, QuickAnswer - guard.runningFor()));
    if (answer.wait(std::min(quick, deadline)))
        return true;
    if (deadline.hasExpired())
        return false;

    beforePainting();
    QEventLoop loop;
    // Named, so that a test reads the figure without waiting for it.
    QTimer expiry(this);
    expiry.setObjectName(QStringLiteral("answerDeadline"));
    expiry.setSingleShot(true);
    connect(&expiry, &QTimer::timeout, &loop, &QEventLoop::quit);
    expiry.start(int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max())));
    bool busyCursor = false;
    QTimer busy;
    busy.setSingleShot(true);
    connect(&busy, &QTimer::timeout, &loop, [&busyCursor] {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        busyCursor = true;
    });
    busy.start(int(std::max<qint64>(0, BusyCursorAfter - guard.runningFor())));
    const QMetaObject::Connection closing
        = connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    if (painting++ == 0)
        qApp->installEventFilter(this);

    answer.onArrival(
        [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
    answer.onArrival({});

    if (--painting == 0)
        qApp->removeEventFilter(this);
    disconnect(closing);
    if (busyCursor)
        QGuiApplication::restoreOverrideCursor();
    return answer.wait(QDeadlineTimer(0));
}

bool BusyWait::eventFilter(QObject *watched, QEvent *event)
{
    if (!isUserInput(*event))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // isAncestorOf() stops at window boundaries, so a separate dialog over this window keeps its
    // input.
    const bool toWindow = watched == window.windowHandle()
        || (widget && (widget == &window || window.isAncestorOf(widget)));
    if (!toWindow || letThrough(watched, event))
        return false;
    if (event->type() == QEvent::KeyPress && closes(static_cast<const QKeyEvent &>(*event))) {
        window.reject();
        return true;
    }
    // Accepted, it keeps a shortcut from firing (Alt+O would press OK); the key then comes
    // as a key press, refused or closing.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

bool BusyWait::closes(const QKeyEvent &key) const
{
    // The filter keeps Quit's shortcut from firing, so its mnemonic is compared here by hand.
    return key.matches(QKeySequence::Cancel)
        || QKeySequence(key.keyCombination()) == QKeySequence::mnemonic(quit.text());
}

bool BusyWait::letThrough(QObject *watched, QEvent *event) const
{
    if (!isMouseEvent(*event))
        return false;
    if (watched == &quit)
        return true;
    // Qt delivers a mouse event to the native window before the button under it; stopped here, it
    // would never reach Quit.
    return watched == window.windowHandle()
        && window.childAt(static_cast<const QMouseEvent &>(*event).position().toPoint()) == &quit;
}

} // namespace ui
