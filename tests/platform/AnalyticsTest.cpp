/*
 * Checks that analytics events reach their sink and that the log file gives them back intact. One
 * test logs through the static entry point and inspects what the harness collected; the others
 * write with a file sink, or append raw text, and compare what the reader returns. Each file test
 * works in its own temporary directory and removes it as its last step, so a failed ASSERT leaves
 * the directory behind.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/harness/Harness.h"
#include "platform/services/Analytics.h"

namespace fs = std::filesystem;
using fb::AnalyticsEvent;

namespace {
// The process id keeps test processes running at once apart, and clearing first drops leftovers
// from an earlier process that had the same id.
fs::path freshDir(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
}  // namespace

TEST(Analytics, EventsReachTheEnginesSinkWithTheLocalTime) {
    fb::HarnessOptions o;
    o.startUtc = fb::DateTime{2026, 3, 1, 10, 0, 0, 0};
    // 90 minutes ahead of UTC, so the 10:00 start must be stamped 11:30.
    o.localOffsetMinutes = 90;
    fb::Harness h(std::move(o));
    fb::Analytics::logEvent("KORVEL_OpenShop_TEAM");
    fb::Analytics::logEvent("rate_app", {{"rate_app", 4}});
    ASSERT_EQ(h.analytics().names(), (std::vector<std::string>{"KORVEL_OpenShop_TEAM", "rate_app"}));
    EXPECT_EQ(h.analytics().events[0].localTime, "2026-03-01 11:30:00.000");
    EXPECT_EQ(h.analytics().events[1].params, (fb::AnalyticsParams{{"rate_app", 4}}));
}

TEST(Analytics, FileKeepsEveryEventAcrossRestartsWhateverItHolds) {
    const fs::path dir = freshDir("fb-analytics");
    // Serves as both input and expected result. The second event puts tabs, line breaks, '=' and
    // '%' inside names and values, plus an empty pair, so text that looks like the format's own
    // separators must survive the round trip.
    const std::vector<AnalyticsEvent> events = {
        {"First", {}, "2026-01-01 00:00:00.000"},
        {"with\ttab and\nnewline", {{"k=1", "v%2\r\n"}, {"", ""}}, "2026-01-01 00:00:01.000"},
        {"Ünïcode", {{"rate_type", "5"}}, "2026-01-01 00:00:02.000"},
        // Whole numbers stay numbers, and a '#' in a text stays text.
        {"Numbers", {{"rate_app", 5}, {"#k", "#5"}, {"min", INT64_MIN}, {"k#", -1}}, "2026-01-01 00:00:03.000"},
    };
    {
        fb::FileAnalyticsSink sink(dir / "analytics.log");
        sink.log(events[0]);
        sink.log(events[1]);
    }
    {
        fb::FileAnalyticsSink again(dir / "analytics.log");  // a later run appends
        again.log(events[2]);
        again.log(events[3]);
    }
    EXPECT_EQ(fb::readAnalyticsFile(dir / "analytics.log"), events);
    // Each event is one line.
    std::ifstream in(dir / "analytics.log");
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_EQ(lines, 4);
    fs::remove_all(dir);
}

TEST(Analytics, ALineCutShortByACrashIsSkippedAndTheRestKept) {
    const fs::path dir = freshDir("fb-analytics-cut");
    {
        fb::FileAnalyticsSink sink(dir / "analytics.log");
        sink.log({"Kept", {}, "t"});
    }
    {
        // The temporary stream closes at the end of the statement, so the fragment is in the file
        // before it is read.
        std::ofstream(dir / "analytics.log", std::ios::app) << "t\tHalfWritt";  // no newline
    }
    const auto read = fb::readAnalyticsFile(dir / "analytics.log");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Kept");
    // Three malformed lines: an escape that is not hex, a parameter without '=', and an escape
    // with one digit missing.
    EXPECT_FALSE(fb::decodeAnalyticsLine("t\tbad%zz"));
    EXPECT_FALSE(fb::decodeAnalyticsLine("t\tname\tnoequals"));
    EXPECT_FALSE(fb::decodeAnalyticsLine("t\tcut%4"));
    fs::remove_all(dir);
}

TEST(Analytics, EventsLoggedBeforeAKillSurviveIt) {
    const fs::path dir = freshDir("fb-analytics-kill");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fb::FileAnalyticsSink sink(dir / "analytics.log");
        // SIGKILL cannot be caught, so an event survives only if log() had already handed it to
        // the system.
        for (int i = 0; i < 50; ++i) sink.log({"E" + std::to_string(i), {}, "t"});
        ::kill(::getpid(), SIGKILL);  // no destructors, no flush at exit
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves the child died by the signal and did not reach _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto read = fb::readAnalyticsFile(dir / "analytics.log");
    ASSERT_EQ(read.size(), 50u);
    // The last event is the one most likely to be lost in a buffer.
    EXPECT_EQ(read.back().name, "E49");
    fs::remove_all(dir);
}
