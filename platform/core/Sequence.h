#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence blink() {
//       co_await waitSeconds(0.5f);   // game time: stands still while paused
//       co_await waitRealSeconds(1);  // real time: runs while paused
//       co_await nextFrame();
//       co_await endOfFrame();
//       co_await otherSequence();     // runs a sub-sequence to its end
//   }
//   startSequence(blink());
//
// Starting a sequence runs it at once up to its first wait, in the caller's frame.
// Afterwards it resumes once per frame at its point in the frame order (see Engine.h),
// in the order sequences were started. It dies with its owner, or when the owner's
// object is deactivated.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace fb {

enum class WaitKind : uint8_t { None, NextFrame, GameTime, RealTime, EndOfFrame };

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0.0;          // for time waits: the clock value to reach
        uint64_t frameSet = 0;       // frame in which the wait began
        bool setInEndPass = false;   // wait began during the end-of-frame pass
        Handle child{};              // sub-sequence this one is waiting on
        Handle continuation{};       // parent to resume when this one ends
        std::exception_ptr error;

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return bool(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    Handle release() { return std::exchange(handle_, {}); }

    /// Awaiting a sequence inside another runs it at once and resumes the caller when it ends.
    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle child;
            bool await_ready() noexcept { return !child || child.done(); }
            std::coroutine_handle<> await_suspend(Handle parent) noexcept {
                parent.promise().child = child;
                child.promise().continuation = parent;
                return child;
            }
            void await_resume() {
                if (child && child.promise().error) std::rethrow_exception(child.promise().error);
            }
        };
        return Awaiter{handle_};
    }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

/// The wait awaitables. They can only be awaited inside a Sequence: awaiting them in
/// another coroutine type fails to compile (await_suspend takes a Sequence handle).
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Resumes in the next frame's sequence pass.
inline WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0.0}; }
/// Resumes once game time (scaled; still at time scale 0) has advanced by the seconds.
inline WaitAwaiter waitSeconds(double seconds) { return {WaitKind::GameTime, seconds}; }
/// Resumes once real (unscaled) time has advanced by the seconds.
inline WaitAwaiter waitRealSeconds(double seconds) { return {WaitKind::RealTime, seconds}; }
/// Resumes after this frame has been drawn.
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0.0}; }

/// Opaque id of a started sequence; stopping an ended one does nothing.
struct SequenceHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

}  // namespace fb
