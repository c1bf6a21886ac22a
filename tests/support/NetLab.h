#pragma once
// A small network made inside a test, for two game processes on "two machines": a host side and
// a join side, each a network namespace of its own, joined by a bridge in a third namespace, so
// nothing touches this machine's interfaces and traffic never leaves the lab. Faults are put on
// the link as a test needs them: delay and jitter (vde_switch and wirefilter on one side's link),
// loss each way and partitions (nftables rules in the bridge's namespace).
//
//     NetLab lab;                                    // or derive the test from NetLabTest
//     pid_t host = lab.spawn(Side::Host, {binary, "--host", "47800"}, dir / "host.out");
//     lab.setDelay(Side::Join, 150ms, 20ms);         // round trip 300 ms +- 40
//     lab.partition(true);  ...  lab.heal();
//     kill(host, SIGKILL);                           // the program's own pid, no wrapper between
//     NetLab::Exit e = lab.wait(host, 5s);
//
// Names are unique per run (pid and start time); what a crashed run left is removed by the next
// lab. Needs root, `ip` (iproute2), `nft` (nftables), `vde_switch` (vde-switch), `wirefilter`
// (vde-wirefilter) and /dev/net/tun; NetLabTest skips with the reason where one is missing.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fb::test {

enum class Side { Host, Join };

class NetLab {
public:
    /// Thrown by the constructor when this machine cannot have the lab (a reason to skip).
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    /// How a program of the lab's ended.
    struct Exit {
        bool exited = false;     ///< it returned or called exit; `code` holds the status
        int code = -1;
        int signal = 0;          ///< the signal that ended it, when it did not exit
        bool timedOut = false;   ///< the lab killed it (SIGKILL) at its time bound
        std::string describe() const;
    };

    /// What a program printed, and how it ended.
    struct Run {
        Exit exit;
        std::string out;
    };

    /// Why the lab cannot be had here ("" when it can, as far as can be told without making it).
    static std::string missing();

    /// Makes the namespaces, the bridge and the nftables table; removes what earlier runs that
    /// died left behind. Throws Unavailable when namespaces or the tools cannot be had, and
    /// std::runtime_error when a step fails that should not.
    NetLab();
    /// Kills every program it started (by pid, SIGKILL) and removes the namespaces.
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    /// The side's address inside the lab ("10.231.0.1" the host, "10.231.0.2" the joiner). These
    /// private addresses exist only in the lab's namespaces, which have no route anywhere else.
    std::string address(Side side) const;
    /// The namespace's name, for `ip netns exec NAME ...` by hand.
    std::string namespaceName(Side side) const;

    /// Delays every packet on the side's link, both ways, by `each` +- `jitter` (uniform; packets
    /// keep their order), so the round trip grows by 2 * `each`. Delays on both sides add up.
    /// Takes effect at once; 0 and 0 leaves the path in place with no delay.
    void setDelay(Side side, std::chrono::milliseconds each, std::chrono::milliseconds jitter = {});
    /// Drops this share (0 to 100 percent) of the packets that `from` sends, at random.
    void setLoss(Side from, double percent);
    /// setLoss for both directions.
    void setLoss(double percent);
    /// Cuts (or restores) the link both ways: every packet is dropped.
    void partition(bool on);
    /// Cuts (or restores) only what `from` sends.
    void partition(Side from, bool on);
    /// Ends the loss and partitions; delays stay (they are the link, not a fault).
    void heal();
    /// Packets from `from` dropped by loss or partition since the lab was made.
    uint64_t dropped(Side from) const;

    /// Starts `argv` (argv[0] a path) inside the side's namespace: fork, setns, exec, so the pid
    /// returned is the program's own. Its stdout goes to `stdoutFile`, its stderr to `stderrFile`
    /// (empty: the test's stderr), stdin is /dev/null, `env` ("NAME=value") is added to the
    /// test's environment, in place of a variable of the same name. The lab kills it (SIGKILL) once `limit` has passed, and at teardown;
    /// it also dies with the thread that spawned it, so spawn from the test's own thread.
    pid_t spawn(Side side, const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile,
                std::chrono::milliseconds limit = std::chrono::seconds(60),
                const std::filesystem::path& stderrFile = {}, const std::vector<std::string>& env = {});
    /// Waits for a spawned program to end, killing it (SIGKILL) if `bound` passes first; reaps it.
    Exit wait(pid_t pid, std::chrono::milliseconds bound);
    /// True while a spawned program has not been reaped by wait().
    bool running(pid_t pid) const;
    /// spawn, then wait up to `limit`; returns what it printed on stdout.
    Run run(Side side, const std::vector<std::string>& argv, std::chrono::milliseconds limit);

    /// True when the process lives in the side's namespace.
    bool inside(pid_t pid, Side side) const;

    /// While it lives, the calling thread is in the side's namespace: sockets it opens belong
    /// there (and stay there afterwards), so a test can be one side of the lab in process.
    class Enter {
    public:
        Enter(const NetLab& lab, Side side);
        ~Enter();
        Enter(const Enter&) = delete;
        Enter& operator=(const Enter&) = delete;

    private:
        int back_ = -1;
    };

    /// The lab's own folder (logs of vde_switch and wirefilter; a test may keep files there).
    const std::filesystem::path& dir() const { return dir_; }

private:
    struct Child {
        std::chrono::steady_clock::time_point deadline;
        bool timedOut = false;
    };
    struct DelayPath {
        pid_t vdeSwitch = -1;
        pid_t wirefilter = -1;
        int vdeSwitchInput = -1;
        int wirefilterInput = -1;  // its console; commands there change the delay live
        size_t commands = 0;       // answered so far
    };

    std::string ns(int which) const;
    void makeNetwork();
    void writeRules();
    void startDelayPath(Side side);
    void stopDelayPath(DelayPath& path);
    pid_t startInLink(const std::vector<std::string>& argv, const std::string& log, int* input);
    void watch();

    std::string prefix_;
    std::filesystem::path dir_;
    bool made_[3] = {false, false, false};
    DelayPath delay_[2];
    double loss_[2] = {0, 0};
    bool cut_[2] = {false, false};
    int runs_ = 0;

    mutable std::mutex mutex_;  // guards children_: reaping and the watchdog's kills never cross
    std::condition_variable wake_;
    std::map<pid_t, Child> children_;
    bool stopping_ = false;
    std::thread watchdog_;
};

/// A test with a fresh lab, skipped with the reason where the machine cannot have one.
class NetLabTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { lab_.reset(); }
    NetLab& lab() { return *lab_; }

private:
    std::unique_ptr<NetLab> lab_;
};

}  // namespace fb::test
