#pragma once
// Runs an action once after a delay of real time (unaffected by pausing).
#include <functional>

#include "platform/core/Component.h"

namespace fb {

class WaitFunction {
public:
    /// Starts ExecuteAction on `host` and returns at once.
    static void WaitSecs(Component& host, float delay, std::function<void()> action);
    static Sequence ExecuteAction(float delay, std::function<void()> action);
};

}  // namespace fb
