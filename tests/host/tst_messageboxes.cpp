#include "TestWindows.h"
#include "host/QtHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

using namespace host;
using namespace Qt::StringLiterals;

// The real host's message boxes: caption, icon and buttons, and a text that always fits on
// the screen in full.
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
    QString text; // as the user reads it: without the invisible break opportunities
    bool fitsScreen = false;
    bool textFitsBox = false;
    bool charactersWhole = false;
};

// Whether no break opportunity falls inside a character: within a surrogate pair or before
// a combining mark.
bool keepsCharactersWhole(const QString &text)
{
    for (qsizetype i = text.indexOf(u'\u200B'); i >= 0; i = text.indexOf(u'\u200B', i + 1)) {
        if ((i > 0 && text.at(i - 1).isHighSurrogate())
            || (i + 1 < text.size() && text.at(i + 1).isMark())) {
            return false;
        }
    }
    return true;
}

// For testwindows::NextModal: notes what the message box shows, then presses `answer` in it.
testwindows::NextModal::Action noteAndPress(Shown &shown, QMessageBox::StandardButton answer)
{
    return [&shown, answer](QWidget &window) {
        auto *box = qobject_cast<QMessageBox *>(&window);
        if (!box)
            return;
        const auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        shown.text = label ? label->text().remove(u'\u200B') : QString();
        shown.charactersWhole = label && keepsCharactersWhole(label->text());
        shown.fitsScreen = box->frameGeometry().width() <= box->screen()->availableSize().width();
        // A wrapped label is at least as wide as its longest unbreakable piece.
        shown.textFitsBox = label && label->minimumSizeHint().width() <= label->width()
            && label->heightForWidth(label->width()) <= label->height();
        box->button(answer)->click();
    };
}

void addMessages()
{
    QTest::addColumn<QString>("message");

    QTest::newRow("short") << u"You can't save to c:\r\nReason: Read-only file system"_s;
    QTest::newRow("long with blanks") << u"Unknown line: '%1…'"_s.arg(u"word "_s.repeated(40));
    QTest::newRow("200 characters without a blank")
        << u"Unknown line: '%1…'"_s.arg(QString(200, u'\u00FF'));
    QTest::newRow("long path") << u"Do you want to delete icon 'e:\\%1\\Disk.ico' also?"_s.arg(
        u"Icons\\"_s.repeated(40));
    QTest::newRow("characters of several code units")
        << u"Unknown line: '%1'"_s.arg(u"e\u0301\U0001F4BE"_s.repeated(70));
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
    QtHost host;
    Shown shown;

    {
        const testwindows::NextModal box(noteAndPress(shown, QMessageBox::Ok));
        host.information(message);
    }

    QCOMPARE(shown.title, u"Tarnwick"_s);
    QCOMPARE(shown.icon, QMessageBox::NoIcon);
    QCOMPARE(shown.buttons, QMessageBox::Ok);
    QCOMPARE(shown.text, message);
    QVERIFY(shown.fitsScreen);
    QVERIFY(shown.textFitsBox);
    QVERIFY(shown.charactersWhole);
}

void TestMessageBoxes::questionBox_data()
{
    addMessages();
}

void TestMessageBoxes::questionBox()
{
    QFETCH(QString, message);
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
    QCOMPARE(yes.text, message);
    QVERIFY(yes.fitsScreen);
    QVERIFY(yes.textFitsBox);
    QVERIFY(yes.charactersWhole);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
