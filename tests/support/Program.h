#pragma once
// Runs the real flickball binary the way a user would, with a clean display environment.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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

/// A run's closing line where the log shares the output: the last line that starts "scene=".
inline std::string closingLine(const std::string& out) {
    std::string line;
    size_t at = 0;
    while ((at = out.find("scene=", at)) != std::string::npos) {
        if (at == 0 || out[at - 1] == '\n') line = out.substr(at, out.find('\n', at) - at);
        ++at;
    }
    return line;
}

/// An online run's closing line up to its online fields: what both sides of one match share.
inline std::string matchPart(const std::string& line) { return line.substr(0, line.find(" online=")); }

/// The sanitizer build's leak report leaves out the third-party leaks in tests/support/lsan.supp; a
/// shell assignment for a command line, keeping options the caller's environment gives.
inline std::string leakSuppressionEnv() {
    return std::string("LSAN_OPTIONS=\"suppressions=") + FLICKBALL_LSAN_SUPPRESSIONS +
           ":print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}\"";
}

/// Runs the program with `args`; `env` is prepended to the command line (e.g. "SDL_VIDEODRIVER=dummy").
/// With `stderrFile` empty, stderr is merged into `out`; otherwise it is read back from that file.
inline ProgramRun runProgram(const std::string& args, const std::string& env = "",
                             const std::filesystem::path& stderrFile = {}) {
    const std::string redirect = stderrFile.empty() ? " 2>&1" : " 2>" + stderrFile.string();
    // Bounded, so a run that never ends fails its test instead of hanging the suite.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
                            leakSuppressionEnv() + " " + env +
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

/// A program started in the background (no shell between), with the clean display environment of
/// runProgram plus `env` ("NAME=value"); stdout and stderr go to `output`. `inChild` runs between
/// fork and exec (async-signal-safe calls only). Killed when this goes out of scope.
class BackgroundProgram {
public:
    BackgroundProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::filesystem::path& output, const std::function<void()>& inChild = {}) {
        std::vector<std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string v = *e;
            if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("LSAN_OPTIONS=", 0) == 0)
                continue;
            vars.push_back(v);
        }
        const char* lsan = std::getenv("LSAN_OPTIONS");
        vars.push_back(std::string("LSAN_OPTIONS=suppressions=") + FLICKBALL_LSAN_SUPPRESSIONS + ":print_suppressions=0" +
                       (lsan != nullptr && *lsan != '\0' ? std::string(":") + lsan : std::string()));
        vars.push_back("SDL_AUDIODRIVER=dummy");
        vars.insert(vars.end(), env.begin(), env.end());
        std::vector<std::string> argv = {FLICKBALL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        // Built before fork: the child may only make async-signal-safe calls.
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (inChild) inChild();
            execve(argp[0], argp.data(), envp.data());
            _exit(127);
        }
        if (out >= 0) ::close(out);
    }
    ~BackgroundProgram() { kill(); }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    pid_t pid() const { return pid_; }
    /// Waits up to `seconds` for the program to end; its exit code, or -1 (killed or still running,
    /// then killed).
    int wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (r < 0 || std::chrono::steady_clock::now() >= end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill();
        return -1;
    }
    /// Kills it at once (SIGKILL: nothing of its own runs) and reaps it.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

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
