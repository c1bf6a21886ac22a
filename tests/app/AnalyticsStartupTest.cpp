// The real program over a damaged analytics.log: a last line gigabytes long without its newline
// neither holds up the first frames nor outlives a stop signal, and no event is lost to it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/Analytics.h"
#include "tests/support/Program.h"

namespace fb::test {
namespace {

namespace fs = std::filesystem;

using AnalyticsStartup = ProgramFixture;

// The last whole line of a file, read from its end only (the file is huge).
std::string lastWholeLine(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::string tail(static_cast<size_t>(std::min<off_t>(size, 4096)), '\0');
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size()));
    ::close(fd);
    if (got != static_cast<ssize_t>(tail.size()) || tail.empty() || tail.back() != '\n') return {};
    tail.pop_back();
    return tail.substr(tail.rfind('\n') + 1);
}

TEST_F(AnalyticsStartup, ALongCutLastLineHoldsUpNeitherTheGameNorAStopSignal) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    const fs::path log = data / "analytics.log";
    std::ofstream(log) << encodeAnalyticsLine({"Old", {}, "2026-01-01 12:00:00.000"}) << "\n";
    fs::resize_file(log, 1ull << 30);  // 1 GiB of a line without its newline (sparse: no disk)

    // The sixth launch: the menu, reached in well under the two seconds, logs a milestone event.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                            "timeout -s KILL 60 sh -c '" + std::string(FLICKBALL_BINARY) +
                            " --headless --frames 100000000 --set LogTimesPlayed=5 --data-dir " + data.string() +
                            " 2>" + (dir_ / "err.txt").string() + " & p=$!; sleep 2; kill -TERM $p; wait $p'";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    const std::string err = slurp(dir_ / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 128 + 15) << err;  // not the kill at 60 s
    EXPECT_NE(err.find("stopped by SIGTERM"), std::string::npos) << err;
    EXPECT_EQ(lastLine(out), "scene=Menu-c#");

    // Whether the cut line was removed or the stop came first, the event follows it whole.
    std::ifstream in(log, std::ios::binary);
    std::string first;
    std::getline(in, first);
    const auto old = decodeAnalyticsLine(first);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->name, "Old");
    const auto last = decodeAnalyticsLine(lastWholeLine(log));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "KORVEL_UserOpen_5_Times");
}

}  // namespace
}  // namespace fb::test
