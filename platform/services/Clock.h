#pragma once
// Wall-clock time as calendar fields, and a swappable source so tests and the
// headless harness can pin "now".
#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace fb {

/// Calendar date and time of day (proleptic Gregorian, years 1..9999, no leap seconds).
struct DateTime {
    int year = 2000;
    int month = 1;        ///< 1..12
    int day = 1;          ///< 1..31
    int hour = 0;         ///< 0..23
    int minute = 0;       ///< 0..59
    int second = 0;       ///< 0..59
    int millisecond = 0;  ///< 0..999

    /// Fields are ordered most significant first, so this is chronological order.
    auto operator<=>(const DateTime&) const = default;

    /// True when every field is in range and the day exists in that month.
    bool valid() const;

    /// This time moved by `seconds` (negative goes back), rounded to the millisecond.
    [[nodiscard]] DateTime addSeconds(double seconds) const;
    /// Seconds from `earlier` to this time (negative when this is before it).
    double secondsSince(const DateTime& earlier) const;

    /// Milliseconds since 1970-01-01 00:00:00 of the same time base.
    int64_t unixMilliseconds() const;
    static DateTime fromUnixMilliseconds(int64_t ms);

    /// "yyyy-MM-dd HH:mm:ss" (milliseconds dropped).
    std::string toString() const;
    /// "yyyy-MM-dd HH:mm:ss.mmm".
    std::string toPreciseString() const;
    /// Reads "yyyy-MM-dd HH:mm:ss" with optional ".mmm"; nullopt on any other text or a date that does not exist.
    static std::optional<DateTime> parse(std::string_view text);
};

/// Time span text like C#'s TimeSpan: "hh:mm:ss", "d.hh:mm:ss" from one day up, '-' in front when
/// negative; fractions of a second are cut off (4.9 s -> "00:00:04").
std::string formatTimeSpan(double seconds);

/// Where "now" comes from.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual DateTime utcNow() const = 0;
    virtual DateTime localNow() const = 0;
};

/// The real clock; local time follows the process time zone (TZ).
class SystemClock : public ClockSource {
public:
    DateTime utcNow() const override;
    DateTime localNow() const override;
};

/// A clock that only moves when told to (tests, replays).
class FakeClock : public ClockSource {
public:
    FakeClock() = default;
    explicit FakeClock(DateTime utc, int localOffsetMinutes = 0) { set(utc, localOffsetMinutes); }
    /// Local time is utc + localOffsetMinutes (e.g. 120 for UTC+2).
    void set(DateTime utc, int localOffsetMinutes = 0);
    /// Moves the clock by `seconds` (may be negative).
    void advance(double seconds);
    DateTime utcNow() const override { return utc_; }
    DateTime localNow() const override;

private:
    DateTime utc_{};
    int offsetMinutes_ = 0;
};

/// Process-wide "now" for game code.
class Clock {
public:
    static DateTime utcNow();
    static DateTime localNow();
    /// Makes `source` the clock for everyone (not owned; must outlive its use). nullptr restores the system clock.
    static void install(ClockSource* source);
    static ClockSource& current();
};

}  // namespace fb
