#pragma once
// The lobby server as the game meets it on the internet, on loopback: a redis-server of the test's
// own, two lobby processes sharing it (server/, as `npm start` runs them) and a referee worker that
// replays with the game binary under test. Every process is started by the test, bounded in time
// and killed by its own pid when the cluster goes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Balancer.h"
#include "tests/support/Program.h"
#include "tests/support/Server.h"

extern char** environ;

namespace fb::test {

inline std::filesystem::path serverDir() { return supportDir().parent_path().parent_path() / "server"; }

/// A child process with its output in a file, killed (SIGKILL, by pid) when this goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::filesystem::path& output, const std::filesystem::path& cwd = {})
        : output_(output) {
        std::vector<std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
        vars.insert(vars.end(), env.begin(), env.end());
        std::vector<std::string> argv = args;
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Sends `sig` to the process (by its pid) and waits up to `seconds` for it to end; false if it
    /// still runs.
    bool signal(int sig, double seconds) {
        if (pid_ <= 0) return true;
        ::kill(pid_, sig);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool running() const { return pid_ > 0; }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string output() const { return slurp(output_); }
    /// Waits up to `seconds` for `text` in the output.
    bool waitFor(const std::string& text, double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) == pid_) return output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    std::filesystem::path output_;
};

class LobbyCluster {
public:
    /// Starts everything; false (with a test failure saying what) when a part does not come up.
    bool start(const std::filesystem::path& dir, int processes = 2) {
        if (!std::filesystem::exists(serverDir() / "node_modules")) {
            ADD_FAILURE() << "the lobby's npm packages are not installed: run scripts/install-deps";
            return false;
        }
        redisPort_ = closedPort();
        std::filesystem::create_directories(dir / "redis");
        redis_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"redis-server", "--port", std::to_string(redisPort_), "--bind", "127.0.0.1", "--dir",
                                     (dir / "redis").string(), "--save", "", "--appendonly", "yes", "--appendfsync", "always",
                                     "--daemonize", "no", "--protected-mode", "yes"},
            std::vector<std::string>{}, dir / "redis.log");
        if (!redis_->waitFor("Ready to accept connections", 10)) {
            ADD_FAILURE() << "redis-server did not start: " << redis_->output();
            return false;
        }
        const std::string redisUrl = "REDIS_URL=redis://127.0.0.1:" + std::to_string(redisPort_);
        for (int i = 0; i < processes; ++i) {
            const int port = closedPort();
            ports_.push_back(port);
            lobbies_.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{"node", "src/main.js"},
                std::vector<std::string>{redisUrl, "LOBBY_LOG=", "LOBBY_PORT=" + std::to_string(port),
                                         "LOBBY_PUBLIC_ADDRESS=127.0.0.1:" + std::to_string(port)},
                dir / ("lobby" + std::to_string(i) + ".log"), serverDir()));
        }
        referee_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"node", "src/referee-main.js"},
            std::vector<std::string>{redisUrl, "LOBBY_LOG=", std::string("REFEREE_GAME=") + FLICKBALL_BINARY,
                                     "REFEREE_TIME_LIMIT_SECONDS=90",
                                     std::string("LSAN_OPTIONS=suppressions=") + FLICKBALL_LSAN_SUPPRESSIONS +
                                         ":print_suppressions=0"},
            dir / "referee.log", serverDir());
        for (auto& l : lobbies_)
            if (!l->waitFor("listening on", 20)) {
                ADD_FAILURE() << "a lobby process did not start: " << l->output();
                return false;
            }
        if (!referee_->waitFor("replaying with", 20)) {
            ADD_FAILURE() << "the referee did not start: " << referee_->output();
            return false;
        }
        balancer_ = std::make_unique<Balancer>(ports_);
        return true;
    }

    /// "ws://127.0.0.1:PORT" of lobby process `i`, and its HTTP address.
    std::string ws(size_t i) const { return "ws://127.0.0.1:" + std::to_string(ports_.at(i)); }
    std::string http(size_t i) const { return "http://127.0.0.1:" + std::to_string(ports_.at(i)); }
    std::string lobbyLog(size_t i) const { return lobbies_.at(i)->output(); }
    /// The one address of all the lobby's processes, as behind a load balancer.
    std::string balancedWs() const { return "ws://127.0.0.1:" + std::to_string(balancer_->port()); }
    size_t processes() const { return lobbies_.size(); }
    ChildProcess& process(size_t i) { return *lobbies_.at(i); }
    std::string refereeLog() const { return referee_->output(); }

private:
    int redisPort_ = 0;
    std::vector<int> ports_;
    // Stopped in reverse order: the referee and the lobbies before the Redis they use.
    std::unique_ptr<ChildProcess> redis_;
    std::vector<std::unique_ptr<ChildProcess>> lobbies_;
    std::unique_ptr<ChildProcess> referee_;
    std::unique_ptr<Balancer> balancer_;

public:
    ~LobbyCluster() {
        balancer_.reset();
        referee_.reset();
        lobbies_.clear();
        redis_.reset();
    }
};

}  // namespace fb::test
