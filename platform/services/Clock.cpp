/*
 * Turns wall-clock time into calendar fields and back, and hands out "now" from a replaceable
 * source. Arithmetic goes through one number, the milliseconds since 1970: a DateTime is converted
 * to it, shifted or subtracted there, and split into fields again. Text is written in fixed-width
 * form, which parse() reads back by position and then checks with valid(). Clock's static calls go
 * through an atomic pointer to the installed source and fall back to the system clock while that
 * pointer is null.
 */
#include "platform/services/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace fb {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Rounds down, where plain division rounds towards zero. Times before 1970 need this: -1 ms must
// fall on day -1 with 86,399,999 ms left over, not on day 0 with a negative rest.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::chrono::year_month_day calendarDate(const DateTime& t) {
    return std::chrono::year_month_day{std::chrono::year{t.year},
                                       std::chrono::month{static_cast<unsigned>(t.month)},
                                       std::chrono::day{static_cast<unsigned>(t.day)}};
}

// Reads `count` decimal digits at `pos`; -1 if any is not a digit.
int digits(std::string_view s, size_t pos, size_t count) {
    // There is no bounds check here, so the caller must make sure that pos + count lies within the
    // text. parse() does so by testing the length first.
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

// The range checks come first because the chrono types hold small fields and are only given
// numbers that fit. ok() then rejects days the month lacks, such as 31 April or 29 February 2023.
bool DateTime::valid() const {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    if (millisecond < 0 || millisecond > 999) return false;
    return calendarDate(*this).ok();
}

int64_t DateTime::unixMilliseconds() const {
    const int64_t days = std::chrono::sys_days{calendarDate(*this)}.time_since_epoch().count();
    // The LL constants make the sum 64-bit. Example: 1970-01-02 00:00:01.005 is 1 day plus 1005
    // ms, which gives 86,401,005.
    return days * kMsPerDay + ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond;
}

DateTime DateTime::fromUnixMilliseconds(int64_t ms) {
    const int64_t days = floorDiv(ms, kMsPerDay);
    // Lies in 0..86,399,999 even for negative input, thanks to floorDiv. The fields are then
    // peeled off from the smallest up: 3,723,004 leaves 4 ms, then 3 s, 2 min and 1 h, so
    // 01:02:03.004.
    int64_t rest = ms - days * kMsPerDay;
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    DateTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    t.second = static_cast<int>(rest % 60);
    rest /= 60;
    t.minute = static_cast<int>(rest % 60);
    t.hour = static_cast<int>(rest / 60);
    return t;
}

DateTime DateTime::addSeconds(double seconds) const {
    // NaN and infinity leave the time unchanged, as llround has no defined result for them.
    if (!std::isfinite(seconds)) return *this;
    // Wider than the whole 1..9999 calendar, and keeps the millisecond sum far from overflow.
    constexpr double kLimit = 4.0e11;
    seconds = std::fmax(-kLimit, std::fmin(kLimit, seconds));
    return fromUnixMilliseconds(unixMilliseconds() + std::llround(seconds * 1000.0));
}

double DateTime::secondsSince(const DateTime& earlier) const {
    // Subtracts as integers before converting, so no milliseconds are lost to rounding large
    // values. Both times must share a time base, UTC or local.
    return static_cast<double>(unixMilliseconds() - earlier.unixMilliseconds()) / 1000.0;
}

std::string DateTime::toString() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

std::string DateTime::toPreciseString() const {
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%03d", millisecond);
    return toString() + buf;
}

std::optional<DateTime> DateTime::parse(std::string_view s) {
    // Only these two lengths pass, which keeps every fixed index below within the text.
    if (s.size() != 19 && s.size() != 23) return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
    DateTime t;
    t.year = digits(s, 0, 4);
    t.month = digits(s, 5, 2);
    t.day = digits(s, 8, 2);
    t.hour = digits(s, 11, 2);
    t.minute = digits(s, 14, 2);
    t.second = digits(s, 17, 2);
    t.millisecond = 0;
    if (s.size() == 23) {
        if (s[19] != '.') return std::nullopt;
        t.millisecond = digits(s, 20, 3);
    }
    // digits() gives -1 on a non-digit, which valid() rejects.
    if (!t.valid()) return std::nullopt;
    return t;
}

std::string formatTimeSpan(double seconds) {
    if (!std::isfinite(seconds)) return "00:00:00";
    // Clamp far beyond any span the game shows, so the cast stays defined.
    const double magnitude = std::fmin(std::fabs(seconds), 9.0e15);
    const auto whole = static_cast<long long>(magnitude);
    const long long days = whole / 86400;
    const int h = static_cast<int>(whole / 3600 % 24);
    const int m = static_cast<int>(whole / 60 % 60);
    const int s = static_cast<int>(whole % 60);
    char buf[48];
    // A negative span shorter than one second prints as "00:00:00" without a sign. Example: -90061
    // s has 1 day, 1 h, 1 min and 1 s, giving "-1.01:01:01".
    const char* sign = (seconds < 0 && whole > 0) ? "-" : "";
    if (days > 0)
        std::snprintf(buf, sizeof buf, "%s%lld.%02d:%02d:%02d", sign, days, h, m, s);
    else
        std::snprintf(buf, sizeof buf, "%s%02d:%02d:%02d", sign, h, m, s);
    return buf;
}

DateTime SystemClock::utcNow() const {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return DateTime::fromUnixMilliseconds(ms);
}

DateTime SystemClock::localNow() const {
    // The clock is read once, so the seconds and the milliseconds belong to the same instant.
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(floorDiv(ms, 1000));
    std::tm tm{};
    // When the time cannot be converted to local fields, the UTC fields are returned instead.
    if (localtime_r(&secs, &tm) == nullptr) return DateTime::fromUnixMilliseconds(ms);
    DateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is shown as :59
    t.millisecond = static_cast<int>(ms - floorDiv(ms, 1000) * 1000);
    return t;
}

void FakeClock::set(DateTime utc, int localOffsetMinutes) {
    utc_ = utc;
    offsetMinutes_ = localOffsetMinutes;
}

// Moves only the UTC time; the offset stays, so local time follows by the same amount.
void FakeClock::advance(double seconds) { utc_ = utc_.addSeconds(seconds); }

DateTime FakeClock::localNow() const { return utc_.addSeconds(offsetMinutes_ * 60.0); }

namespace {
// Built at first use, so asking for the time during static initialisation of another source file
// works too.
SystemClock& systemClock() {
    static SystemClock clock;
    return clock;
}
std::atomic<ClockSource*>& installed() {
    static std::atomic<ClockSource*> source{nullptr};
    return source;
}
}  // namespace

ClockSource& Clock::current() {
    ClockSource* s = installed().load(std::memory_order_acquire);
    return s != nullptr ? *s : systemClock();
}
DateTime Clock::utcNow() { return current().utcNow(); }
DateTime Clock::localNow() { return current().localNow(); }
// The release store pairs with the acquire load in current(): a thread that sees the new pointer
// also sees the source as it was set up before this call.
void Clock::install(ClockSource* source) { installed().store(source, std::memory_order_release); }

}  // namespace fb
