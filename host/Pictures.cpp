#include "host/Pictures.h"

#include "host/Failure.h"
#include "host/NativeFiles.h"

#include <QFile>
#include <QImageReader>
#include <QList>
#include <algorithm>
#include <limits>

namespace host {

namespace {

constexpr char NotAPicture[] = "Not a picture file";
// Far above a 256 x 256 icon's 256 KiB, far below what a crafted header can claim.
constexpr int AllocationLimitMiB = 16;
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

} // namespace

QImage loadPictureFile(const QString &path)
{
    const InputFile file(path);
    QFile device;
    if (!device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw Failure(device.errorString());

    QImageReader::setAllocationLimit(AllocationLimitMiB);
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

} // namespace host
