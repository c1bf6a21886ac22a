/*
 * Builds a small two-host network from three Linux network namespaces, one per side and one for
 * the link between them, and lets a test lose, cut or delay what crosses it. The constructor
 * clears dead runs' leftovers, makes the network and then starts the watchdog thread. Programs
 * enter a side through spawn and are reaped by wait; both share children_ with the watchdog under
 * mutex_. Loss and cuts are kept in loss_ and cut_ and written to nftables as a whole, while a
 * side's delay path is started on first use. Teardown ends the programs first and removes the
 * namespaces last.
 */
#include "tests/support/NetLab.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace fb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts the names of both the namespaces and the temp directories, and is what ownerGone
// recognises them by. With the dash included, parsing can begin right at the PID.
constexpr const char* kPrefix = "fblab-";
constexpr const char* kNetnsDir = "/run/netns";
// Index of each namespace in NetLab::ns(); the two sides use their Side's value.
constexpr int kHost = 0, kJoin = 1, kLink = 2;
// Appended to prefix_, giving names such as fblab-4321-98765-0-join. They come after the fields
// ownerGone reads, so one test of ownership serves all three namespaces and the directory.
constexpr const char* kSuffix[3] = {"-host", "-join", "-link"};
// Inside the lab only: the sides' addresses and fixed MACs for static neighbour entries.
constexpr const char* kAddress[2] = {"10.231.0.1", "10.231.0.2"};
constexpr const char* kMac[2] = {"02:fb:0a:e7:00:01", "02:fb:0a:e7:00:02"};
// In the link namespace: each side's port on the bridge, and the parts of its delay path.
constexpr const char* kPort[2] = {"hb", "jb"};
// With a delay set, a frame from the host goes hb, hbr, hta, vde_switch, wirefilter, htb, br0 and
// then out at the other side's port. Without one, hb sits on br0 itself.
constexpr const char* kPathBridge[2] = {"hbr", "jbr"};
constexpr const char* kTapA[2] = {"hta", "jta"};  // on the side's path bridge, vde_switch's end
constexpr const char* kTapB[2] = {"htb", "jtb"};  // on the lab's bridge, wirefilter's end
constexpr const char* kSideName[2] = {"host", "join"};
constexpr const char* kTable = "fblab";

int index(Side side) { return side == Side::Host ? kHost : kJoin; }

// Gives a full path because execve does not search PATH. The system directories are tried last, so
// tools in sbin are found even when the user's PATH leaves it out. An empty result means not
// found, which missing() reports.
std::string findTool(const std::string& name) {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream in(dirs);
    for (std::string dir; std::getline(in, dir, ':');) {
        if (dir.empty()) continue;
        const std::string path = dir + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

struct Tools {
    std::string ip, nft, vdeSwitch, wirefilter;
};

// The search happens once, at the first call, so a later change of PATH has no effect.
const Tools& tools() {
    static const Tools t{findTool("ip"), findTool("nft"), findTool("vde_switch"), findTool("wirefilter")};
    return t;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A file that cannot be read gives an empty string, not an error. startTime relies on this for a
// process that has gone.
std::string slurpFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat), or "".
std::string startTime(pid_t pid) {
    const std::string stat = slurpFile("/proc/" + std::to_string(pid) + "/stat");
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so counting starts after the last one. Skipping ") " lands on field 3, which is
    // why the loop below begins at 3.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return "";
    std::stringstream in(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && (in >> field); ++i) {
        if (i == 22) return field;
    }
    return "";
}

// The descriptor is the caller's to close. It is close-on-exec, so programs started later do not
// inherit it.
int openNamespace(const std::string& name) {
    return ::open((std::string(kNetnsDir) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
}

struct ToolRun {
    int status = -1;  // exit code, -1 when it did not exit
    std::string output;
};

// Runs a tool (no shell) with `input` on its stdin, inside the namespace `nsFd` when given,
// bounded in time; stdout and stderr together.
ToolRun runTool(const std::vector<std::string>& argv, const std::string& input = "", int nsFd = -1,
                std::chrono::milliseconds limit = 10s) {
    ToolRun r;
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    int in[2], out[2];
    // Close-on-exec matters here: dup2 clears the flag on 0, 1 and 2 only. If the child kept the
    // writing end of its own stdin, it would never see the end of its input.
    if (::pipe2(in, O_CLOEXEC) != 0) return r;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return r;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 126 and 127 follow the shell's habit for a program that could not be started. _exit
        // keeps the child from running the test's exit handlers or flushing its copied buffers.
        if (nsFd >= 0 && ::setns(nsFd, CLONE_NEWNET) != 0) _exit(126);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execve(argp[0], argp.data(), environ);
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return r;
    }
    // Our inputs are a few lines, well inside a pipe's buffer.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) r.output = "cannot write the tool's input\n";
    ::close(in[1]);
    const auto end = Clock::now() + limit;
    bool killed = false;
    for (;;) {
        // The deadline is fixed before the loop, so a tool that keeps printing gets no extra time:
        // after 3 s of a 10 s limit, poll waits 7000 ms at most. A poll that times out or is
        // interrupted comes back here to look at the clock again.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        r.output.append(chunk, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal and a kill at the limit both give -1, so callers need only compare with 0.
    r.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (killed) r.output += "(killed after " + std::to_string(limit.count()) + " ms)";
    return r;
}

std::string commandLine(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}

// Runs the tool; throws with its output when it fails.
std::string mustRun(const std::vector<std::string>& argv, const std::string& input = "", int nsFd = -1) {
    ToolRun r = runTool(argv, input, nsFd);
    if (r.status != 0)
        throw std::runtime_error(commandLine(argv) + " failed (" + std::to_string(r.status) + "): " + trim(r.output) +
                    (input.empty() ? "" : "\ninput:\n" + input));
    return r.output;
}

// ip reads one command per line and stops at the first that fails, which mustRun turns into an
// exception. Lines before the failing one stay in force. The -n option makes ip enter the
// namespace itself, so no descriptor is passed.
void ipIn(const std::string& ns, const std::string& batch) {
    mustRun({tools().ip, "-n", ns, "-batch", "-"}, batch);
}

// Turns IPv6 off in the calling thread's namespace, so only the tests' own traffic crosses the
// link and the drop counters count it alone.
void quietIpv6() {
    // "all" covers the interfaces that exist already and "default" those made later. It therefore
    // has to run before the lab's devices are added.
    for (const char* p : {"/proc/sys/net/ipv6/conf/all/disable_ipv6", "/proc/sys/net/ipv6/conf/default/disable_ipv6"}) {
        const int fd = ::open(p, O_WRONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::write(fd, "1", 1) < 0) {
            // A kernel without IPv6 in namespaces: nothing to quieten.
        }
        ::close(fd);
    }
}

// A dead run's namespaces: its programs are killed by their pids, then the names removed.
void removeStaleNamespace(const std::string& name) {
    // The pids are looked up through the name, so this comes before the deletion. A process left
    // inside would also keep the namespace alive after its name is gone.
    const ToolRun pids = runTool({tools().ip, "netns", "pids", name});
    std::stringstream in(pids.output);
    // The guard leaves out 0 and negative values, which kill takes as process groups, and init.
    // Reading stops at the first word that is not a number, so an error message kills nothing.
    for (long pid; in >> pid;)
        if (pid > 1) ::kill(static_cast<pid_t>(pid), SIGKILL);
    runTool({tools().ip, "netns", "del", name});
}

// A lab name "fblab-PID-START-SEQ..." whose PID no longer runs with that start time.
bool ownerGone(const std::string& name) {
    // For fblab-4321-98765-0-host this compares 98765 with the present start time of process 4321.
    // The start time is what tells the owner from a later process given the same PID. A name that
    // does not parse is left alone.
    if (name.rfind(kPrefix, 0) != 0) return false;
    std::stringstream in(name.substr(std::strlen(kPrefix)));
    std::string pid, start;
    if (!std::getline(in, pid, '-') || !std::getline(in, start, '-')) return false;
    char* end = nullptr;
    const long p = std::strtol(pid.c_str(), &end, 10);
    if (end == pid.c_str() || *end != '\0' || p <= 0) return false;
    return startTime(static_cast<pid_t>(p)) != start;
}

void removeStaleLabs() {
    if (DIR* d = ::opendir(kNetnsDir)) {
        // Names are gathered first and removed after the directory is closed, so the listing does
        // not change while it is being read.
        std::vector<std::string> stale;
        while (dirent* e = ::readdir(d))
            if (ownerGone(e->d_name)) stale.push_back(e->d_name);
        ::closedir(d);
        for (const auto& name : stale) removeStaleNamespace(name);
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
        if (ownerGone(e.path().filename().string())) std::filesystem::remove_all(e.path(), ec);
}

// Labs of one process share PID and start time, so this number alone keeps their names apart.
int nextSeq() {
    static std::mutex m;
    static int seq = 0;
    std::lock_guard lock(m);
    return seq++;
}

// A kill by the watchdog looks like any other SIGKILL in the status, so the caller has to say
// whether the time ran out.
NetLab::Exit exitOf(int status, bool timedOut) {
    NetLab::Exit e;
    e.timedOut = timedOut;
    if (WIFEXITED(status)) {
        e.exited = true;
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    return e;
}

// How many commands wirefilter's console has answered.
size_t successes(const std::string& log) {
    // The log only grows while wirefilter runs, so setDelay can tell a new answer from old ones by
    // the count going up.
    size_t n = 0;
    for (size_t at = log.find("1000 Success"); at != std::string::npos; at = log.find("1000 Success", at + 1)) ++n;
    return n;
}

// 50 ms with 10 ms of jitter becomes "50+10".
std::string delayArg(std::chrono::milliseconds each, std::chrono::milliseconds jitter) {
    return std::to_string(each.count()) + "+" + std::to_string(jitter.count());
}

}  // namespace

std::string NetLab::Exit::describe() const {
    // Gives texts such as "exit 3". "not ended" is the default Exit, which wait also returns when
    // it could not learn how the program ended.
    std::string s = exited ? "exit " + std::to_string(code)
                           : signal ? std::string("signal ") + ::strsignal(signal) : std::string("not ended");
    return timedOut ? s + " (killed at its time bound)" : s;
}

// Names the first thing lacking, or returns "" when the lab can be tried. Passing is no guarantee:
// a container may still refuse namespaces, taps or nftables, and makeNetwork then throws the same
// Unavailable.
std::string NetLab::missing() {
    if (::geteuid() != 0)
        return "needs root to make network namespaces (running as uid " + std::to_string(::geteuid()) + ")";
    const Tools& t = tools();
    if (t.ip.empty()) return "needs `ip` (Debian package iproute2)";
    if (t.nft.empty()) return "needs `nft` (Debian package nftables)";
    if (t.vdeSwitch.empty()) return "needs `vde_switch` (Debian package vde-switch)";
    if (t.wirefilter.empty()) return "needs `wirefilter` (Debian package vde-wirefilter)";
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) return "needs /dev/net/tun for the delay path's tap devices";
    return "";
}

NetLab::NetLab() {
    const std::string why = missing();
    if (!why.empty()) throw Unavailable(why);
    removeStaleLabs();
    prefix_ = std::string(kPrefix) + std::to_string(::getpid()) + "-" + startTime(::getpid()) + "-" +
              std::to_string(nextSeq());
    dir_ = std::filesystem::temp_directory_path() / prefix_;
    std::filesystem::create_directories(dir_);
    // The destructor does not run for an object whose constructor throws, so what was made is
    // undone here. made_ tells which namespaces exist.
    try {
        makeNetwork();
    } catch (...) {
        for (int i = 0; i < 3; ++i)
            if (made_[i]) runTool({tools().ip, "netns", "del", ns(i)});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw;
    }
    // Started last, since nothing after it can throw: destroying a std::thread that is still
    // joinable would end the whole process.
    watchdog_ = std::thread([this] { watch(); });
}

NetLab::~NetLab() {
    {
        // The lock must be released before the join below, because the watchdog needs it to see
        // stopping_ and leave. Children are reaped under it too, so the watchdog cannot signal a
        // pid that is already free.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& [pid, child] : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        children_.clear();
    }
    wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    // The delay programs run inside the link namespace, so they go before its name does.
    for (DelayPath& path : delay_) stopDelayPath(path);
    for (int i = 0; i < 3; ++i)
        if (made_[i]) runTool({tools().ip, "netns", "del", ns(i)});
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string NetLab::ns(int which) const { return prefix_ + kSuffix[which]; }

std::string NetLab::address(Side side) const { return kAddress[index(side)]; }

std::string NetLab::namespaceName(Side side) const { return ns(index(side)); }

void NetLab::makeNetwork() {
    for (int i = 0; i < 3; ++i) {
        try {
            mustRun({tools().ip, "netns", "add", ns(i)});
        } catch (const std::runtime_error& e) {
            throw Unavailable(std::string("cannot make network namespaces here: ") + e.what());
        }
        // Set as soon as the name exists, so a failure in any later step still gets it removed.
        made_[i] = true;
        const int fd = openNamespace(ns(i));
        if (fd < 0) throw std::runtime_error("cannot open the namespace " + ns(i) + ": " + std::strerror(errno));
        // A thread of our own does it: setns moves only the calling thread.
        std::thread([fd] {
            if (::setns(fd, CLONE_NEWNET) == 0) quietIpv6();
        }).join();
        ::close(fd);
    }
    // The lab's bridge and each side's veth; the far end of each veth is made in its side's
    // namespace, so no device of the lab ever appears among this machine's interfaces. Each side
    // also gets its delay path's parts, idle until setDelay: two taps and a bridge of its own.
    std::string link = "link add br0 type bridge\n";
    for (int s = 0; s < 2; ++s) {
        link += std::string("link add ") + kPort[s] + " type veth peer name eth0 address " + kMac[s] + " netns " +
                ns(s) + "\n";
        link += std::string("link set ") + kPort[s] + " master br0\n";
    }
    link += "link set lo up\nlink set br0 up\nlink set hb up\nlink set jb up\n";
    ipIn(ns(kLink), link);
    std::string taps;
    for (int s = 0; s < 2; ++s) {
        // Devices are created before they are joined to a bridge, as the batch runs in order. Taps
        // made this way persist without a program, so they can wait here until a delay is asked
        // for.
        taps += std::string("tuntap add dev ") + kTapA[s] + " mode tap\n";
        taps += std::string("tuntap add dev ") + kTapB[s] + " mode tap\n";
        taps += std::string("link add ") + kPathBridge[s] + " type bridge\n";
        taps += std::string("link set ") + kTapA[s] + " master " + kPathBridge[s] + "\n";
        taps += std::string("link set ") + kTapB[s] + " master br0\n";
        for (const char* dev : {kTapA[s], kTapB[s], kPathBridge[s]}) taps += std::string("link set ") + dev + " up\n";
    }
    // A machine that cannot make taps is treated as unable to host the lab, which skips the test;
    // a failure in the bridge batch above stays an ordinary error.
    try {
        ipIn(ns(kLink), taps);
    } catch (const std::runtime_error& e) {
        throw Unavailable(std::string("cannot make the delay path's tap devices: ") + e.what());
    }
    for (int s = 0; s < 2; ++s) {
        const int other = 1 - s;
        // The permanent neighbour entry means the sides need no ARP, so loss or a cut cannot break
        // address resolution and the counters are not raised by it.
        ipIn(ns(s), std::string("addr add ") + kAddress[s] + "/24 dev eth0\nlink set eth0 up\nlink set lo up\n" +
                        "neigh replace " + kAddress[other] + " lladdr " + kMac[other] + " dev eth0 nud permanent\n");
    }
    // Loss and partitions: a filter on each port's ingress, so each direction has its own.
    std::string table = std::string("table netdev ") + kTable + " {\n";
    for (int s = 0; s < 2; ++s) {
        table += std::string("  counter dropped_") + kSideName[s] + " { }\n";
        // What the host sends enters the link namespace at hb, so from_host hooks there. The hook
        // belongs to the device and stays when the port moves to its path bridge, so dropping
        // comes before any delay. The chains start empty and let everything through.
        table += std::string("  chain from_") + kSideName[s] + " { type filter hook ingress device \"" + kPort[s] +
                 "\" priority 0; policy accept; }\n";
    }
    table += "}\n";
    const int linkFd = openNamespace(ns(kLink));
    ToolRun r = runTool({tools().nft, "-f", "-"}, table, linkFd);
    ::close(linkFd);
    if (r.status != 0) throw Unavailable("nftables cannot filter the lab's link here: " + trim(r.output));
}

// Both chains are rebuilt from loss_ and cut_ at every change. nft applies a file as one
// transaction, so no packet meets a half-written chain. The named counters live outside the
// chains, so flushing does not reset them.
void NetLab::writeRules() {
    std::string rules;
    for (int s = 0; s < 2; ++s) {
        const std::string chain = std::string("netdev ") + kTable + " from_" + kSideName[s];
        const std::string drop = std::string(" counter name \"dropped_") + kSideName[s] + "\" drop\n";
        rules += "flush chain " + chain + "\n";
        // A cut takes precedence over loss but does not erase it: when the partition ends, the
        // earlier loss applies again.
        if (cut_[s]) {
            rules += "add rule " + chain + drop;
        } else if (loss_[s] > 0) {
            // In hundredths of a percent.
            const long share = std::lround(std::min(loss_[s], 100.0) * 100);
            rules += "add rule " + chain + " numgen random mod 10000 < " + std::to_string(share) + drop;
        }
    }
    const int fd = openNamespace(ns(kLink));
    ToolRun r = runTool({tools().nft, "-f", "-"}, rules, fd);
    ::close(fd);
    if (r.status != 0) throw std::runtime_error("nft refused the lab's rules: " + trim(r.output) + "\n" + rules);
}

void NetLab::setLoss(Side from, double percent) {
    loss_[index(from)] = std::max(0.0, percent);
    writeRules();
}

void NetLab::setLoss(double percent) {
    loss_[kHost] = loss_[kJoin] = std::max(0.0, percent);
    writeRules();
}

void NetLab::partition(bool on) {
    cut_[kHost] = cut_[kJoin] = on;
    writeRules();
}

void NetLab::partition(Side from, bool on) {
    cut_[index(from)] = on;
    writeRules();
}

// Ends loss and cuts on both sides but leaves delays as they are, and the drop counters keep their
// totals.
void NetLab::heal() {
    loss_[kHost] = loss_[kJoin] = 0;
    cut_[kHost] = cut_[kJoin] = false;
    writeRules();
}

// Counts since the lab was made, with losses and cuts together. To measure one phase, take the
// difference of two readings.
uint64_t NetLab::dropped(Side from) const {
    const int fd = openNamespace(ns(kLink));
    ToolRun r = runTool({tools().nft, "list", "counter", "netdev", kTable, std::string("dropped_") + kSideName[index(from)]},
                        "", fd);
    ::close(fd);
    const size_t at = r.output.find("packets ");
    if (r.status != 0 || at == std::string::npos)
        throw std::runtime_error("cannot read the lab's drop counter: " + trim(r.output));
    // From "packets 12 bytes 816", adding 8 steps over "packets " and the parse stops after 12.
    return std::strtoull(r.output.c_str() + at + 8, nullptr, 10);
}

// Starts a delay program outside children_, so the watchdog and wait do not know it; stopDelayPath
// ends it. On success the caller owns the pid and the pipe's writing end in *input.
pid_t NetLab::startInLink(const std::vector<std::string>& argv, const std::string& log, int* input) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    const int nsFd = openNamespace(ns(kLink));
    const int logFd = ::open((dir_ / log).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // It ends with the test even when the test dies without tearing down.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal works only if the parent dies after prctl. If it died between fork and
        // prctl, the child already has another parent and leaves here.
        if (::getppid() != parent) _exit(1);
        if (nsFd < 0 || ::setns(nsFd, CLONE_NEWNET) != 0) _exit(126);
        // Its console stays open while the lab holds the pipe (both programs leave at its end).
        ::dup2(in[0], 0);
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        ::execve(argp[0], argp.data(), environ);
        _exit(127);
    }
    ::close(in[0]);
    if (nsFd >= 0) ::close(nsFd);
    if (logFd >= 0) ::close(logFd);
    if (pid < 0) {
        ::close(in[1]);
        throw std::runtime_error("cannot fork for " + argv[0]);
    }
    *input = in[1];
    return pid;
}

// Waits until a tap in the link namespace has a program on it (its carrier comes up), or fails
// with the program's log when it ends or the wait runs out.
static void waitForCarrier(const std::string& linkNs, const char* tap, pid_t& program, const std::filesystem::path& log) {
    const auto end = Clock::now() + 5s;
    while (Clock::now() < end) {
        ToolRun r = runTool({tools().ip, "-n", linkNs, "-o", "link", "show", tap});
        if (r.status == 0 && r.output.find("NO-CARRIER") == std::string::npos &&
            r.output.find("LOWER_UP") != std::string::npos)
            return;
        int status = 0;
        // Checked on every round, so a program that fails at once is reported with its log at once
        // and not after the full 5 s.
        if (::waitpid(program, &status, WNOHANG) == program) {
            program = -1;  // reaped: its pid is no longer ours to kill
            throw std::runtime_error(std::string("the delay path's program on ") + tap + " ended: " + slurpFile(log));
        }
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error(std::string("nothing came onto ") + tap + " within 5 s: " + slurpFile(log));
}

// The switch comes first because wirefilter connects to its socket. The side's port moves last, so
// until both programs are up its traffic keeps using br0, and a failed start leaves that route as
// it was.
void NetLab::startDelayPath(Side side) {
    const int s = index(side);
    DelayPath& path = delay_[s];
    const std::filesystem::path sock = dir_ / (std::string("vde-") + kSideName[s]);
    const std::string switchLog = std::string("vde_switch-") + kSideName[s] + ".log";
    const std::string filterLog = std::string("wirefilter-") + kSideName[s] + ".log";
    try {
        // Not --daemon: so the pid is the program's own, and it leaves when its console closes.
        path.vdeSwitch = startInLink({tools().vdeSwitch, "--hub", "--tap", kTapA[s], "--sock", sock.string()},
                                     switchLog, &path.vdeSwitchInput);
        waitForCarrier(ns(kLink), kTapA[s], path.vdeSwitch, dir_ / switchLog);
        path.wirefilter = startInLink({tools().wirefilter, "-v", sock.string() + ":tap://" + kTapB[s], "-d", "0"},
                                      filterLog, &path.wirefilterInput);
        waitForCarrier(ns(kLink), kTapB[s], path.wirefilter, dir_ / filterLog);
    } catch (...) {
        // This puts the pids and descriptors back to -1, so a later setDelay tries a fresh start.
        stopDelayPath(path);
        throw;
    }
    // The path is whole: move the side's port from the lab's bridge onto it.
    ipIn(ns(kLink), std::string("link set ") + kPort[s] + " nomaster\nlink set " + kPort[s] + " master " +
                        kPathBridge[s] + "\n");
}

// Resetting each value to -1 makes a second call harmless, and lets the destructor call it for
// paths that were never started.
void NetLab::stopDelayPath(DelayPath& path) {
    for (pid_t* pid : {&path.wirefilter, &path.vdeSwitch}) {
        if (*pid > 0) {
            ::kill(*pid, SIGKILL);
            ::waitpid(*pid, nullptr, 0);
            *pid = -1;
        }
    }
    for (int* fd : {&path.wirefilterInput, &path.vdeSwitchInput}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void NetLab::setDelay(Side side, std::chrono::milliseconds each, std::chrono::milliseconds jitter) {
    DelayPath& path = delay_[index(side)];
    // With no path yet, a delay of zero needs no work. Once a path exists, zero is sent as "delay
    // 0+0" and the port stays on the path.
    if (path.wirefilter < 0) {
        if (each.count() == 0 && jitter.count() == 0) return;
        startDelayPath(side);
    }
    // wirefilter's console takes the new delay for every packet from now on.
    const std::string command = "delay " + delayArg(each, jitter) + "\n";
    if (::write(path.wirefilterInput, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        throw std::runtime_error("cannot reach wirefilter's console: " + std::string(std::strerror(errno)));
    // The console answers "1000 Success" once the command is in force.
    const std::filesystem::path log = dir_ / (std::string("wirefilter-") + kSideName[index(side)] + ".log");
    const auto end = Clock::now() + 2s;
    // commands holds the answers already accounted for: for the second delay it is 1, so the wait
    // ends when the log shows two.
    while (successes(slurpFile(log)) <= path.commands) {
        if (Clock::now() >= end) throw std::runtime_error("wirefilter did not take the delay: " + slurpFile(log));
        std::this_thread::sleep_for(2ms);
    }
    ++path.commands;
}

pid_t NetLab::spawn(Side side, const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile,
                    std::chrono::milliseconds limit, const std::filesystem::path& stderrFile,
                    const std::vector<std::string>& env) {
    // argv[0] must be a path, as execve does not search PATH. Without stderrFile the program
    // writes to the test's own stderr. The returned pid is meant for wait, which reaps it.
    if (argv.empty()) throw std::invalid_argument("spawn needs a program");
    // Everything the child needs is made before fork: it may only make async-signal-safe calls.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    // `env` wins over the test's own variables of the same names (getenv takes the first it finds).
    auto named = [](const std::string& var, const std::string& name) {
        // The character after the name must be '=', so TZ matches TZ=UTC but not TZDIR=/x.
        return var.size() > name.size() && var.compare(0, name.size(), name) == 0 && var[name.size()] == '=';
    };
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var = *e;
        bool replaced = false;
        for (const std::string& v : env) replaced = replaced || named(var, v.substr(0, v.find('=')));
        if (!replaced) vars.push_back(var);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int nsFd = openNamespace(ns(index(side)));
    const int outFd = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = stderrFile.empty() ? -1 : ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || outFd < 0 || (!stderrFile.empty() && errFd < 0) || nullFd < 0) {
        for (int fd : {nsFd, outFd, errFd, nullFd})
            if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot open the namespace or the output files for " + argv[0]);
    }
    const pid_t parent = ::getpid();
    // Held from before the fork until the child is in children_, so no other thread can act on the
    // table between the two.
    std::lock_guard lock(mutex_);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) _exit(1);
        if (::setns(nsFd, CLONE_NEWNET) != 0) _exit(126);
        ::dup2(nullFd, 0);
        ::dup2(outFd, 1);
        if (errFd >= 0) ::dup2(errFd, 2);
        // Nothing else of the test's (its sockets in the lab, say) goes along.
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    for (int fd : {nsFd, outFd, errFd, nullFd})
        if (fd >= 0) ::close(fd);
    if (pid < 0) throw std::runtime_error("cannot fork for " + argv[0]);
    // The time limit counts from here. The watchdog may be asleep until a later deadline, or with
    // none at all, so it is woken to work out its next one.
    children_[pid] = Child{Clock::now() + limit, false};
    wake_.notify_all();
    return pid;
}

// Sleeps until the earliest deadline and kills what is overdue, but leaves the reaping to wait or
// the destructor. With limits at 5 s and 8 s it wakes at 5, kills the first and sleeps on until 8.
void NetLab::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto next = Clock::time_point::max();
        const auto now = Clock::now();
        for (auto& [pid, child] : children_) {
            // A killed child stays in the table until it is waited for. Without this its past
            // deadline would be handled again at every wake-up.
            if (child.timedOut) continue;
            // Reaping happens only under this lock, so the pid is still this child's.
            if (child.deadline <= now) {
                ::kill(pid, SIGKILL);
                child.timedOut = true;
            } else {
                next = std::min(next, child.deadline);
            }
        }
        if (next == Clock::time_point::max())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, next);
    }
}

// Polls and lets go of the lock between rounds, so spawn and the watchdog can go on meanwhile. A
// pid can be waited for once; after that it is unknown here and throws.
NetLab::Exit NetLab::wait(pid_t pid, std::chrono::milliseconds bound) {
    const auto end = Clock::now() + bound;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            auto it = children_.find(pid);
            if (it == children_.end()) throw std::invalid_argument("not a running program of the lab's");
            int status = 0;
            pid_t got = ::waitpid(pid, &status, WNOHANG);
            bool timedOut = it->second.timedOut;
            // The program may have ended just before this kill. It is not reaped yet, so the pid
            // is still its own, and the result then has its real exit code along with timedOut.
            if (got == 0 && Clock::now() >= end) {
                ::kill(pid, SIGKILL);
                got = ::waitpid(pid, &status, 0);
                timedOut = true;
            }
            if (got == pid) {
                // Once reaped, the pid may go to an unrelated process, so the entry is dropped
                // under the same lock.
                children_.erase(it);
                return exitOf(status, timedOut);
            }
            if (got < 0) {  // reaped behind the lab's back: how it ended is unknown
                children_.erase(it);
                return Exit{};
            }
        }
        std::this_thread::sleep_for(2ms);
    }
}

// True until wait has collected the program, even if it has already ended by itself.
bool NetLab::running(pid_t pid) const {
    std::lock_guard lock(mutex_);
    return children_.count(pid) != 0;
}

NetLab::Run NetLab::run(Side side, const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    const std::filesystem::path out = dir_ / ("run-" + std::to_string(runs_++) + ".out");
    Run r;
    // The extra second lets the watchdog's limit act first; the bound in wait is only a backstop.
    // Only stdout is captured, in a numbered file so that runs do not overwrite each other.
    r.exit = wait(spawn(side, argv, out, limit), limit + 1s);
    r.out = slurpFile(out);
    return r;
}

bool NetLab::inside(pid_t pid, Side side) const {
    struct stat a {}, b {};
    if (::stat(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), &a) != 0) return false;
    if (::stat((std::string(kNetnsDir) + "/" + ns(index(side))).c_str(), &b) != 0) return false;
    // Two paths lead to the same namespace when both inode and device match. A process that is
    // gone has failed the first stat and gives false.
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// Moves only the calling thread, so the object must be destroyed on the thread that made it.
// Sockets opened meanwhile stay in the lab's namespace after the thread returns.
NetLab::Enter::Enter(const NetLab& lab, Side side) {
    back_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int fd = openNamespace(lab.ns(index(side)));
    const bool in = back_ >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) ::close(fd);
    // No destructor follows a throwing constructor, so the way back is closed here.
    if (!in) {
        if (back_ >= 0) ::close(back_);
        throw std::runtime_error("cannot enter the lab's " + std::string(kSideName[index(side)]) + " namespace");
    }
}

NetLab::Enter::~Enter() {
    if (::setns(back_, CLONE_NEWNET) != 0) std::abort();  // a thread left in the lab would be worse
    ::close(back_);
}

// Only Unavailable turns into a skip. Any other exception goes on to GoogleTest and fails the
// test, so a broken lab is not mistaken for an unsuited machine.
void NetLabTest::SetUp() {
    try {
        lab_ = std::make_unique<NetLab>();
    } catch (const NetLab::Unavailable& e) {
        GTEST_SKIP() << "network-fault lab: " << e.what();
    }
}

}  // namespace fb::test
