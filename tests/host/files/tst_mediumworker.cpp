#include "TestFiles.h"
#include "host/files/MediumWorker.h"
#include "host/files/WorkerSeam.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace host;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Long enough for any call of these tests that is meant to answer, on the busiest machine.
constexpr auto Generous = 30s;
// A call that does not answer is given up on after this; the tests never measure it.
constexpr auto Short = 100ms;

// Work that does not return until the test lets it go (or a generous while has passed, so a
// failing test cannot hang).
class Gate
{
public:
    ~Gate() { open(); }
    void wait() { semaphore.tryAcquire(1, int(std::chrono::milliseconds(Generous).count())); }
    void open() { semaphore.release(1000); }

private:
    QSemaphore semaphore;
};

// The threads that destroyed the probes, in order.
class Deaths
{
public:
    void record()
    {
        const QMutexLocker lock(&mutex);
        threads.append(QThread::currentThread());
    }
    QList<QThread *> seen()
    {
        const QMutexLocker lock(&mutex);
        return threads;
    }

private:
    QMutex mutex;
    QList<QThread *> threads;
};

// What the worker's jobs did, in the order they did it, from whichever thread.
class Steps
{
public:
    void note(const QString &step)
    {
        const QMutexLocker lock(&mutex);
        steps << step;
    }
    QStringList seen()
    {
        const QMutexLocker lock(&mutex);
        return steps;
    }

private:
    QMutex mutex;
    QStringList steps;
};

struct Probe
{
    explicit Probe(Deaths &deaths)
        : deaths(deaths)
    { }
    ~Probe() { deaths.record(); }
    Deaths &deaths;
};

// A waiting strategy that says it served, and lets the work go only once it is asked to wait.
class RecordingWaiting : public AnswerWaiting
{
public:
    explicit RecordingWaiting(Gate &gate)
        : gate(gate)
    { }

    bool waitFor(PendingAnswer &answer, QDeadlineTimer deadline) override
    {
        ++asked;
        QSemaphore arrived;
        answer.onArrival([&arrived] { arrived.release(); });
        gate.open();
        arrived.tryAcquire(1, int(std::chrono::milliseconds(Generous).count()));
        answer.onArrival({});
        return answer.wait(deadline);
    }

    int asked = 0;

private:
    Gate &gate;
};

} // namespace

// The worker on which a medium's calls run: each call waited for with a deadline, one that does
// not answer given up on and left to return by itself, the medium failing at once meanwhile.
class TestMediumWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void callGivesWhatTheWorkGives();
    void callThatDoesNotAnswerFails();
    void stuckMediumFailsAtOnceUntilItAnswers();
    void releaseWaitsBehindTheStuckCall();
    void stuckUntilWhatWasQueuedBehindIsDone();
    void lateStepIsUndoneBeforeWhatIsQueued();
    void releaseIsDoneBeforeItReturns();
    void resultOfAGivenUpCallDiesOnTheWorker();
    void startedWorkIsTakenLater();
    void startedWorkNeverTakenDiesOnTheWorker_data();
    void startedWorkNeverTakenDiesOnTheWorker();
    void otherMediumAnswersMeanwhile();
    void waitingStrategyServes();
    void workerStuckInACallIsNotWaitedFor();
    void workerStuckInALateStepUndoesItBeforeItEnds();
    void droppedWorkerUndoesItsLateStepWithoutWaiting();
    void workersAreOnePerMedium();
    void flushGetsASecondMorePerMiB();
};

void TestMediumWorker::init()
{
    setAnswerTime(Generous);
}

void TestMediumWorker::cleanup()
{
    setAnswerWaiting(nullptr);
    setAnswerTime(5s);
}

void TestMediumWorker::callGivesWhatTheWorkGives()
{
    MediumWorker worker;
    QThread *ranOn = nullptr;
    QCOMPARE(worker.call([&] {
        ranOn = QThread::currentThread();
        return 42;
    }),
        42);
    QVERIFY(ranOn && ranOn != QThread::currentThread());
    QCOMPARE(testfiles::failureOf(
                 [&] { worker.call([] { throw Failure(u"No space left on device"_s); }); }),
        u"No space left on device"_s);
}

void TestMediumWorker::callThatDoesNotAnswerFails()
{
    MediumWorker worker;
    Gate gate;
    bool returned = false;
    QCOMPARE(testfiles::failureOf([&] {
        worker.call(
            [&] {
                gate.wait();
                returned = true;
            },
            Short);
    }),
        QString::fromLatin1(DriveDoesNotAnswer));
    gate.open();
    // Left to return by itself: it does, and the medium answers again.
    QTRY_VERIFY(testfiles::failureOf([&] { worker.call([] {}); }) == u"<no failure>"_s);
    QVERIFY(returned);
}

void TestMediumWorker::stuckMediumFailsAtOnceUntilItAnswers()
{
    MediumWorker worker;
    Gate gate;
    QVERIFY(!testfiles::failureOf([&] { worker.call([&] { gate.wait(); }, Short); }).isEmpty());

    // However long it may take: the second call never reaches the medium.
    bool ran = false;
    QCOMPARE(testfiles::failureOf([&] { worker.call([&] { ran = true; }, Generous); }),
        QString::fromLatin1(DriveDoesNotAnswer));
    gate.open();
    QTRY_VERIFY(testfiles::failureOf([&] { worker.call([] {}); }) == u"<no failure>"_s);
    QVERIFY(!ran);
}

void TestMediumWorker::releaseWaitsBehindTheStuckCall()
{
    MediumWorker worker;
    Gate gate;
    Steps steps;
    QVERIFY(!testfiles::failureOf([&] {
        worker.call(
            [&] {
                gate.wait();
                steps.note(u"stuck call"_s);
            },
            Short);
    }).isEmpty());

    worker.release([&] { steps.note(u"release"_s); });
    QCOMPARE(steps.seen(), QStringList());
    gate.open();
    QTRY_COMPARE(steps.seen(), QStringList({u"stuck call"_s, u"release"_s}));
}

void TestMediumWorker::stuckUntilWhatWasQueuedBehindIsDone()
{
    MediumWorker worker;
    Gate stuckCall;
    Gate queuedRelease;
    QSemaphore releaseRuns;
    QVERIFY(
        !testfiles::failureOf([&] { worker.call([&] { stuckCall.wait(); }, Short); }).isEmpty());
    worker.release([&] {
        releaseRuns.release();
        queuedRelease.wait();
    });
    stuckCall.open();
    QVERIFY(releaseRuns.tryAcquire(1, int(std::chrono::milliseconds(Generous).count())));

    // The medium has not caught up yet: a new call never reaches it.
    bool ran = false;
    QCOMPARE(testfiles::failureOf([&] { worker.call([&] { ran = true; }, Short); }),
        QString::fromLatin1(DriveDoesNotAnswer));
    queuedRelease.open();
    QTRY_VERIFY(testfiles::failureOf([&] { worker.call([] {}); }) == u"<no failure>"_s);
    QVERIFY(!ran);
}

void TestMediumWorker::lateStepIsUndoneBeforeWhatIsQueued()
{
    MediumWorker worker;
    Gate gate;
    Steps steps;
    QVERIFY(!testfiles::failureOf([&] {
        worker.callUndoingIfLate(
            [&] {
                gate.wait();
                steps.note(u"step"_s);
            },
            [&] { steps.note(u"undone"_s); }, Short);
    }).isEmpty());
    worker.release([&] { steps.note(u"release"_s); });
    gate.open();
    QTRY_COMPARE(steps.seen(), QStringList({u"step"_s, u"undone"_s, u"release"_s}));

    // A step that answers in time is not undone.
    Steps inTime;
    worker.callUndoingIfLate([&] { inTime.note(u"step"_s); }, [&] { inTime.note(u"undone"_s); });
    worker.release([&] { inTime.note(u"release"_s); });
    QCOMPARE(inTime.seen(), QStringList({u"step"_s, u"release"_s}));
}

void TestMediumWorker::releaseIsDoneBeforeItReturns()
{
    MediumWorker worker;
    QThread *ranOn = nullptr;
    worker.release([&] { ranOn = QThread::currentThread(); });
    QVERIFY(ranOn && ranOn != QThread::currentThread());
}

void TestMediumWorker::resultOfAGivenUpCallDiesOnTheWorker()
{
    Deaths deaths;
    QThread *workerThread = nullptr;
    {
        MediumWorker worker;
        worker.call([&] { workerThread = QThread::currentThread(); });
        Gate gate;
        QVERIFY(!testfiles::failureOf([&] {
            worker.call(
                [&] {
                    gate.wait();
                    return std::make_shared<Probe>(deaths);
                },
                Short);
        }).isEmpty());
        gate.open();
        QTRY_COMPARE(deaths.seen().size(), 1);
    }
    QCOMPARE(deaths.seen(), QList<QThread *> {workerThread});
}

// Work started without waiting runs while the caller goes on, and take() gives what it gave
// or throws what it threw; while the medium does not answer, it is not even started.
void TestMediumWorker::startedWorkIsTakenLater()
{
    const auto worker = std::make_shared<MediumWorker>();
    Gate gate;
    std::atomic<bool> done = false;
    auto started = MediumWorker::start(worker, [&] {
        gate.wait();
        done = true;
        return 42;
    });
    QVERIFY(!done);
    gate.open();
    QCOMPARE(started.take(), 42);
    auto throwing
        = MediumWorker::start(worker, [] { throw Failure(u"No space left on device"_s); });
    QCOMPARE(testfiles::failureOf([&] { throwing.take(); }), u"No space left on device"_s);

    Gate stuck;
    QVERIFY(!testfiles::failureOf([&] { worker->call([&] { stuck.wait(); }, Short); }).isEmpty());
    bool ran = false;
    auto whileStuck = MediumWorker::start(worker, [&] { ran = true; });
    QCOMPARE(
        testfiles::failureOf([&] { whileStuck.take(); }), QString::fromLatin1(DriveDoesNotAnswer));
    stuck.open();
    QTRY_COMPARE(testfiles::failureOf([&] { worker->call([] {}); }), u"<no failure>"_s);
    QVERIFY(!ran);
}

// Work started and never taken, done by the time it is let go or still running then: what it
// gave is destroyed on the worker's thread.
void TestMediumWorker::startedWorkNeverTakenDiesOnTheWorker_data()
{
    QTest::addColumn<bool>("doneFirst");
    QTest::newRow("done before it is let go") << true;
    QTest::newRow("still running as it is let go") << false;
}

void TestMediumWorker::startedWorkNeverTakenDiesOnTheWorker()
{
    QFETCH(bool, doneFirst);
    Deaths deaths;
    QThread *workerThread = nullptr;
    {
        const auto worker = std::make_shared<MediumWorker>();
        worker->call([&] { workerThread = QThread::currentThread(); });
        Gate gate;
        bool done = false;
        {
            auto started = MediumWorker::start(worker, [&] {
                gate.wait();
                done = true;
                return std::make_shared<Probe>(deaths);
            });
            if (doneFirst) {
                gate.open();
                QVERIFY(worker->call([&] { return done; }));
            }
        }
        gate.open();
        QTRY_COMPARE(deaths.seen().size(), 1);
    }
    QCOMPARE(deaths.seen(), QList<QThread *> {workerThread});
}

void TestMediumWorker::otherMediumAnswersMeanwhile()
{
    MediumWorker stuck;
    MediumWorker other;
    Gate gate;
    QVERIFY(!testfiles::failureOf([&] { stuck.call([&] { gate.wait(); }, Short); }).isEmpty());
    QCOMPARE(other.call([] { return u"answered"_s; }), u"answered"_s);
}

void TestMediumWorker::waitingStrategyServes()
{
    MediumWorker worker;
    Gate gate;
    RecordingWaiting waiting(gate);
    setAnswerWaiting(&waiting);
    QCOMPARE(worker.call([&] {
        gate.wait();
        return 7;
    }),
        7);
    QCOMPARE(waiting.asked, 1);
}

void TestMediumWorker::workerStuckInACallIsNotWaitedFor()
{
    auto worker = std::make_unique<MediumWorker>();
    Gate gate;
    QAtomicInt returned = 0;
    QVERIFY(!testfiles::failureOf([&] {
        worker->call(
            [&] {
                gate.wait();
                returned = 1;
            },
            Short);
    }).isEmpty());
    worker.reset();
    QCOMPARE(returned.loadAcquire(), 0);
    gate.open();
    QTRY_COMPARE(returned.loadAcquire(), 1);
}

void TestMediumWorker::workerStuckInALateStepUndoesItBeforeItEnds()
{
    auto worker = std::make_unique<MediumWorker>();
    Gate gate;
    QAtomicInt undone = 0;
    QVERIFY(!testfiles::failureOf([&] {
        worker->callUndoingIfLate([&] { gate.wait(); }, [&] { undone = 1; }, Short);
    }).isEmpty());
    QSemaphore ending;
    std::unique_ptr<QThread> medium(QThread::create([&] {
        ending.acquire();
        // Let the worker be destroyed while its call is still held.
        QThread::msleep(100);
        gate.open();
    }));
    medium->start();
    ending.release();
    worker.reset();
    QCOMPARE(undone.loadAcquire(), 1);
    medium->wait();
}

// A medium that goes from the drive list while a late step on it is still to be undone: letting
// go of its worker does not wait for it.
void TestMediumWorker::droppedWorkerUndoesItsLateStepWithoutWaiting()
{
    const Drive stick {u'e', u"STICK"_s, u"/media/stick"_s, 7};
    Gate gate;
    QAtomicInt returned = 0;
    QAtomicInt undone = 0;
    {
        MediumWorkers workers;
        QVERIFY(!testfiles::failureOf([&] {
            workers.of(stick)->callUndoingIfLate(
                [&] {
                    gate.wait();
                    returned = 1;
                },
                [&] { undone = 1; }, Short);
        }).isEmpty());
        workers.keepOnly({});
        QCOMPARE(returned.loadAcquire(), 0);
        gate.open();
    }
    QCOMPARE(undone.loadAcquire(), 1);
}

void TestMediumWorker::workersAreOnePerMedium()
{
    MediumWorkers workers;
    const Drive stick {u'e', u"STICK"_s, u"/media/stick"_s, 7};
    const Drive relabelled {u'e', u"PHOTOS"_s, u"/media/stick"_s, 7};
    const Drive other {u'f', {}, u"/media/other"_s, 8};
    const Drive swapped {u'e', u"STICK"_s, u"/media/stick"_s, 9};
    const std::shared_ptr<MediumWorker> first = workers.of(stick);
    QCOMPARE(workers.of(relabelled), first);
    QVERIFY(workers.of(other) != first);
    QVERIFY(workers.of(swapped) != first);

    workers.keepOnly({other});
    QVERIFY(workers.of(stick) != first);
}

void TestMediumWorker::flushGetsASecondMorePerMiB()
{
    setAnswerTime(5s);
    QCOMPARE(flushTime(0), 5000ms);
    QCOMPARE(flushTime(qint64(3) * 1024 * 1024), 8000ms);
    QCOMPARE(flushTime(qint64(512) * 1024), 5500ms);
}

QTEST_GUILESS_MAIN(TestMediumWorker)
#include "tst_mediumworker.moc"
