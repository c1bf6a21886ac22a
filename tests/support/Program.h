#pragma once
// Runs the real flickball binary the way a user would, with a clean display environment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fb::test {

struct ProgramRun {
    int code = -1;    // exit code; -1 when it did not exit normally (a crash)
    std::string out;  // stdout (and stderr when merged)
    std::string err;  // stderr when kept apart
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline std::string lastLine(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

/// Runs the program with `args`; `env` is prepended to the command line (e.g. "SDL_VIDEODRIVER=dummy").
/// With `stderrFile` empty, stderr is merged into `out`; otherwise it is read back from that file.
inline ProgramRun runProgram(const std::string& args, const std::string& env = "",
                             const std::filesystem::path& stderrFile = {}) {
    const std::string redirect = stderrFile.empty() ? " 2>&1" : " 2>" + stderrFile.string();
    // Bounded, so a run that never ends fails its test instead of hanging the suite.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " + env +
                            " timeout -s KILL 120 " + std::string(FLICKBALL_BINARY) + " " + args + redirect;
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!stderrFile.empty()) r.err = slurp(stderrFile);
    return r;
}

/// A fresh folder per test, removed afterwards.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("flickball-program-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

}  // namespace fb::test
