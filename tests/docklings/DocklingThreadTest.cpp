/*
 * Exercises the worker list of CDocklingThread with small workers that end in different ways: at
 * once, on a stop request, through Interrupt, or when the test releases them. The fixture's Shared
 * block is the parameter of the workers started here, and they raise its runs count on entering
 * Run. The destructor of their common base counts in gDeleted, so a test can tell a worker that
 * has left the list from one that is deleted. Tests that stop workers first wait for runs to reach
 * the expected count, so that the stop meets workers already inside Run.
 */
#include "CDocklingThread.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> gDeleted{0};

// Takes the list's own lock, since workers take themselves off the list from their own threads.
size_t listed()
{
    std::lock_guard<std::mutex> lock(CDocklingThread::ThreadLock());
    return CDocklingThread::sThreadList.size();
}

struct Shared
{
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    int pipe[2] = {-1, -1};
};

class Counted : public CDocklingThread
{
public:
    ~Counted() override { ++gDeleted; }
};

// Ends at once.
class Quick : public Counted
{
public:
    static CDocklingThread* Make() { return new Quick; }
    void Run(void* param) override { ++static_cast<Shared*>(param)->runs; }
};

// Waits for a stop request.
class Patient : public Counted
{
public:
    static CDocklingThread* Make() { return new Patient; }
    void Run(void* param) override
    {
        ++static_cast<Shared*>(param)->runs;
        // Far longer than the waits in the tests, so Run returns in time only through a stop
        // request.
        WaitForStop(3600);
    }
};

// Blocks in a read that only its Interrupt ends.
class Reader : public Counted
{
public:
    static CDocklingThread* Make() { return new Reader; }
    void Run(void* param) override
    {
        // Stored before runs goes up, so a test that has seen the count knows that Interrupt will
        // find the pointer set.
        m_shared = static_cast<Shared*>(param);
        ++m_shared->runs;
        char byte;
        [[maybe_unused]] ssize_t n = ::read(m_shared->pipe[0], &byte, 1);
    }

protected:
    void Interrupt() override
    {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_shared->pipe[1], &byte, 1);
    }

private:
    Shared* m_shared = nullptr;
};

// Ignores stop requests until the test lets it go, and takes the lock now and then.
class Stubborn : public Counted
{
public:
    static CDocklingThread* Make() { return new Stubborn; }
    void Run(void* param) override
    {
        auto* shared = static_cast<Shared*>(param);
        ++shared->runs;
        while (!shared->release) {
            // Held through the sleep and dropped at the end of each pass. A stop that waited for
            // this worker with the lock held would leave it stuck here.
            std::lock_guard<std::mutex> lock(ThreadLock());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

class CDocklingThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gDeleted = 0;
        ASSERT_EQ(::pipe(shared.pipe), 0);
    }
    void TearDown() override
    {
        // Released before the kill: a Stubborn worker would otherwise hold up KillAllThreads until
        // its timeout and go on using shared, which dies with the fixture.
        shared.release = true;
        CDocklingThread::KillAllThreads();
        // The timeout is static, so a test that shortened it would otherwise hand its value to the
        // next one.
        CDocklingThread::SetStopTimeout(5.0);
        ::close(shared.pipe[0]);
        ::close(shared.pipe[1]);
    }
    Shared shared;
};

TEST_F(CDocklingThreadTest, WorkerThatEndsUnlistsAndDeletesItself)
{
    EXPECT_NE(CDocklingThread::NewThread(&shared, Quick::Make), nullptr);
    // Deletion is the last step of a worker's end, so the list can be checked right after this
    // without another wait.
    EXPECT_TRUE(QTest::qWaitFor([] { return gDeleted == 1; }, 5000));
    EXPECT_EQ(shared.runs, 1);
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(CDocklingThread::NewThread(&shared, [] { return static_cast<CDocklingThread*>(nullptr); }), nullptr);
    EXPECT_EQ(CDocklingThread::NewThread(&shared, nullptr), nullptr);
}

TEST_F(CDocklingThreadTest, KillAllThreadsStopsBlockedWorkersAndDeletesThem)
{
    CDocklingThread::NewThread(&shared, Patient::Make);
    CDocklingThread::NewThread(&shared, Patient::Make);
    CDocklingThread::NewThread(&shared, Reader::Make);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.runs == 3; }, 5000));
    EXPECT_EQ(listed(), 3u);

    const auto start = std::chrono::steady_clock::now();
    CDocklingThread::KillAllThreads();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "stopped on request, not by the bound";
    EXPECT_EQ(gDeleted, 3) << "deleted once their threads ended";
    EXPECT_EQ(listed(), 0u);
}

TEST_F(CDocklingThreadTest, KillThreadStopsOneWorkerAndIgnoresOnesThatEnded)
{
    CDocklingThread* first = CDocklingThread::NewThread(&shared, Patient::Make);
    CDocklingThread::NewThread(&shared, Patient::Make);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.runs == 2; }, 5000));

    CDocklingThread::KillThread(first);
    // From here on first is a dangling pointer: the next KillThread may compare it with the list
    // but not follow it.
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(listed(), 1u);
    CDocklingThread::KillThread(first); // no longer listed: nothing is touched
    EXPECT_EQ(gDeleted, 1);
    CDocklingThread::KillThread(nullptr);
    EXPECT_EQ(listed(), 1u);
}

TEST_F(CDocklingThreadTest, WorkerThatDoesNotStopInTimeDeletesItselfWhenItEnds)
{
    // Stubborn does not look for stop requests, so the wait is sure to run out; 0.2 s keeps that
    // short.
    CDocklingThread::SetStopTimeout(0.2);
    CDocklingThread::NewThread(&shared, Stubborn::Make);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.runs == 1; }, 5000));

    CDocklingThread::KillAllThreads();
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(gDeleted, 0) << "still running: not deleted under it";

    shared.release = true;
    EXPECT_TRUE(QTest::qWaitFor([] { return gDeleted == 1; }, 5000));
}

TEST_F(CDocklingThreadTest, WaitForStopSleepsUntilAskedToStop)
{
    class Sleeper : public CDocklingThread
    {
    public:
        void Run(void*) override {}
    };
    // Not started through NewThread, so it is not listed and dies with the scope. WaitForStop runs
    // on the test's own thread and returns false because its time ran out.
    Sleeper sleeper;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sleeper.WaitForStop(0.05));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_FALSE(sleeper.StopRequested());
}

} // namespace
