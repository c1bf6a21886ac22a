/*
 * Forwards the star dialog's two events to Analytics, with the star count widened to a 64-bit
 * integer.
 */
#include "services/AnalyticsManager.h"

#include "platform/services/Analytics.h"

namespace fb {

void AnalyticsManager::ReportRateApp(int stars) { Analytics::logEvent("rate_app", {{"rate_app", std::int64_t{stars}}}); }

void AnalyticsManager::ReportRateType(const std::string& type) { Analytics::logEvent("rate_type", {{"rate_type", type}}); }

}  // namespace fb
