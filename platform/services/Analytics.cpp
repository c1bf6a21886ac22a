/*
 * Turns an event into one line of text, appends it to a file and reads such files back. An event's
 * local time and name come first, then its key=value parameters, all split by tabs. Encoding
 * escapes the separators inside fields, so decoding can split a line before it unescapes the
 * pieces. The file sink repairs the end of its file when it opens, and the reader ignores an
 * unfinished last line, so both rely on a newline marking a complete event.
 */
#include "platform/services/Analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"

namespace fb {
namespace {

std::string encodeField(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // '%' has to be escaped too, or a literal "%41" would come back as "A". Bytes from 0x80 up
        // pass unchanged, so UTF-8 text stays readable.
        if (c == '%' || c == '=' || c == '\t' || u < 0x20 || u == 0x7f) {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes encodeField and also takes lowercase hex; a cut or non-hex escape fails the whole field.
std::optional<std::string> decodeField(std::string_view s) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = digit(s[i + 1]), lo = digit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// The parts are views into `line`, which must outlive them. Empty fields are kept, and an empty
// line gives one empty part.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return parts;
}

}  // namespace

std::vector<std::string> RecordingAnalyticsSink::names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.name);
    return out;
}

size_t RecordingAnalyticsSink::count(const std::string& name) const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.name == name; }));
}

std::string encodeAnalyticsLine(const AnalyticsEvent& event) {
    std::string line = encodeField(event.localTime) + '\t' + encodeField(event.name);
    // Key "a=b" with value "50%" becomes "a%3Db=50%25", so the one bare '=' is the separator.
    for (const auto& [k, v] : event.params) line += '\t' + encodeField(k) + '=' + encodeField(v);
    return line;
}

// One malformed field rejects the whole line, so no event comes back with parameters missing.
std::optional<AnalyticsEvent> decodeAnalyticsLine(const std::string& line) {
    const auto parts = splitTabs(line);
    if (parts.size() < 2 || parts[1].empty()) return std::nullopt;
    AnalyticsEvent e;
    auto time = decodeField(parts[0]);
    auto name = decodeField(parts[1]);
    if (!time || !name) return std::nullopt;
    e.localTime = *time;
    e.name = *name;
    for (size_t i = 2; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        auto k = decodeField(parts[i].substr(0, eq));
        auto v = decodeField(parts[i].substr(eq + 1));
        if (!k || !v) return std::nullopt;
        e.params.emplace_back(*k, *v);
    }
    return e;
}

std::vector<AnalyticsEvent> readAnalyticsFile(const std::filesystem::path& file) {
    std::vector<AnalyticsEvent> out;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // A line without its newline was cut short by a crash mid-write: it is not an event.
    while (std::getline(in, line)) {
        // getline sets eof only when it runs out of data before finding a newline, so a complete
        // last line is still kept.
        if (in.eof()) break;
        if (auto e = decodeAnalyticsLine(line)) out.push_back(std::move(*e));
    }
    return out;
}

FileAnalyticsSink::FileAnalyticsSink(std::filesystem::path file) : file_(std::move(file)) {
    // Read access is for the tail check below; log() only appends.
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        Log::warning("analytics: cannot open " + file_.string() + ": " + std::strerror(errno));
        return;
    }
    // A line a crash cut short would swallow the next event appended to it: drop it.
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    // Walks back to just after the last newline: for "a\nbc" keep goes 4, 3, 2 and "bc" is cut.
    // With no newline at all the file is emptied.
    off_t keep = size;
    char c = '\n';
    while (keep > 0 && ::pread(fd_, &c, 1, keep - 1) == 1 && c != '\n') --keep;
    if (keep != size && ::ftruncate(fd_, keep) == 0) ::fdatasync(fd_);
}

FileAnalyticsSink::~FileAnalyticsSink() {
    if (fd_ >= 0) ::close(fd_);
}

// Does nothing when the file could not be opened. Otherwise it blocks for a disk sync on each
// event.
void FileAnalyticsSink::log(const AnalyticsEvent& event) {
    if (fd_ < 0) return;
    const std::string line = encodeAnalyticsLine(event) + '\n';
    // One write of the whole line with O_APPEND: a crash leaves whole lines and at most one cut
    // line at the end, which the reader skips.
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        // A signal interrupted the write before any byte went out, so try again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!warned_) Log::warning("analytics: cannot write " + file_.string() + ": " + std::strerror(errno));
            // Later failures of this sink stay silent, so a full disk does not flood the log.
            warned_ = true;
            return;
        }
        done += static_cast<size_t>(n);
    }
    ::fdatasync(fd_);
}

void Analytics::logEvent(const std::string& name) { logEvent(name, {}); }

void Analytics::logEvent(const std::string& name, std::vector<std::pair<std::string, std::string>> params) {
    // The timestamp is taken here, at the call, not when the sink writes.
    AnalyticsEvent e{name, std::move(params), Clock::localNow().toPreciseString()};
    Log::line("analytics event: ", name);
    Engine::current().analytics().log(e);
}

}  // namespace fb
