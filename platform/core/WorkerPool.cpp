#include "platform/core/WorkerPool.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

#ifdef __linux__
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fb {
namespace {

// Linux keeps a nice value per thread: a background thread stands five steps below the
// process's main thread (the frame's), however nice the thread that started it was.
void standBelowTheFrame() {
#ifdef __linux__
    constexpr int kNicer = 5;
    errno = 0;
    const int frame = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0) return;
    const pid_t self = gettid();
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (errno == 0 && now < frame + kNicer) setpriority(PRIO_PROCESS, static_cast<id_t>(self), std::min(frame + kNicer, 19));
#endif
}

// Threads that ended, joined when it goes (outside the pool's lock).
struct Joined {
    std::vector<std::thread> threads;
    ~Joined() {
        for (std::thread& t : threads) t.join();
    }
};

// Every pool alive, so a fork can take them all in a state the child can go on from.
std::mutex& poolsMutex() {
    static std::mutex* const m = new std::mutex;
    return *m;
}
std::vector<WorkerPool*>& pools() {
    static auto* const all = new std::vector<WorkerPool*>;
    return *all;
}

}  // namespace

// One parallelFor: its calls are handed out one index at a time to whoever is free.
struct WorkerPool::Loop {
    Loop(const std::function<void(size_t)>& f, size_t n, size_t helpersWanted, const std::atomic<bool>* stop)
        : fn(f), count(n), room(helpersWanted), cancel(stop) {}
    const std::function<void(size_t)>& fn;
    const size_t count;
    const size_t room;  // helpers wanted besides the caller
    const std::atomic<bool>* cancel;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    size_t helpers = 0;        // pool threads inside drain(); mutex_ held
    std::exception_ptr error;  // the first call that threw; mutex_ held

    bool takesHelpers() const {
        return helpers < room && next.load(std::memory_order_relaxed) < count && !failed.load(std::memory_order_relaxed);
    }
    // Calls fn for indices until none are left; what a call threw, or null.
    std::exception_ptr drain() {
        try {
            for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
                if ((cancel && cancel->load(std::memory_order_relaxed)) || failed.load(std::memory_order_relaxed)) break;
                fn(i);
            }
        } catch (...) {
            failed = true;
            return std::current_exception();
        }
        return nullptr;
    }
};

WorkerPool::WorkerPool(WorkPriority priority, std::chrono::milliseconds idleEnd)
    : priority_(priority), idleEnd_(idleEnd) {
#ifdef __linux__
    static const int registered = pthread_atfork(&WorkerPool::beforeFork, &WorkerPool::afterForkInParent,
                                                 &WorkerPool::afterForkInChild);
    (void)registered;
#endif
    std::lock_guard lock(poolsMutex());
    pools().push_back(this);
}

// A forked child has only the thread that forked: the pools there forget the parent's threads
// (joining one would read a stack that is not there) and start their own when next asked.
// Each pool's lock is held across the fork, so no half-made change is copied.
void WorkerPool::beforeFork() {
    poolsMutex().lock();
    for (WorkerPool* p : pools()) p->mutex_.lock();
}

void WorkerPool::afterForkInParent() {
    for (WorkerPool* p : pools()) p->mutex_.unlock();
    poolsMutex().unlock();
}

void WorkerPool::afterForkInChild() {
    for (WorkerPool* p : pools()) {
        for (auto* list : {&p->threads_, &p->ended_}) {
            // A handle to a thread of the parent's: dropped without a join (and without the
            // terminate a joinable std::thread's destructor would call).
            for (std::thread& t : *list) new (&t) std::thread();
            list->clear();
        }
        p->loops_.clear();  // their callers are threads of the parent's
        p->waiting_ = 0;
        // The parent's waiters are counted inside the condition variables: new ones, as made.
        new (&p->wake_) std::condition_variable();
        new (&p->finished_) std::condition_variable();
        p->mutex_.unlock();
    }
    poolsMutex().unlock();
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(poolsMutex());
        pools().erase(std::find(pools().begin(), pools().end(), this));
    }
    Joined all;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;  // from now on no thread ends for want of work: they all end here
        all.threads = takeEnded();
        for (std::thread& t : threads_) all.threads.push_back(std::move(t));
        threads_.clear();
    }
    wake_.notify_all();
}

std::vector<std::thread> WorkerPool::takeEnded() {
    std::vector<std::thread> ended;
    ended.swap(ended_);
    return ended;
}

int WorkerPool::threads() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(threads_.size());
}

WorkerPool::Loop* WorkerPool::loopWithRoom() const {
    for (Loop* l : loops_)
        if (l->takesHelpers()) return l;
    return nullptr;
}

void WorkerPool::grow(size_t helpers) {
    while (waiting_ < helpers && threads_.size() < kMaxThreads) {
        ++waiting_;  // free until it takes something
        try {
            threads_.emplace_back(&WorkerPool::work, this);
        } catch (const std::system_error&) {
            --waiting_;  // no thread to be had: the callers do the work themselves
            return;
        }
    }
}

void WorkerPool::work() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), priority_ == WorkPriority::Background ? "fb-background" : "fb-worker");
#endif
    if (priority_ == WorkPriority::Background) standBelowTheFrame();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (Loop* l = loopWithRoom()) {
            --waiting_;
            ++l->helpers;
            lock.unlock();
            std::exception_ptr error = l->drain();
            lock.lock();
            if (error && !l->error) l->error = error;
            if (--l->helpers == 0) finished_.notify_all();
            ++waiting_;
            continue;
        }
        if (!tasks_.empty()) {
            --waiting_;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr;  // what it holds goes before the next is taken
            lock.lock();
            ++waiting_;
            continue;
        }
        if (stopping_) {
            --waiting_;
            return;
        }
        if (wake_.wait_for(lock, idleEnd_) == std::cv_status::timeout && !stopping_ && tasks_.empty() &&
            !loopWithRoom()) {
            // No work for a while: this thread ends, and the next loop or task that comes joins it.
            --waiting_;
            const auto self = std::find_if(threads_.begin(), threads_.end(),
                                           [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
            ended_.push_back(std::move(*self));
            threads_.erase(self);
            return;
        }
    }
}

void WorkerPool::parallelFor(size_t count, int threads, const std::function<void(size_t)>& fn,
                             const std::atomic<bool>* cancel) {
    if (count == 0) return;
    Loop loop(fn, count, std::min(static_cast<size_t>(std::max(threads, 1)) - 1, count - 1), cancel);
    if (loop.room > 0) {
        Joined ended;
        {
            std::lock_guard lock(mutex_);
            ended.threads = takeEnded();
            grow(loop.room);
            loops_.push_back(&loop);
        }
        wake_.notify_all();
    }
    std::exception_ptr error = loop.drain();
    if (loop.room > 0) {
        std::unique_lock lock(mutex_);
        // No thread joins it now; those inside finish the indices they took.
        loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
        finished_.wait(lock, [&] { return loop.helpers == 0; });
        if (!error) error = loop.error;
    }
    if (error) std::rethrow_exception(error);
}

void WorkerPool::run(std::function<void()> task) {
    Joined ended;
    {
        std::lock_guard lock(mutex_);
        ended.threads = takeEnded();
        grow(1);
        // As std::async does: no thread, no task.
        if (threads_.empty()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

WorkerPool& WorkerPool::shared(WorkPriority priority) {
    static WorkerPool* const frame = new WorkerPool(WorkPriority::Frame);
    static WorkerPool* const background = new WorkerPool(WorkPriority::Background);
    return priority == WorkPriority::Background ? *background : *frame;
}

void parallelFor(size_t count, const std::function<void(size_t)>& fn, const ParallelOptions& options) {
    WorkerPool::shared(options.priority)
        .parallelFor(count, options.threads > 0 ? options.threads : coreCount(), fn, options.cancel);
}

void runOnWorker(std::function<void()> task, WorkPriority priority) {
    WorkerPool::shared(priority).run(std::move(task));
}

int coreCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace fb
