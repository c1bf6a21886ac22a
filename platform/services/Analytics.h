#pragma once
// Usage analytics: named events, some with named parameters. The desktop sink appends each
// event as one line to a file in the data folder, synced before the call returns, so a crash
// loses nothing already logged; the recording sink keeps them in memory for tests.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fb {

struct AnalyticsEvent {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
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
/// where it holds a tab, a line break, '%' or '='. Lines that do not parse are skipped on reading.
class FileAnalyticsSink : public AnalyticsSink {
public:
    explicit FileAnalyticsSink(std::filesystem::path file);
    ~FileAnalyticsSink() override;
    void log(const AnalyticsEvent& event) override;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool warned_ = false;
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
    /// A named event with parameters, e.g. ("rate_app", {{"rate_type", "5"}}).
    static void logEvent(const std::string& name, std::vector<std::pair<std::string, std::string>> params);
};

}  // namespace fb
