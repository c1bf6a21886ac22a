#pragma once
// Launch bookkeeping on the main menu: the launch-count rating popup, launch milestones and
// retention days for analytics. Runs once each time the menu opens.
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/Clock.h"

namespace fb {

class TimesManager : public Component {
public:
    FB_CLONEABLE(TimesManager)

    /// Launch count ("TimesPlayedCount", which starts at 100) at which the popup shows.
    int remindRating = 103;
    /// The popup's object, hidden until shown.
    ObjectRef popUpRate;

    void VerifyTimesPlayed();
    void LogTimesToAnalytics();
    void VerifyDayRetention();

    /// ISO 8601 local date and time with its UTC offset, e.g. "2026-01-01T14:00:00.000+02:00".
    static std::string isoLocalNow();
    /// Reads isoLocalNow()'s form (the offset may be absent: local time) as a UTC time.
    static std::optional<DateTime> parseIsoAsUtc(const std::string& text);

protected:
    void start() override;
};

}  // namespace fb
