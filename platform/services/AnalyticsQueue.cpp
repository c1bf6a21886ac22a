/*
 * Keeps usage events in a local log and uploads them from there, as JSON batches over libcurl, on
 * a worker thread. The log itself is the queue: log() appends to it and wakes the worker, which
 * reads whole lines from confirmed_ on, posts them and then moves that position forward, recording
 * it in analytics.sent for the next start. The position moves only once a stretch is settled, so a
 * failure or a crash leads to sending again, not to a gap. mutex_ guards stop_ and pending_, which
 * the waits on wake_ test, while abort_ is polled by file reads and transfers that are already
 * under way.
 */
#include "platform/services/AnalyticsQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/services/LateLibraries.h"
#include "platform/services/Log.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
namespace files = analytics_files;
using files::Kind;

// The UTF-8 sequence that starts at s[i]: its length, or, when it is not one, how many bytes a
// single U+FFFD stands for (the longest start of a valid sequence, at least one byte). A
// collector's JSON parser refuses a whole batch over one byte that is not UTF-8.
struct Utf8 {
    size_t length;
    bool valid;
};
Utf8 utf8At(const std::string& s, size_t i) {
    // Past the end this yields 0, which is outside every continuation range, so a sequence cut off
    // by the end of the string fails the loop below without a length check.
    auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c = at(0);
    if (c < 0x80) return {1, true};
    size_t need = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range: no overlong forms, surrogates or past U+10FFFF
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        // Stray continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a sequence, so
        // each is replaced on its own.
        return {1, false};
    }
    for (size_t k = 1; k < need; ++k) {
        const unsigned b = at(k);
        // The k bytes that did fit become one replacement. For E2 82 41, 82 fits but 41 does not,
        // so the result is {2, false} and the next call starts at the 41, an ordinary 'A'.
        if (b < (k == 1 ? lo : 0x80u) || b > (k == 1 ? hi : 0xBFu)) return {k, false};
    }
    return {need, true};
}

// A JSON string, with every byte that is not UTF-8 replaced by U+FFFD.
std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const Utf8 seq = utf8At(s, i);
        if (!seq.valid) {
            out += "\xEF\xBF\xBD";
            i += seq.length;
            continue;
        }
        if (seq.length > 1) {
            out.append(s, i, seq.length);
            i += seq.length;
            continue;
        }
        const char c = s[i++];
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

std::string jsonValue(const AnalyticsValue& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    return jsonText(std::get<std::string>(v));
}

// The collector as the log names it: scheme and host only, since a path or query may hold a key.
std::string collectorName(const std::string& url) {
    const size_t scheme = url.find("://");
    // The search starts after "://", so the scheme's own slashes do not end the name. Without a
    // scheme the whole text is returned.
    const size_t end = scheme == std::string::npos ? std::string::npos : url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

// Claiming the full size tells libcurl the data was taken; a smaller number would end the transfer
// with an error. The answer's body is not needed, only its status.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero result makes libcurl give up the transfer, so the destructor need not wait for the
// timeout.
int abortCheck(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

}  // namespace

// Returns the reason an address is refused, or nullopt when it can be used. The constructor starts
// no worker for a refused address.
std::optional<std::string> QueuedAnalyticsSink::checkCollectorUrl(const std::string& url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "the collector address holds a space or a control character";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. It is case-sensitive.
    const bool https = url.rfind("https://", 0) == 0, http = url.rfind("http://", 0) == 0;
    if (!https && !http) return "the collector address must start with https://";
    const std::string rest = url.substr(https ? 8 : 7);
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // Text before an '@' is user information that can look like the host, so such addresses are
    // refused outright.
    if (authority.empty() || authority.find('@') != std::string::npos) return "the collector address has no plain host";
    if (https) return std::nullopt;
    std::string host = authority;
    if (host.front() == '[') {
        // A bracketed IPv6 host contains colons itself, so it is cut after the ']' and not at the
        // first colon. Without a ']', npos + 1 wraps to 0, the host becomes empty and is refused
        // below.
        host = host.substr(0, host.find(']') + 1);
    } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
        host.resize(colon);
    }
    if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return std::nullopt;
    return "plain http is only for a collector on this machine; use https://";
}

// These statuses blame the request itself, so sending the same body again would not help and run()
// splits the batch instead. Others, such as 401, 404 or 500, count as failures to retry with the
// events unchanged.
bool QueuedAnalyticsSink::refusesAsMalformed(long httpStatus) {
    return httpStatus == 400 || httpStatus == 413 || httpStatus == 415 || httpStatus == 422;
}

std::string QueuedAnalyticsSink::batchJson(const std::string& installId,
                                           const std::vector<std::pair<uint64_t, AnalyticsEvent>>& events) {
    std::string out = "{\"install\": " + jsonText(installId) + ", \"events\": [";
    for (size_t i = 0; i < events.size(); ++i) {
        const auto& [offset, e] = events[i];
        out += i ? ", " : "";
        // The id is the installation id plus the byte where the event's line starts: an event at
        // byte 120 ends in "-120" in whichever batch it travels, so a repeat can be recognised.
        out += "{\"id\": " + jsonText(installId + "-" + std::to_string(offset)) + ", \"time\": " + jsonText(e.localTime) +
               ", \"name\": " + jsonText(e.name) + ", \"params\": {";
        for (size_t p = 0; p < e.params.size(); ++p)
            out += (p ? ", " : "") + jsonText(e.params[p].first) + ": " + jsonValue(e.params[p].second);
        out += "}}";
    }
    return out + "]}";
}

// The callback runs on the file sink's repairing thread and wakes run(), which waits for the
// repair before it reads the log.
QueuedAnalyticsSink::QueuedAnalyticsSink(Options options)
    : options_(std::move(options)),
      file_(options_.folder / "analytics.log", options_.notice, [this] { wake(); }) {
    const fs::path idFile = options_.folder / "analytics.id";
    const files::Record id = files::readRecord(idFile);
    // Only an entry known to be foreign is moved aside. An unreadable one stays where it is, and
    // like an absent one leads to a new id below.
    if (id.kind != Kind::Absent && id.kind != Kind::File && id.kind != Kind::Unreadable) {
        const std::string aside = files::moveAside(idFile);
        notice(idFile.string() + " is " + files::describe(id.kind) + ", not a file of the game's; " +
               (aside.empty() ? "not using it" : "moved it to " + aside) + " and made a new installation id");
    }
    installId_ = id.kind == Kind::File ? id.line : std::string();
    // Anything but exactly 32 lowercase hex digits, such as a line cut short by a crash, is
    // replaced by a new id.
    if (installId_.size() != 32 || installId_.find_first_not_of("0123456789abcdef") != std::string::npos) {
        std::random_device rd;
        char buf[40];
        // Four 32-bit values at eight digits each give the 32 characters tested above.
        std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
        installId_ = buf;
        // An id lost before it reached the disk is checked and made anew at the next start.
        files::replaceFile(idFile, installId_ + "\n", false, options_.notice);
    }
    // Without a log of its own there is nothing to send (the line saying so is said).
    if (file_.usable() && !options_.collectorUrl.empty() && !checkCollectorUrl(options_.collectorUrl)) {
        // Started last, because run() reads installId_ without a lock. With no worker, events are
        // still written to the log.
        worker_ = std::thread(&QueuedAnalyticsSink::run, this);
    }
}

QueuedAnalyticsSink::~QueuedAnalyticsSink() {
    {
        // Setting stop_ under the lock keeps the worker from testing it, missing the notification
        // and then going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // stop_ only ends waits; abort_ also cuts short a file read or transfer in progress, so the
    // join is not held up by them.
    abort_ = true;
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void QueuedAnalyticsSink::notice(std::string_view line) const {
    options_.notice ? options_.notice(line) : Log::warning(line);
}

void QueuedAnalyticsSink::wake() {
    {
        std::lock_guard lock(mutex_);
        // A flag and not a count: however many events arrive during an upload, one pass of the
        // worker reads them all.
        pending_ = true;
    }
    wake_.notify_all();
}

void QueuedAnalyticsSink::log(const AnalyticsEvent& event) {
    // The event goes to the file sink before the worker is woken. The caller never waits for the
    // network.
    file_.log(event);
    wake();
}

// Where the last run stopped, from analytics.sent. A position the game cannot have written is
// said once and replaced, so the next start does not meet it again. Going back never loses an
// event and never sends one under a new id: ids are places in the log, so the collector drops
// the copies.
void QueuedAnalyticsSink::startFromRecord() {
    const fs::path sentFile = options_.folder / "analytics.sent";
    const files::Record sent = files::readRecord(sentFile);
    if (sent.kind == Kind::Absent) return;
    if (sent.kind != Kind::File) {
        const std::string aside = sent.kind == Kind::Unreadable ? std::string() : files::moveAside(sentFile);
        notice(sentFile.string() + " is " + files::describe(sent.kind) +
               (aside.empty() ? "" : ", not a file of the game's; moved it to " + aside) +
               "; usage events are sent again from the start");
        // Writes a fresh record and resets the position to the start of the log.
        confirm(0);
        return;
    }
    uint64_t cursor = 0;
    std::string problem;
    const char* first = sent.line.data();
    const char* last = first + sent.line.size();
    const auto [end, ec] = std::from_chars(first, last, cursor);
    const uint64_t size = file_.size();
    // from_chars accepts no leading space and reports overflow, and comparing end with last
    // refuses trailing text: "120x" parses as 120 but stops at the x, so it is no position.
    if (sent.line.empty() || ec != std::errc() || end != last) {
        problem = "it holds no position";
        cursor = 0;
    } else if (cursor > size) {
        problem = "it points past the end of analytics.log, byte " + sent.line + " of " + std::to_string(size);
        cursor = 0;
    } else if (const std::optional<uint64_t> start = file_.lineStart(cursor, abort_); !start) {
        return;  // stopped, or the log cannot be read: nothing is sent either way
    } else if (*start != cursor) {
        // With lines starting at bytes 0, 40 and 95, a recorded 60 lies inside the second line, so
        // sending resumes at 40 and that event goes out whole.
        problem = "byte " + sent.line + " is inside a line of analytics.log";
        cursor = *start;
    }
    if (problem.empty()) {
        confirmed_ = cursor;
        return;
    }
    Log::warning("analytics: " + sentFile.string() + " cannot be used as it is (" + problem + "); sending from byte " +
                 std::to_string(cursor) + " of analytics.log");
    confirm(cursor);
}

void QueuedAnalyticsSink::confirm(uint64_t at) {
    // The position in memory moves even if the record cannot be written, so this run goes on
    // without repeating itself.
    confirmed_ = at;
    if (files::replaceFile(options_.folder / "analytics.sent", std::to_string(at) + "\n", true, options_.notice)) return;
    // Only this run knows how far it got; the next sends again what the collector then drops.
    if (!recordWarned_)
        Log::warning("analytics: cannot record how far the collector has confirmed in " +
                     (options_.folder / "analytics.sent").string() + ": " + std::strerror(errno));
    recordWarned_ = true;
}

void QueuedAnalyticsSink::setAside(uint64_t at, const std::string& line, const AnalyticsEvent& event,
                                   const std::string& why) {
    const fs::path refused = options_.folder / "analytics.refused";
    Kind kind = Kind::Absent;
    const int fd = files::openOwn(refused, O_WRONLY | O_CREAT | O_APPEND, kind);
    const std::string text = line + "\n";
    // Counts as kept only when the whole line was written and synced, since the message below
    // tells the reader where to find it. The raw log line is stored, so it stays in the log's own
    // format.
    const bool kept = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                      ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    Log::warning("analytics: " + collectorName(options_.collectorUrl) + " refused event " + installId_ + "-" +
                 std::to_string(at) + " (" + event.name + ") as malformed (" + why + "); " +
                 (kept ? "set it aside in " + refused.string() : "it stays in analytics.log only") +
                 " and going on with the next");
}

void QueuedAnalyticsSink::run() {
    using namespace std::chrono;
    {
        // The log is read once a cut last line is gone; events logged meanwhile wait in memory.
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !file_.repairing(); });
        if (stop_) return;
    }
    startFromRecord();
    // A size of zero or less would read no lines and send nothing.
    const size_t fullBatch = static_cast<size_t>(std::max(1, options_.batchSize));
    size_t limit = fullBatch;
    uint64_t splitUntil = 0;  // a refused batch is sent in smaller parts up to here
    double retry = options_.firstRetrySeconds;
    bool failing = false;
    const std::string collector = collectorName(options_.collectorUrl);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || pending_; });
            if (stop_) return;
            // Cleared before the log is read: an event logged during the pass sets it again and
            // brings another pass.
            pending_ = false;
        }
        for (;;) {
            // The next batch: whole lines only (one still being written has no newline yet).
            const uint64_t from = confirmed_.load();
            const FileAnalyticsSink::Lines read = file_.readLines(from, limit, abort_);
            if (abort_) return;
            if (read.end == from) break;  // nothing new
            std::vector<std::pair<uint64_t, AnalyticsEvent>> batch;
            // Index of the line behind the last decoded event. Damaged lines are left out of the
            // batch, so a batch of one event may come from several lines, and setAside needs the
            // right one.
            size_t lastLine = 0;
            for (size_t i = 0; i < read.lines.size(); ++i)
                if (auto e = decodeAnalyticsLine(read.lines[i].second)) {
                    batch.emplace_back(read.lines[i].first, std::move(*e));
                    lastLine = i;
                }
            // A stretch with no readable event counts as sent without a request; the position then
            // moves past it instead of meeting it forever.
            const Posted posted = batch.empty() ? Posted{Posted::Outcome::Sent, {}} : post(batchJson(installId_, batch));
            if (abort_) return;
            if (posted.outcome == Posted::Outcome::Failed) {
                Log::warning("analytics: upload to " + collector + " failed (" + posted.why + "); trying again in " +
                             seconds(retry));
                failing = true;
                std::unique_lock lock(mutex_);
                // Only stop_ ends this wait early, so newly logged events do not shorten the
                // pause. With a first wait of 5 s and a maximum of 60 s, the waits are 5, 10, 20,
                // 40, 60 and then 60 each time.
                if (wake_.wait_for(lock, duration<double>(retry), [&] { return stop_; })) return;
                retry = std::min(retry * 2, options_.maxRetrySeconds);
                continue;
            }
            if (posted.outcome == Posted::Outcome::Malformed && batch.size() > 1) {
                // One bad event must not hold back the others: halve until it stands alone.
                splitUntil = std::max(splitUntil, read.end);
                limit = std::max<size_t>(1, read.lines.size() / 2);
                continue;
            }
            // The batch holds exactly one event here: larger ones were split above and an empty
            // one counts as sent. It is set aside before confirm(), so a crash in between sends it
            // again rather than losing track of it.
            if (posted.outcome == Posted::Outcome::Malformed)
                setAside(batch[0].first, read.lines[lastLine].second, batch[0].second, posted.why);
            else if (failing)
                Log::info("analytics: uploads to " + collector + " work again");
            failing = false;
            retry = options_.firstRetrySeconds;
            confirm(read.end);
            if (read.end >= splitUntil) limit = fullBatch;
        }
    }
}

QueuedAnalyticsSink::Posted QueuedAnalyticsSink::post(const std::string& body) {
    // A missing library is an ordinary failure: the events stay in the log and run() tries again
    // later.
    const late::Curl* lib = late::curl();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl) return {Posted::Outcome::Failed, "libcurl cannot be loaded"};
    char error[CURL_ERROR_SIZE] = "";
    // libcurl keeps only a pointer to this list, so it is freed after the transfer.
    curl_slist* headers = lib->slist_append(nullptr, "Content-Type: application/json");
    lib->easy_setopt(curl, CURLOPT_URL, options_.collectorUrl.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    // Keeps libcurl from using signals for its timeouts, which does not suit a program with
    // several threads.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) lib->easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The body is not copied either; the caller's string outlives the transfer.
    lib->easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    // At least one second, because libcurl takes 0 as no limit at all.
    lib->easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, options_.timeoutSeconds)));
    // libcurl calls the progress function, and with it abortCheck, only when this is off.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortCheck);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &abort_);
    const CURLcode rc = lib->easy_perform(curl);
    long status = 0;
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
    // An aborted transfer ends here as well, but run() tests abort_ before it looks at the
    // outcome. The error buffer may be empty, and then the code's general text is used.
    if (rc != CURLE_OK) return {Posted::Outcome::Failed, error[0] ? error : lib->easy_strerror(rc)};
    if (status >= 200 && status < 300) return {Posted::Outcome::Sent, {}};
    const std::string answer = "the collector answered HTTP " + std::to_string(status);
    // Redirects land here as failures, since libcurl does not follow them unless told to.
    return {refusesAsMalformed(status) ? Posted::Outcome::Malformed : Posted::Outcome::Failed, answer};
}

}  // namespace fb
