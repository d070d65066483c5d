#pragma once

#include <QChar>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace host {

// What a drive's medium tells of itself.
struct Volume
{
    QString label;
    quint64 serial = 0;
};

// Asks for the volume at a drive's root ("t:\"); none where no medium answers. It may take
// long: a network drive whose server has gone, a disc spinning up, a failing stick.
using VolumeQuery = std::function<std::optional<Volume>(const std::wstring &root)>;

// The system's answer (GetVolumeInformationW), never with a box asking for a disk.
std::optional<Volume> systemVolume(const std::wstring &root);
// The question VolumeLabels ask from now on; systemVolume unless set (a test makes it wait).
void setVolumeQuery(VolumeQuery query);

// The volumes of drives whose media may answer late, each asked on a thread of its own, so
// that the drive list never waits long for a medium. An answer is kept until it is forgotten;
// a question nobody answers is left to end by itself.
class VolumeLabels
{
public:
    // `arrived` runs in the event loop when an answer has come that awaitAnswers() did not
    // wait for.
    explicit VolumeLabels(std::function<void()> arrived);
    ~VolumeLabels();
    VolumeLabels(const VolumeLabels &) = delete;
    VolumeLabels &operator=(const VolumeLabels &) = delete;

    struct Answer
    {
        bool answered = false; // else asked, and not answered yet
        std::optional<Volume> volume; // none: no medium answered
    };
    // What is known of the volume at `letter`'s root; asks for it unless that is under way.
    Answer answerFor(QChar letter);
    // Waits until `deadline` at most for the answers to the questions asked since the last
    // wait, and takes those that came.
    void awaitAnswers(QDeadlineTimer deadline);
    // The media may have changed: every drive is asked again.
    void forget();
    void forget(QChar letter);

private:
    struct Inbox;
    struct Letter
    {
        std::optional<Answer> answer;
        bool asking = false; // a question is out
        int generation = 0; // an answer to a question asked before the last forget() is stale
    };

    // Takes the answers that have come; whether there were any.
    bool collect();

    std::function<void()> arrived;
    QObject context; // where answers are announced
    std::shared_ptr<Inbox> inbox;
    std::map<QChar, Letter> letters;
    std::set<QChar> fresh; // asked since the last awaitAnswers()
};

} // namespace host
