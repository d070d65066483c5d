#include "TestWindows.h"
#include "host/QtHost.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTest>

using namespace host;
using namespace Qt::StringLiterals;

// The real host's message boxes: caption, icon and buttons, and a text that is the message
// itself, to the box, its label and a screen reader, and always fits on the screen in full.
class TestMessageBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void informationBox_data();
    void informationBox();
    void questionBox_data();
    void questionBox();
};

namespace {

// What a box showed, taken while it was open.
struct Shown
{
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text; // QMessageBox::text()
    QString shownText; // the text of the label that shows it
    QString accessibleText; // the box's, as a screen reader takes it
    QString labelAccessibleName;
    bool selectable = false; // the text, with the mouse
    QString copied; // by Ctrl+C, all of the text selected where it is selectable
    bool invisibleCharacters = true; // anywhere in the box's accessible texts
    bool fitsScreen = false;
    bool textFitsBox = false;
    int lineHeights = 0; // how many lines' height the label's text takes
};

// Every text the box and its children give a screen reader.
QStringList accessibleTexts(QAccessibleInterface *node)
{
    QStringList texts;
    if (!node)
        return texts;
    for (const QAccessible::Text kind :
        {QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Help})
        texts << node->text(kind);
    for (int child = 0; child < node->childCount(); ++child)
        texts << accessibleTexts(node->child(child));
    return texts;
}

// The label that shows the message: the visible one with a text.
const QLabel *shownLabel(const QMessageBox &box)
{
    const QList<QLabel *> labels = box.findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->isVisible() && !label->text().isEmpty())
            return label;
    }
    return nullptr;
}

// What Ctrl+C in the box copies. Where the style makes the text selectable (Fusion), the
// whole text is selected with the mouse first and the label copies it; elsewhere (the Windows
// style) the box copies itself: its caption, text and buttons.
QString copiedFrom(QMessageBox &box, bool selectable)
{
    QApplication::clipboard()->clear();
    const QLabel *label = shownLabel(box);
    QWidget *copier = &box;
    if (label && selectable) {
        copier = const_cast<QLabel *>(label);
        // From the top left corner ((0, 0) is the centre to QTest) to the bottom right one.
        const QPoint end(label->width() - 1, label->height() - 1);
        QTest::mousePress(copier, Qt::LeftButton, {}, QPoint(0, 1));
        QTest::mouseMove(copier, end);
        QTest::mouseRelease(copier, Qt::LeftButton, {}, end);
    }
    QTest::keyClick(copier, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

// For testwindows::NextModal: notes what the message box shows, then presses `answer` in it.
testwindows::NextModal::Action noteAndPress(Shown &shown, QMessageBox::StandardButton answer)
{
    return [&shown, answer](QWidget &window) {
        auto *box = qobject_cast<QMessageBox *>(&window);
        if (!box)
            return;
        const QLabel *label = shownLabel(*box);
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        shown.text = box->text();
        shown.shownText = label ? label->text() : QString();
        QAccessibleInterface *boxNode = QAccessible::queryAccessibleInterface(box);
        shown.accessibleText = boxNode ? boxNode->text(QAccessible::Value) : QString();
        QAccessibleInterface *labelNode
            = label ? QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label)) : nullptr;
        shown.labelAccessibleName = labelNode ? labelNode->text(QAccessible::Name) : QString();
        shown.invisibleCharacters = accessibleTexts(boxNode).join(QString()).contains(u'\u200B');
        shown.fitsScreen = box->frameGeometry().width() <= box->screen()->availableSize().width();
        // A wrapped label is at least as wide as its longest unbreakable piece.
        shown.textFitsBox = label && label->minimumSizeHint().width() <= label->width()
            && label->heightForWidth(label->width()) <= label->height();
        shown.lineHeights = label
            ? qRound(label->heightForWidth(label->width()) / double(label->fontMetrics().height()))
            : 0;
        shown.selectable
            = box->style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, box)
            & Qt::TextSelectableByMouse;
        shown.copied = copiedFrom(*box, shown.selectable);
        box->button(answer)->click();
    };
}

// Checks what every box shows of its message: the text exactly, shown whole within the box,
// the box within the screen; `lines` lines of it once wrapped.
void compareText(const Shown &shown, const QString &message, int lines)
{
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.shownText, message);
    QCOMPARE(shown.accessibleText, message);
    QCOMPARE(shown.labelAccessibleName, message);
    if (shown.selectable)
        QCOMPARE(shown.copied, message);
    else
        QVERIFY2(shown.copied.contains(message), qPrintable(shown.copied));
    QVERIFY(!shown.copied.contains(u'\u200B'));
    QVERIFY(!shown.invisibleCharacters);
    QVERIFY(shown.fitsScreen);
    QVERIFY(shown.textFitsBox);
    if (lines == 1)
        QCOMPARE(shown.lineHeights, 1);
    else
        QVERIFY2(shown.lineHeights >= lines, qPrintable(QString::number(shown.lineHeights)));
}

// Each with the fewest lines it takes in its box: its own lines, or more once it wraps.
void addMessages()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lines");

    QTest::newRow("short") << u"Unknown line: 'label=my disk"_s << 1;
    QTest::newRow("two lines") << u"You can't save to c:\r\nReason: Read-only file system"_s << 2;
    QTest::newRow("long with blanks") << u"Unknown line: '%1…'"_s.arg(u"word "_s.repeated(40)) << 2;
    QTest::newRow("200 characters without a blank")
        << u"Unknown line: '%1…'"_s.arg(QString(200, u'\u00FF')) << 2;
    QTest::newRow("long path") << u"Do you want to delete icon 'e:\\%1\\Disk.ico' also?"_s.arg(
        u"Icons\\"_s.repeated(40))
                               << 2;
    QTest::newRow("characters of several code units")
        << u"Unknown line: '%1'"_s.arg(u"e\u0301\U0001F4BE"_s.repeated(70)) << 2;
}

} // namespace

void TestMessageBoxes::cleanup()
{
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

void TestMessageBoxes::informationBox_data()
{
    addMessages();
}

void TestMessageBoxes::informationBox()
{
    QFETCH(QString, message);
    QFETCH(int, lines);
    QtHost host;
    Shown shown;

    {
        const testwindows::NextModal box(noteAndPress(shown, QMessageBox::Ok));
        host.information(message);
    }

    QCOMPARE(shown.title, u"Tarnwick"_s);
    QCOMPARE(shown.icon, QMessageBox::NoIcon);
    QCOMPARE(shown.buttons, QMessageBox::Ok);
    compareText(shown, message, lines);
}

void TestMessageBoxes::questionBox_data()
{
    addMessages();
}

void TestMessageBoxes::questionBox()
{
    QFETCH(QString, message);
    QFETCH(int, lines);
    QtHost host;
    Shown yes;
    Shown no;

    {
        const testwindows::NextModal box(noteAndPress(yes, QMessageBox::Yes));
        QVERIFY(host.question(message, u"Autorun.inf removing"_s));
    }
    {
        const testwindows::NextModal box(noteAndPress(no, QMessageBox::No));
        QVERIFY(!host.question(message, u"Autorun.inf removing"_s));
    }

    QCOMPARE(yes.title, u"Autorun.inf removing"_s);
    QCOMPARE(yes.icon, QMessageBox::Question);
    QCOMPARE(yes.buttons, QMessageBox::Yes | QMessageBox::No);
    compareText(yes, message, lines);
    compareText(no, message, lines);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
