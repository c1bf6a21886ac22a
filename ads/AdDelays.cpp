/*
 * Wraps an action in a one-wait sequence and starts it on the host; the two public calls differ
 * only in the clock they wait on.
 */
#include "ads/AdDelays.h"

namespace fb {
namespace {

// The sequence keeps its own copy of `action`, but whatever the action captures by pointer must
// outlive the wait.
Sequence afterReal(double seconds, std::function<void()> action) {
    co_await waitRealSeconds(seconds);
    action();
}

Sequence afterGame(double seconds, std::function<void()> action) {
    co_await waitSeconds(seconds);
    action();
}

}  // namespace

void afterRealSeconds(Component& host, double seconds, std::function<void()> action) {
    host.startSequence(afterReal(seconds, std::move(action)));
}

void afterGameSeconds(Component& host, double seconds, std::function<void()> action) {
    host.startSequence(afterGame(seconds, std::move(action)));
}

}  // namespace fb
