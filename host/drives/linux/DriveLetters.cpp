#include "host/drives/linux/DriveLetters.h"

#include <QFile>
#include <algorithm>
#include <functional>

namespace host {

namespace {

constexpr char16_t RootLetter = u'c';
constexpr char16_t FirstLetter = u'd';
constexpr char16_t LastLetter = u'z';

bool sameMount(const Volume &a, const Volume &b)
{
    return a.mountPoint == b.mountPoint && a.medium == b.medium;
}

bool sameMedium(const Volume &a, const Volume &b)
{
    return !a.medium.isEmpty() && a.medium == b.medium;
}

bool sameLabel(const Volume &a, const Volume &b)
{
    return !a.label.isEmpty() && a.label == b.label;
}

// In the byte order of the mount points (QString's own order differs past U+FFFF).
QList<Volume> sortedByMountPoint(const QList<Volume> &volumes)
{
    QList<std::pair<QByteArray, Volume>> keyed;
    keyed.reserve(volumes.size());
    for (const Volume &volume : volumes)
        keyed.append({QFile::encodeName(volume.mountPoint), volume});
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Volume> sorted;
    sorted.reserve(keyed.size());
    for (auto &[key, volume] : keyed)
        sorted.append(std::move(volume));
    return sorted;
}

// Offers each waiting volume, in order, to `place`; those it places stop waiting.
void placeEach(QList<Volume> &waiting, const std::function<bool(const Volume &)> &place)
{
    QList<Volume> still;
    for (const Volume &volume : std::as_const(waiting)) {
        if (!place(volume))
            still.append(volume);
    }
    waiting = std::move(still);
}

} // namespace

QList<Drive> DriveLetters::update(const QList<Volume> &volumes)
{
    // The passes go from the strongest claim to a letter to the weakest: a mount still there
    // is never moved, c: is the root's, a medium that comes back gets its old letter before a
    // newcomer can take it, and newcomers share what is left, in mount point order.
    QList<Volume> waiting = sortedByMountPoint(volumes);
    keepLetters(waiting);
    giveRootItsLetter(waiting);
    giveBackOldLetters(waiting);
    giveFreeLetters(waiting);

    QList<Drive> drives;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        if (it->present)
            drives.append({it.key(), it->volume.label, it->volume.mountPoint, it->volume.device});
    }
    return drives;
}

// Mounts still there keep their letters, with their labels and devices as they are now.
void DriveLetters::keepLetters(QList<Volume> &waiting)
{
    for (Holder &holder : holders) {
        if (!holder.present)
            continue;
        const auto it = std::find_if(waiting.begin(), waiting.end(),
            [&](const Volume &volume) { return sameMount(volume, holder.volume); });
        holder.present = it != waiting.end();
        if (holder.present) {
            holder.volume = *it;
            waiting.erase(it);
        }
    }
}

void DriveLetters::giveRootItsLetter(QList<Volume> &waiting)
{
    placeEach(waiting, [this](const Volume &volume) {
        if (volume.mountPoint != QLatin1String("/"))
            return false;
        take(RootLetter, volume);
        return true;
    });
}

void DriveLetters::giveBackOldLetters(QList<Volume> &waiting)
{
    placeEach(waiting, [this](const Volume &volume) {
        // A device node or share is a surer sign of the same medium than a label.
        for (const auto same : {sameMedium, sameLabel}) {
            for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
                if (!it->present && it.key() != QChar(RootLetter) && same(it->volume, volume)) {
                    take(it.key(), volume);
                    return true;
                }
            }
        }
        return false;
    });
}

void DriveLetters::giveFreeLetters(QList<Volume> &waiting)
{
    char16_t next = FirstLetter;
    placeEach(waiting, [&](const Volume &volume) {
        while (next <= LastLetter && holders.value(QChar(next)).present)
            ++next;
        if (next > LastLetter)
            return false;
        take(QChar(next), volume);
        return true;
    });
}

void DriveLetters::take(QChar letter, const Volume &volume)
{
    holders.insert(letter, {volume, true});
}

} // namespace host
