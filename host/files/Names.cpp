#include "host/files/Names.h"

#include "host/Failure.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

namespace host {

namespace {

constexpr char TemporaryMark[] = ".tarnwick-";
constexpr char TemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr qsizetype TemporarySuffixLength = 8;
constexpr int TemporaryNameAttempts = 16;

void appendUtf8(Name &name, char32_t point)
{
    if (point < 0x80) {
        name += char(point);
    } else if (point < 0x800) {
        name += char(0xc0 | (point >> 6));
        name += char(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        name += char(0xe0 | (point >> 12));
        name += char(0x80 | ((point >> 6) & 0x3f));
        name += char(0x80 | (point & 0x3f));
    } else {
        name += char(0xf0 | (point >> 18));
        name += char(0x80 | ((point >> 12) & 0x3f));
        name += char(0x80 | ((point >> 6) & 0x3f));
        name += char(0x80 | (point & 0x3f));
    }
}

} // namespace

Name nameOf(QStringView text)
{
    Name name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendUtf8(name, QChar::surrogateToUcs4(unit, text[i + 1]));
            ++i;
        } else {
            appendUtf8(name, unit.unicode());
        }
    }
    return name;
}

QString shownName(const Name &name)
{
    return QString::fromUtf8(name);
}

std::optional<QString> caseKey(const Name &name)
{
    if (!name.isValidUtf8())
        return std::nullopt;
    QString key = QString::fromUtf8(name);
    for (QChar &unit : key)
        unit = unit.toUpper();
    return key;
}

bool matchesIgnoringCase(const Name &a, const Name &b)
{
    const std::optional<QString> key = caseKey(a);
    return key ? key == caseKey(b) : a == b;
}

size_t qHash(const FileIdentity &identity, size_t seed)
{
    return qHashMulti(seed, identity.volume, identity.file);
}

Listings::Listing Listings::listingOf(const FileIdentity &folder, const List &list)
{
    {
        const QMutexLocker lock(&mutex);
        const auto listing = byFolder.constFind(folder);
        if (listing != byFolder.cend())
            return *listing;
    }
    Listing fresh;
    fresh.names = list();
    std::sort(fresh.names.begin(), fresh.names.end());
    for (const Name &name : std::as_const(fresh.names)) {
        if (const std::optional<QString> key = caseKey(name))
            fresh.byKey[*key].append(name);
        else
            fresh.withoutKey.insert(name);
    }
    const QMutexLocker lock(&mutex);
    byFolder.insert(folder, fresh);
    return fresh;
}

bool Listings::isListed(const FileIdentity &folder) const
{
    const QMutexLocker lock(&mutex);
    return byFolder.contains(folder);
}

void Listings::forget(const FileIdentity &folder)
{
    const QMutexLocker lock(&mutex);
    byFolder.remove(folder);
}

QList<Name> Listings::spellingsOf(const FileIdentity &folder, const Name &name, const List &list)
{
    const Listing listing = listingOf(folder, list);
    if (const std::optional<QString> key = caseKey(name))
        return listing.byKey.value(*key);
    return listing.withoutKey.contains(name) ? QList<Name> {name} : QList<Name> {};
}

QList<Name> Listings::namesIn(const FileIdentity &folder, const List &list)
{
    return listingOf(folder, list).names;
}

Name temporaryNameFor(const Name &target)
{
    Name suffix(TemporarySuffixLength, Qt::Uninitialized);
    for (char &c : suffix)
        c = TemporaryLetters[QRandomGenerator::global()->bounded(int(sizeof TemporaryLetters - 1))];
    return '.' + target + TemporaryMark + suffix;
}

bool isTemporaryName(const Name &name)
{
    const qsizetype markAt
        = name.size() - TemporarySuffixLength - qsizetype(sizeof TemporaryMark - 1);
    if (markAt < 2 || !name.startsWith('.')
        || name.mid(markAt, sizeof TemporaryMark - 1) != TemporaryMark)
        return false;
    const QByteArrayView suffix = QByteArrayView(name).sliced(name.size() - TemporarySuffixLength);
    return std::all_of(suffix.begin(), suffix.end(),
        [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

Name underFreshName(const Name &target, const std::function<bool(const Name &)> &attempt)
{
    for (int tried = 0; tried < TemporaryNameAttempts; ++tried) {
        Name candidate = temporaryNameFor(target);
        if (attempt(candidate))
            return candidate;
    }
    throw Failure::fromErrno(EEXIST);
}

} // namespace host
