#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// Base of a dockling's worker thread. A subclass supplies Run and an allocator that makes one
// object of it.
//
// A worker is listed in sThreadList from NewThread until its Run returns; then its own thread
// unlists and deletes it. KillThread and KillAllThreads never cancel a thread: they ask the worker
// to stop (StopRequested, WaitForStop, and the Interrupt hook for what a worker blocks on), then
// wait for its end, at most StopTimeout() seconds, and delete it. A worker that does not end in
// time is left to delete itself when its Run returns, and its shared object stays loaded, so no
// worker ever touches a deleted object or unloaded code.
//
// sThreadList and the workers' states are guarded by ThreadLock(), which other shared data of the
// dockling may use too. Everything but Run, StopRequested and WaitForStop is for the main thread.
class CDocklingThread
{
public:
    using Allocator = CDocklingThread* (*)();

    virtual void Run(void* inParam) = 0;
    virtual ~CDocklingThread();

    // nullptr when the allocator gives none or the thread does not start.
    static CDocklingThread* NewThread(void* inParam, Allocator inAlloc);
    // Stops and deletes a listed worker; does nothing for one that is not listed (it has ended).
    static void KillThread(CDocklingThread* inThread);
    static void KillAllThreads();
    static void* sCreateStub(void* inObject);

    static std::mutex& ThreadLock();
    // With ThreadLock() held.
    static std::vector<CDocklingThread*> sThreadList;

    static double StopTimeout();
    static void SetStopTimeout(double inSeconds);

    bool StopRequested() const { return mStop.load(); }
    // Sleeps up to inSeconds; true as soon as a stop is requested.
    bool WaitForStop(double inSeconds);

protected:
    CDocklingThread();
    // Called on the main thread after a stop was requested: unblock what Run waits on. Runs
    // while the object is certain to exist; must be safe against Run running at the same time.
    virtual void Interrupt() {}

private:
    void RequestStop();
    static void StopAndDelete(std::vector<CDocklingThread*> inThreads);

    pthread_t mPosixThread{};
    void* mUserParam = nullptr;

    // Guarded by ThreadLock().
    bool mClaimed = false;  // a killer will delete it
    bool mEnded = false;    // Run returned, the killer may join
    bool mOrphaned = false; // the killer gave up waiting: the worker deletes itself

    std::atomic<bool> mStop{false};
    std::mutex mStopLock;
    std::condition_variable mStopSignal;
};
