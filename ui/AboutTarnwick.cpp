#include "ui/AboutTarnwick.h"

#include "host/desktop/Twips.h"
#include "ui/Frame.h"
#include "ui/WindowFont.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextLayout>
#include <iterator>

namespace ui {

namespace {

using host::twips;
using host::TwipsPerPixel;

constexpr char AboutCaption[] = "About: Tarnwick";
constexpr char VersionText[] = "Version 1.10";
constexpr char CreditText[] = "Made by the Tarnwick developers, 2026";
constexpr char WebText[] = "tarnwick.example.org";
constexpr char MailText[] = "dev@example.org";
constexpr char ReadmeText[] = "Read readme.txt for more information.";
// The word in ReadmeText that opens the readme.
constexpr char ReadmeWord[] = "readme.txt";
constexpr char OkText[] = "OK";

struct LabelPlace
{
    const char *text;
    QRect geometry;
    Qt::Alignment alignment;
    bool wordWrap;
};

// The About labels by index, placed within Frame; About4 holds ReadmeText.
constexpr int ReadmeLabel = 4;
const LabelPlace AboutLabels[] = {
    {VersionText, twips(120, 120, 3615, 255), Qt::AlignRight | Qt::AlignTop, false},
    {CreditText, twips(120, 1200, 3615, 255), Qt::AlignLeft | Qt::AlignTop, false},
    {WebText, twips(120, 1560, 1935, 255), Qt::AlignLeft | Qt::AlignTop, false},
    {MailText, twips(2040, 1560, 1695, 255), Qt::AlignRight | Qt::AlignTop, false},
    {ReadmeText, twips(840, 480, 2895, 735), Qt::AlignLeft | Qt::AlignTop, true},
};

// OK takes no part in dragging. A button ignores the mouse events it has no use for (a press
// slid off it, any other button than the left; a double click arrives as a press), and Qt
// would hand those to the box's own handlers: here they end at the button.
class OkButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QPushButton::mousePressEvent(event);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QPushButton::mouseMoveEvent(event);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QPushButton::mouseReleaseEvent(event);
        event->accept();
    }
};

// Where ReadmeWord lies within the label, laid out as the label lays out its text.
QRectF wordPlace(const QLabel &label)
{
    const QString text = label.text();
    const auto start = int(text.indexOf(QLatin1String(ReadmeWord)));
    const auto end = start + int(qstrlen(ReadmeWord));
    QTextLayout layout(text, label.font());
    QTextOption option(label.alignment());
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    const QRect room = label.contentsRect();
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        line.setPosition({0, top});
        top += line.height();
    }
    layout.endLayout();
    const QTextLine line = layout.lineForTextPosition(start);
    const qreal left = line.cursorToX(start);
    return QRectF(left, line.y(), line.cursorToX(end) - left, line.height())
        .translated(room.topLeft());
}

} // namespace

AboutTarnwick::AboutTarnwick(host::Host &system, QIcon icon, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , system(system)
    , icon(std::move(icon))
{
    setObjectName(QStringLiteral("AboutTarnwick"));
    setWindowTitle(QString::fromLatin1(AboutCaption));
    useWindowFont(*this);
    setFixedSize(twips(0, 0, 4095, 2655).size());

    // Created first, so it lies beneath every other control. Presses on it go straight to
    // the window, in the window's coordinates.
    auto *back = new QPushButton(this);
    back->setObjectName(QStringLiteral("AboutBack"));
    back->setGeometry(twips(0, 0, 4095, 2655));
    back->setEnabled(false);
    back->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *frame = new Frame(QString::fromLatin1(AboutCaption), this);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setGeometry(twips(120, 120, 3855, 1935));
    frame->installEventFilter(this);

    for (int index = 0; index < int(std::size(AboutLabels)); ++index) {
        const LabelPlace &place = AboutLabels[index];
        auto *label = new QLabel(QString::fromLatin1(place.text), frame);
        label->setObjectName(QStringLiteral("About%1").arg(index));
        label->setGeometry(place.geometry);
        label->setAlignment(place.alignment);
        label->setWordWrap(place.wordWrap);
        label->installEventFilter(this);
    }
    readmeLabel = frame->findChild<QLabel *>(QStringLiteral("About%1").arg(ReadmeLabel));
    // Moves over it show whether the pointer is on the word that opens the readme.
    readmeLabel->setMouseTracking(true);

    aIcon = new QLabel(frame);
    aIcon->setObjectName(QStringLiteral("AIcon"));
    aIcon->setGeometry(twips(120, 360, 480, 480));
    aIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    aIcon->installEventFilter(this);

    auto *ok = new OkButton(QString::fromLatin1(OkText), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(twips(2760, 2160, 1215, 375));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QPoint AboutTarnwick::twipPosition() const
{
    return pos() * TwipsPerPixel;
}

void AboutTarnwick::mouseDown(Qt::MouseButton button, float x, float y)
{
    if (button != Qt::LeftButton)
        return;
    grabX = x;
    grabY = static_cast<qint16>(qRound(y));
}

void AboutTarnwick::mouseMove(Qt::MouseButtons buttons, float x, float y)
{
    if (buttons == Qt::LeftButton)
        dragTo(x, y);
}

void AboutTarnwick::mouseUp(Qt::MouseButton, float x, float y)
{
    dragTo(x, y);
    // In this order: a box larger than the screen ends at screen minus box, which may be
    // negative.
    const QSize screen = system.screenSize();
    const QSize box = size() * TwipsPerPixel;
    if (twipPosition().x() < 0)
        moveToTwips(0, twipPosition().y());
    if (twipPosition().y() < 0)
        moveToTwips(twipPosition().x(), 0);
    if (twipPosition().x() > screen.width() - box.width())
        moveToTwips(screen.width() - box.width(), twipPosition().y());
    if (twipPosition().y() > screen.height() - box.height())
        moveToTwips(twipPosition().x(), screen.height() - box.height());
}

void AboutTarnwick::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const QSize screen = system.screenSize();
    const QSize box = size() * TwipsPerPixel;
    moveToTwips((screen.width() - box.width()) / 2.0f, (screen.height() - box.height()) / 2.0f);
    aIcon->setPixmap(icon.pixmap(aIcon->size(), devicePixelRatioF()));
    system.beep();
}

void AboutTarnwick::mousePressEvent(QMouseEvent *event)
{
    handleMouse(*event, {});
}

void AboutTarnwick::mouseMoveEvent(QMouseEvent *event)
{
    handleMouse(*event, {});
}

void AboutTarnwick::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouse(*event, {});
}

// Frame, AIcon and the labels: their events reach the window's handlers with their own place
// within their container added, not translated to the window as Qt would propagate them.
bool AboutTarnwick::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto &mouse = *static_cast<QMouseEvent *>(event);
        handleMouse(mouse, static_cast<QWidget *>(watched)->pos());
        if (watched == readmeLabel)
            followReadmeClick(mouse);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// A click on the word, the left button pressed and released there without a drag between,
// opens the readme; a drag that starts there moves the box as from anywhere else.
void AboutTarnwick::followReadmeClick(const QMouseEvent &event)
{
    const bool onWord = wordPlace(*readmeLabel).contains(event.position());
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        readmePressedAt.reset();
        if (event.button() == Qt::LeftButton && onWord)
            readmePressedAt = event.globalPosition();
        break;
    case QEvent::MouseMove:
        if (onWord)
            readmeLabel->setCursor(Qt::PointingHandCursor);
        else
            readmeLabel->unsetCursor();
        break;
    case QEvent::MouseButtonRelease:
        if (event.button() == Qt::LeftButton && onWord && readmePressedAt
            && (event.globalPosition() - *readmePressedAt).manhattanLength()
                < QApplication::startDragDistance())
            system.openReadme();
        readmePressedAt.reset();
        break;
    default:
        break;
    }
}

void AboutTarnwick::handleMouse(const QMouseEvent &event, QPointF offset)
{
    const QPointF at = (event.position() + offset) * TwipsPerPixel;
    const auto x = float(at.x());
    const auto y = float(at.y());
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        mouseDown(event.button(), x, y);
        break;
    case QEvent::MouseMove:
        mouseMove(event.buttons(), x, y);
        break;
    case QEvent::MouseButtonRelease:
        mouseUp(event.button(), x, y);
        break;
    default:
        break;
    }
}

void AboutTarnwick::dragTo(float x, float y)
{
    const QPoint at = twipPosition();
    moveToTwips(float(at.x()) + x - grabX, float(at.y()) + y - float(grabY));
}

void AboutTarnwick::moveToTwips(float left, float top)
{
    move(qRound(left / TwipsPerPixel), qRound(top / TwipsPerPixel));
}

void ShowAbout(host::Host &system, const QIcon &icon, QWidget *parent)
{
    AboutTarnwick box(system, icon, parent);
    box.exec();
}

} // namespace ui
