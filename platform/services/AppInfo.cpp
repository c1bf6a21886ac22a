/*
 * Builds one AppInfo on the first call and shares it with every caller.
 */
#include "platform/services/AppInfo.h"

namespace fb {

const AppInfo& appInfo() {
    static const AppInfo info;
    return info;
}

}  // namespace fb
