/*
 * Feeds a background uploader from the log file itself rather than from a queue in memory. log()
 * writes through the file sink, then raises a flag under the mutex; run() wakes on that flag,
 * reads complete lines from the confirmed offset, turns them into JSON and posts them. Only a 2xx
 * answer, or a stretch with no decodable line, moves the offset on. The constructor restores the
 * id and offset before it starts the thread, and the destructor sets both stop signals before it
 * joins.
 */
#include "platform/services/AnalyticsQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/services/LateLibraries.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

std::string firstLine(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

// Write to a temporary file, sync it, rename it over the old one and sync the folder: after a
// crash the file holds either the old text or the new, never a mix. Without `durable` nothing
// waits for the disk, for a file whose loss in a power cut is only made again.
bool replaceFile(const fs::path& p, const std::string& text, bool durable = true) {
    const fs::path tmp = p.string() + ".tmp";
    // O_TRUNC clears whatever an interrupted earlier call left in the temporary file. A short
    // write counts as failure, which skips the rename and leaves the old file in place.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && (!durable || ::fsync(fd) == 0);
    ::close(fd);
    ok = ok && std::rename(tmp.c_str(), p.c_str()) == 0;
    if (!durable) return ok;
    if (const int dir = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok;
}

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Claims every byte as consumed, because libcurl treats a smaller count as a write error and fails
// the transfer.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// A non-zero return makes libcurl end the transfer, which is how the destructor cuts an upload
// short.
int abortCheck(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

}  // namespace

std::optional<std::string> QueuedAnalyticsSink::checkCollectorUrl(const std::string& url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "the collector address holds a space or a control character";
    const bool https = url.rfind("https://", 0) == 0, http = url.rfind("http://", 0) == 0;
    if (!https && !http) return "the collector address must start with https://";
    const std::string rest = url.substr(https ? 8 : 7);
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // Text before '@' is a login, not the host. If it were let through, "localhost:x@other" would
    // be cut at its first colon below and pass as this machine.
    if (authority.empty() || authority.find('@') != std::string::npos) return "the collector address has no plain host";
    if (https) return std::nullopt;
    std::string host = authority;
    // An IPv6 host holds colons itself, so it is cut after the bracket: "[::1]:8080" gives
    // "[::1]". With no closing bracket the host becomes empty and is refused.
    if (host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
        host.resize(colon);
    }
    if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return std::nullopt;
    return "plain http is only for a collector on this machine; use https://";
}

std::string QueuedAnalyticsSink::batchJson(const std::string& installId,
                                           const std::vector<std::pair<uint64_t, AnalyticsEvent>>& events) {
    std::string out = "{\"install\": " + jsonText(installId) + ", \"events\": [";
    for (size_t i = 0; i < events.size(); ++i) {
        const auto& [offset, e] = events[i];
        out += i ? ", " : "";
        out += "{\"id\": " + jsonText(installId + "-" + std::to_string(offset)) + ", \"time\": " + jsonText(e.localTime) +
               ", \"name\": " + jsonText(e.name) + ", \"params\": {";
        for (size_t p = 0; p < e.params.size(); ++p)
            out += (p ? ", " : "") + jsonText(e.params[p].first) + ": " + jsonText(e.params[p].second);
        out += "}}";
    }
    return out + "]}";
}

QueuedAnalyticsSink::QueuedAnalyticsSink(Options options)
    : options_(std::move(options)), file_(options_.folder / "analytics.log") {
    const fs::path idFile = options_.folder / "analytics.id";
    installId_ = firstLine(idFile);
    // A missing or damaged id file fails this test, since firstLine() gives an empty string for a
    // file it cannot read. Four %08x groups make exactly the 32 digits checked here.
    if (installId_.size() != 32 || installId_.find_first_not_of("0123456789abcdef") != std::string::npos) {
        std::random_device rd;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
        installId_ = buf;
        // An id lost before it reached the disk is checked and made anew at the next start.
        replaceFile(idFile, installId_ + "\n", false);
    }
    std::error_code ec;
    const auto size = fs::file_size(options_.folder / "analytics.log", ec);
    uint64_t cursor = 0;
    std::istringstream(firstLine(options_.folder / "analytics.sent")) >> cursor;
    // A cursor past the end belongs to a file that is gone: start over.
    confirmed_ = !ec && cursor <= size ? cursor : 0;
    if (!options_.collectorUrl.empty() && !checkCollectorUrl(options_.collectorUrl)) {
        worker_ = std::thread(&QueuedAnalyticsSink::run, this);
    }
}

QueuedAnalyticsSink::~QueuedAnalyticsSink() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    abort_ = true;
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void QueuedAnalyticsSink::log(const AnalyticsEvent& event) {
    file_.log(event);
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
    }
    wake_.notify_all();
}

void QueuedAnalyticsSink::run() {
    using namespace std::chrono;
    double retry = options_.firstRetrySeconds;
    const fs::path logFile = options_.folder / "analytics.log";
    const fs::path sentFile = options_.folder / "analytics.sent";
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || pending_; });
            if (stop_) return;
            // Cleared before the file is read, so an event logged during the pass raises the flag
            // again and gets another pass.
            pending_ = false;
        }
        for (;;) {
            // The next batch: whole lines only (one still being written has no newline yet).
            const uint64_t from = confirmed_.load();
            std::ifstream in(logFile, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(from));
            std::vector<std::pair<uint64_t, AnalyticsEvent>> batch;
            uint64_t at = from;
            std::string line;
            // getline sets eof when the last line has no newline, so that line is left for a later
            // pass.
            while (static_cast<int>(batch.size()) < options_.batchSize && std::getline(in, line) && !in.eof()) {
                if (auto e = decodeAnalyticsLine(line)) batch.emplace_back(at, std::move(*e));
                // The offset also moves past lines that do not decode. From 0, lines of 40 and 25
                // characters start at 0 and 41, and the next batch starts at 67.
                at += line.size() + 1;
            }
            if (at == from) break;  // nothing new
            if (batch.empty() || post(batchJson(installId_, batch))) {
                confirmed_ = at;
                replaceFile(sentFile, std::to_string(at) + "\n");
                retry = options_.firstRetrySeconds;
                continue;
            }
            std::unique_lock lock(mutex_);
            // The pause looks only at stop_, so newly logged events do not shorten it. The offset
            // is unchanged, so the same lines are read again afterwards.
            if (wake_.wait_for(lock, duration<double>(retry), [&] { return stop_; })) return;
            // With the default options the pauses run 2, 4, 8 and so on to 256, then stay at 300
            // seconds.
            retry = std::min(retry * 2, options_.maxRetrySeconds);
        }
    }
}

bool QueuedAnalyticsSink::post(const std::string& body) {
    const late::Curl* lib = late::curl();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl) return false;
    curl_slist* headers = lib->slist_append(nullptr, "Content-Type: application/json");
    lib->easy_setopt(curl, CURLOPT_URL, options_.collectorUrl.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) lib->easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer without copying the text, so body must live until easy_perform
    // returns.
    lib->easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    lib->easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, options_.timeoutSeconds)));
    // libcurl calls the progress callback only while NOPROGRESS is 0; without this line abort_
    // would go unnoticed during a transfer.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortCheck);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &abort_);
    const CURLcode rc = lib->easy_perform(curl);
    long status = 0;
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
    return rc == CURLE_OK && status >= 200 && status < 300;
}

}  // namespace fb
