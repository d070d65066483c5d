#pragma once

#include "host/Failure.h"
#include "host/drives/Drive.h"

#include <QDeadlineTimer>
#include <QList>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace host {

// How long one call on a medium may take before the medium counts as not answering: 5 s
// unless set otherwise (the tests shorten it).
std::chrono::milliseconds answerTime();
void setAnswerTime(std::chrono::milliseconds time);

// A call's answer, as the thread that waits for it sees it.
class PendingAnswer
{
public:
    virtual ~PendingAnswer() = default;
    // Blocks until the answer has come or `deadline` has passed; whether it came.
    virtual bool wait(QDeadlineTimer deadline) = 0;
    // `wake` runs on the worker's thread as the answer comes, or here at once when it came
    // already; an empty one stops that.
    virtual void onArrival(std::function<void()> wake) = 0;
};

// How a thread waits for a medium's answer: blocked, unless a strategy is set. The window's
// thread keeps painting meanwhile (ui/BusyWait).
class AnswerWaiting
{
public:
    virtual ~AnswerWaiting() = default;
    // Whether the answer came before `deadline`.
    virtual bool waitFor(PendingAnswer &answer, QDeadlineTimer deadline) = 0;
};

// How every call waits from now on; none to block.
void setAnswerWaiting(AnswerWaiting *waiting);
// Calls block again, unless a strategy other than `waiting` has been set since.
void unsetAnswerWaiting(AnswerWaiting *waiting);

// The thread on which one medium's file-system calls run, one after another, while the
// calling thread waits for each with a deadline. A call that does not return in time is left
// to return by itself; until it has (and whatever was queued behind it), the medium does not
// answer, and every new call fails at once, so the program never waits twice for the same
// medium. Other media have workers of their own.
class MediumWorker
{
public:
    MediumWorker();
    // Ends the thread once it is idle; one stuck in a call is not waited for, and ends when
    // the call returns, unless that call is to be undone as it returns (callUndoingIfLate):
    // then it is waited for, so that the medium ends as the caller was told.
    ~MediumWorker();
    MediumWorker(const MediumWorker &) = delete;
    MediumWorker &operator=(const MediumWorker &) = delete;

    // Runs `work` on the worker's thread and gives what it returns, or throws what it throws.
    // Throws NotAnswering when it has not returned within `time`, or at once while an earlier
    // call has not. Work left to return by itself keeps what it captured; it and its result
    // are destroyed on the worker's thread, so it must own what it uses.
    template<typename Work>
    std::invoke_result_t<Work &> call(Work work, std::chrono::milliseconds time = answerTime());

    // As call(), for a step that changes what the medium holds: where the step returns after
    // it was given up on, the worker runs `undoIfLate` as it returns, before anything else
    // queued, so that the medium ends as the caller was told (a commit reported as failed
    // leaves the old files). A failure of `undoIfLate` is its own to handle.
    template<typename Work>
    std::invoke_result_t<Work &> callUndoingIfLate(Work work,
        const std::function<void()> &undoIfLate, std::chrono::milliseconds time = answerTime());

    // Runs `work` after everything queued: what is left to do with an object of the medium
    // once it is no longer used (closing a file, removing a temporary one). Waited for as a
    // call is, but never when the medium does not answer: then it runs once the medium does.
    void release(std::function<void()> work);

    // Whether a step given up on is still to be undone as it returns.
    bool undoingLateStep() const;

    template<typename Result> class Started;
    // Starts `work` as call() would, after everything queued, without waiting for it: what it
    // gives is taken later, waited for from then on as a call is. Work never taken has what it
    // gave destroyed on the worker's thread.
    template<typename Work>
    static Started<std::invoke_result_t<Work &>> start(
        std::shared_ptr<MediumWorker> worker, Work work);

private:
    class State;
    class Answer;

    // One piece of work in the worker's queue; its flags are the worker's to guard.
    class Job
    {
    public:
        virtual ~Job() = default;
        // Runs the work, on the worker's thread, and destroys it there.
        virtual void run() = 0;
        // Destroys the result nobody waits for any more, on the worker's thread.
        virtual void discard() { }

        std::atomic<bool> done = false;
        bool abandoned = false;
        std::function<void()> wake;
        std::function<void()> undoIfLate;
    };

    // What a call gives, or the failure it threw, kept on the worker until it is taken.
    template<typename Result> class Outcome : public Job
    {
    public:
        void discard() override { result.reset(); }
        Result take();

    protected:
        using Kept = std::conditional_t<std::is_void_v<Result>, bool, Result>;
        std::optional<Kept> result;
        std::exception_ptr failure;
    };

    template<typename Work> class Call;

    // Queues `job` and waits for it; false when the medium did not answer in time, or does not
    // answer now.
    bool handOver(const std::shared_ptr<Job> &job, std::chrono::milliseconds time);
    // Queues `job`; false when the medium does not answer now.
    bool queue(const std::shared_ptr<Job> &job);
    // Waits for `job`, queued; false when it did not answer in time.
    bool await(const std::shared_ptr<Job> &job, std::chrono::milliseconds time);
    // Lets go of `job`, queued and no longer waited for: what it gives is destroyed on the
    // worker's thread.
    void drop(const std::shared_ptr<Job> &job);

    std::shared_ptr<State> state;
    QThread *thread = nullptr;
};

template<typename Work>
std::invoke_result_t<Work &> MediumWorker::call(Work work, std::chrono::milliseconds time)
{
    return callUndoingIfLate(std::move(work), nullptr, time);
}

template<typename Result> Result MediumWorker::Outcome<Result>::take()
{
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

template<typename Work> class MediumWorker::Call : public Outcome<std::invoke_result_t<Work &>>
{
public:
    explicit Call(Work work)
        : work(std::move(work))
    { }

    void run() override
    {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work &>>) {
                (*work)();
                this->result.emplace(true);
            } else {
                this->result.emplace((*work)());
            }
        } catch (...) {
            this->failure = std::current_exception();
        }
        work.reset();
    }

private:
    std::optional<Work> work;
};

template<typename Work>
std::invoke_result_t<Work &> MediumWorker::callUndoingIfLate(
    Work work, const std::function<void()> &undoIfLate, std::chrono::milliseconds time)
{
    const auto job = std::make_shared<Call<Work>>(std::move(work));
    job->undoIfLate = undoIfLate;
    if (!handOver(job, time))
        throw NotAnswering();
    return job->take();
}

template<typename Result> class MediumWorker::Started
{
public:
    Started(std::shared_ptr<MediumWorker> worker, std::shared_ptr<Outcome<Result>> job)
        : worker(std::move(worker))
        , job(std::move(job))
    { }
    ~Started()
    {
        if (job)
            worker->drop(job);
    }
    Started(Started &&) noexcept = default;
    Started &operator=(Started &&) = delete;

    // What the work gave, or throws what it threw; NotAnswering where it has not returned
    // within `time` from now, or was started while the medium did not answer.
    Result take(std::chrono::milliseconds time = answerTime())
    {
        const std::shared_ptr<Outcome<Result>> taken = std::move(job);
        if (!taken || !worker->await(taken, time))
            throw NotAnswering();
        return taken->take();
    }

private:
    std::shared_ptr<MediumWorker> worker;
    std::shared_ptr<Outcome<Result>> job; // none where it was not queued, or once taken
};

template<typename Work>
MediumWorker::Started<std::invoke_result_t<Work &>> MediumWorker::start(
    std::shared_ptr<MediumWorker> worker, Work work)
{
    auto job = std::make_shared<Call<Work>>(std::move(work));
    if (!worker->queue(job))
        job.reset();
    return {std::move(worker), std::move(job)};
}

// The workers of the media a set of drives lies on, one per medium.
class MediumWorkers
{
public:
    // The worker of `drive`'s medium.
    std::shared_ptr<MediumWorker> of(const Drive &drive);
    // Lets go of the workers of media no longer among `drives`: a medium that comes back, or
    // another one at its place, starts afresh. One still to undo a late step is kept until it
    // has, or until these end, which waits for it, so that letting go never waits.
    void keepOnly(const QList<Drive> &drives);

private:
    struct Medium
    {
        Drive drive;
        std::shared_ptr<MediumWorker> worker;
    };
    QList<Medium> media;
    QList<std::shared_ptr<MediumWorker>> finishing;
};

} // namespace host
