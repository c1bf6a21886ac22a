#pragma once
// Starting the real program (or a fresh copy of a benchmark) from a benchmark.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace fb::bench {

// This process's environment with each "NAME=value" of `set` in place of its own NAME.
inline std::vector<std::string> environmentWith(std::initializer_list<std::string> set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        bool replaced = false;
        for (const std::string& s : set) replaced = replaced || kv.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
        if (!replaced) env.push_back(kv);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// Starts `args` (the program to run first) with the environment `env`. With `report`, a pipe's
// write end is the child's descriptor 3 and `*report` its read end (-1 when no pipe could be
// made). With `quiet`, its output goes to /dev/null. 0 when it could not be started.
inline pid_t spawnProcess(std::vector<std::string> args, std::vector<std::string> env, int* report, bool quiet) {
    int fds[2] = {-1, -1};
    if (report && pipe(fds) != 0) fds[0] = fds[1] = -1;
    auto pointers = [](std::vector<std::string>& v) {
        std::vector<char*> p;
        for (auto& s : v) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (fds[1] >= 0) {
        posix_spawn_file_actions_addclose(&actions, fds[0]);  // first: it may be descriptor 3
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        if (fds[1] != 3) posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) close(fds[1]);
    if (report) *report = fds[0];
    return pid;
}

// All a child writes to `fd` until it closes it; `fd` is closed after.
inline std::string readAll(int fd) {
    std::string text;
    char buf[128];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
    return text;
}

}  // namespace fb::bench
