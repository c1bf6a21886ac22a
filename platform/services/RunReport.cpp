/*
 * One process-wide slot holds an owner and its callback; installing replaces the previous pair.
 */
#include "platform/services/RunReport.h"

namespace fb {
namespace {
struct Slot {
    const void* owner = nullptr;
    RunReport::Provider provider;
};
Slot& slot() {
    static Slot s;
    return s;
}
}  // namespace

void RunReport::set(const void* owner, Provider provider) { slot() = {owner, std::move(provider)}; }
void RunReport::clear(const void* owner) {
    // A late clear from a replaced owner does nothing here.
    if (slot().owner == owner) slot() = {};
}
std::string RunReport::get() { return slot().provider ? slot().provider() : std::string(); }

}  // namespace fb
