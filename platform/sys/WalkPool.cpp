#include "WalkPool.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace kv {

namespace {

WalkPool* gPool = nullptr;

// A forked child has none of its parent's threads: it leaves the parent's pool alone (its threads
// cannot be joined there) and starts its own.
void ForgetPoolInChild() {
    gPool = nullptr;
}

// Stops and joins the threads when the program ends or the library holding this copy unloads.
struct PoolOwner {
    ~PoolOwner() { delete gPool; }
} gOwner;

// Opening and closing files from many threads of one process contends for its one table of open
// files. A pool thread takes a table of its own and at once closes its copies of the process's
// files, which must not keep pipes or sockets open behind the program's back; only the error
// output stays, for reports of a crash.
void TakePrivateFileTable() {
    if (unshare(CLONE_FILES) != 0) return;
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    if (close_range(STDERR_FILENO + 1, ~0u, 0) != 0) {
        for (int fd = STDERR_FILENO + 1, end = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < end;
             ++fd) {
            close(fd);
        }
    }
}

}  // namespace

WalkPool& WalkPool::Instance() {
    static const int registered = pthread_atfork(nullptr, nullptr, ForgetPoolInChild);
    (void)registered;
    if (gPool == nullptr) gPool = new WalkPool;
    return *gPool;
}

void WalkPool::Run(unsigned workers, const std::function<void(unsigned)>& job) {
    // A run of one is the caller's alone: it waits for no other run and holds none up.
    if (workers <= 1) {
        job(0);
        return;
    }
    std::lock_guard run(runMutex_);
    unsigned helpers = workers > 0 ? workers - 1 : 0;
    {
        std::lock_guard lock(mutex_);
        while (threads_.size() < helpers) {
            unsigned index = static_cast<unsigned>(threads_.size());
            threads_.emplace_back([this, index] { Loop(index); });
        }
        job_ = &job;
        taking_ = helpers;
        running_ = helpers;
        ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
}

void WalkPool::Loop(unsigned index) {
    TakePrivateFileTable();
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        if (index >= taking_) continue;
        const std::function<void(unsigned)>* job = job_;
        lock.unlock();
        (*job)(index + 1);
        lock.lock();
        if (--running_ == 0) done_.notify_all();
    }
}

WalkPool::~WalkPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

}  // namespace kv
