#pragma once
// Threads kept for the work the game hands out: the lines of a new screen, the bands of the
// table, the sounds made ahead, and (below the frame's priority) the HARD search. They are
// started when first needed, never more than a loop asks for, and kept while there is work, so
// no job starts threads of its own; a thread a second without work ends, so a screen at rest
// holds no more than before it (an ended thread's stack and heap caches go back). parallelFor
// splits a loop over the caller's thread and a pool's; run() hands a pool one task.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fb {

/// How a pool's threads stand against the game's own thread.
enum class WorkPriority {
    Frame,       ///< as the thread that started them (the game's): work the next frame waits for
    Background,  ///< below it (on Linux five steps nicer): work that may take several frames
};

class WorkerPool {
public:
    /// Threads at `priority`, each ending once it has had no work for `idleEnd`.
    explicit WorkerPool(WorkPriority priority = WorkPriority::Frame,
                        std::chrono::milliseconds idleEnd = std::chrono::seconds(1));
    /// Runs the tasks still queued, then stops and joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Calls fn(i) for every i in [0, count) on the caller's thread and up to `threads` - 1 of the
    /// pool's (fewer when they are busy: the caller then does the rest) and returns once every call
    /// has returned. Which thread takes which i is not fixed, so each call should write only its
    /// own result. Once `cancel` is set the calls not begun are skipped. An exception thrown by a
    /// call comes out here, after the others have returned; the calls not begun are skipped.
    /// Any thread may call it, a pool's thread too.
    void parallelFor(size_t count, int threads, const std::function<void(size_t)>& fn,
                     const std::atomic<bool>* cancel = nullptr);
    /// Runs `task` on one of the pool's threads, in the order given; a loop's calls go first.
    /// Throws std::system_error when the pool has no thread and none can be started.
    void run(std::function<void()> task);
    /// Threads running now (started and not ended for want of work).
    int threads() const;

    /// The game's pool of `priority`, started when first used and kept for the whole process
    /// (never destroyed: what static storage frees after main returns may still wait on it).
    static WorkerPool& shared(WorkPriority priority = WorkPriority::Frame);

private:
    struct Loop;
    void work();
    Loop* loopWithRoom() const;  // mutex_ held
    void grow(size_t helpers);   // mutex_ held
    std::vector<std::thread> takeEnded();  // mutex_ held; joined by the caller once it is not
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();

    static constexpr size_t kMaxThreads = 64;
    const WorkPriority priority_;
    const std::chrono::milliseconds idleEnd_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;      // a loop or a task for the threads
    std::condition_variable finished_;  // a loop's helpers have all returned
    std::vector<Loop*> loops_;          // loops that may still take helpers
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;  // running
    std::vector<std::thread> ended_;    // ended for want of work, to be joined
    size_t waiting_ = 0;  // threads idle or starting, free for the next loop or task
    bool stopping_ = false;
};

struct ParallelOptions {
    /// Threads at most, the caller's included; 0 for one a core.
    int threads = 0;
    WorkPriority priority = WorkPriority::Frame;
    /// Once set, the calls not begun are skipped.
    const std::atomic<bool>* cancel = nullptr;
};

/// WorkerPool::parallelFor on the shared pool of `options.priority`.
void parallelFor(size_t count, const std::function<void(size_t)>& fn, const ParallelOptions& options = {});
/// WorkerPool::run on the shared pool of `priority`.
void runOnWorker(std::function<void()> task, WorkPriority priority = WorkPriority::Frame);
/// The cores the machine reports (at least 1).
int coreCount();

}  // namespace fb
