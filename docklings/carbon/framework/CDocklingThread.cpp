/*
 * Runs workers on POSIX threads and settles which side deletes each one. NewThread lists a worker
 * and starts it in sCreateStub, which calls Run and then reads the worker's flags under
 * ThreadLock. An unclaimed worker deletes itself. A kill first claims and unlists the worker, then
 * StopAndDelete asks it to stop, waits, and either joins and deletes it or orphans it to delete
 * itself.
 */
#include "CDocklingThread.h"

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <new>

std::vector<CDocklingThread*> CDocklingThread::sThreadList;

namespace {

// One signal serves all workers, so a waiter must recheck its own worker's mEnded after each
// wake-up.
std::condition_variable& endedSignal()
{
    static std::condition_variable signal;
    return signal;
}

std::atomic<double>& stopTimeout()
{
    static std::atomic<double> seconds{5.0};
    return seconds;
}

// The caller must hold ThreadLock(), as the list is changed here.
void unlist(CDocklingThread* thread)
{
    auto& list = CDocklingThread::sThreadList;
    list.erase(std::remove(list.begin(), list.end(), thread), list.end());
}

// A worker outlives its dockling's shutdown: keep the code it runs mapped.
void keepCodeLoaded()
{
    Dl_info info{};
    // RTLD_NOLOAD loads nothing new; the call only marks the already loaded object as not to be
    // unloaded.
    if (dladdr(reinterpret_cast<void*>(&CDocklingThread::sCreateStub), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

CDocklingThread::CDocklingThread() = default;

CDocklingThread::~CDocklingThread() = default;

std::mutex& CDocklingThread::ThreadLock()
{
    static std::mutex lock;
    return lock;
}

double CDocklingThread::StopTimeout()
{
    return stopTimeout().load();
}

void CDocklingThread::SetStopTimeout(double inSeconds)
{
    stopTimeout().store(std::max(0.0, inSeconds));
}

CDocklingThread* CDocklingThread::NewThread(void* inParam, Allocator inAlloc)
{
    CDocklingThread* thread = inAlloc ? inAlloc() : nullptr;
    if (!thread)
        return nullptr;
    thread->mUserParam = inParam;
    std::unique_lock<std::mutex> lock(ThreadLock());
    sThreadList.push_back(thread);
    // Started under the lock: the worker cannot end and delete itself before mPosixThread is set.
    if (pthread_create(&thread->mPosixThread, nullptr, sCreateStub, thread) != 0) {
        // No thread runs on this object, so it is unlisted and deleted here.
        unlist(thread);
        lock.unlock();
        delete thread;
        return nullptr;
    }
    return thread;
}

void* CDocklingThread::sCreateStub(void* inObject)
{
    auto* thread = static_cast<CDocklingThread*>(inObject);
    {
        // Waits for NewThread to finish with the object.
        std::lock_guard<std::mutex> started(ThreadLock());
    }
    thread->Run(thread->mUserParam);

    std::unique_lock<std::mutex> lock(ThreadLock());
    // The flags are read under the lock that killers set them under, so exactly one side deletes
    // the object.
    if (!thread->mClaimed) {
        unlist(thread);
        // Nobody will join an unclaimed worker; detaching lets the system reclaim the thread when
        // it ends.
        pthread_detach(pthread_self());
        lock.unlock();
        delete thread;
    } else if (thread->mOrphaned) {
        // StopAndDelete has already detached this thread when it gave up waiting.
        lock.unlock();
        delete thread;
    } else {
        // The killer joins and deletes.
        thread->mEnded = true;
        endedSignal().notify_all();
    }
    return nullptr;
}

void CDocklingThread::RequestStop()
{
    {
        // The flag is set under the lock WaitForStop holds while testing it. Otherwise the signal
        // could fall between that test and the sleep and be missed.
        std::lock_guard<std::mutex> guard(mStopLock);
        mStop.store(true);
    }
    mStopSignal.notify_all();
    Interrupt();
}

bool CDocklingThread::WaitForStop(double inSeconds)
{
    std::unique_lock<std::mutex> lock(mStopLock);
    const auto duration = std::chrono::duration<double>(std::max(0.0, inSeconds));
    return mStopSignal.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(duration),
                                [this] { return mStop.load(); });
}

void CDocklingThread::StopAndDelete(std::vector<CDocklingThread*> inThreads)
{
    // Claimed under the lock, so none of them deletes itself from now on.
    for (CDocklingThread* thread : inThreads)
        thread->RequestStop();

    // One deadline covers the whole group: with a timeout of 5 seconds, three stuck workers cost
    // about 5 seconds together, not 15.
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(StopTimeout()));
    std::vector<CDocklingThread*> ended;
    bool orphaned = false;
    {
        std::unique_lock<std::mutex> lock(ThreadLock());
        const pthread_t self = pthread_self();
        for (CDocklingThread* thread : inThreads) {
            // A worker stopping itself cannot wait for its own end.
            if (!pthread_equal(thread->mPosixThread, self))
                endedSignal().wait_until(lock, deadline, [thread] { return thread->mEnded; });
            if (thread->mEnded) {
                ended.push_back(thread);
            } else {
                // Set under the lock, so the worker sees it as soon as its Run returns and takes
                // over the deletion.
                thread->mOrphaned = true;
                pthread_detach(thread->mPosixThread);
                orphaned = true;
            }
        }
    }
    for (CDocklingThread* thread : ended) {
        // mEnded is set shortly before the thread really finishes; the join waits for that before
        // the object goes.
        pthread_join(thread->mPosixThread, nullptr);
        delete thread;
    }
    if (orphaned)
        keepCodeLoaded();
}

void CDocklingThread::KillThread(CDocklingThread* inThread)
{
    {
        std::lock_guard<std::mutex> lock(ThreadLock());
        // The pointer is only compared with the list, not followed, so one whose worker has
        // already ended and been deleted does no harm.
        if (!inThread || std::find(sThreadList.begin(), sThreadList.end(), inThread) == sThreadList.end())
            return;
        inThread->mClaimed = true;
        unlist(inThread);
    }
    StopAndDelete({inThread});
}

void CDocklingThread::KillAllThreads()
{
    std::vector<CDocklingThread*> threads;
    {
        std::lock_guard<std::mutex> lock(ThreadLock());
        // The swap empties the list at once, and claiming under the same lock leaves no gap in
        // which a worker could delete itself.
        threads.swap(sThreadList);
        for (CDocklingThread* thread : threads)
            thread->mClaimed = true;
    }
    StopAndDelete(std::move(threads));
}
