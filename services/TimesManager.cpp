/*
 * Runs three independent checks when the component starts: the rating prompt, the open count and
 * the days since the first open. Each keeps its state under its own settings key, so what was done
 * on one start decides what the next one does. The first open date is written by isoLocalNow() and
 * read back by parseIsoAsUtc(), so the two must agree on the format.
 */
#include "services/TimesManager.h"

#include <cmath>
#include <cstdio>

#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/services/Outside.h"
#include "platform/store/SettingsStore.h"
#include "services/Adverts.h"
#include "services/AppStoreConfigSelector.h"

namespace fb {
namespace {

int localOffsetMinutes() {
    // The two clocks are read one after the other, so the difference can be slightly off a whole
    // minute; rounding removes that.
    return static_cast<int>(std::lround(Clock::localNow().secondsSince(Clock::utcNow()) / 60.0));
}

}  // namespace

void TimesManager::start() {
    VerifyTimesPlayed();
    LogTimesToAnalytics();
    VerifyDayRetention();
}

void TimesManager::VerifyTimesPlayed() {
    SettingsStore& s = Engine::current().settings();
    if (!s.hasKey(key::TimesPlayedCount)) return;
    const int count = s.getInt(key::TimesPlayedCount, 0);
    // Samsung builds open the rating link directly at counts 101 and 107, and return before the
    // popup code whatever the count is.
    if (AppStoreConfigSelector::currentStore() == StoreToAppPub::Samsung) {
        Adverts* ads = Adverts::current;
        if ((count == 101 || count == 107) && ads && !ads->isRateShownThisTime) {
            ads->isRateShownThisTime = true;
            Log::info("isRateShownThisTime = True");
            if (AppStoreConfigSelector* store = AppStoreConfigSelector::instance) Links::openURL(store->GetRateAppUrl());
        }
        return;
    }
    if (count == remindRating) {
        Adverts::hideBannerIfAny();
        // Moves the count off remindRating before the popup shows, so the popup does not return on
        // the next start even if no button is pressed. An answer overwrites this value.
        s.setInt(key::TimesPlayedCount, 100);
        if (GameObject* popup = popUpRate.get()) popup->setActive(true);
    }
}

void TimesManager::LogTimesToAnalytics() {
    SettingsStore& s = Engine::current().settings();
    if (!s.hasKey(key::LogTimesPlayed)) {
        s.setInt(key::LogTimesPlayed, 1);
        Log::info("KORVEL_Open_First_Time");
        return;
    }
    // Holds the count before this opening is added: the second run reads 1 and stores 2.
    const int v = s.getInt(key::LogTimesPlayed, 0);
    s.addInt(key::LogTimesPlayed, 1);
    const std::string event = "KORVEL_UserOpen_" + std::to_string(v) + "_Times";
    Log::info(event);
    for (int milestone : {5, 10, 15, 20, 30, 50, 100, 500, 1000})
        if (v == milestone) {
            Analytics::logEvent(event);
            Log::info(event);
        }
}

void TimesManager::VerifyDayRetention() {
    SettingsStore& s = Engine::current().settings();
    if (!s.hasKey(key::FirstOpenDate)) {
        s.setString(key::FirstOpenDate, isoLocalNow());
        Log::info("First_Open_Date: " + Clock::localNow().toString().substr(0, 10));
        return;
    }
    const std::string stored = s.getString(key::FirstOpenDate);
    const std::optional<DateTime> first = parseIsoAsUtc(stored);
    if (!first) {
        Log::warning("First_Open_Date unreadable: '" + stored + "'");
        return;
    }
    const double span = Clock::utcNow().secondsSince(*first);
    Log::info("retentionDaysSpan: " + formatTimeSpan(span));
    // Counts full 24-hour periods, not calendar dates: 47 hours give 1.
    const int days = static_cast<int>(std::trunc(span / 86400.0));
    Log::info("retentionDays: " + std::to_string(days));
    // Skips the first day, a clock set back before the first open, and a day already reported.
    // Days without a start are not made up: after day 1, a start on day 4 sends only day 4.
    if (days <= 0 || days == s.getInt(key::RetentionDay, 0)) return;
    const std::string event = "KORVEL_UserRetention_Day_" + std::to_string(days);
    Analytics::logEvent(event);
    s.setInt(key::RetentionDay, days);
    Log::info(event);
}

std::string TimesManager::isoLocalNow() {
    const DateTime now = Clock::localNow();
    const int offset = localOffsetMinutes();
    std::string text = now.toPreciseString();
    text[10] = 'T';
    char zone[16];
    // The sign is printed on its own, so the parts use absolute values: -210 minutes gives
    // "-03:30".
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
    return text + zone;
}

std::optional<DateTime> TimesManager::parseIsoAsUtc(const std::string& text) {
    if (text.size() < 19 || text[10] != 'T') return std::nullopt;
    std::string local = text;
    local[10] = ' ';
    int offset = localOffsetMinutes();
    // The search starts after the 19 characters of date and time, so the hyphens of the date are
    // not taken for an offset sign.
    const size_t zone = local.find_first_of("+-Z", 19);
    if (zone != std::string::npos) {
        const std::string z = local.substr(zone);
        local.resize(zone);
        if (z == "Z") {
            offset = 0;
        } else {
            int hh = 0, mm = 0;
            char sign = 0, colon = 0, extra = 0;
            // Exactly four items must be read; a fifth means trailing characters. The length check
            // also refuses short forms such as "+2:00".
            if (std::sscanf(z.c_str(), "%c%2d%c%2d%c", &sign, &hh, &colon, &mm, &extra) != 4 || colon != ':' ||
                hh > 14 || mm > 59 || z.size() != 6)
                return std::nullopt;
            offset = (sign == '-' ? -1 : 1) * (hh * 60 + mm);
        }
    }
    const std::optional<DateTime> at = DateTime::parse(local);
    if (!at) return std::nullopt;
    // Local time minus its offset is UTC: 14:00 with +02:00 has offset 120, so 7200 seconds come
    // off and 12:00 is left.
    return at->addSeconds(-offset * 60.0);
}

}  // namespace fb
