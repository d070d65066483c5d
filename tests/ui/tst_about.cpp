/*
 * Tests the about box over a FakeHost whose screen is measured in twips: controls, fonts,
 * dragging, the readme link, keys and repeated showing. Dragging is tested from two sides:
 * handlers() calls the box's mouse handlers with exact twip coordinates, while other tests send
 * pixel events to its QWindow and let Qt find the control under the pointer. Both read the outcome
 * from twipPosition(). Tests that use the window handle call show() first, because showing creates
 * the handle and centres the box. cleanup() runs after each test row and waits until no window is
 * left open.
 */
#include "FakeHost.h"
#include "TestWindows.h"
#include "ui/AboutTarnwick.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using ui::AboutTarnwick;

namespace {

// At 96 dots per inch a pixel is 1440 / 96 = 15 twips. Widgets are measured in pixels and
// expectations mostly in twips: the box's 4095 by 2655 twips are 273 by 177 pixels.
constexpr int TwipsPerPixel = 15;

// One call of the window's mouse handlers, in twips relative to the window.
struct Step
{
    enum Kind { Down, Move, Up };
    Kind kind;
    // A single button for Down and Up, which handlers() turns back into a Qt::MouseButton; for
    // Move, the set of buttons held.
    Qt::MouseButtons buttons;
    float x;
    float y;
};
using Steps = QList<Step>;

Step down(Qt::MouseButton button, float x, float y)
{
    return {Step::Down, button, x, y};
}

Step move(Qt::MouseButtons buttons, float x, float y)
{
    return {Step::Move, buttons, x, y};
}

Step up(Qt::MouseButton button, float x, float y)
{
    return {Step::Up, button, x, y};
}

// A function rather than a constant, because a QPixmap needs the application object to exist. The
// size and colour are what everyShowCentresSetsTheIconAndBeeps() looks for in the box.
QIcon testIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::red);
    return {pixmap};
}

// A point of the readme label (About4) on a word of its first line: at `before` characters
// into it, or half into the `word` that follows them.
QPoint onReadmeLabel(const AboutTarnwick &box, const QString &before, const QString &word = {})
{
    const auto *label = box.findChild<QLabel *>(u"About4"_s);
    const QFontMetrics metrics(label->font());
    // An empty `word` has no width, so the point then lies exactly where `before` ends. The sum
    // counts from the label's top left corner and so holds for text that starts there.
    const QPoint inLabel(metrics.horizontalAdvance(before) + metrics.horizontalAdvance(word) / 2,
        metrics.height() / 2);
    // Mouse events go to the box's window, so the point is needed in the box's coordinates.
    return label->mapTo(&box, inLabel);
}

// Scales position and size, not the corners: QRect's right edge is left + width - 1, so a scaled
// corner would fall short. Frame's 8, 8, 257 by 129 pixels become 120, 120, 3855 by 1935 twips.
QRect inTwips(const QRect &pixels)
{
    return {pixels.topLeft() * TwipsPerPixel, pixels.size() * TwipsPerPixel};
}

} // namespace

// Lets a test data column hold Steps. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Steps)

class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void controls_data();
    void controls();
    void labelsShowTheirWholeText();
    void labelsUseTheMainWindowsFont();
    void handlers_data();
    void handlers();
    void grabPointFromControl_data();
    void grabPointFromControl();
    void dragFromALabelMovesTheBox();
    void clickOnReadmeOpensIt_data();
    void clickOnReadmeOpensIt();
    void pointerOnReadmeShowsAHand();
    void okTakesNoPartInDragging_data();
    void okTakesNoPartInDragging();
    void everyShowCentresSetsTheIconAndBeeps();
    void keysClose_data();
    void keysClose();

private:
    // Shows `box` on a screen of `screenPixels`; it starts centred there.
    void show(AboutTarnwick &box, FakeHost &host, QSize screenPixels);
};

// Waits rather than checking once, since a closed window may need the event loop to go away. A
// window left open fails the test that left it, before it can disturb the next.
void TestAbout::cleanup()
{
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

void TestAbout::show(AboutTarnwick &box, FakeHost &host, QSize screenPixels)
{
    // Set before the box is shown, because showing is what centres it on this screen.
    host.screen = screenPixels * TwipsPerPixel;
    box.show();
    // The tests go on to send events to the native window, which has to be on screen by then.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
}

void TestAbout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    // Relative to the container, not to the box: About0 at 120, 120 inside Frame at 120, 120 lies
    // at 240, 240 in the box.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");

    QTest::newRow("AboutBack") << u"AboutBack"_s << u"AboutTarnwick"_s << QRect(0, 0, 4095, 2655)
                               << u""_s;
    QTest::newRow("Frame") << u"Frame"_s << u"AboutTarnwick"_s << QRect(120, 120, 3855, 1935)
                           << u"About: Tarnwick"_s;
    QTest::newRow("About0") << u"About0"_s << u"Frame"_s << QRect(120, 120, 3615, 255)
                            << u"Version 1.10"_s;
    QTest::newRow("AIcon") << u"AIcon"_s << u"Frame"_s << QRect(120, 360, 480, 480) << u""_s;
    QTest::newRow("About3") << u"About3"_s << u"Frame"_s << QRect(2040, 1560, 1695, 255)
                            << u"dev@example.org"_s;
    QTest::newRow("About4") << u"About4"_s << u"Frame"_s << QRect(840, 480, 2895, 735)
                            << u"Read readme.txt for more information."_s;
    QTest::newRow("OK") << u"OK"_s << u"AboutTarnwick"_s << QRect(2760, 2160, 1215, 375) << u"OK"_s;
}

void TestAbout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, text);

    FakeHost host;
    AboutTarnwick box(host, testIcon());
    QCOMPARE(box.objectName(), u"AboutTarnwick"_s);
    QCOMPARE(box.windowTitle(), u"About: Tarnwick"_s);
    QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(box.size() * TwipsPerPixel, QSize(4095, 2655));

    // The search goes through nested children as well, so the parent is checked separately to pin
    // down the container.
    const auto *control = box.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(inTwips(control->geometry()), twips);
    // A control of none of these three kinds passes without its text being compared.
    if (const auto *label = qobject_cast<const QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (const auto *button = qobject_cast<const QPushButton *>(control))
        QCOMPARE(button->text(), text);
    else if (const auto *frame = qobject_cast<const QGroupBox *>(control))
        QCOMPARE(frame->title(), text);
}

void TestAbout::labelsShowTheirWholeText()
{
    FakeHost host;
    AboutTarnwick box(host, testIcon());
    // The pattern takes About and a single digit, which leaves out AboutBack and AIcon.
    const QList<QLabel *> labels = box.findChildren<QLabel *>(QRegularExpression(u"^About\\d$"_s));
    // Without the count, a renamed label would drop out of the loop unnoticed.
    QCOMPARE(labels.size(), 5);
    for (const QLabel *label : labels) {
        // Measured the way the label lays its text out: with word wrap, text that is too long
        // grows in height instead of width, so both are compared.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QSize needed
            = label->fontMetrics().boundingRect(label->rect(), flags, label->text()).size();
        QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
            qPrintable(label->objectName()));
    }
}

void TestAbout::labelsUseTheMainWindowsFont()
{
    FakeHost host;
    // The same setup as the main window's own tests use: a host with drive c:. The window is only
    // built, never shown; its font is all that is needed.
    host.addDrive(u'c');
    const ui::MainWindow main(host);
    AboutTarnwick box(host, testIcon());
    const QList<QLabel *> labels = box.findChildren<QLabel *>(QRegularExpression(u"^About\\d$"_s));
    QCOMPARE(labels.size(), 5);
    for (const QLabel *label : labels)
        QCOMPARE(label->font(), main.font());
}

void TestAbout::handlers_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QPoint>("position");

    // On this screen the box starts centred at 364, 262 pixels.
    const QSize screen(1001, 701);
    // (1001 - 273) / 2 = 364 and (701 - 177) / 2 = 262, times 15. Both differences are even, so no
    // rounding blurs the expected positions.
    const QPoint start(5460, 3930);

    // The move shifts the box by 450 - 300 and 600 - 450 twips. Coordinates are relative to the
    // box, so the pointer is then back at 300, 450 over it and the release adds nothing.
    QTest::newRow("left drag") << screen
                               << Steps {down(Qt::LeftButton, 300, 450),
                                      move(Qt::LeftButton, 450, 600), up(Qt::LeftButton, 300, 450)}
                               << start + QPoint(150, 150);
    // 5460 + 15.2 - 7.6 is 364.51 pixels; a grab x rounded to 8 would give 364.48.
    QTest::newRow("grab x keeps its fraction")
        << screen << Steps {down(Qt::LeftButton, 7.6f, 0), move(Qt::LeftButton, 15.2f, 0)}
        << start + QPoint(15, 0);
    // 3930 + 15.3 - 8 is 262.49 pixels; a grab y of 7.6 or 7 would give 262.51 or 262.55.
    QTest::newRow("grab y rounds to a whole twip")
        << screen << Steps {down(Qt::LeftButton, 0, 7.6f), move(Qt::LeftButton, 0, 15.3f)} << start;
    QTest::newRow("right press and move")
        << screen << Steps {down(Qt::RightButton, 300, 450), move(Qt::RightButton, 600, 900)}
        << start;
    // A move drags only while the left button alone is held; with a second button down the box
    // stays.
    QTest::newRow("left and right held")
        << screen
        << Steps {down(Qt::LeftButton, 300, 450), move(Qt::LeftButton | Qt::RightButton, 600, 900)}
        << start;
    // No left press came before, so the grab point is still 0, 0 and the release moves the box by
    // the whole 300, 450.
    QTest::newRow("right click moves from the first grab point")
        << screen << Steps {down(Qt::RightButton, 300, 450), up(Qt::RightButton, 300, 450)}
        << start + QPoint(300, 450);
    // The middle press at 100, 100 does not replace the grab point of the left press: 450 - 300 =
    // 150 and 510 - 450 = 60.
    QTest::newRow("middle click moves from the last grab point")
        << screen
        << Steps {down(Qt::LeftButton, 300, 450), up(Qt::LeftButton, 300, 450),
               down(Qt::MiddleButton, 100, 100), up(Qt::MiddleButton, 450, 510)}
        << start + QPoint(150, 60);
    // 5460 - 5700 - 300 = -540 and 3930 - 4050 - 450 = -570, so the box may hang off the screen
    // while it is dragged.
    QTest::newRow("a drag step does not clamp")
        << screen << Steps {down(Qt::LeftButton, 300, 450), move(Qt::LeftButton, -5700, -4050)}
        << QPoint(-540, -570);
    // The same offsets as in the row before, but a release brings the box back onto the screen.
    QTest::newRow("release past the left and top edges")
        << screen << Steps {down(Qt::LeftButton, 300, 450), up(Qt::LeftButton, -5700, -4050)}
        << QPoint(0, 0);
    // Unclamped this would be 15460, 11930. The limit is the screen less the box, 10920, 7860.
    QTest::newRow("release past the right and bottom edges")
        << screen << Steps {down(Qt::LeftButton, 300, 450), up(Qt::LeftButton, 10300, 8450)}
        << QPoint(15015 - 4095, 10515 - 2655);
    // Both limits cannot hold here. The one for the right and bottom edges wins over 0, so the box
    // ends at -1095, -1155 with its top left part off the screen.
    QTest::newRow("box larger than the screen")
        << QSize(200, 100) << Steps {down(Qt::LeftButton, 300, 450), up(Qt::LeftButton, 300, 450)}
        << QPoint(3000 - 4095, 1500 - 2655);
}

// Calls the handlers directly because mouse events come in whole pixels here and could not carry
// positions such as 7.6 twips.
void TestAbout::handlers()
{
    QFETCH(QSize, screen);
    QFETCH(Steps, steps);
    QFETCH(QPoint, position);

    FakeHost host;
    AboutTarnwick box(host, testIcon());
    show(box, host, screen);
    for (const Step &step : std::as_const(steps)) {
        // Valid for Down and Up, which hold one button; a Move ignores it and passes the whole
        // set.
        const auto button = Qt::MouseButton(step.buttons.toInt());
        switch (step.kind) {
        case Step::Down:
            box.mouseDown(button, step.x, step.y);
            break;
        case Step::Move:
            box.mouseMove(step.buttons, step.x, step.y);
            break;
        case Step::Up:
            box.mouseUp(button, step.x, step.y);
            break;
        }
    }
    // The box sits on whole pixels, so the result is a multiple of 15 whatever fractions went in.
    QCOMPARE(box.twipPosition(), position);
}

void TestAbout::grabPointFromControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("pressed");
    QTest::addColumn<QPoint>("grab");

    // Pressed at a point of the control, in pixels; the grab point that gives, in twips.
    QTest::newRow("background") << u"AboutTarnwick"_s << QPoint(5, 150) << QPoint(75, 2250);
    // Frame lies at 8, 8 pixels in the box, so (8 + 4) * 15 = 180 and (8 + 100) * 15 = 1620.
    QTest::newRow("Frame") << u"Frame"_s << QPoint(4, 100) << QPoint(180, 1620);
    // Only the label's place in its container counts, not the container's own: About0 is at 8, 8
    // in Frame, giving (8 + 2) * 15 = 150 and (8 + 3) * 15 = 165. Adding Frame's offset would give
    // 270, 285.
    QTest::newRow("About0") << u"About0"_s << QPoint(2, 3) << QPoint(150, 165);
    QTest::newRow("About4") << u"About4"_s << QPoint(10, 5) << QPoint(990, 555);
    QTest::newRow("AIcon") << u"AIcon"_s << QPoint(20, 30) << QPoint(420, 810);
}

// A left click on the control sets the grab point; a right click on the background then
// moves the box by the pointer's offset from it, which shows where the grab point lies.
void TestAbout::grabPointFromControl()
{
    QFETCH(QString, control);
    QFETCH(QPoint, pressed);
    QFETCH(QPoint, grab);

    FakeHost host;
    AboutTarnwick box(host, testIcon());
    show(box, host, QSize(1001, 701));
    const QPoint start = box.twipPosition();
    // findChild() looks at descendants only, so the box itself has to be picked by hand.
    const auto *widget = box.objectName() == control ? &box : box.findChild<QWidget *>(control);
    QVERIFY(widget);
    QWindow *window = box.windowHandle();

    const QPoint at = widget->mapTo(&box, pressed);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    // A click without movement must leave the box in place, or the offset measured below would be
    // wrong.
    QCOMPARE(box.twipPosition(), start);

    // Below Frame, which ends at pixel 137, and left of OK, which starts at 184, so the click
    // meets no other control.
    const QPoint background(20, 160);
    QTest::mousePress(window, Qt::RightButton, {}, background);
    QTest::mouseRelease(window, Qt::RightButton, {}, background);
    // For About0 the box moves by 300 - 150 = 150 and 2400 - 165 = 2235 twips, which stays clear
    // of the clamping at the screen's edges.
    QCOMPARE(box.twipPosition(), start + background * TwipsPerPixel - grab);
}

void TestAbout::dragFromALabelMovesTheBox()
{
    FakeHost host;
    AboutTarnwick box(host, testIcon());
    show(box, host, QSize(1001, 701));
    const QPoint start = box.twipPosition();
    QWindow *window = box.windowHandle();
    const QPoint at = box.findChild<QWidget *>(u"About1"_s)->mapTo(&box, QPoint(30, 5));

    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseMove(window, at + QPoint(40, 20));
    // 40 and 20 pixels are 600 and 300 twips. The move has to be measured from the label in the
    // same way as the press, or the box would jump by the label's offset.
    QCOMPARE(box.twipPosition(), start + QPoint(600, 300));
    // The box followed the pointer, which is back at its grab point over the box.
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    QCOMPARE(box.twipPosition(), start + QPoint(600, 300));
}

void TestAbout::clickOnReadmeOpensIt_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("word");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("dragged"); // pixels, between press and release
    QTest::addColumn<int>("opened");

    QTest::newRow("click on the word")
        << u"Read "_s << u"readme.txt"_s << Qt::LeftButton << QPoint() << 1;
    // With no `word` the point is where the final "t" begins, which tests the right end of the
    // clickable range.
    QTest::newRow("click on its last letter")
        << u"Read readme.tx"_s << QString() << Qt::LeftButton << QPoint() << 1;
    QTest::newRow("click before it") << u"Re"_s << QString() << Qt::LeftButton << QPoint() << 0;
    QTest::newRow("right click on the word")
        << u"Read "_s << u"readme.txt"_s << Qt::RightButton << QPoint() << 0;
    // The release lands on the name again because the box follows the pointer, so only the
    // movement in between tells this from a click.
    QTest::newRow("drag from the word")
        << u"Read "_s << u"readme.txt"_s << Qt::LeftButton << QPoint(40, 20) << 0;
}

// The readme opens on a click on its name; a drag from there moves the box as ever.
void TestAbout::clickOnReadmeOpensIt()
{
    QFETCH(QString, before);
    QFETCH(QString, word);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, dragged);
    QFETCH(int, opened);
    FakeHost host;
    AboutTarnwick box(host, testIcon());
    show(box, host, QSize(1001, 701));
    const QPoint start = box.twipPosition();
    QWindow *window = box.windowHandle();
    const QPoint at = onReadmeLabel(box, before, word);

    QTest::mousePress(window, button, {}, at);
    // A null `dragged` stands for a plain click, for which no move event is sent at all.
    if (!dragged.isNull())
        QTest::mouseMove(window, at + dragged);
    QTest::mouseRelease(window, button, {}, at);
    QCOMPARE(host.readmesOpened, opened);
    // Where the right button leaves the box is the handlers' business (handlers()).
    if (button == Qt::LeftButton)
        QCOMPARE(box.twipPosition(), start + dragged * TwipsPerPixel);
}

void TestAbout::pointerOnReadmeShowsAHand()
{
    FakeHost host;
    AboutTarnwick box(host, testIcon());
    show(box, host, QSize(1001, 701));
    const auto *label = box.findChild<QLabel *>(u"About4"_s);

    QTest::mouseMove(box.windowHandle(), onReadmeLabel(box, u"Read "_s, u"readme.txt"_s));
    // The cursor may change only after the event loop has run, hence the retrying comparison.
    QTRY_COMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(box.windowHandle(), onReadmeLabel(box, u"Re"_s));
    QTRY_COMPARE(label->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(host.readmesOpened, 0);
}

void TestAbout::okTakesNoPartInDragging_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("releasedAt");

    // Taken back: pressed on OK, slid off it onto the background and released there.
    QTest::newRow("left press slid off") << Qt::LeftButton << QPoint(20, 160);
    // A null point means released on OK itself; okTakesNoPartInDragging() puts OK's centre in its
    // place.
    QTest::newRow("right click") << Qt::RightButton << QPoint();
}

void TestAbout::okTakesNoPartInDragging()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, releasedAt);

    FakeHost host;
    AboutTarnwick box(host, testIcon());
    show(box, host, QSize(1001, 701));
    const QPoint start = box.twipPosition();
    QWindow *window = box.windowHandle();
    const auto *ok = box.findChild<QWidget *>(u"OK"_s);
    const QPoint onOk = ok->mapTo(&box, ok->rect().center());
    const QPoint released = releasedAt.isNull() ? onOk : releasedAt;

    QTest::mousePress(window, button, {}, onOk);
    // Moves by way of the midpoint, so that a drag started from OK would show as a moved box.
    QTest::mouseMove(window, (onOk + released) / 2);
    QTest::mouseMove(window, released);
    QTest::mouseRelease(window, button, {}, released);
    QCOMPARE(box.twipPosition(), start);
    // Neither sequence is a click on OK, so the box must not have closed either.
    QVERIFY(box.isVisible());
}

void TestAbout::everyShowCentresSetsTheIconAndBeeps()
{
    FakeHost host;
    // ShowAbout() shows the box itself, so the screen is set here instead of through show().
    host.screen = QSize(1001, 701) * TwipsPerPixel;
    QWidget main;
    for (int shown = 1; shown <= 2; ++shown) {
        QPoint position;
        QImage picture;
        // Has to be in place before ShowAbout(), which returns only after the box has closed; the
        // values seen while it is open are kept for the checks below.
        const testwindows::NextModal shows([&](QWidget &window) {
            auto *box = qobject_cast<AboutTarnwick *>(&window);
            QVERIFY(box);
            position = box->twipPosition();
            picture = box->findChild<QLabel *>(u"AIcon"_s)->pixmap().toImage();
            // Moved away, so the next showing has to centre it again.
            box->move(0, 0);
            // Ends the modal showing, so that ShowAbout() returns.
            box->reject();
        });
        ui::ShowAbout(host, testIcon(), &main);
        // The host counts beeps over both rounds, so one beep for a showing makes the total equal
        // to `shown`.
        QCOMPARE(host.beeps, shown);
        QCOMPARE(position, QPoint(5460, 3930));
        QCOMPARE(picture.size(), QSize(32, 32));
        QCOMPARE(picture.pixelColor(16, 16), QColor(Qt::red));
    }
}

void TestAbout::keysClose_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << Qt::Key_Return << int(QDialog::Accepted);
    QTest::newRow("Esc") << Qt::Key_Escape << int(QDialog::Rejected);
}

void TestAbout::keysClose()
{
    QFETCH(Qt::Key, key);
    QFETCH(int, result);

    FakeHost host;
    AboutTarnwick box(host, testIcon());
    bool closedByKey = false;
    const testwindows::NextModal shows([&](QWidget &window) {
        QTest::keyClick(&window, key);
        // Noted right after the key, so the result of exec() is known to come from the key and not
        // from the box being closed some other way.
        closedByKey = !window.isVisible();
    });
    QCOMPARE(box.exec(), result);
    QVERIFY(closedByKey);
}

// Supplies main() with the QApplication that widgets need. The .moc file is included because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
