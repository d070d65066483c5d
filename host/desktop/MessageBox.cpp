#include "host/desktop/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QtMath>

namespace host {

namespace {

// A message is never laid out wider than this many average characters, nor than half the
// screen, so that its box fits on any screen with room to spare.
constexpr int WidestLineCharacters = 70;

// At blanks where it can, anywhere within a run too wide for a line.
constexpr QTextOption::WrapMode Wrapped = QTextOption::WrapAtWordBoundaryOrAnywhere;

// The message, wrapped at blanks and, where a run is too wide, between any two characters. As
// a QLabel it is read by screen readers as the label it is, its text the message. Selectable
// with the mouse where the style makes Qt's own label so; Ctrl+C copies the selection.
class MessageText : public QLabel
{
public:
    MessageText(const QString &message, bool selectable, QWidget *parent)
        : QLabel(message, parent)
        , selectable(selectable)
    {
        setObjectName(QStringLiteral("MessageText"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // Each line break of the message, CR LF, CR or LF, is one line break in the layout;
        // `origins` keeps where each shown character stands in the message.
        for (qsizetype at = 0; at < message.size(); ++at) {
            origins << at;
            const QChar c = message.at(at);
            if (c == u'\r' || c == u'\n') {
                shown += QChar::LineSeparator;
                if (c == u'\r' && at + 1 < message.size() && message.at(at + 1) == u'\n')
                    ++at;
            } else {
                shown += c;
            }
        }
        origins << message.size();
        if (selectable) {
            setFocusPolicy(Qt::ClickFocus);
            setCursor(Qt::IBeamCursor);
        }
    }

    QSize sizeHint() const override
    {
        QTextLayout unwrapped;
        const int natural = qCeil(layOut(unwrapped, 0, QTextOption::NoWrap).width());
        const int widest = qMin(fontMetrics().averageCharWidth() * WidestLineCharacters,
            screen()->availableGeometry().width() / 2);
        const int width = qMin(natural, widest);
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }

    int heightForWidth(int width) const override
    {
        QTextLayout lines;
        return qCeil(layOut(lines, width, Wrapped).height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout lines;
        const QPointF topLeft = placed(lines);
        QList<QTextLayout::FormatRange> selection;
        if (anchor != cursor) {
            QTextLayout::FormatRange range;
            range.start = int(qMin(anchor, cursor));
            range.length = int(qAbs(cursor - anchor));
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selection << range;
        }
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        lines.draw(&painter, topLeft, selection);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (!selectable || event->button() != Qt::LeftButton)
            return QLabel::mousePressEvent(event);
        anchor = cursor = positionAt(event->position());
        update();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!selectable || !(event->buttons() & Qt::LeftButton))
            return QLabel::mouseMoveEvent(event);
        cursor = positionAt(event->position());
        update();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->matches(QKeySequence::Copy) || anchor == cursor)
            return QLabel::keyPressEvent(event);
        const qsizetype from = origins.at(qMin(anchor, cursor));
        QApplication::clipboard()->setText(
            text().sliced(from, origins.at(qMax(anchor, cursor)) - from));
    }

private:
    // Lays the message out in `lines` of `width`; returns the size the lines take.
    QSizeF layOut(QTextLayout &lines, qreal width, QTextOption::WrapMode wrap) const
    {
        lines.setText(shown);
        lines.setFont(font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(wrap);
        lines.setTextOption(option);
        QSizeF size;
        lines.beginLayout();
        for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
            line.setLineWidth(width);
            line.setPosition({0, size.height()});
            size = {qMax(size.width(), line.naturalTextWidth()), size.height() + line.height()};
        }
        lines.endLayout();
        return size;
    }

    // Lays the message out in `lines` as the label shows it, centred in its height as Qt's
    // label is; returns where the lines start.
    QPointF placed(QTextLayout &lines) const
    {
        const QRect room = contentsRect();
        const QSizeF size = layOut(lines, room.width(), Wrapped);
        return {qreal(room.left()), room.top() + (room.height() - size.height()) / 2};
    }

    // The position between two shown characters nearest to `point`.
    qsizetype positionAt(QPointF point) const
    {
        QTextLayout lines;
        const QPointF topLeft = placed(lines);
        const qreal y = point.y() - topLeft.y();
        for (int index = 0; index < lines.lineCount(); ++index) {
            const QTextLine line = lines.lineAt(index);
            if (y < line.y() + line.height() || index + 1 == lines.lineCount())
                return line.xToCursor(point.x() - topLeft.x());
        }
        return 0;
    }

    bool selectable;
    QString shown;
    QList<qsizetype> origins;
    // The selection, between two positions in `shown`.
    qsizetype anchor = 0;
    qsizetype cursor = 0;
};

} // namespace

MessageBox::MessageBox(
    Icon icon, const QString &title, const QString &message, StandardButtons buttons)
    : QMessageBox(icon, title, message, buttons, QApplication::activeWindow())
{
    setTextFormat(Qt::PlainText);
    auto *own = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = static_cast<QGridLayout *>(layout());
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(grid->indexOf(own), &row, &column, &rows, &columns);
    own->hide();
    const bool selectable = own->textInteractionFlags() & Qt::TextSelectableByMouse;
    grid->addWidget(new MessageText(message, selectable, this), row, column, rows, columns);
}

} // namespace host
