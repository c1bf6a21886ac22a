#pragma once
// The two engine analytics events of the star dialog, each with its one parameter.
#include <string>

namespace fb {

class AnalyticsManager {
public:
    /// "rate_app" with "rate_app" = the stars, a whole number.
    static void ReportRateApp(int stars);
    /// "rate_type" with "rate_type" = what the user did.
    static void ReportRateType(const std::string& type);
};

}  // namespace fb
