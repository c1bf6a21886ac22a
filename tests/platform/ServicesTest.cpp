/*
 * Checks number formatting, random draws, calendar time and the data folder against fixed expected
 * results. The random tests seed their sources by hand, so a run repeats exactly, and judge ranges
 * by many draws. Random and Clock are facades over an installed object; a test that installs a
 * local one takes it out again before returning, because the facade would otherwise point at a
 * dead object. The time zone and folder tests change environment variables of the whole process,
 * so they save the old values first and put them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/services/Format.h"
#include "platform/services/Clock.h"
#include "platform/services/DataDir.h"
#include "platform/services/Random.h"

namespace fs = std::filesystem;
using fb::DateTime;

// ---- Random ----

// The clock's digits: zero-padded to the width, the sign before the padding.
TEST(Format, PaddedNumbers) {
    struct Case {
        int v, width;
        const char* text;
    };
    // The width counts digits and leaves out the sign: -5 at width 2 gives "-05", three
    // characters. A longer number is kept whole, as 123 at width 2. The last case is INT_MIN,
    // which has no positive counterpart in an int, so plain negation would overflow.
    for (const Case& c : {Case{5, 2, "05"}, Case{0, 2, "00"}, Case{59, 2, "59"}, Case{123, 2, "123"}, Case{7, 0, "7"},
                          Case{-5, 2, "-05"}, Case{-120, 2, "-120"}, Case{42, 5, "00042"},
                          Case{-2147483647 - 1, 2, "-2147483648"}})
        EXPECT_EQ(fb::padded(c.v, c.width), c.text) << c.v << " " << c.width;
}

TEST(RandomSource, IntRangeStaysInHalfOpenRangeAndReachesBothEnds) {
    struct Case {
        int a, b;
    };
    // The upper end is excluded: {0, 1} can give just 0, and {-3, -1} gives -3 or -2.
    const std::vector<Case> cases = {{0, 10}, {-5, 5}, {0, 1}, {-3, -1}, {100, 103}};
    fb::RandomSource rng(12345);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
        std::set<int> seen;
        // The widest case has ten values, so missing one of them in 5000 draws is next to
        // impossible, and the fixed seed makes the outcome the same on each run.
        for (int i = 0; i < 5000; ++i) {
            const int v = rng.range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            seen.insert(v);
        }
        // For {-5, 5} this means ten distinct values, from -5 up to 4.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.b - c.a));
        EXPECT_EQ(*seen.begin(), c.a);
        EXPECT_EQ(*seen.rbegin(), c.b - 1);
    }
}

TEST(RandomSource, IntRangeEdges) {
    fb::RandomSource rng(1);
    // An empty or reversed range is no error: the first argument comes back.
    EXPECT_EQ(rng.range(7, 7), 7);
    EXPECT_EQ(rng.range(10, 3), 10);
    EXPECT_EQ(rng.range(INT_MAX, INT_MIN), INT_MAX);
    // The widest span must not overflow and still never return b.
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 2000; ++i) {
        // The span here is 4294967295, twice what an int can hold, so it has to be computed in a
        // wider or unsigned type.
        const int v = rng.range(INT_MIN, INT_MAX);
        ASSERT_NE(v, INT_MAX);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    // Seeing both signs shows that the draws are not stuck in one half of the span.
    EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(RandomSource, IntRangeIsEvenlySpread) {
    fb::RandomSource rng(99);
    std::vector<int> counts(6, 0);
    constexpr int kDraws = 60000;
    for (int i = 0; i < kDraws; ++i) ++counts[static_cast<size_t>(rng.range(0, 6))];
    // 10000 draws are expected for each value, with 500 of slack. The standard deviation is about
    // 91, so an even source stays well inside.
    for (int c : counts) EXPECT_NEAR(c, kDraws / 6, kDraws / 6 / 20);  // within 5%
}

TEST(RandomSource, FloatRangeStaysInsideClosedRange) {
    struct Case {
        float a, b;
    };
    // Reversed and equal ends are accepted for floats. Near 1e6 neighbouring floats are 0.0625
    // apart, so that case has nine possible results and rounding can land on either end, which is
    // why the range is closed.
    const std::vector<Case> cases = {{0.f, 1.f}, {-2.5f, 2.5f}, {3.f, -3.f}, {5.f, 5.f}, {1e6f, 1e6f + 0.5f}, {-1e-3f, 0.f}};
    fb::RandomSource rng(4242);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << "]");
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        // The two start at the opposite ends, so the first draw replaces both.
        float minSeen = hi, maxSeen = lo;
        for (int i = 0; i < 20000; ++i) {
            const float v = rng.range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            minSeen = std::min(minSeen, v);
            maxSeen = std::max(maxSeen, v);
        }
        // Spread over the whole range, not squeezed into part of it.
        EXPECT_LE(minSeen - lo, (hi - lo) * 0.01f);
        // With equal ends both sides are 0, so the check holds for {5, 5} as well.
        EXPECT_LE(hi - maxSeen, (hi - lo) * 0.01f);
    }
}

TEST(RandomSource, ValueAndCoinTossAreUniformInUnitRange) {
    fb::RandomSource rng(7);
    double sum = 0;
    int heads = 0;
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        // value and coinToss take turns on one generator, so the draws of either are checked while
        // interleaved with the other.
        const float v = rng.value();
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        sum += v;
        const float toss = rng.coinToss();
        ASSERT_GE(toss, 0.f);
        ASSERT_LE(toss, 1.f);
        heads += toss < 0.5f;
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
    // The slack is 1000 around 50000 heads, about six standard deviations.
    EXPECT_NEAR(heads, kDraws / 2, kDraws / 100);
}

TEST(RandomSource, SameSeedSameSequenceOnEveryPlatform) {
    // Two sources with the same seed must stay equal draw by draw, while a neighbouring seed has
    // to give another sequence.
    fb::RandomSource a(2024), b(2024), c(2025);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        // Kept in a variable because it is compared twice; a second call would move the generator
        // on and break the step with b.
        const int ia = a.range(0, 1000);
        ASSERT_EQ(ia, b.range(0, 1000));
        const float fa = a.range(-1.f, 1.f);
        ASSERT_EQ(fa, b.range(-1.f, 1.f));
        // When the integers differ, the float draw of c is skipped and c falls out of step. That
        // does no harm, as one difference anywhere is enough.
        differs |= ia != c.range(0, 1000) || fa != c.range(-1.f, 1.f);
    }
    EXPECT_TRUE(differs);

    // mt19937 is fixed by the C++ standard: the first output for seed 5489 is 3499211612, so the
    // derived values are fixed too (no library-specific distribution in between).
    fb::RandomSource ref(5489);
    // The top 24 bits of the output are divided by 2^24 - 1, so 1.0 itself can be reached. Here
    // 13668795 / 16777215 is about 0.8147.
    EXPECT_EQ(ref.value(), static_cast<float>(3499211612u >> 8) / 16777215.0f);
    // Seeding again returns to the start, so the next draw uses the first output once more.
    ref.reseed(5489);
    // The remainder is 2, so this range gives 2 and the one from 10 to 20 gives 12.
    EXPECT_EQ(ref.range(0, 10), static_cast<int>(3499211612u % 10));
    ref.reseed(5489);
    EXPECT_EQ(ref.range(10, 20), 10 + static_cast<int>(3499211612u % 10));
}

TEST(RandomFacade, ForwardsToInstalledSource) {
    fb::RandomSource installed(31);
    // The twin is drawn directly, in the same order as the facade, so any extra or missing draw
    // behind the facade shows up as a mismatch.
    fb::RandomSource twin(31);
    fb::Random::install(&installed);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(fb::Random::range(0, 50), twin.range(0, 50));
        ASSERT_EQ(fb::Random::range(2.f, 4.f), twin.range(2.f, 4.f));
        ASSERT_EQ(fb::Random::coinToss(), twin.coinToss());
    }
    // Seeding through the facade has to reach the installed object, or the next values would part.
    fb::Random::reseed(8);
    twin.reseed(8);
    EXPECT_EQ(fb::Random::value(), twin.value());
    fb::Random::install(nullptr);
    // After install(nullptr) the facade uses another source and still works, as the draw below
    // shows.
    EXPECT_NE(&fb::Random::current(), &installed);
    const int v = fb::Random::range(3, 6);
    EXPECT_TRUE(v >= 3 && v < 6);
}

// ---- Clock ----

TEST(ClockDateTime, TextRoundTrip) {
    // These cover leap days, the first and last supported year and fields that need leading zeros.
    const std::vector<std::string> texts = {
        "2024-02-29 23:59:59", "2000-02-29 00:00:00", "0001-01-01 00:00:00",
        "9999-12-31 23:59:59", "1970-01-01 00:00:00", "2023-06-05 08:07:03",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        const auto parsed = DateTime::parse(t);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toString(), t);
        // Both sides are optionals, so this also demands that the printed text parses.
        EXPECT_EQ(DateTime::parse(parsed->toString()), parsed);
    }
    const auto precise = DateTime::parse("2023-06-05 08:07:03.042");
    ASSERT_TRUE(precise.has_value());
    // The fraction is three digits of milliseconds, so ".042" is 42.
    EXPECT_EQ(precise->millisecond, 42);
    EXPECT_EQ(precise->hour, 8);
    EXPECT_EQ(precise->toPreciseString(), "2023-06-05 08:07:03.042");
    EXPECT_EQ(precise->toString(), "2023-06-05 08:07:03");
    EXPECT_EQ(DateTime::parse(precise->toPreciseString()), precise);
}

TEST(ClockDateTime, ParseRejectsBadText) {
    // The texts fail for a field out of range, a day the month does not have, or a layout that
    // differs in any character. 1900 is divisible by 100 but not by 400, so it has no 29 February.
    const std::vector<std::string> bad = {
        "",
        "2023-13-01 00:00:00",
        "2023-00-10 00:00:00",
        "2023-02-29 00:00:00",
        "2024-02-30 00:00:00",
        "1900-02-29 00:00:00",
        "2023-04-31 00:00:00",
        "2023-01-00 00:00:00",
        "0000-01-01 00:00:00",
        "2023-01-01 24:00:00",
        "2023-01-01 00:60:00",
        "2023-01-01 00:00:60",
        "2023-1-01 00:00:00",
        "2023-01-01T00:00:00",
        "2023/01/01 00:00:00",
        "2023-01-01",
        " 2023-01-01 00:00:00",
        "2023-01-01 00:00:00 ",
        "2023-01-01 00:00:00.1",
        "2023-01-01 00:00:00.1234",
        "2023-01-01 00:00:00,123",
        "2023-01-01 00:00:0x",
        "+023-01-01 00:00:00",
        "2023-01-01 -1:00:00",
    };
    // The quotes in the message make leading and trailing spaces visible.
    for (const std::string& t : bad) EXPECT_FALSE(DateTime::parse(t).has_value()) << '"' << t << '"';
}

TEST(ClockDateTime, AddSecondsCrossesCalendarBoundaries) {
    struct Case {
        const char* from;
        double seconds;
        const char* to;
    };
    // Steps go both ways. A millisecond before 1970 must borrow from the second and give 59.999,
    // not a negative fraction. From June 2023 to June 2024 takes 366 days because 29 February 2024
    // lies between.
    const std::vector<Case> cases = {
        {"2023-12-31 23:59:59", 1, "2024-01-01 00:00:00"},
        {"2024-02-28 12:00:00", 86400, "2024-02-29 12:00:00"},
        {"2023-02-28 12:00:00", 86400, "2023-03-01 12:00:00"},
        {"2024-03-01 00:00:00", -1, "2024-02-29 23:59:59"},
        {"1970-01-01 00:00:00", -0.001, "1969-12-31 23:59:59.999"},
        {"2023-06-05 08:07:03", 0.25, "2023-06-05 08:07:03.250"},
        {"2023-06-05 08:07:03", 366 * 86400.0, "2024-06-05 08:07:03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const DateTime from = *DateTime::parse(c.from);
        const DateTime to = *DateTime::parse(c.to);
        EXPECT_EQ(from.addSeconds(c.seconds), to);
        // The difference must give back the same step, and its negative when the two are swapped.
        EXPECT_DOUBLE_EQ(to.secondsSince(from), c.seconds);
        EXPECT_DOUBLE_EQ(from.secondsSince(to), -c.seconds);
    }
}

TEST(ClockDateTime, OrderIsChronological) {
    // One millisecond apart, with the earlier time larger in each field but the year, so the year
    // has to be compared first.
    const auto a = *DateTime::parse("2023-12-31 23:59:59.999");
    const auto b = *DateTime::parse("2024-01-01 00:00:00");
    EXPECT_LT(a, b);
    EXPECT_GT(b, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a.addSeconds(0));
    // The same for month before day: the 2nd of January precedes the 1st of February.
    EXPECT_LT(*DateTime::parse("2024-01-02 00:00:00"), *DateTime::parse("2024-02-01 00:00:00"));
    EXPECT_EQ(DateTime::fromUnixMilliseconds(b.unixMilliseconds()), b);
    // 19723 days since 1970, times 86400 seconds, times 1000.
    EXPECT_EQ(b.unixMilliseconds(), 1704067200000LL);
}

TEST(ClockTimeSpan, FormatsLikeTimeSpan) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut toward zero, so 4.9 shows 4 and -0.5 shows zero without a sign. The day
    // part appears from one full day on: 93784 is 86400 + 2 * 3600 + 3 * 60 + 4.
    const std::vector<Case> cases = {
        {0, "00:00:00"},          {5, "00:00:05"},          {4.9, "00:00:04"},
        {3599, "00:59:59"},       {86399.9, "23:59:59"},    {86400, "1.00:00:00"},
        {93784, "1.02:03:04"},    {10 * 86400 + 61, "10.00:01:01"},
        {-5, "-00:00:05"},        {-93784, "-1.02:03:04"},  {-0.5, "00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(fb::formatTimeSpan(c.seconds), c.text) << c.seconds;
}

TEST(ClockSources, FakeClockSetAndAdvance) {
    // The second argument is the local offset in minutes: 23:30 plus 90 minutes is 01:00 on the
    // next day, a leap day here.
    fb::FakeClock clock(*DateTime::parse("2024-02-28 23:30:00"), 90);
    EXPECT_EQ(clock.utcNow().toString(), "2024-02-28 23:30:00");
    EXPECT_EQ(clock.localNow().toString(), "2024-02-29 01:00:00");
    clock.advance(1800.5);
    EXPECT_EQ(clock.utcNow().toPreciseString(), "2024-02-29 00:00:00.500");
    clock.advance(-3600);
    EXPECT_EQ(clock.utcNow().toPreciseString(), "2024-02-28 23:00:00.500");

    fb::Clock::install(&clock);
    EXPECT_EQ(fb::Clock::utcNow(), clock.utcNow());
    EXPECT_EQ(fb::Clock::localNow(), clock.localNow());
    // Setting just a time drops the offset of 90 minutes, so local time now equals UTC.
    clock.set(*DateTime::parse("2030-01-01 00:00:00"));
    EXPECT_EQ(fb::Clock::localNow().toString(), "2030-01-01 00:00:00");
    fb::Clock::install(nullptr);
    EXPECT_NE(fb::Clock::utcNow().year, 2030);
}

TEST(ClockSources, SystemClockMatchesOsTimeAndZone) {
    const char* oldTz = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    const std::optional<std::string> savedTz = oldTz ? std::optional<std::string>(oldTz) : std::nullopt;
    setenv("TZ", "XYZ-3", 1);  // POSIX form: three hours east of UTC, no daylight saving
    // Makes the C library read TZ again.
    tzset();
    fb::SystemClock clock;
    const DateTime utc = clock.utcNow();
    const DateTime local = clock.localNow();
    const std::time_t os = std::time(nullptr);
    if (savedTz)
        setenv("TZ", savedTz->c_str(), 1);
    else
        unsetenv("TZ");
    // The old zone is back before the checks, whatever they find.
    tzset();

    EXPECT_TRUE(utc.valid());
    EXPECT_TRUE(local.valid());
    EXPECT_NEAR(static_cast<double>(utc.unixMilliseconds()) / 1000.0, static_cast<double>(os), 5.0);
    // Three hours are 10800 seconds. The slack covers the time between the two readings.
    EXPECT_NEAR(local.secondsSince(utc), 3 * 3600.0, 5.0);
}

// ---- Data folder ----

namespace {

// Gives each test its own temporary folder and puts XDG_DATA_HOME and HOME back afterwards, so
// tests may change both freely.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        save("XDG_DATA_HOME", xdg_);
        save("HOME", home_);
        static std::atomic<int> counter{0};
        // Process id, counter and random number together keep parallel runs and several tests in
        // one process apart.
        tmp_ = fs::temp_directory_path() /
               ("fb-datadir-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(std::random_device{}()));
        fs::create_directories(tmp_);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", xdg_);
        restore("HOME", home_);
        // The error code overloads keep a failed cleanup from throwing.
        std::error_code ec;
        fs::permissions(tmp_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(tmp_, ec);
    }
    static void save(const char* name, std::optional<std::string>& into) {
        // A variable that is not set leaves the optional empty and is unset again later, while one
        // set to an empty string is restored as empty.
        const char* v = std::getenv(name);
        if (v != nullptr) into = v;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> xdg_, home_;
    fs::path tmp_;
};

}  // namespace

TEST_F(DataDirTest, DefaultFollowsXdgThenHome) {
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(fb::defaultDataDir(), fs::path("/data/xdg/flickball"));
    setenv("XDG_DATA_HOME", "relative/xdg", 1);  // only an absolute path counts
    EXPECT_EQ(fb::defaultDataDir(), fs::path("/home/player/.local/share/flickball"));
    // An empty value counts as not set.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(fb::defaultDataDir(), fs::path("/home/player/.local/share/flickball"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fb::defaultDataDir(), fs::path("/home/player/.local/share/flickball"));
    unsetenv("HOME");
    // Without HOME the result depends on the machine, so just its form and last part are checked.
    EXPECT_TRUE(fb::defaultDataDir().is_absolute());
    EXPECT_EQ(fb::defaultDataDir().filename(), "flickball");
}

TEST_F(DataDirTest, PrepareCreatesNestedFolderAndLeavesNoProbe) {
    const fs::path dir = tmp_ / "a" / "b" / "flickball";
    // nullopt means the folder is ready; a failure comes back as a message.
    EXPECT_EQ(fb::prepareDataDir(dir), std::nullopt);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(fb::prepareDataDir(dir), std::nullopt);  // already there is fine
}

TEST_F(DataDirTest, PrepareReportsPathBelowRegularFile) {
    { std::ofstream(tmp_ / "file") << "x"; }
    // Below a regular file: fails for every user, root included.
    const fs::path underFile = tmp_ / "file" / "flickball";
    const auto msg = fb::prepareDataDir(underFile);
    ASSERT_TRUE(msg.has_value());
    EXPECT_NE(msg->find(underFile.string()), std::string::npos) << *msg;
    // Here the file itself stands where the folder should be.
    const auto notDir = fb::prepareDataDir(tmp_ / "file");
    ASSERT_TRUE(notDir.has_value());
    EXPECT_NE(notDir->find((tmp_ / "file").string()), std::string::npos) << *notDir;
}

TEST_F(DataDirTest, PrepareReportsReadOnlyFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only folders";
    const fs::path locked = tmp_ / "locked";
    fs::create_directory(locked);
    // The folder can be listed and entered but takes no new files.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const auto denied = fb::prepareDataDir(locked);
    ASSERT_TRUE(denied.has_value());
    EXPECT_NE(denied->find(locked.string()), std::string::npos) << *denied;
    // Without its first letter the word matches in either case.
    EXPECT_NE(denied->find("ermission"), std::string::npos) << *denied;
}

TEST_F(DataDirTest, TheLockIsOneHoldersAndALinkInItsPlaceIsMovedAside) {
    const fs::path dir = tmp_ / "flickball";
    fs::create_directories(dir);
    {
        const fb::DataDirLock first(dir);
        EXPECT_EQ(first.state(), fb::DataDirLock::State::Held);
        EXPECT_EQ(first.notice(), "");
        // flock belongs to the open file, so a second taker in this process is refused as another would be.
        EXPECT_EQ(fb::DataDirLock(dir).state(), fb::DataDirLock::State::InUse);
    }
    // The block has ended and the first lock is destroyed, so a new taker succeeds.
    EXPECT_EQ(fb::DataDirLock(dir).state(), fb::DataDirLock::State::Held) << "let go with its holder";

    // Through a dangling link the lock file would be made outside the folder.
    const fs::path lockFile = dir / fb::DataDirLock::kFileName;
    fs::remove(lockFile);
    const fs::path target = tmp_ / "elsewhere" / "lock";
    // With the parent folder in place, opening through the link would really create the target, so
    // its absence below means something.
    fs::create_directories(target.parent_path());
    fs::create_symlink(target, lockFile);
    const fb::DataDirLock lock(dir);
    EXPECT_EQ(lock.state(), fb::DataDirLock::State::Held);
    EXPECT_NE(lock.notice().find("link to " + target.string()), std::string::npos) << lock.notice();
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    // symlink_status looks at the entry itself; following links would let a link to a regular file
    // pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile)));
    size_t keptLinks = 0;
    for (const auto& e : fs::directory_iterator(dir)) keptLinks += fs::is_symlink(fs::symlink_status(e.path()));
    EXPECT_EQ(keptLinks, 1u) << "the link is moved, not deleted";
}
