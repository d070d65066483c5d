/*
 * Asks each drive for its volume on a thread of its own and keeps the answers by letter.
 * answerFor() starts a question, the thread leaves its result in the Inbox, and collect() moves it
 * into `letters`, called either by awaitAnswers() or by a call queued to `context`. Only the Inbox
 * is shared with those threads, under its mutex; `letters` and `fresh` have no lock, so the
 * methods belong on one thread.
 */
#include "host/drives/windows/VolumeLabels.h"

#include "host/windows/ErrorMode.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <vector>
#include <windows.h>

namespace host {

namespace {

// Longest volume label the system gives.
constexpr DWORD LabelSize = MAX_PATH + 1;

QMutex queryMutex;
VolumeQuery currentQuery = systemVolume;

VolumeQuery query()
{
    const QMutexLocker lock(&queryMutex);
    return currentQuery;
}

} // namespace

std::optional<Volume> systemVolume(const std::wstring &root)
{
    wchar_t label[LabelSize] = {};
    DWORD serial = 0;
    const NoCriticalErrorBoxes quiet;
    if (!GetVolumeInformationW(
            root.c_str(), label, LabelSize, &serial, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return Volume {QString::fromWCharArray(label), serial};
}

void setVolumeQuery(VolumeQuery query)
{
    const QMutexLocker lock(&queryMutex);
    currentQuery = std::move(query);
}

// Where the questions' threads leave their answers, and tell the labels of them while they
// last.
struct VolumeLabels::Inbox
{
    struct Delivery
    {
        QChar letter;
        int generation;
        std::optional<Volume> volume;
    };

    QMutex mutex;
    QWaitCondition came;
    std::vector<Delivery> delivered;
    VolumeLabels *labels = nullptr;
};

VolumeLabels::VolumeLabels(std::function<void()> arrived)
    : arrived(std::move(arrived))
    , inbox(std::make_shared<Inbox>())
{
    inbox->labels = this;
}

VolumeLabels::~VolumeLabels()
{
    // The lock waits out a thread that is just announcing its answer through `labels`. Later ones
    // find null and only fill the inbox, which their shared pointer keeps alive.
    const QMutexLocker lock(&inbox->mutex);
    inbox->labels = nullptr;
}

VolumeLabels::Answer VolumeLabels::answerFor(QChar letter)
{
    Letter &known = letters[letter];
    if (known.answer)
        return *known.answer;
    // Stays set across forget(), so a drive that hangs holds up one thread, not one more for each
    // listing.
    if (known.asking)
        return {};
    known.asking = true;
    fresh.insert(letter);
    const std::wstring root = QString(letter).toStdWString() + L":\\";
    QThread *thread = QThread::create(
        [inbox = inbox, ask = query(), root, letter, generation = known.generation] {
            std::optional<Volume> volume = ask(root);
            const QMutexLocker lock(&inbox->mutex);
            inbox->delivered.push_back({letter, generation, std::move(volume)});
            inbox->came.wakeAll();
            if (VolumeLabels *labels = inbox->labels) {
                QMetaObject::invokeMethod(
                    &labels->context,
                    [labels] {
                        // False when awaitAnswers() took the delivery first; `arrived` is then not
                        // run.
                        if (labels->collect())
                            labels->arrived();
                    },
                    Qt::QueuedConnection);
            }
        });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return {};
}

void VolumeLabels::awaitAnswers(QDeadlineTimer deadline)
{
    {
        QMutexLocker lock(&inbox->mutex);
        // With nothing in `fresh` this holds at once and nothing waits. The letter is enough to
        // match by, as no second question goes out before the first one's delivery is collected.
        const auto allCame = [&] {
            return std::all_of(fresh.cbegin(), fresh.cend(), [&](QChar letter) {
                return std::any_of(inbox->delivered.cbegin(), inbox->delivered.cend(),
                    [&](const Inbox::Delivery &delivery) { return delivery.letter == letter; });
            });
        };
        while (!allCame() && inbox->came.wait(&inbox->mutex, deadline)) { }
    }
    // Letters that missed the deadline go too, so a slow drive is waited for once per question.
    fresh.clear();
    collect();
}

bool VolumeLabels::collect()
{
    std::vector<Inbox::Delivery> deliveries;
    {
        const QMutexLocker lock(&inbox->mutex);
        deliveries.swap(inbox->delivered);
    }
    for (Inbox::Delivery &delivery : deliveries) {
        Letter &known = letters[delivery.letter];
        known.asking = false;
        // Asked at generation 0 and forgotten since (now 1), an answer is dropped, but `asking` is
        // cleared, so the next answerFor() asks again.
        if (delivery.generation == known.generation)
            known.answer = Answer {true, std::move(delivery.volume)};
    }
    return !deliveries.empty();
}

void VolumeLabels::forget()
{
    for (auto &[letter, known] : letters) {
        known.answer.reset();
        ++known.generation;
    }
}

void VolumeLabels::forget(QChar letter)
{
    const auto known = letters.find(letter);
    if (known == letters.end())
        return;
    known->second.answer.reset();
    ++known->second.generation;
}

} // namespace host
