// Text in Tarnwick's windows as the system draws it: each character at the window font, drawn
// by Qt on its own Windows platform, covers the same pixels as the system's ExtTextOutW in
// that face and size. Under Wine, Qt's unsmoothed path cut glyphs to the glyph box the system
// reports, a pixel short at the top or left: "autorun.inf" read "autorun.int".
#include "ui/WindowFont.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize Canvas(160, 32);
constexpr QPoint Baseline(8, 22);

// Where the dark pixels of `image` lie.
QRect ink(const QImage &image)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

QImage drawnByQt(const QFont &font, const QString &text)
{
    QImage image(Canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(Baseline, text);
    return image;
}

// The same text in the same face and size, drawn by GDI the way the system draws text.
QImage drawnBySystem(const QFontInfo &font, const QString &text)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = Canvas.width();
    info.bmiHeader.biHeight = -Canvas.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const std::wstring face = font.family().toStdWString();
    HFONT gdiFont = CreateFontW(-font.pixelSize(), 0, 0, 0, font.bold() ? FW_BOLD : FW_NORMAL,
        FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    HGDIOBJ oldFont = SelectObject(dc, gdiFont);
    PatBlt(dc, 0, 0, Canvas.width(), Canvas.height(), WHITENESS);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const std::wstring wide = text.toStdWString();
    ExtTextOutW(
        dc, Baseline.x(), Baseline.y(), 0, nullptr, wide.c_str(), UINT(wide.size()), nullptr);
    GdiFlush();
    const QImage image = QImage(
        static_cast<const uchar *>(bits), Canvas.width(), Canvas.height(), QImage::Format_RGB32)
                             .copy();
    SelectObject(dc, oldFont);
    DeleteObject(gdiFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

} // namespace

class TestWindowFont : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachCharacterIsDrawnWhole_data();
    void eachCharacterIsDrawnWhole();
};

void TestWindowFont::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
}

void TestWindowFont::eachCharacterIsDrawnWhole_data()
{
    QTest::addColumn<QString>("text");
    // Printable ASCII, which every caption and text of both windows is made of.
    for (char16_t character = u'!'; character <= u'~'; ++character)
        QTest::newRow(qPrintable(QString(QChar(character)))) << QString(QChar(character));
}

void TestWindowFont::eachCharacterIsDrawnWhole()
{
    QFETCH(QString, text);
    QWidget window;
    ui::useWindowFont(window);
    const QImage byQt = drawnByQt(window.font(), text);
    const QImage bySystem = drawnBySystem(QFontInfo(window.font()), text);
    QCOMPARE(ink(byQt), ink(bySystem));
}

QTEST_MAIN(TestWindowFont)
#include "tst_windowfont.moc"
