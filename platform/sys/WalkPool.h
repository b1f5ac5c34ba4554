#pragma once
// Threads that read processes for the module walk. They are started by the first walk and kept
// for the run: starting a dozen threads costs more than a small system's whole walk.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

class WalkPool {
public:
    // The pool of this process (a child after fork starts a pool of its own).
    static WalkPool& Instance();
    // Runs job(0) on the caller and job(1) … job(workers - 1) on pool threads; returns when all
    // have returned. One run of several workers at a time; a run of one runs on the caller at
    // once, beside any other.
    void Run(unsigned workers, const std::function<void(unsigned)>& job);
    ~WalkPool();

private:
    void Loop(unsigned index);

    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void(unsigned)>* job_ = nullptr;
    unsigned taking_ = 0;   // pool threads that take part in the current run
    unsigned running_ = 0;  // of those, the ones not finished yet
    uint64_t generation_ = 0;
    bool stop_ = false;
};

}  // namespace kv
