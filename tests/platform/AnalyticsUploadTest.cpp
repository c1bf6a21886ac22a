// The analytics queue against a real collector on loopback (Python's http.server, started by
// the test): batches in order, a collector that is down and comes back gets every event once,
// restarts carry on where they stopped, and a kill between writes loses nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/AnalyticsQueue.h"
#include "platform/services/BuildConfig.h"
#include "tests/support/Certificates.h"
#include "tests/support/Server.h"

namespace fb::test {
namespace {

namespace fs = std::filesystem;

// Matches the tag with one space after the colon, as Python's json module writes by default. It
// suits flat lists of plain strings only: a bracket or an escaped quote inside a value would end
// the list or the value early. A missing key gives an empty list.
std::vector<std::string> jsonList(const std::string& line, const std::string& key) {
    std::vector<std::string> out;
    const std::string tag = "\"" + key + "\": [";
    size_t at = line.find(tag);
    if (at == std::string::npos) return out;
    const size_t end = line.find(']', at);
    at += tag.size();
    while (at < end) {
        const size_t open = line.find('"', at);
        // In an empty list the next quote belongs to whatever follows the closing bracket, so a
        // quote beyond `end` finishes the loop.
        if (open == std::string::npos || open > end) break;
        const size_t close = line.find('"', open + 1);
        out.push_back(line.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return out;
}

// The two lists run in parallel: ids[i] and names[i] come from the same event.
struct Batch {
    std::vector<std::string> ids, names;
};

// Batches until `events` have arrived or nothing more comes within the wait.
std::vector<Batch> receive(ServerProcess& collector, size_t events, double seconds = 10.0) {
    std::vector<Batch> batches;
    size_t got = 0;
    // The wait applies to each line, not to the whole call, and lines about other things are
    // skipped without counting. Batches are taken whole, so the result can hold more than `events`
    // when the last one overshoots; comparing the full name list then exposes the extras.
    while (got < events) {
        const std::string line = collector.nextLine(seconds);
        if (line.empty()) break;
        if (line.find("\"event\": \"batch\"") == std::string::npos) continue;
        batches.push_back({jsonList(line, "ids"), jsonList(line, "names")});
        got += batches.back().ids.size();
    }
    return batches;
}

std::vector<std::string> allNames(const std::vector<Batch>& batches) {
    std::vector<std::string> out;
    for (const auto& b : batches) out.insert(out.end(), b.names.begin(), b.names.end());
    return out;
}
std::vector<std::string> allIds(const std::vector<Batch>& batches) {
    std::vector<std::string> out;
    for (const auto& b : batches) out.insert(out.end(), b.ids.begin(), b.ids.end());
    return out;
}

// The range is half open: numbered("E", 0, 8) gives E0 to E7.
std::vector<std::string> numbered(const std::string& stem, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

// Removes the folder when the test ends, after the sinks that write into it are gone.
struct Scratch {
    explicit Scratch(const std::string& name) : dir(scratchDir(name)) {}
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

QueuedAnalyticsSink::Options options(const fs::path& folder, int port, int batchSize) {
    QueuedAnalyticsSink::Options o;
    o.folder = folder;
    o.collectorUrl = "http://127.0.0.1:" + std::to_string(port) + "/events";
    o.batchSize = batchSize;
    // Short retry waits let several tries fit into the 400 ms for which the offline test sleeps,
    // and keep the wait after the collector's return small.
    o.firstRetrySeconds = 0.05;
    o.maxRetrySeconds = 0.2;
    o.timeoutSeconds = 5;
    return o;
}

TEST(AnalyticsUpload, BatchesArriveInOrderAndARestartSendsNothingTwice) {
    // Declared before the sinks so that it is destroyed after them; the same order matters in the
    // other tests.
    const Scratch scratch("analytics-order");
    const fs::path& dir = scratch.dir;
    // One collector serves both sinks below, so anything the second sink sent again would show up
    // in the same output.
    ServerProcess collector("collector.py", {});
    const int port = collector.waitReady();
    ASSERT_GT(port, 0);
    std::string install;
    {
        QueuedAnalyticsSink sink(options(dir, port, 3));
        install = sink.installId();
        for (int i = 0; i < 8; ++i) sink.log({"E" + std::to_string(i), {{"n", std::to_string(i)}}, "2026-01-01 12:00:00.000"});
        const auto batches = receive(collector, 8);
        EXPECT_EQ(allNames(batches), numbered("E", 0, 8));
        // Only the upper limit is fixed. Eight events may come as 3, 3 and 2, or in smaller
        // batches if the sink sends before three are waiting.
        for (const auto& b : batches) EXPECT_LE(b.ids.size(), 3u);
        const auto ids = allIds(batches);
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        for (const auto& id : ids) EXPECT_EQ(id.rfind(install + "-", 0), 0u) << id;
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 8u);  // every id its own
        // The collector can report a batch before the sink has dealt with the answer, so the
        // confirmed position may trail what was received. Poll for up to 5 s before comparing, and
        // before ending the first run, whose position the second run starts from.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sink.confirmedBytes() < fs::file_size(dir / "analytics.log") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(sink.confirmedBytes(), fs::file_size(dir / "analytics.log"));
    }
    {
        QueuedAnalyticsSink again(options(dir, port, 3));
        EXPECT_EQ(again.installId(), install);
        again.log({"After", {}, "2026-01-01 12:00:01.000"});
        // Asking for one event is enough: a batch repeated from the first run would arrive ahead
        // of "After" or beside it and change the names, and the silent wait below catches one that
        // comes later.
        const auto batches = receive(collector, 1);
        EXPECT_EQ(allNames(batches), std::vector<std::string>{"After"});
        EXPECT_EQ(collector.nextLine(0.3), "");
    }
}

TEST(AnalyticsUpload, ACollectorThatIsDownAndComesBackGetsEveryEventExactlyOnce) {
    const Scratch scratch("analytics-down");
    const fs::path& dir = scratch.dir;
    const int port = closedPort();
    ASSERT_GT(port, 0);
    QueuedAnalyticsSink sink(options(dir, port, 4));
    // Six events against a batch size of 4, so the backlog needs at least two posts once the
    // collector is there.
    for (int i = 0; i < 6; ++i) sink.log({"Offline" + std::to_string(i), {}, "t"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // several failed tries
    EXPECT_EQ(sink.confirmedBytes(), 0u);

    // Back, but refusing its first two posts, then taking them.
    ServerProcess collector("collector.py", {"--port", std::to_string(port), "--fail", "2"});
    // The sink's address was fixed when it was made, so the collector has to come up on that very
    // port.
    ASSERT_EQ(collector.waitReady(), port);
    sink.log({"Online", {}, "t"});
    const auto batches = receive(collector, 7);
    EXPECT_EQ(allNames(batches), (std::vector<std::string>{"Offline0", "Offline1", "Offline2", "Offline3", "Offline4",
                                                           "Offline5", "Online"}));
    // Names show that nothing is missing or repeated; distinct ids also show that no two events
    // share one across the failed and repeated posts.
    const auto ids = allIds(batches);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(collector.nextLine(0.3), "");
}

TEST(AnalyticsUpload, AKillBetweenWritesLosesNoEventAndTheNextRunUploadsThemAll) {
    const Scratch scratch("analytics-kill");
    const fs::path& dir = scratch.dir;
    int ack[2];
    ASSERT_EQ(::pipe(ack), 0);
    // The fork comes before this test makes any sink or collector, so the child creates its own
    // sink and shares only the pipe with the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ack[0]);
        // No collector for the child: it only writes, as fast as it can, until killed.
        QueuedAnalyticsSink::Options o;
        o.folder = dir;
        QueuedAnalyticsSink sink(o);
        for (int i = 0;; ++i) {
            // The value holds a line break on purpose: if it reached the file raw, one event would
            // span two lines and the count and names checked below would go wrong.
            sink.log({"K" + std::to_string(i), {{"line", "a\nb"}}, "t"});
            // The index goes out only after log() has returned, so each number the parent reads
            // stands for a finished write. An int is far below the pipe's atomic write size and
            // arrives whole. _exit leaves without running the test framework's cleanup in the
            // child.
            if (::write(ack[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
    }
    ::close(ack[1]);
    // With -1 meaning no acknowledgement, last + 1 is the number of acknowledged events in every
    // case.
    int last = -1;
    while (last < 200 && ::read(ack[0], &last, sizeof last) == sizeof last) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Acknowledgements may still sit in the pipe after the kill. Reading on to the end of file
    // gives the true last one; that end comes because the child is dead and the parent has closed
    // its own write end.
    while (::read(ack[0], &last, sizeof last) == sizeof last) {
    }
    ::close(ack[0]);
    // Tells the intended kill from a child that left through _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));

    // Every acknowledged event is in the file, in order; at most the one in flight is extra.
    const auto kept = readAnalyticsFile(dir / "analytics.log");
    // If the last acknowledged index is 250, events 0 to 250 must be there, which is 251. A 252nd
    // may have been written just before the kill cut off its acknowledgement.
    ASSERT_GE(kept.size(), static_cast<size_t>(last + 1));
    ASSERT_LE(kept.size(), static_cast<size_t>(last + 2));
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i].name, "K" + std::to_string(i));

    ServerProcess collector("collector.py", {});
    const int port = collector.waitReady();
    ASSERT_GT(port, 0);
    // The kept events, normally more than 200, go out in batches of at most 50, so the order is
    // also checked across several posts.
    QueuedAnalyticsSink next(options(dir, port, 50));
    next.log({"NextRun", {}, "t"});
    const auto batches = receive(collector, kept.size() + 1);
    std::vector<std::string> expected = numbered("K", 0, static_cast<int>(kept.size()));
    expected.push_back("NextRun");
    EXPECT_EQ(allNames(batches), expected);
}

TEST(AnalyticsUpload, OverHttpsTheCollectorsCertificateIsChecked) {
    const Certificates& c = certificates();
    // Without the generated certificates the collector could not serve HTTPS, so the test stops
    // here.
    ASSERT_TRUE(c.made);
    ServerProcess collector("collector.py", {"--cert", c.localhost.string(), "--key", c.localhostKey.string()});
    const int port = collector.waitReady();
    ASSERT_GT(port, 0);
    // options() builds a plain http address, so both parts of the test replace it with this one.
    const std::string url = "https://localhost:" + std::to_string(port) + "/events";
    {
        // Against the system's CAs, which do not know the test CA: nothing goes.
        const Scratch scratch("analytics-untrusted");
        QueuedAnalyticsSink::Options o = options(scratch.dir, port, 10);
        o.collectorUrl = url;
        QueuedAnalyticsSink sink(o);
        sink.log({"Untrusted", {}, "t"});
        // Retry waits are capped at 0.2 s, so half a second gives room for more than the first
        // attempt.
        EXPECT_EQ(collector.nextLine(0.5), "");
        EXPECT_EQ(sink.confirmedBytes(), 0u);
    }
    // A fresh folder keeps the "Untrusted" event out of this queue; otherwise it would be uploaded
    // ahead of "Secure".
    const Scratch scratch("analytics-https");
    QueuedAnalyticsSink::Options o = options(scratch.dir, port, 10);
    o.collectorUrl = url;
    // Naming the test CA is the setting that differs from the refused attempt above.
    o.caFile = c.ca.string();
    QueuedAnalyticsSink sink(o);
    sink.log({"Secure", {{"k", "v"}}, "t"});
    EXPECT_EQ(allNames(receive(collector, 1)), std::vector<std::string>{"Secure"});
}

TEST(AnalyticsUpload, ALineACrashCutShortDoesNotSwallowTheNextEvent) {
    const Scratch scratch("analytics-cut");
    {
        FileAnalyticsSink sink(scratch.dir / "analytics.log");
        sink.log({"Kept", {}, "t"});
    }
    // The temporary stream closes at the end of this statement, so the partial line is in the file
    // before the next sink opens it.
    std::ofstream(scratch.dir / "analytics.log", std::ios::app) << "t\tHalfWrit";  // no newline
    {
        FileAnalyticsSink sink(scratch.dir / "analytics.log");
        sink.log({"Next", {}, "t"});
    }
    const auto kept = readAnalyticsFile(scratch.dir / "analytics.log");
    // The half-written line yields no event of its own, and "Next" must start on a fresh line to
    // be read back under its own name.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "Kept");
    EXPECT_EQ(kept[1].name, "Next");
}

TEST(AnalyticsUpload, CollectorAddressesAreHttpsOrThisMachine) {
    // The check gives back an error, so a false result means the address is accepted. Plain http
    // passes only for the loopback names and addresses.
    for (const char* ok : {"https://collector.example.org/v1/events", "http://127.0.0.1:8080/e", "http://localhost/e",
                           "http://[::1]:9/e"})
        EXPECT_FALSE(QueuedAnalyticsSink::checkCollectorUrl(ok)) << ok;
    // In order: plain http to another machine, a host that merely begins with the loopback
    // address, a wrong scheme, user information, an empty host, a space in the path, and a local
    // file.
    for (const char* bad : {"http://collector.example.org/e", "http://127.0.0.1.evil.example/e", "ftp://x/e",
                            "https://user@host/e", "https:///e", "https://host/a b", "file:///etc/passwd"})
        EXPECT_TRUE(QueuedAnalyticsSink::checkCollectorUrl(bad)) << bad;

    // The build configuration refuses such an address with its line.
    BuildConfig config;
    // The address stands on the second line of this text, which is where the "b.toml:2: " expected
    // below comes from.
    const auto err = BuildConfig::loadText("[analytics]\ncollector_url = \"http://collector.example.org/e\"\n", "b.toml", config);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("b.toml:2: "), std::string::npos) << *err;
    EXPECT_EQ(config.getString("analytics.collector_url"), "");
}

}  // namespace
}  // namespace fb::test
