/*
 * Matches the mounted volumes with the letters given out so far, in passes from the surest claim
 * to the weakest: unchanged mounts, the root, returning media, then newcomers. `holders` is the
 * memory between calls, while `placed` marks within one call the volumes that a pass has settled,
 * so that later passes skip them. The result is read off the holders still present.
 */
#include "host/linux/DriveLetters.h"

#include <QFile>
#include <algorithm>

namespace host {

namespace {

constexpr char16_t RootLetter = u'c';
constexpr char16_t FirstLetter = u'd';
constexpr char16_t LastLetter = u'z';

// Another medium mounted at the same folder is no match, so it has to claim a letter anew.
bool sameMount(const Volume &a, const Volume &b)
{
    return a.mountPoint == b.mountPoint && a.medium == b.medium;
}

// Two volumes without a medium must not pass for the same one, hence the test for empty.
bool sameMedium(const Volume &a, const Volume &b)
{
    return !a.medium.isEmpty() && a.medium == b.medium;
}

bool sameLabel(const Volume &a, const Volume &b)
{
    return !a.label.isEmpty() && a.label == b.label;
}

} // namespace

QList<Drive> DriveLetters::update(const QList<Volume> &volumes)
{
    QList<Volume> sorted = volumes;
    sortByMountPoint(sorted);

    // Mounts still there keep their letters.
    QList<bool> placed(sorted.size(), false);
    // Has to finish before any letter is handed out: clearing `present` here is what frees the
    // letters of volumes that are gone.
    for (Holder &holder : holders) {
        if (!holder.present)
            continue;
        const auto it = std::find_if(sorted.cbegin(), sorted.cend(),
            [&](const Volume &volume) { return sameMount(volume, holder.volume); });
        const qsizetype index = it - sorted.cbegin();
        holder.present = it != sorted.cend() && !placed[index];
        if (holder.present) {
            placed[index] = true;
            holder.volume = *it;
        }
    }

    const auto holderOf = [this](QChar letter) {
        return std::find_if(holders.begin(), holders.end(),
            [letter](const Holder &holder) { return holder.letter == letter; });
    };
    const auto take = [&](QChar letter, const Volume &volume) {
        const auto it = holderOf(letter);
        // A letter has one holder at most. Overwriting it forgets the earlier volume, which then
        // has no claim to the letter.
        if (it == holders.end())
            holders.append({letter, volume, true});
        else
            *it = {letter, volume, true};
    };

    // The root is always c:; the rest come back to their old letters first, so that a
    // newcomer cannot take one from them, then fill the lowest free ones.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (!placed[i] && sorted[i].mountPoint == QLatin1String("/")) {
            take(RootLetter, sorted[i]);
            placed[i] = true;
        }
    }
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (placed[i])
            continue;
        // A device node or share is a surer sign of the same medium than a label.
        for (const auto same : {sameMedium, sameLabel}) {
            const auto it = std::find_if(holders.cbegin(), holders.cend(), [&](const Holder &h) {
                return !h.present && h.letter != QChar(RootLetter) && same(h.volume, sorted[i]);
            });
            if (it != holders.cend()) {
                const QChar letter = it->letter;
                take(letter, sorted[i]);
                placed[i] = true;
                break;
            }
        }
    }
    // `next` need not go back, as no letter is freed in this loop. With d: and f: in use, two
    // newcomers get e: and g:.
    char16_t next = FirstLetter;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (placed[i])
            continue;
        while (next <= LastLetter) {
            const auto it = holderOf(QChar(next));
            if (it == holders.end() || !it->present)
                break;
            ++next;
        }
        // The volumes left over get no holder, so the next update tries them again as newcomers.
        if (next > LastLetter)
            break;
        take(QChar(next), sorted[i]);
        placed[i] = true;
    }

    QList<Drive> drives;
    for (const Holder &holder : std::as_const(holders)) {
        if (holder.present)
            drives.append({holder.letter, holder.volume.label, holder.volume.mountPoint,
                holder.volume.device});
    }
    std::sort(drives.begin(), drives.end(),
        [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return drives;
}

} // namespace host
