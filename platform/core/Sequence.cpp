/*
 * Returns control to the waiting parent when a sub-sequence ends, and records in the promise what
 * a suspended sequence is waiting for.
 */
#include "platform/core/Sequence.h"

#include "platform/core/Engine.h"

namespace fb {

std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    Handle parent = h.promise().continuation;
    if (parent) {
        parent.promise().child = {};
        return parent;
    }
    return std::noop_coroutine();
}

void WaitAwaiter::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    const Engine& e = Engine::current();
    p.wait = kind;
    p.frameSet = e.time().frameCount();
    p.setInEndPass = e.inEndOfFramePass();
    switch (kind) {
        // Time waits store an absolute clock value: at game time 2.0, a wait of 0.5 gives 2.5.
        case WaitKind::GameTime: p.until = e.time().time() + seconds; break;
        case WaitKind::RealTime: p.until = e.time().realtimeSinceStartup() + seconds; break;
        default: p.until = 0.0; break;
    }
}

}  // namespace fb
