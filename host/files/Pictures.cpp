#include "host/files/Pictures.h"

#include "host/Failure.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>
#include <algorithm>
#include <limits>

namespace host {

namespace {

constexpr char NotAPicture[] = "Not a picture file";
constexpr char PictureTooLarge[] = "The picture file is too large";
// The bytes a picture file may hold, read into memory whole. An image of 256 x 256 pixels
// takes 256 KiB uncompressed, and real icons hold many: 19 of them make 5 MiB, and icons with
// every size in several colour depths, or with larger PNG images, reach tens of MiB. A crafted
// file can be any size, and this keeps a preview from reading gigabytes.
constexpr qint64 MostPictureBytes = qint64(64) * 1024 * 1024;
constexpr int PreviewEdge = 32;
// Real icons hold a handful of images. A crafted directory can claim 65535, all pointing at
// one image that fails only at its end: trying each would freeze the program for hours.
constexpr int MostImagesListed = 64;
constexpr qsizetype MostImagesTried = 4;

// Preview order of an image whose larger side is `edge`: the exact size first, then larger
// ones from the smallest up (scaling down looks better), then smaller ones from the largest
// down, and images of unknown size last.
int previewRank(const QSize &size)
{
    const int edge = std::max(size.width(), size.height());
    if (edge <= 0)
        return std::numeric_limits<int>::max();
    if (edge >= PreviewEdge)
        return edge - PreviewEdge;
    return (1 << 16) + (PreviewEdge - edge);
}

// The images of a multi-image file worth trying, in preview order, from the directory
// alone: nothing is decoded until one is chosen.
QList<int> previewOrder(QImageReader &reader, int count)
{
    QList<std::pair<int, int>> ranked;
    for (int index = 0; index < std::min(count, MostImagesListed); ++index) {
        if (reader.jumpToImage(index))
            ranked.append({previewRank(reader.size()), index});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> order;
    for (const auto &[rank, index] : ranked.first(std::min(ranked.size(), MostImagesTried)))
        order.append(index);
    return order;
}

// The file's bytes, all of them, or a failure for a file larger than a picture can be.
QByteArray readWhole(InputFile &file)
{
    QByteArray bytes;
    QByteArray chunk(ReadChunkSize, Qt::Uninitialized);
    while (const qsizetype got = file.read(chunk.data(), chunk.size())) {
        if (bytes.size() + got > MostPictureBytes)
            throw Failure(QString::fromLatin1(PictureTooLarge));
        bytes.append(chunk.constData(), got);
    }
    return bytes;
}

QImage decodePicture(const QByteArray &bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    const int count = reader.imageCount();
    const QList<int> order = count > 1 ? previewOrder(reader, count) : QList<int>();
    if (order.isEmpty()) {
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    // The directory may claim images the file does not hold: those read as null.
    for (const int index : order) {
        if (!reader.jumpToImage(index))
            continue;
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    const QString reason = reader.errorString();
    throw Failure(reason.isEmpty() ? QString::fromLatin1(NotAPicture) : reason);
}

} // namespace

QImage loadPictureFrom(InputFile &file)
{
    if (file.size() > MostPictureBytes)
        throw Failure(QString::fromLatin1(PictureTooLarge));
    return decodePicture(readWhole(file));
}

} // namespace host
