#include "host/files/MediumWorker.h"

#include "host/files/MediumThread.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <deque>

namespace host {

namespace {

constexpr std::chrono::milliseconds DefaultAnswerTime {5000};
// A call usually returns within microseconds, and an operation's next call follows as soon:
// each side waits that long awake before it sleeps, which spares a sleep and a wake-up (tens
// of microseconds each) per call. Waiting awake, it leaves its core to any other thread that
// is ready to run, the other side among them on a busy machine.
constexpr qint64 CallerSpinNanoseconds = 50'000;
constexpr qint64 WorkerSpinNanoseconds = 100'000;

std::atomic<qint64> answerMilliseconds {DefaultAnswerTime.count()};
std::atomic<AnswerWaiting *> waitingStrategy {nullptr};
thread_local bool isMediumWorker = false;

// Whether `ready` holds within `nanoseconds`, checked without sleeping.
template<typename Ready> bool spinUntil(Ready ready, qint64 nanoseconds)
{
    constexpr int ChecksPerClockReading = 64;
    QElapsedTimer clock;
    clock.start();
    do {
        for (int check = 0; check < ChecksPerClockReading; ++check) {
            if (ready())
                return true;
        }
        QThread::yieldCurrentThread();
    } while (clock.nsecsElapsed() < nanoseconds);
    return ready();
}

} // namespace

void expectMediumWorker()
{
#ifdef TARNWICK_CHECK_MEDIUM_THREAD
    if (!isMediumWorker)
        qFatal("A call on a medium was made off the medium's worker");
#endif
}

std::chrono::milliseconds answerTime()
{
    return std::chrono::milliseconds(answerMilliseconds.load());
}

void setAnswerTime(std::chrono::milliseconds time)
{
    answerMilliseconds = time.count();
}

void setAnswerWaiting(AnswerWaiting *waiting)
{
    waitingStrategy = waiting;
}

void unsetAnswerWaiting(AnswerWaiting *waiting)
{
    waitingStrategy.compare_exchange_strong(waiting, nullptr);
}

class MediumWorker::State
{
public:
    // The worker's thread: the queue, job by job, until told to stop and the queue is empty.
    void runJobs()
    {
        QMutexLocker lock(&mutex);
        for (;;) {
            if (queue.empty() && !stopping) {
                lock.unlock();
                spinUntil([this] { return jobs.load(std::memory_order_acquire) > 0; },
                    WorkerSpinNanoseconds);
                lock.relock();
            }
            while (queue.empty() && !stopping)
                queued.wait(&mutex);
            if (queue.empty())
                return;
            std::shared_ptr<Job> job = std::move(queue.front());
            queue.pop_front();
            --jobs;
            lock.unlock();
            job->run();
            lock.relock();
            job->done = true;
            if (job->wake)
                job->wake();
            answered.wakeAll();
            const bool abandoned = job->abandoned;
            lock.unlock();
            if (abandoned) {
                // Before the next job: nothing else may see what the late step did.
                if (job->undoIfLate)
                    job->undoIfLate();
                job->discard();
            }
            job->undoIfLate = nullptr;
            lock.relock();
            if (queue.empty())
                stuck = undoing = false;
            lock.unlock();
            job.reset();
            lock.relock();
        }
    }

    // Queues a job; under the lock.
    void push(std::shared_ptr<Job> job)
    {
        queue.push_back(std::move(job));
        ++jobs;
        queued.wakeOne();
    }

    QMutex mutex;
    QWaitCondition queued; // a job was queued, or the worker is to stop
    QWaitCondition answered; // a job is done
    std::deque<std::shared_ptr<Job>> queue;
    std::atomic<int> jobs = 0; // in the queue, for the worker to see without the lock
    // A call was given up on: until the worker has run dry, the medium does not answer.
    bool stuck = false;
    // One of them changes what the medium holds, and is to be undone as it returns.
    bool undoing = false;
    bool stopping = false;
};

class MediumWorker::Answer : public PendingAnswer
{
public:
    Answer(State &state, Job &job)
        : state(state)
        , job(job)
    { }

    bool wait(QDeadlineTimer deadline) override
    {
        QMutexLocker lock(&state.mutex);
        while (!job.done && state.answered.wait(&state.mutex, deadline)) { }
        return job.done;
    }

    void onArrival(std::function<void()> wake) override
    {
        QMutexLocker lock(&state.mutex);
        if (job.done && wake)
            wake();
        else
            job.wake = std::move(wake);
    }

private:
    State &state;
    Job &job;
};

MediumWorker::MediumWorker()
    : state(std::make_shared<State>())
    , thread(QThread::create([state = state] {
        isMediumWorker = true;
        state->runJobs();
    }))
{
    thread->start();
}

MediumWorker::~MediumWorker()
{
    QMutexLocker lock(&state->mutex);
    state->stopping = true;
    state->queued.wakeAll();
    // A commit step given up on must still be undone, and what is queued behind it (putting
    // back the steps before it) done: the window, closed meanwhile, reported the save as failed.
    if (!state->stuck || state->undoing) {
        lock.unlock();
        thread->wait();
        delete thread;
        return;
    }
    // The thread cannot end before the lock is let go, so it is still there to be told to
    // delete itself once it has.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

bool MediumWorker::handOver(const std::shared_ptr<Job> &job, std::chrono::milliseconds time)
{
    return queue(job) && await(job, time);
}

bool MediumWorker::queue(const std::shared_ptr<Job> &job)
{
    QMutexLocker lock(&state->mutex);
    if (state->stuck)
        return false;
    state->push(job);
    return true;
}

bool MediumWorker::await(const std::shared_ptr<Job> &job, std::chrono::milliseconds time)
{
    const QDeadlineTimer deadline(time);
    Answer answer(*state, *job);
    if (spinUntil([&] { return job->done.load(std::memory_order_acquire); }, CallerSpinNanoseconds))
        return true;
    if (AnswerWaiting *waiting = waitingStrategy.load())
        waiting->waitFor(answer, deadline);
    else
        answer.wait(deadline);

    QMutexLocker lock(&state->mutex);
    job->wake = nullptr;
    if (job->done)
        return true;
    job->abandoned = true;
    state->stuck = true;
    if (job->undoIfLate)
        state->undoing = true;
    return false;
}

void MediumWorker::drop(const std::shared_ptr<Job> &job)
{
    class Discard : public Job
    {
    public:
        explicit Discard(std::shared_ptr<Job> job)
            : job(std::move(job))
        { }

        void run() override
        {
            job->discard();
            job.reset();
        }

    private:
        std::shared_ptr<Job> job;
    };

    // Queued or running, the worker discards what it gives as it is done, whoever lets go of
    // the job last; done, a job of its own does that.
    QMutexLocker lock(&state->mutex);
    if (!job->done)
        job->abandoned = true;
    else
        state->push(std::make_shared<Discard>(job));
}

void MediumWorker::release(std::function<void()> work)
{
    class Release : public Job
    {
    public:
        explicit Release(std::function<void()> work)
            : work(std::move(work))
        { }

        void run() override
        {
            work();
            work = nullptr;
        }

    private:
        std::function<void()> work;
    };

    const auto job = std::make_shared<Release>(std::move(work));
    {
        QMutexLocker lock(&state->mutex);
        if (state->stuck) {
            state->push(job);
            return;
        }
    }
    handOver(job, answerTime());
}

std::shared_ptr<MediumWorker> MediumWorkers::of(const Drive &drive)
{
    for (const Medium &medium : std::as_const(media)) {
        if (sameMedium(medium.drive, drive))
            return medium.worker;
    }
    media.append({drive, std::make_shared<MediumWorker>()});
    return media.last().worker;
}

bool MediumWorker::undoingLateStep() const
{
    const QMutexLocker lock(&state->mutex);
    return state->undoing;
}

void MediumWorkers::keepOnly(const QList<Drive> &drives)
{
    finishing.removeIf(
        [](const std::shared_ptr<MediumWorker> &worker) { return !worker->undoingLateStep(); });
    media.removeIf([&](const Medium &medium) {
        if (std::any_of(drives.cbegin(), drives.cend(),
                [&](const Drive &drive) { return sameMedium(drive, medium.drive); }))
            return false;
        if (medium.worker->undoingLateStep())
            finishing.append(medium.worker);
        return true;
    });
}

} // namespace host
