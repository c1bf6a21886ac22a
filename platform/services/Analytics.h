#pragma once
// Usage analytics: named events, some with named parameters. The desktop sink appends each
// event as one line to a file in the data folder, synced before the call returns, so a crash
// loses nothing already logged; the recording sink keeps them in memory for tests.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/services/AnalyticsFiles.h"

namespace fb {

/// A parameter's value: a text, or a whole number (a number, not a text, for a collector).
using AnalyticsValue = std::variant<std::string, std::int64_t>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParams params;
    std::string localTime;  // "yyyy-MM-dd HH:mm:ss.mmm" when it was logged

    bool operator==(const AnalyticsEvent&) const = default;
};

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void log(const AnalyticsEvent& event) = 0;
};

class RecordingAnalyticsSink : public AnalyticsSink {
public:
    void log(const AnalyticsEvent& event) override { events.push_back(event); }
    /// Names of the events in the order they were logged.
    std::vector<std::string> names() const;
    size_t count(const std::string& name) const;
    std::vector<AnalyticsEvent> events;
};

/// One line per event: time, name and parameters separated by tabs, each field percent-encoded
/// where it holds a control character, '%', '=' or '#'; a text parameter is "key=value", a whole
/// number "key#value". Lines that do not parse (a raw control character among them) are skipped
/// on reading.
///
/// The file is opened without following a link and only when it is a regular file; otherwise one
/// line says so and the run keeps no events. A last line a crash cut short is removed before the
/// next event is appended. A damaged file can be large, so that is done on a thread of its own:
/// events logged meanwhile wait in memory and are written after it, in order.
class FileAnalyticsSink : public AnalyticsSink {
public:
    /// `notice` takes the line said when the file cannot be used (the diagnostic log when
    /// empty); `caughtUp` runs on the repairing thread once the repair is over and the events
    /// held back are written.
    explicit FileAnalyticsSink(std::filesystem::path file, analytics_files::Notice notice = {},
                               std::function<void()> caughtUp = {});
    /// Stops a repair in progress; events held back are still written, after a mark that keeps
    /// the cut line from being read as an event.
    ~FileAnalyticsSink() override;
    void log(const AnalyticsEvent& event) override;
    const std::filesystem::path& file() const { return file_; }
    /// False when the name holds something the game does not write to (a link, a folder).
    bool usable() const { return fd_ >= 0; }
    /// Whether a cut last line is still being removed: the file is not to be read meanwhile.
    bool repairing();
    /// Blocks until a cut last line has been removed (tests).
    void waitRepaired();

    /// Lines longer than this are damage, skipped without being held. Usually 64 KiB
    static constexpr size_t kMaxLine = 64 * 1024;
    struct Lines {
        std::vector<std::pair<uint64_t, std::string>> lines;  ///< where each line starts, and its text
        uint64_t end = 0;                                     ///< just past the last whole line read
    };
    /// Up to `count` whole lines from byte `from` on (a line without its newline is not read);
    /// stops early when `stop` turns true. Safe from any thread.
    Lines readLines(uint64_t from, size_t count, const std::atomic<bool>& stop) const;
    /// The start of the line that holds byte `at`, read backwards in blocks; empty when stopped
    /// or the file cannot be read.
    std::optional<uint64_t> lineStart(uint64_t at, const std::atomic<bool>& stop) const;
    /// The file's length in bytes.
    uint64_t size() const;

private:
    void repair(uint64_t size);
    bool append(const std::string& lines);

    std::filesystem::path file_;
    int fd_ = -1;
    std::function<void()> caughtUp_;
    std::mutex mutex_;
    bool repairing_ = false;
    std::string held_;  // lines logged while repairing
    bool warned_ = false;
    std::atomic<bool> stop_{false};
    std::thread repairer_;
};

std::string encodeAnalyticsLine(const AnalyticsEvent& event);
std::optional<AnalyticsEvent> decodeAnalyticsLine(const std::string& line);
/// Every event in an analytics file, oldest first (an absent file holds none).
std::vector<AnalyticsEvent> readAnalyticsFile(const std::filesystem::path& file);

/// Facade over the running engine's sink.
class Analytics {
public:
    /// A named event without parameters.
    static void logEvent(const std::string& name);
    /// A named event with parameters, e.g. ("rate_app", {{"rate_app", 5}}).
    static void logEvent(const std::string& name, AnalyticsParams params);
};

}  // namespace fb
