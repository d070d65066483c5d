/*
 * Tests the main window, its drop-down list of drives, the program's start and the wait for a
 * medium, over a fake host that keeps files, drives, questions and messages for inspection. init()
 * builds the host with drive c: and an unstarted window; a test then adds drives and files, starts
 * the window and works its controls. Results are read from the window and from the files the host
 * holds afterwards. Changes that must happen while a message box is open go through
 * ModalHost::whileOpen, set before the action that opens the box. cleanup() takes the window down
 * before the host it refers to.
 */
#include "FakeHost.h"
#include "TestFiles.h"
#include "TestWindows.h"
#include "ui/BusyWait.h"
#include "ui/HandlerGuard.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A host whose message boxes and questions let the test act once while one is open, as a
// medium plugged in or pulled meanwhile would.
class ModalHost : public FakeHost
{
public:
    // Has to be set before the box opens. It is used up by the first one; an empty function means
    // that nothing happens.
    std::function<void()> whileOpen;
    // The paths in the order asked for, which programLoadsTheFileOpenedAhead() compares as a
    // whole.
    QStringList readAheads;

    void readAhead(const QString &path) override
    {
        readAheads << path;
        FakeHost::readAhead(path);
    }

    void information(const QString &message) override
    {
        // The message is on record before the action runs, so the action could already look at it.
        FakeHost::information(message);
        actWhileOpen();
    }

    bool question(const QString &message, const QString &caption) override
    {
        // Runs before the base class supplies the answer, and so while the window is still waiting
        // for it.
        actWhileOpen();
        return FakeHost::question(message, caption);
    }

private:
    void actWhileOpen()
    {
        if (whileOpen)
            std::exchange(whileOpen, nullptr)();
    }
};

// Stops the whole test program when the control is missing or of another class, so callers use the
// result without a check. Widget defaults to QWidget for tests that need only the common
// properties.
template<typename Widget = QWidget>
Widget *control(const ui::MainWindow &window, const QString &name)
{
    auto *widget = window.findChild<Widget *>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// Reads the combo box's items and not its list view, because asking for the view would create the
// list.
QStringList entries(const ui::MainWindow &window)
{
    const auto *list = control<QComboBox>(window, u"Drive"_s);
    QStringList texts;
    for (int index = 0; index < list->count(); ++index)
        texts << list->itemText(index);
    return texts;
}

// Shows the window as the program starts it and waits until it has the keyboard.
bool startActive(ui::MainWindow &window)
{
    window.start();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The controls that count as shown, and so are reported as showing to screen readers, but
// that a sighted user cannot see: of no size, or covered at their centre by another control.
QStringList shownButUnseen(const QWidget &window)
{
    QStringList unseen;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // Popups are children as well but windows of their own, so they are not judged by what
        // lies over them here.
        if (widget->isWindow() || !widget->isVisible())
            continue;
        // childAt() gives the topmost visible child at a point in the window's coordinates, or
        // null when the point is outside the window.
        const QWidget *top = window.childAt(widget->mapTo(&window, widget->rect().center()));
        // A control's own child at its centre does not count as cover: a group box with a label in
        // its middle is seen.
        if (widget->rect().isEmpty() || !top || (top != widget && !widget->isAncestorOf(top))) {
            unseen << QStringLiteral("%1 %2").arg(
                QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        }
    }
    return unseen;
}

// The labels and check boxes whose caption, at their font, is wider or taller than the room
// their control gives it (a check box's room is beside its box, as the style draws it; the
// hidden flags have none).
QStringList cutCaptions(const QWidget &window)
{
    QStringList cut;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // Hidden labels are measured too. An empty caption needs no room and passes.
        const QSize needed
            = label->fontMetrics()
                  .boundingRect(label->contentsRect(), int(label->alignment()), label->text())
                  .size();
        if (needed.width() > label->contentsRect().width()
            || needed.height() > label->contentsRect().height())
            cut << label->objectName();
    }
    for (const QCheckBox *box : window.findChildren<QCheckBox *>()) {
        if (box->text().isEmpty())
            continue;
        // The style needs the box's state and text to tell where the caption goes; the rectangle
        // it returns leaves out the tick box itself.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        // Counts an ampersand as a mnemonic mark, as it is drawn, and not as a character with a
        // width.
        const QSize needed = box->fontMetrics().size(Qt::TextShowMnemonic, box->text());
        if (needed.width() > room.width() || needed.height() > box->height())
            cut << box->objectName();
    }
    return cut;
}

// The entry under the open list's highlight.
QString highlighted(const QComboBox &list)
{
    return list.view()->currentIndex().data().toString();
}

// Whether the open list shows every row whole, with no room left for another.
bool fitsItsRows(const QComboBox &list)
{
    const QAbstractItemView *view = list.view();
    const QRect shown = view->viewport()->rect();
    int rowsHeight = 0;
    for (int row = 0; row < list.count(); ++row) {
        const QRect rowRect = view->visualRect(list.model()->index(row, 0));
        // bottom() is the last pixel inside the row, so a row that ends exactly at the list's edge
        // still fits.
        if (rowRect.top() < shown.top() || rowRect.bottom() > shown.bottom()) {
            qWarning("row %d at %d-%d, the list %d high", row, rowRect.top(), rowRect.bottom(),
                shown.height());
            return false;
        }
        rowsHeight += rowRect.height();
    }
    const int left = shown.height() - rowsHeight;
    // Less than one row of spare room is allowed for: with four rows of 20 pixels, 19 left over
    // pass and 20 fail.
    if (left >= rowsHeight / list.count()) {
        qWarning("%d pixels below %d rows", left, list.count());
        return false;
    }
    return true;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void mainWindow();
    void programLoadsTheFileOpenedAhead();
    void waitEndsAtTheDeadline();
    void windowIcon_data();
    void windowIcon();
    void boxBeforeFirstPaintShowsIcon();
    void dropDownListIsMadeWhenFirstShown();
    void layout_data();
    void layout();
    void previewDescribesIconPath();

    void enabledAllShowsFrames();
    void frameCoversNotEnabled();
    void noControlShownUnseen_data();
    void noControlShownUnseen();
    void captionsFitTheirControls();
    void flagLabels_data();
    void flagLabels();
    void tickFollowsTextsWithHiddenFlags();
    void tickWaitsForOperation();

    void titleShowsLabelWhole_data();
    void titleShowsLabelWhole();
    void centring_data();
    void centring();
    void loadsBeforeFirstShow();

    void enterPressesOk_data();
    void enterPressesOk();
    void typedPlatformPathInDriveForm();
    void focusedButtonTakesEnter_data();
    void focusedButtonTakesEnter();
    void quitAndCloseBoxEnd_data();
    void quitAndCloseBoxEnd();
    void escapeCloses_data();
    void escapeCloses();
    void tabOrder();

    void pickingDriveLoadsIt();
    void openListShowsLongestEntry_data();
    void openListShowsLongestEntry();
    void openListFollowsDrives_data();
    void openListFollowsDrives();
    void addedDriveKeepsSelection();
    void relabelledDriveKeepsEdits();
    void removedDriveLoadsCurrent();
    void changeDuringQuestionWaits();
    void otherMediumUnderTheLetterLoadsCurrent();
    void deviceToldLater_data();
    void deviceToldLater();

private:
    // Each test's host, with drive c:, and the window over it, built but not yet started.
    std::unique_ptr<ModalHost> system;
    // Declared after the host, so that it is also destroyed before it when the members go in
    // reverse order.
    std::unique_ptr<ui::MainWindow> window;
};

// Runs before each test and each data row. Drives that a test adds later reach the window through
// the host, to which it keeps a reference.
void TestMainWindow::init()
{
    system = std::make_unique<ModalHost>();
    system->addDrive(u'c');
    window = std::make_unique<ui::MainWindow>(*system);
}

// The window goes first because it refers to the host. Only then are leftover windows looked for,
// since the main window would count as one if it were still shown.
void TestMainWindow::cleanup()
{
    window.reset();
    system.reset();
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

void TestMainWindow::mainWindow()
{
    QCOMPARE(window->objectName(), u"Main"_s);
    QCOMPARE(window->windowTitle(), u"Tarnwick"_s);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(window->minimumSize(), QSize(393, 137));
    QCOMPARE(window->maximumSize(), QSize(393, 137));
    // Its icon comes once it has painted (windowIcon, boxBeforeFirstPaintShowsIcon).
    QVERIFY(!window->testAttribute(Qt::WA_SetWindowIcon));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    // The default button is the one Enter presses from a control that does not take the key
    // itself; enterPressesOk() relies on it.
    QVERIFY(control<QPushButton>(*window, u"OK"_s)->isDefault());
    const auto *checker = window->findChild<QTimer *>(u"Checker"_s);
    QVERIFY(checker);
    // In milliseconds. This timer's ticks bring the flag labels up to date, which is why some
    // tests below wait and others send its timeout by hand.
    QCOMPARE(checker->interval(), 100);
}

// Qt makes a combo box's drop-down list the first time anything asks for it, which costs the
// start half a millisecond: the window asks only once the list is shown.
void TestMainWindow::dropDownListIsMadeWhenFirstShown()
{
    window->start();
    auto *drives = control<QComboBox>(*window, u"Drive"_s);
    // Searches the children instead of calling view(), which would create the very list whose
    // absence is checked.
    QVERIFY(!drives->findChild<QAbstractItemView *>());
    drives->showPopup();
    QVERIFY(drives->findChild<QAbstractItemView *>());
    // Closed again so that cleanup() finds no window open.
    drives->hidePopup();
}

void TestMainWindow::windowIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64})
        QTest::addRow("%d px", size) << size;
}

// Once the window has painted, its icon is the program's, and its raw pixels are those of the
// PNG rendered beside them, at every size.
void TestMainWindow::windowIcon()
{
    QFETCH(int, size);
    const QImage drawn(u":/drawn/tarnwick-%1.png"_s.arg(size));
    QCOMPARE(drawn.size(), QSize(size, size));
    // The application's icon outlives a window, so one set in an earlier row or test is cleared
    // first; otherwise the comparison with it below would prove nothing.
    QApplication::setWindowIcon(QIcon());
    window->start();
    // Qt sets this attribute when a widget is given an icon of its own. Painting needs the event
    // loop, hence the wait.
    QTRY_VERIFY(window->testAttribute(Qt::WA_SetWindowIcon));
    const QIcon icon = window->windowIcon();
    QCOMPARE(QApplication::windowIcon().cacheKey(), icon.cacheKey());
    // An icon without this size would be scaled for pixmap(), and the pixels would no longer be
    // the stored ones.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage shown = icon.pixmap(QSize(size, size)).toImage();
    // Both images are brought to one format, so that only a difference in pixels can make them
    // unequal.
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// A box the first load opens appears before the window has painted: it shows the program's
// icon all the same.
void TestMainWindow::boxBeforeFirstPaintShowsIcon()
{
    QApplication::setWindowIcon(QIcon());
    // Creates the native window without showing it, so the window exists but cannot have painted
    // when the box opens.
    window->winId();
    QMessageBox box(QMessageBox::NoIcon, u"Tarnwick"_s, u"message"_s, QMessageBox::Ok);
    // Stays empty if the timer never fires, and the comparison at the end then fails.
    std::optional<qint64> iconAsShown;
    // Fires inside the event loop of exec(), when the box already has a native window whose icon
    // can be read.
    QTimer::singleShot(0, &box, [&] {
        iconAsShown = box.windowHandle()->icon().cacheKey();
        box.accept();
    });
    box.exec();
    QVERIFY(window->testAttribute(Qt::WA_SetWindowIcon));
    QCOMPARE(iconAsShown, window->windowIcon().cacheKey());
}

void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    // In pixels relative to the container, unlike the about box's table, which is in twips.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // Neither the combo box nor the line edit has its text compared in layout(), so the empty
    // string in such rows checks nothing.
    QTest::newRow("Drive") << u"Drive"_s << u"Main"_s << QRect(24, 8, 169, 21) << QString();
    QTest::newRow("Frame0") << u"Frame0"_s << u"Main"_s << QRect(200, 8, 185, 89) << u"Icon:"_s;
    QTest::newRow("DIcon") << u"DIcon"_s << u"Frame0"_s << QRect(8, 16, 32, 32) << QString();
    // The caption before any start or load: the flags are off in a window that has only been
    // built.
    QTest::newRow("EIcon") << u"EIcon"_s << u"Frame0"_s << QRect(80, 16, 97, 17) << u"Disabled"_s;
    QTest::newRow("TIcon") << u"TIcon"_s << u"Frame0"_s << QRect(48, 40, 129, 19) << QString();
    QTest::newRow("CIcon") << u"CIcon"_s << u"Frame0"_s << QRect(8, 64, 169, 17) << QString();
    QTest::newRow("Frame1") << u"Frame1"_s << u"Main"_s << QRect(8, 32, 185, 73) << u"Run:"_s;
    QTest::newRow("BRun") << u"BRun"_s << u"Frame1"_s << QRect(8, 48, 25, 17) << u"..."_s;
    QTest::newRow("EnabledRun") << u"EnabledRun"_s << u"Frame1"_s << QRect(160, 48, 17, 17)
                                << QString();
    // The same left, top and width as Frame1, which therefore covers it whole when shown;
    // frameCoversNotEnabled() builds on that.
    QTest::newRow("NotEnabled") << u"NotEnabled"_s << u"Main"_s << QRect(8, 32, 185, 17)
                                << u"No autorun.inf in use"_s;
    QTest::newRow("OK") << u"OK"_s << u"Main"_s << QRect(264, 104, 57, 25) << u"&OK"_s;
    QTest::newRow("Quit") << u"Quit"_s << u"Main"_s << QRect(328, 104, 57, 25) << u"&Quit"_s;
    QTest::newRow("EnabledAll") << u"EnabledAll"_s << u"Main"_s << QRect(8, 112, 177, 17)
                                << u"Enable autorun.inf"_s;
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    const QWidget *widget = control(*window, name);
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), geometry);
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        QCOMPARE(button->text(), text);
    else if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
        QCOMPARE(frame->title(), text);
}

void TestMainWindow::previewDescribesIconPath()
{
    // No such file has been put on the drive, so the description follows the path alone and does
    // not wait for an icon to be found.
    window->setIcon(u"c:\\icons\\disk.ico"_s);
    QCOMPARE(control(*window, u"DIcon"_s)->accessibleDescription(), u"c:\\icons\\disk.ico"_s);
}

void TestMainWindow::enabledAllShowsFrames()
{
    // Drive c: holds no autorun.inf, so the window starts with the frames hidden and the note in
    // their place.
    QVERIFY(startActive(*window));
    auto *enabledAll = control<QCheckBox>(*window, u"EnabledAll"_s);
    QVERIFY(!control(*window, u"Frame0"_s)->isVisible());
    QVERIFY(!control(*window, u"Frame1"_s)->isVisible());
    QVERIFY(control(*window, u"NotEnabled"_s)->isVisible());

    // The first click must swap the note for the frames and the second must undo it, so both
    // directions of the switch are covered.
    QTest::mouseClick(enabledAll, Qt::LeftButton);
    QCOMPARE(window->enabledAll(), 1);
    QVERIFY(control(*window, u"Frame0"_s)->isVisible());
    QVERIFY(control(*window, u"Frame1"_s)->isVisible());

    QTest::mouseClick(enabledAll, Qt::LeftButton);
    QCOMPARE(window->enabledAll(), 0);
    QVERIFY(!control(*window, u"Frame0"_s)->isVisible());
    QVERIFY(!control(*window, u"Frame1"_s)->isVisible());
}

// NotEnabled lies beneath Frame1, which covers it: hidden while the frames show, it looks
// the same as it would shown.
void TestMainWindow::frameCoversNotEnabled()
{
    QVERIFY(startActive(*window));
    auto *notEnabled = control<QLabel>(*window, u"NotEnabled"_s);
    const QRect area = notEnabled->geometry();
    // Makes sure that the area taken really is the note's while the frames are hidden.
    QCOMPARE(window->childAt(area.center()), notEnabled);

    window->setEnabledAll(1);
    QVERIFY(control(*window, u"Frame1"_s)->geometry().contains(area));
    QVERIFY(notEnabled->isHidden());
    // Grabs only the note's area, once with it hidden and once with it shown again beneath the
    // frame. Equal pictures mean that the frame stays on top and lets nothing through.
    const QImage hidden = window->grab(area).toImage();
    notEnabled->show();
    QCOMPARE(window->grab(area).toImage(), hidden);
}

// Both states are needed, because the note and the frames take turns in the same place and either
// could be left showing under the other.
void TestMainWindow::noControlShownUnseen_data()
{
    QTest::addColumn<int>("enabledAll");

    QTest::newRow("no autorun.inf in use") << 0;
    QTest::newRow("autorun.inf enabled") << 1;
}

void TestMainWindow::noControlShownUnseen()
{
    QFETCH(int, enabledAll);
    QVERIFY(startActive(*window));

    window->setEnabledAll(enabledAll);
    QCOMPARE(shownButUnseen(*window), QStringList());
}

void TestMainWindow::captionsFitTheirControls()
{
    QVERIFY(startActive(*window));
    // Puts the window in the state with its frames laid out. The note is hidden then, but
    // cutCaptions() measures hidden labels too.
    window->setEnabledAll(1);
    QCOMPARE(cutCaptions(*window), QStringList());
}

void TestMainWindow::flagLabels_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("label");

    QTest::newRow("EnabledRun") << u"EnabledRun"_s << u"ERun"_s;
    QTest::newRow("EnabledIcon") << u"EnabledIcon"_s << u"EIcon"_s;
}

void TestMainWindow::flagLabels()
{
    QFETCH(QString, flag);
    QFETCH(QString, label);
    auto *box = control<QCheckBox>(*window, flag);
    const auto *caption = control<QLabel>(*window, label);

    // The window has not been started here, so the caption must follow the flag's change at once,
    // without help from the timer. Going back to unchecked shows that both texts are set.
    box->setChecked(true);
    QCOMPARE(caption->text(), u"Enabled"_s);
    box->setChecked(false);
    QCOMPARE(caption->text(), u"Disabled"_s);
}

void TestMainWindow::tickFollowsTextsWithHiddenFlags()
{
    // Gives both Run and the icon a text, so that both flags should come on.
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=setup.exe\r\nicon=disk.ico\r\n");
    window->start();

    // Loading fills the text boxes, but the flags follow on a tick of the timer, so the labels are
    // waited for.
    QTRY_COMPARE(control<QLabel>(*window, u"ERun"_s)->text(), u"Enabled"_s);
    QTRY_COMPARE(control<QLabel>(*window, u"EIcon"_s)->text(), u"Enabled"_s);
    // The flags stay hidden although they are on; with Frame1 visible, this is not just the effect
    // of a hidden parent.
    QVERIFY(!control(*window, u"EnabledRun"_s)->isVisible());
    QVERIFY(!control(*window, u"EnabledIcon"_s)->isVisible());
    QVERIFY(control(*window, u"Frame1"_s)->isVisible());
}

void TestMainWindow::tickWaitsForOperation()
{
    window->start();
    auto *checker = window->findChild<QTimer *>(u"Checker"_s);
    const auto *runLabel = control<QLabel>(*window, u"ERun"_s);
    // Leaves the label out of date on purpose: it says "Disabled" until a tick sees the new text.
    window->setRun(u"setup.exe"_s);
    QString labelWhileAsking;
    system->whileOpen = [&] {
        // Sends a tick by hand at a chosen moment instead of waiting 100 ms for a real one.
        QMetaObject::invokeMethod(checker, "timeout");
        labelWhileAsking = runLabel->text();
    };
    system->answerQuestion(false);

    QTest::mouseClick(control(*window, u"OK"_s), Qt::LeftButton);
    // The tick that came while the question was open must have changed nothing.
    QCOMPARE(labelWhileAsking, u"Disabled"_s);
    // The first tick after the operation catches up, so the skipped one loses nothing.
    QMetaObject::invokeMethod(checker, "timeout");
    QCOMPARE(runLabel->text(), u"Enabled"_s);
}

void TestMainWindow::titleShowsLabelWhole_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");

    QTest::newRow("[*]") << u"x[*]y"_s << u"D: (X[*]y) - Tarnwick"_s;
    // Two marks in a row, since an escape that handles only single ones would still lose something
    // here.
    QTest::newRow("[*] twice") << u"[*][*]"_s << u"D: ([*][*]) - Tarnwick"_s;
}

// Qt would take "[*]" for the place of its modified mark and leave it out.
void TestMainWindow::titleShowsLabelWhole()
{
    QFETCH(QString, label);
    QFETCH(QString, title);
    system->addDrive(u'd', label);
    window->start();

    control<QComboBox>(*window, u"Drive"_s)->setCurrentIndex(1);
    // Read from the native window, because Qt replaces the mark on the way there; windowTitle()
    // would return the text unchanged and hide the loss.
    QCOMPARE(window->windowHandle()->title(), title);
}

void TestMainWindow::centring_data()
{
    QTest::addColumn<QSize>("screen");

    QTest::newRow("wider and taller") << QSize(1193, 737);
    QTest::newRow("odd size") << QSize(1024, 601);
    // The window is 393 by 137, so its left and top edges have to lie at negative positions to
    // keep it centred.
    QTest::newRow("smaller than the window") << QSize(193, 37);
}

void TestMainWindow::centring()
{
    QFETCH(QSize, screen);
    // The host's screen is in twips, 15 to a pixel.
    system->screen = screen * 15;

    window->start();
    // Centred with its frame: as far from the left edge as from the right, give or take the
    // rounding to whole pixels.
    const QRect frame = window->frameGeometry();
    // The frame must have a size of its own, or centring without it would pass as well.
    QVERIFY(frame.size() != window->size());
    // right() is the last pixel inside, hence the extra 1. With a width of 393 at 400 on a screen
    // 1193 wide, right() is 792 and 1193 - 792 - 1 = 400, the same as on the left.
    QVERIFY2(qAbs(frame.left() - (screen.width() - frame.right() - 1)) <= 1,
        qPrintable(u"left %1, width %2"_s.arg(frame.left()).arg(frame.width())));
    QVERIFY2(qAbs(frame.top() - (screen.height() - frame.bottom() - 1)) <= 1,
        qPrintable(u"top %1, height %2"_s.arg(frame.top()).arg(frame.height())));
}

void TestMainWindow::loadsBeforeFirstShow()
{
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=setup.exe\r\n");
    system->screen = QSize(1193, 737) * 15;
    // What the window looked like at the moment it was first shown, to be compared after start()
    // has returned.
    struct
    {
        QPoint position;
        QString title;
        QString run;
        bool framesShown = false;
    } shown;
    struct ShowWatcher : QObject
    {
        std::function<void()> onShow;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // A filter sees the event before the window does, so what it records was in place
            // before the window handled its own showing.
            if (event->type() == QEvent::Show)
                onShow();
            // Passes the event on; true would keep it from the window.
            return false;
        }
    } watcher;
    watcher.onShow = [&] {
        // isVisibleTo() asks whether the frame would show along with the window, which does not
        // depend on how far the showing has got.
        shown = {window->pos(), window->windowTitle(), window->run(),
            control(*window, u"Frame1"_s)->isVisibleTo(window.get())};
    };
    // Installed before start(), which shows the window; later it would miss the first showing.
    window->installEventFilter(&watcher);

    window->start();
    // An unchanged position means that the window was placed before it appeared and did not jump
    // afterwards.
    QCOMPARE(shown.position, window->pos());
    QCOMPARE(shown.title, u"C: - Tarnwick"_s);
    QCOMPARE(shown.run, u"setup.exe"_s);
    QVERIFY(shown.framesShown);
}

void TestMainWindow::enterPressesOk_data()
{
    QTest::addColumn<QString>("focus");

    QTest::newRow("Drive") << u"Drive"_s;
    QTest::newRow("Run") << u"Run"_s;
    QTest::newRow("TIcon") << u"TIcon"_s;
    QTest::newRow("EnabledAll") << u"EnabledAll"_s;
}

void TestMainWindow::enterPressesOk()
{
    QFETCH(QString, focus);
    QVERIFY(startActive(*window));
    // Shows the frames, since a hidden control cannot take the focus, and makes OK write a file
    // that the test can look for.
    window->setEnabledAll(1);
    QWidget *widget = control(*window, focus);
    widget->setFocus();
    // If the focus had gone elsewhere, the key would test another control than the row names.
    QCOMPARE(QApplication::focusWidget(), widget);

    QTest::keyClick(widget, Qt::Key_Return);
    // Run and the icon are empty, so only the section line is written.
    QCOMPARE(system->readFile(u'c', u"autorun.inf"_s), QByteArray("[autorun]\r\n"));
}

// The text boxes tell what the user typed from what was loaded: a platform path loaded from
// the file is saved as it stands, one typed that names a file on a drive in drive form.
void TestMainWindow::typedPlatformPathInDriveForm()
{
    system->addDrive(u'r', QString(), u"/"_s); // where "/autorun" names nothing
    system->addDrive(u'd');
    system->writeFile(u'd', u"Setup.exe"_s, "program");
    // The upper-case key and the platform path both have to survive a save, so the file must come
    // back byte for byte.
    const QByteArray stored = "[autorun]\r\nOPEN=/autorun/setup.exe\r\n";
    system->writeFile(u'c', u"autorun.inf"_s, stored);
    window->start();
    // Waits for the tick that turns the flag on after the load.
    QTRY_COMPARE(window->enabledRun(), 1);
    auto *ok = control(*window, u"OK"_s);

    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(system->readFile(u'c', u"autorun.inf"_s), stored);

    auto *run = control<QLineEdit>(*window, u"Run"_s);
    run->selectAll();
    // Typed key by key, because setting the text from code would not count as the user's typing.
    QTest::keyClicks(run, system->root(u'd') + u"/Setup.exe"_s);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(system->messages, QStringList());
    // The typed path also lies below drive r:, whose root is "/". The answer expected is the drive
    // whose root comes closer, d:.
    QCOMPARE(system->readFile(u'c', u"autorun.inf"_s), "[autorun]\r\nOPEN=d:\\Setup.exe\r\n"_ba);
}

void TestMainWindow::focusedButtonTakesEnter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box"); // the modal window it shows, if any
    QTest::addColumn<bool>("closes");

    QTest::newRow("AboutBox shows the about box") << u"AboutBox"_s << u"AboutTarnwick"_s << false;
    QTest::newRow("Quit closes the window") << u"Quit"_s << QString() << true;
}

// Enter presses the focused button, not OK: nothing is written.
void TestMainWindow::focusedButtonTakesEnter()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(bool, closes);
    QVERIFY(startActive(*window));
    // With this on, OK would write autorun.inf, so its absence at the end shows that OK was not
    // pressed.
    window->setEnabledAll(1);
    QWidget *focused = control(*window, button);
    focused->setFocus();
    QString shownBox;
    // Filled only in the row that expects a box. It has to be there before the key, since a modal
    // box keeps keyClick() from returning until it closes.
    std::optional<testwindows::NextModal> shows;
    if (!box.isEmpty()) {
        shows.emplace(
            [&](QWidget &modal) { shownBox = modal.objectName(); }, testwindows::Where::current());
    }

    QTest::keyClick(focused, Qt::Key_Return);
    if (shows)
        QCOMPARE(shownBox, box);
    if (closes)
        QCOMPARE(window->result(), int(QDialog::Rejected));
    // The main window must outlast the about box and go with Quit.
    QCOMPARE(window->isVisible(), !closes);
    QVERIFY(!system->exists(u'c', u"autorun.inf"_s));
}

void TestMainWindow::quitAndCloseBoxEnd_data()
{
    QTest::addColumn<bool>("closeBox");

    QTest::newRow("Quit") << false;
    QTest::newRow("close box") << true;
}

void TestMainWindow::quitAndCloseBoxEnd()
{
    QFETCH(bool, closeBox);
    window->start();
    // Set up after start(), so that it counts only what the closing itself sends.
    QSignalSpy finished(window.get(), &QDialog::finished);

    if (closeBox)
        window->close();
    else
        QTest::mouseClick(control(*window, u"Quit"_s), Qt::LeftButton);
    // Exactly one: closing by either way must not finish the dialog a second time.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!window->isVisible());
}

void TestMainWindow::escapeCloses_data()
{
    QTest::addColumn<QString>("focus");

    QTest::newRow("Drive") << u"Drive"_s;
    QTest::newRow("Run") << u"Run"_s;
    QTest::newRow("TIcon") << u"TIcon"_s;
    QTest::newRow("EnabledAll") << u"EnabledAll"_s;
    // OK is among the rows because the focus on the default button must not turn Escape into a
    // press.
    QTest::newRow("OK") << u"OK"_s;
}

void TestMainWindow::escapeCloses()
{
    QFETCH(QString, focus);
    QVERIFY(startActive(*window));
    window->setEnabledAll(1);
    QSignalSpy finished(window.get(), &QDialog::finished);
    QWidget *widget = control(*window, focus);
    widget->setFocus();

    QTest::keyClick(widget, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    // Taken from the signal, because result() would be Rejected, which is 0, even before the
    // dialog has closed.
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!window->isVisible());
    // The window was set to write a file, so this shows that closing does not save.
    QVERIFY(!system->exists(u'c', u"autorun.inf"_s));
}

void TestMainWindow::tabOrder()
{
    // With this file the frames show from the start, so their controls take part in the order;
    // hidden ones would be skipped.
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n");
    QVERIFY(startActive(*window));
    QCOMPARE(QApplication::focusWidget(), control(*window, u"Drive"_s));

    QStringList order;
    // Ten steps go once round: the last name is Drive, where the focus began, so the order is
    // closed. EnabledRun and EnabledIcon are hidden and must not turn up.
    for (int step = 0; step < 10; ++step) {
        // The focused widget is asked for anew in each step, because the key has to go to where
        // the last one led.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order,
        QStringList({u"BIcon"_s, u"Run"_s, u"BRun"_s, u"EnabledAll"_s, u"AboutBox"_s, u"OK"_s,
            u"Quit"_s, u"TIcon"_s, u"CIcon"_s, u"Drive"_s}));
}

void TestMainWindow::pickingDriveLoadsIt()
{
    system->addDrive(u'e', u"STICK"_s);
    system->writeFile(u'e', u"autorun.inf"_s, "[autorun]\r\nopen=e.exe\r\n");
    window->start();
    QCOMPARE(window->drive(), u"c:"_s);

    control<QComboBox>(*window, u"Drive"_s)->setCurrentIndex(1);
    // The title writes the label STICK as "Stick" and the drive letter in upper case.
    QCOMPARE(window->windowTitle(), u"E: (Stick) - Tarnwick"_s);
    QCOMPARE(window->run(), u"e.exe"_s);
}

void TestMainWindow::openListShowsLongestEntry_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QChar>("lastDrive");

    QTest::newRow("fusion") << u"fusion"_s << QChar(u'e');
    // This style makes the open list no wider than the closed box.
    QTest::newRow("windows") << u"windows"_s << QChar(u'e');
    // Drives c: to p: are 14 entries, more than the 10 a combo box shows by default, so a scroll
    // bar takes some of the list's width.
    QTest::newRow("windows, more entries than the list shows at a time")
        << u"windows"_s << QChar(u'p');
}

void TestMainWindow::openListShowsLongestEntry()
{
    QFETCH(QString, style);
    QFETCH(QChar, lastDrive);
    const QString styleBefore = QApplication::style()->name();
    // The style belongs to the whole application. The guard puts it back even when a failing check
    // leaves the function early.
    const auto restoreStyle = qScopeGuard([&] { QApplication::setStyle(styleBefore); });
    QApplication::setStyle(style);
    const QString longest = u"d: [0b5c0f8e-4d2e-4c77-9a1b-3f2e1d0c9b8a]"_s;
    // Cuts the label out of the entry: the 4 characters "d: [" in front and the "]" at the end go,
    // which leaves 41 - 5 = 36.
    system->addDrive(u'd', longest.sliced(4, longest.size() - 5));
    for (char16_t letter = u'e'; letter <= lastDrive; ++letter)
        system->addDrive(letter);
    QVERIFY(startActive(*window));
    auto *list = control<QComboBox>(*window, u"Drive"_s);
    QCOMPARE(list->itemText(1), longest);

    list->showPopup();
    const QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    // The viewport leaves out the frame and any scroll bar, so this is the width that text can
    // really use.
    const int shown = view->viewport()->width();
    const int needed = QFontMetrics(view->font()).horizontalAdvance(longest);
    // Closed before the check, since a failure there returns at once and would leave the list
    // open.
    list->hidePopup();
    QVERIFY2(needed < shown, qPrintable(u"%1 pixels shown of %2"_s.arg(shown).arg(needed)));
    // Only the open list may widen; the closed box keeps the width that layout() expects.
    QCOMPARE(list->width(), 169);
}

void TestMainWindow::openListFollowsDrives_data()
{
    QTest::addColumn<QString>("style");

    QTest::newRow("fusion") << u"fusion"_s;
    QTest::newRow("windows") << u"windows"_s;
}

// Drives come and go while the list is dropped down: the highlight stays on its drive, the
// list takes the height of its rows as they now are, and the keys act on those rows.
void TestMainWindow::openListFollowsDrives()
{
    QFETCH(QString, style);
    const QString styleBefore = QApplication::style()->name();
    const auto restoreStyle = qScopeGuard([&] { QApplication::setStyle(styleBefore); });
    QApplication::setStyle(style);
    system->addDrive(u'e');
    system->addDrive(u'g');
    system->writeFile(u'e', u"autorun.inf"_s, "[autorun]\r\nopen=e.exe\r\n");
    QVERIFY(startActive(*window));
    auto *list = control<QComboBox>(*window, u"Drive"_s);
    list->showPopup();
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    // Moves the highlight from c: to e:. Nothing is picked until Enter, so the window stays on c:
    // for now.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(highlighted(*list), u"e:"_s);

    // Goes in above e:, whose row changes from 1 to 2; a highlight kept by row number would now be
    // on d:.
    system->addDrive(u'd');
    QCOMPARE(entries(*window), QStringList({u"c:"_s, u"d:"_s, u"e:"_s, u"g:"_s}));
    QCOMPARE(highlighted(*list), u"e:"_s);
    QVERIFY(fitsItsRows(*list));

    // One drive added and one removed leave the number of rows as it was, while e: moves back to
    // row 1.
    system->addDrive(u'f');
    system->removeDrive(u'd');
    QCOMPARE(highlighted(*list), u"e:"_s);
    QVERIFY(fitsItsRows(*list));
    // The next row is now f:, added while the list was open, so the keys must work on the new
    // rows.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(highlighted(*list), u"f:"_s);

    // The highlighted drive goes: the highlight is back on the selected one.
    system->removeDrive(u'f');
    system->removeDrive(u'g');
    QCOMPARE(entries(*window), QStringList({u"c:"_s, u"e:"_s}));
    QCOMPARE(highlighted(*list), u"c:"_s);
    QVERIFY(fitsItsRows(*list));
    // The changes must not have closed the list along the way.
    QVERIFY(view->isVisible());

    // From c: down to e:, then picked: this time the drive has to be loaded, which the last two
    // checks look at.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(window->drive(), u"e:"_s);
    QCOMPARE(window->run(), u"e.exe"_s);
}

void TestMainWindow::addedDriveKeepsSelection()
{
    system->addDrive(u'e');
    system->setCurrentDrive(u'e');
    // Built again, so that its list starts on the current drive.
    window = std::make_unique<ui::MainWindow>(*system);
    window->start();
    QCOMPARE(window->drive(), u"e:"_s);
    // An edit that exists nowhere but in the window, so a reload of the drive would show as its
    // loss.
    window->setRun(u"typed.exe"_s);

    // Sorts in before e:, whose index goes from 1 to 2. The selection has to follow without
    // counting as a new pick.
    system->addDrive(u'd', u"DATA"_s);
    QCOMPARE(entries(*window), QStringList({u"c:"_s, u"d: [DATA]"_s, u"e:"_s}));
    QCOMPARE(window->drive(), u"e:"_s);
    QCOMPARE(window->run(), u"typed.exe"_s);
}

void TestMainWindow::relabelledDriveKeepsEdits()
{
    system->addDrive(u'e', u"OLD"_s);
    window->start();
    control<QComboBox>(*window, u"Drive"_s)->setCurrentIndex(1);
    window->setRun(u"typed.exe"_s);

    system->relabelDrive(u'e', u"NEW"_s);
    QCOMPARE(window->drive(), u"e: [NEW]"_s);
    QCOMPARE(window->run(), u"typed.exe"_s);
    // The title still has the old label: it dates from the load, and a new label alone does not
    // cause another.
    QCOMPARE(window->windowTitle(), u"E: (Old) - Tarnwick"_s);
}

void TestMainWindow::removedDriveLoadsCurrent()
{
    system->addDrive(u'e');
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=c.exe\r\n");
    system->writeFile(u'e', u"autorun.inf"_s, "[autorun]\r\nopen=e.exe\r\n");
    window->start();
    control<QComboBox>(*window, u"Drive"_s)->setCurrentIndex(1);
    // Makes sure that e: was loaded, so that the return to c: below is a real change.
    QCOMPARE(window->run(), u"e.exe"_s);

    // Takes away the selected drive, with no box open; the window must load the current drive, c:,
    // at once.
    system->removeDrive(u'e');
    QCOMPARE(entries(*window), QStringList({u"c:"_s}));
    QCOMPARE(window->drive(), u"c:"_s);
    QCOMPARE(window->run(), u"c.exe"_s);
    QCOMPARE(window->windowTitle(), u"C: - Tarnwick"_s);
}

void TestMainWindow::changeDuringQuestionWaits()
{
    system->addDrive(u'e');
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=c.exe\r\n");
    window->start();
    control<QComboBox>(*window, u"Drive"_s)->setCurrentIndex(1);
    QStringList listedWhileAsking;
    // Runs while OK's question is open: the selected drive goes and another one comes.
    system->whileOpen = [&] {
        system->removeDrive(u'e');
        system->addDrive(u'f');
        listedWhileAsking = entries(*window);
    };
    system->answerQuestion(false);

    QTest::mouseClick(control(*window, u"OK"_s), Qt::LeftButton);
    QCOMPARE(system->questions.size(), 1);
    // During the question the list still shows the old drives, so the operation goes on with the
    // drive it started on.
    QCOMPARE(listedWhileAsking, QStringList({u"c:"_s, u"e:"_s}));
    // Once the question is answered the held-back changes appear together, and with e: gone the
    // current drive is loaded.
    QCOMPARE(entries(*window), QStringList({u"c:"_s, u"f:"_s}));
    QCOMPARE(window->drive(), u"c:"_s);
    QCOMPARE(window->run(), u"c.exe"_s);
}

// A box from the load of medium A is open while A is pulled and medium B plugged in under
// the same letter: the window never loaded B, so it loads the current drive instead.
void TestMainWindow::otherMediumUnderTheLetterLoadsCurrent()
{
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=c.exe\r\n");
    system->addDrive(u'd', u"A"_s);
    // The line that is not understood makes the load open a message box, which is the moment
    // whileOpen needs.
    system->writeFile(u'd', u"autorun.inf"_s, "[autorun]\r\nopen=a.exe\r\nunknown\r\n");
    QTemporaryDir mediumB;
    const QByteArray autorunB = "[autorun]\r\nopen=b.exe\r\n";
    QVERIFY(testfiles::writeBytes(mediumB.filePath(u"autorun.inf"_s), autorunB));
    window->start();
    system->whileOpen = [&] {
        // The drive letter is the same before and after, so the letter alone cannot tell the
        // window that the medium has changed.
        system->removeDrive(u'd');
        system->addDrive(u'd', u"B"_s, mediumB.path());
    };

    control<QComboBox>(*window, u"Drive"_s)->setCurrentIndex(1);
    // Shows that the box came from medium A, and that loading stopped at no second box for B.
    QCOMPARE(system->messages, QStringList({u"Unknown line: 'unknown"_s}));
    QCOMPARE(entries(*window), QStringList({u"c:"_s, u"d: [B]"_s}));
    QCOMPARE(window->drive(), u"c:"_s);
    QCOMPARE(window->run(), u"c.exe"_s);
    QCOMPARE(window->windowTitle(), u"C: - Tarnwick"_s);

    // OK must now save to c:. Had the window stayed on d:, this would overwrite medium B with what
    // was loaded from A.
    QTest::mouseClick(control(*window, u"OK"_s), Qt::LeftButton);
    QCOMPARE(system->readFile(u'd', u"autorun.inf"_s), autorunB);
}

void TestMainWindow::deviceToldLater_data()
{
    QTest::addColumn<QList<quint64>>("devices"); // the drive's, as listed one after another
    QTest::addColumn<bool>("kept");

    QTest::newRow("told once listed") << QList<quint64> {0, 7} << true;
    // A device that becomes unknown for a while and returns as the same number is still the same
    // medium.
    QTest::newRow("told, unknown, told again") << QList<quint64> {0, 7, 0, 7} << true;
    QTest::newRow("another device") << QList<quint64> {7, 8} << false;
    // The 7 has to be remembered through the 0: compared with the last value alone, 8 would look
    // like a device told late.
    QTest::newRow("unknown between two devices") << QList<quint64> {7, 0, 8} << false;
    QTest::newRow("told once listed, then another device") << QList<quint64> {0, 7, 8} << false;
}

// A medium that tells its device only after it has been listed is the same medium: the
// drive stays selected with its edits. Another device at its place is another medium.
void TestMainWindow::deviceToldLater()
{
    QFETCH(QList<quint64>, devices);
    QFETCH(bool, kept);
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=c.exe\r\n");
    system->addDrive(u'e', u"STICK"_s);
    // Takes the first value out of the list, so that the loop below goes through the later ones
    // only.
    system->setDevice(u'e', devices.takeFirst());
    window->start();
    control<QComboBox>(*window, u"Drive"_s)->setCurrentIndex(1);
    // Tells the two outcomes apart: kept, the typed text stays; replaced, c:'s own c.exe appears.
    window->setRun(u"typed.exe"_s);

    for (const quint64 device : devices)
        system->setDevice(u'e', device);
    QCOMPARE(window->drive(), kept ? u"e: [STICK]"_s : u"c:"_s);
    QCOMPARE(window->run(), kept ? u"typed.exe"_s : u"c.exe"_s);
}

namespace {

// An answer that never comes.
class NoAnswer : public host::PendingAnswer
{
public:
    // Reports at once that nothing came, whatever the deadline.
    bool wait(QDeadlineTimer) override { return false; }
    // Drops the callback, so a wait on this answer can end only by its deadline or by the window
    // closing.
    void onArrival(std::function<void()>) override { }
};

} // namespace

// The program opens its first load's file while it builds the window, and the load takes that
// file rather than opening it again.
void TestMainWindow::programLoadsTheFileOpenedAhead()
{
    // runProgram() makes a window of its own, so the one from init() is removed first.
    window.reset();
    system->writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nopen=setup.exe\r\n");
    system->fileFaults().failCall(0, host::FileFaults::CallFault::Error, "openFile");
    QString shown;
    // runProgram() returns only after its window has closed, so a timer has to look for that
    // window and close it from inside the event loop.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"Main"_s && widget->isVisible()) {
                // Stopped before closing, so that no further tick reads the window or closes it
                // again.
                closer.stop();
                shown = widget->findChild<QLineEdit *>(u"Run"_s)->text();
                widget->close();
            }
        }
    });
    closer.start(10);

    QCOMPARE(ui::runProgram(*system), 0);
    // Read ahead once, and under the drive-form path.
    QCOMPARE(system->readAheads, QStringList {u"c:\\autorun.inf"_s});
    // A single call for reading ahead and loading together; a second would mean that the load had
    // opened the file again.
    QCOMPARE(system->fileFaults().calls(), 1);
    QCOMPARE(shown, u"setup.exe"_s);
}

// The window waits for a medium until the call's deadline and no longer.
void TestMainWindow::waitEndsAtTheDeadline()
{
    constexpr qint64 Deadline = 600'000; // ms; the test ends the wait long before
    // A plain dialog that hides the fixture's window of the same name, because BusyWait needs only
    // a window, a button and a guard.
    QDialog window;
    QPushButton quit(u"&Quit"_s, &window);
    ui::HandlerGuard guard([] {});
    ui::BusyWait busy(window, quit, guard, [] {});
    NoAnswer answer;
    // Stays -1 if the deadline's timer is not found, which fails the last check.
    int waitingFor = -1;
    // Fires inside the event loop that waitFor() runs, the only time at which the deadline's timer
    // can be looked at.
    QTimer::singleShot(0, &window, [&] {
        if (const auto *expiry = busy.findChild<QTimer *>(u"answerDeadline"_s))
            waitingFor = expiry->interval();
        window.reject(); // closing ends the wait
    });

    QVERIFY(!busy.waitFor(answer, QDeadlineTimer(Deadline)));
    // At most the full deadline, because some of it may have passed before the timer was set; more
    // would mean waiting beyond it.
    QVERIFY2(waitingFor > 0 && waitingFor <= Deadline, QByteArray::number(waitingFor));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
