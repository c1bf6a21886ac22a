/*
 * Holds the action by value in a sequence on the host, and calls it after the wait unless it is
 * empty.
 */
#include "services/WaitFunction.h"

namespace fb {

void WaitFunction::WaitSecs(Component& host, float delay, std::function<void()> action) {
    host.startSequence(ExecuteAction(delay, std::move(action)));
}

Sequence WaitFunction::ExecuteAction(float delay, std::function<void()> action) {
    co_await waitRealSeconds(delay);
    if (action) action();
}

}  // namespace fb
