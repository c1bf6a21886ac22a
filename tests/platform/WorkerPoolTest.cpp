#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/core/WorkerPool.h"

namespace fb::test {
namespace {

using namespace std::chrono_literals;

// Every index is called once, never on more threads at a time than asked for (the caller's
// included), and a loop of slow calls is shared out.
TEST(WorkerPool, CallsEveryIndexOnceWithinTheThreads) {
    struct Case {
        size_t count;
        int threads;
        bool shared;  // slow enough calls that more than one thread must take part
    };
    const Case cases[] = {
        {0, 4, false},    // nothing to do
        {1, 4, false},    // one call: the caller's own
        {5, 1, false},    // one thread: the caller alone
        {3, 8, false},    // more threads than calls
        {100, 4, true},   // a long loop on four
        {40, 0, false},   // 0 counts as one thread
    };
    WorkerPool pool;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " calls on " << c.threads);
        std::vector<std::atomic<int>> calls(c.count);
        std::atomic<int> running{0}, most{0};
        std::mutex m;
        std::set<std::thread::id> ran;
        pool.parallelFor(c.count, c.threads, [&](size_t i) {
            const int now = ++running;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard lock(m);
                ran.insert(std::this_thread::get_id());
            }
            if (c.shared) std::this_thread::sleep_for(1ms);
            ++calls[i];
            --running;
        });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(calls[i], 1) << "index " << i;
        EXPECT_LE(most, std::max(c.threads, 1));
        if (c.threads <= 1 || c.count <= 1) {
            EXPECT_LE(ran.size(), 1u) << "the caller alone";
        }
        if (c.shared) {
            EXPECT_GT(ran.size(), 1u);
        }
    }
    EXPECT_LE(pool.threads(), 3) << "started only as many as a loop asked for";
}

// The caller takes calls too, so a loop ends while the pool's threads are busy with a long task.
TEST(WorkerPool, LoopEndsWhileATaskHoldsAThread) {
    WorkerPool pool;
    std::atomic<bool> release{false};
    std::atomic<bool> taskDone{false};
    pool.run([&] {
        while (!release) std::this_thread::sleep_for(1ms);
        taskDone = true;
    });
    std::atomic<int> calls{0};
    pool.parallelFor(50, 3, [&](size_t) { ++calls; });
    EXPECT_EQ(calls, 50);
    EXPECT_FALSE(taskDone) << "the loop did not wait for the task";
    release = true;
}

// Loops started from inside a loop's calls (a pool thread among them) run to their end.
TEST(WorkerPool, LoopsInsideLoopsFinish) {
    WorkerPool pool;
    std::atomic<int> calls{0};
    pool.parallelFor(6, 4, [&](size_t) { pool.parallelFor(20, 4, [&](size_t) { ++calls; }); });
    EXPECT_EQ(calls, 6 * 20);
}

// Once cancelled, the calls not begun are skipped: on one thread exactly those after it.
TEST(WorkerPool, CancelSkipsTheCallsNotBegun) {
    WorkerPool pool;
    std::atomic<bool> cancel{false};
    std::vector<size_t> called;
    pool.parallelFor(10, 1, [&](size_t i) {
        called.push_back(i);
        if (i == 3) cancel = true;
    }, &cancel);
    EXPECT_EQ(called, (std::vector<size_t>{0, 1, 2, 3}));

    std::atomic<int> calls{0};
    cancel = true;
    pool.parallelFor(100, 4, [&](size_t) { ++calls; }, &cancel);
    EXPECT_EQ(calls, 0);
}

// A call that throws: the exception reaches the caller once no call is running any more, on
// whichever thread it was thrown.
TEST(WorkerPool, AnExceptionComesOutAfterTheOtherCallsReturn) {
    WorkerPool pool;
    for (size_t thrower : {size_t{0}, size_t{37}}) {
        std::atomic<int> running{0};
        EXPECT_THROW(pool.parallelFor(200, 4, [&](size_t i) {
            ++running;
            std::this_thread::sleep_for(100us);
            --running;
            if (i == thrower) throw std::runtime_error("bad line");
        }), std::runtime_error);
        EXPECT_EQ(running, 0);
    }
    std::atomic<int> calls{0};
    pool.parallelFor(10, 4, [&](size_t) { ++calls; });
    EXPECT_EQ(calls, 10) << "the pool still works";
}

// A thread without work for a while ends (what it held goes back); the next loop starts what
// it needs again.
TEST(WorkerPool, IdleThreadsEndAndComeBackWhenNeeded) {
    WorkerPool pool(WorkPriority::Frame, 50ms);
    std::atomic<int> calls{0};
    auto loop = [&] {
        pool.parallelFor(40, 4, [&](size_t) {
            std::this_thread::sleep_for(200us);
            ++calls;
        });
    };
    loop();
    EXPECT_GT(pool.threads(), 0);
    for (int i = 0; i < 500 && pool.threads() > 0; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(pool.threads(), 0);
    loop();
    EXPECT_EQ(calls, 80);
    EXPECT_GT(pool.threads(), 0) << "started again";
    std::atomic<bool> ran{false};
    for (int i = 0; i < 500 && pool.threads() > 0; ++i) std::this_thread::sleep_for(2ms);
    pool.run([&] { ran = true; });
    for (int i = 0; i < 2000 && !ran; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(ran);
}

#ifdef __linux__
// A forked child (a crash test's shopper, say) goes on with the pools it inherited: threads of
// the parent's, running or ended, are neither joined nor waited for, and new ones do the work.
TEST(WorkerPool, AForkedChildStartsItsOwnThreads) {
    WorkerPool pool(WorkPriority::Frame, 20ms);
    auto loop = [&] {
        std::atomic<int> calls{0};
        pool.parallelFor(32, 4, [&](size_t) {
            std::this_thread::sleep_for(200us);
            ++calls;
        });
        return calls.load();
    };
    ASSERT_EQ(loop(), 32);
    std::this_thread::sleep_for(5ms);
    pool.run([] {});  // one of the parent's threads may have ended by now, others still wait
    for (int ended : {0, 1}) {
        SCOPED_TRACE(ended ? "after the parent's threads ended" : "while the parent's threads wait");
        if (ended)
            for (int i = 0; i < 500 && pool.threads() > 0; ++i) std::this_thread::sleep_for(2ms);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::atomic<bool> ran{false};
            int status = loop() == 32 ? 0 : 1;
            pool.run([&] { ran = true; });
            for (int i = 0; i < 2000 && !ran; ++i) std::this_thread::sleep_for(1ms);
            if (!ran) status = 2;
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a loop lost calls, 2: a task never ran";
        EXPECT_EQ(loop(), 32) << "the parent's pool goes on";
    }
}
#endif

// Tasks still queued when a pool goes are run first.
TEST(WorkerPool, QueuedTasksRunBeforeThePoolGoes) {
    std::atomic<int> ran{0};
    {
        WorkerPool pool;
        for (int i = 0; i < 20; ++i)
            pool.run([&] {
                std::this_thread::sleep_for(100us);
                ++ran;
            });
    }
    EXPECT_EQ(ran, 20);
}

#ifdef __linux__
int niceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// A background pool's threads stand five steps nicer than the main thread (the frame's); a
// frame pool's as the thread that started them.
TEST(WorkerPool, BackgroundThreadsStandBelowTheFrame) {
    ASSERT_EQ(gettid(), getpid()) << "tests run on the main thread";
    const int frame = niceOfThisThread();
    for (WorkPriority priority : {WorkPriority::Background, WorkPriority::Frame}) {
        WorkerPool pool(priority);
        std::mutex m;
        std::set<int> workerNice;
        const auto caller = std::this_thread::get_id();
        pool.parallelFor(64, 3, [&](size_t) {
            std::this_thread::sleep_for(1ms);
            if (std::this_thread::get_id() == caller) return;
            std::lock_guard lock(m);
            workerNice.insert(niceOfThisThread());
        });
        ASSERT_FALSE(workerNice.empty());
        const int want = priority == WorkPriority::Background ? std::min(frame + 5, 19) : frame;
        EXPECT_EQ(workerNice, std::set<int>{want});
        EXPECT_EQ(niceOfThisThread(), frame) << "the caller keeps its own";
    }
}
#endif

// The game's own pools: one each, and the free functions reach them.
TEST(WorkerPool, SharedPools) {
    EXPECT_NE(&WorkerPool::shared(WorkPriority::Frame), &WorkerPool::shared(WorkPriority::Background));
    std::vector<int> out(30, 0);
    parallelFor(out.size(), [&](size_t i) { out[i] = static_cast<int>(i) * 2; }, {.threads = 3});
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], static_cast<int>(i) * 2);
    std::atomic<bool> done{false};
    runOnWorker([&] { done = true; }, WorkPriority::Background);
    for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(done);
    EXPECT_GE(coreCount(), 1);
}

}  // namespace
}  // namespace fb::test
