#include "ui/ApplicationIcon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

namespace ui {

namespace {

constexpr int IconSizes[] = {16, 24, 32, 48, 64};
constexpr qsizetype BytesPerPixel = 4;

} // namespace

// The icon's pixels are kept as they are drawn, 8-bit RGBA, rendered beside its PNG sizes by
// resources/make-icons.sh: decoding PNGs would cost the start some 4 million instructions and
// a search for image format plugins, which nothing else at start needs.
QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : IconSizes) {
        const QByteArray pixels
            = QResource(QStringLiteral(":/icons/tarnwick-%1.rgba").arg(size)).uncompressedData();
        const qsizetype bytesPerLine = size * BytesPerPixel;
        Q_ASSERT(pixels.size() == size * bytesPerLine);
        const QImage picture(reinterpret_cast<const uchar *>(pixels.constData()), size, size,
            bytesPerLine, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

} // namespace ui
