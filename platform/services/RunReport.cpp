#include "platform/services/RunReport.h"

namespace fb {
namespace {
std::string& slot() {
    static std::string s;
    return s;
}
}  // namespace
void RunReport::set(std::string keyValues) { slot() = std::move(keyValues); }
const std::string& RunReport::get() { return slot(); }
void RunReport::clear() { slot().clear(); }
}  // namespace fb
