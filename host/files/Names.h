#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace host {

// A name in a folder as the file system stores it: on Linux its bytes, which need not be UTF-8
// and may hold "\", a plain character there; on Windows its UTF-16 units as UTF-8, a lone
// surrogate (which no text holds, but a name may) as the three bytes UTF-8 would give it.
// Two names are one only when their bytes are.
using Name = QByteArray;

// Names below a drive's root, from the root down.
using PathNames = QList<Name>;

// The name a text gives: its UTF-8, lone surrogates kept as described for Name.
Name nameOf(QStringView text);

// The name as text for the user to see: bytes that are no UTF-8 show as U+FFFD. For showing
// only: two names that show alike may differ.
QString shownName(const Name &name);

// The key under which names match case-insensitively, as Windows matches them: each UTF-16
// unit upper-cased on its own by its simple mapping, as the FAT and NTFS up-case tables do (so
// the Kelvin sign is not "k", nor "ß" "ss"). None for a name that is not valid UTF-8: it
// matches no other spelling, only itself.
std::optional<QString> caseKey(const Name &name);
// Whether the two are spellings of one name by that rule: equal keys, or for a name without
// one, the same bytes.
bool matchesIgnoringCase(const Name &a, const Name &b);

// What tells two files apart: equal for two names or handles of the same file on one system
// (Linux: the device and inode; Windows: the volume and file index). Only compared.
struct FileIdentity
{
    quint64 volume = 0;
    quint64 file = 0;
    bool operator==(const FileIdentity &) const = default;
};

size_t qHash(const FileIdentity &identity, size_t seed = 0);

// The listings of the folders one operation looked into, by the folder's identity: each folder
// is listed at most once, and again only after the services themselves renamed or removed an
// entry there, or found a name that a listing taken earlier lacks (forget()). On a FAT medium
// every lookup of a missing name reads the whole folder; a listing read once answers them all.
// The platform's resolution uses them on the medium's worker and the layers above on their own
// thread, a call given up on maybe still at work there: a lock keeps them whole, and a folder is
// listed outside it, so that no thread waits on a medium while holding it.
class Listings
{
public:
    // Lists a folder: every name in it.
    using List = std::function<QList<Name>()>;

    // The names in the folder matching `name` case-insensitively (caseKey), `name` itself where
    // it is listed, in byte order.
    QList<Name> spellingsOf(const FileIdentity &folder, const Name &name, const List &list);
    // Every name in the folder.
    QList<Name> namesIn(const FileIdentity &folder, const List &list);
    bool isListed(const FileIdentity &folder) const;
    void forget(const FileIdentity &folder);

private:
    struct Listing
    {
        QList<Name> names;
        QHash<QString, QList<Name>> byKey; // the names with a case key
        QSet<Name> withoutKey; // the others, which match only themselves
    };

    // A copy, which shares the listing's data.
    Listing listingOf(const FileIdentity &folder, const List &list);

    mutable QMutex mutex;
    QHash<FileIdentity, Listing> byFolder;
};

// Temporary files of our own: the hidden name beside `target` that a new file is written
// under, and whether a name is one. A name like ".autorun.inf.tarnwick-x3k9q0ab" is ours.
Name temporaryNameFor(const Name &target);
bool isTemporaryName(const Name &name);

// Tries `attempt` under fresh temporary names beside `target` until it takes one (`attempt`
// returns false when the name is taken) and returns that name; fails when a few in a row are
// taken.
Name underFreshName(const Name &target, const std::function<bool(const Name &)> &attempt);

} // namespace host
