#pragma once
// The desktop analytics sink: every event goes to analytics.log in the data folder first
// (synced before log() returns, so a crash loses nothing), and when the build names a
// collector a background thread uploads the file's events in batches, oldest first, with a
// growing pause while the collector cannot be reached. How far the collector has confirmed is
// kept in analytics.sent (replaced atomically), so a restart carries on where the last run
// stopped. Each event carries a stable id (install id and its place in the file); if the game
// dies between the collector's answer and that record, the batch is sent again with the same
// ids, which the collector uses to drop the copy. A batch the collector refuses as malformed is
// sent in halves until the event at fault is found; that one is set aside in analytics.refused
// (and stays in analytics.log) and the upload goes on. Every failure is written to the log.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/services/Analytics.h"

namespace fb {

class QueuedAnalyticsSink : public AnalyticsSink {
public:
    struct Options {
        std::filesystem::path folder;  ///< holds analytics.log, analytics.sent and analytics.id
        std::string collectorUrl;      ///< empty: events are only kept
        std::string caFile;            ///< CA certificates for the collector; empty: the system's
        int batchSize = 50;            ///< events per upload. Usually 50
        double firstRetrySeconds = 2;  ///< pause after the first failed upload; doubles each time
        double maxRetrySeconds = 300;  ///< longest pause
        int timeoutSeconds = 20;       ///< one upload's time limit
        /// Takes the line said when an analytics file's name is held by something else (a link,
        /// a folder); the diagnostic log when empty.
        analytics_files::Notice notice;
    };

    explicit QueuedAnalyticsSink(Options options);
    /// Stops the uploader; a transfer in flight is abandoned (its events go next run).
    ~QueuedAnalyticsSink() override;

    /// Answers of a collector that mean the batch itself is at fault, so sending it again cannot
    /// help: 400, 413, 415 and 422.
    static bool refusesAsMalformed(long httpStatus);

    void log(const AnalyticsEvent& event) override;

    /// Bytes of analytics.log the collector has confirmed.
    uint64_t confirmedBytes() const { return confirmed_.load(); }
    const std::string& installId() const { return installId_; }

    /// Why a collector address is refused: only https, or http to this machine (tests).
    static std::optional<std::string> checkCollectorUrl(const std::string& url);
    /// The body of one upload: {"install": ..., "events": [{"id", "time", "name", "params"}...]}.
    static std::string batchJson(const std::string& installId, const std::vector<std::pair<uint64_t, AnalyticsEvent>>& events);

private:
    struct Posted {
        enum class Outcome { Sent, Malformed, Failed } outcome;
        std::string why;  // for the log when not sent
    };
    void run();
    void wake();
    void startFromRecord();
    void confirm(uint64_t at);
    void setAside(uint64_t at, const std::string& line, const AnalyticsEvent& event, const std::string& why);
    Posted post(const std::string& body);
    void notice(std::string_view line) const;

    Options options_;
    // Before the file: its repairing thread wakes the uploader through them.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool pending_ = true;  // there may be events past the cursor
    std::atomic<bool> abort_{false};
    FileAnalyticsSink file_;
    std::string installId_;
    std::atomic<uint64_t> confirmed_{0};
    bool recordWarned_ = false;
    std::thread worker_;
};

}  // namespace fb
