#include "platform/services/Analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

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
        if (c == '%' || c == '=' || c == '#' || u < 0x20 || u == 0x7f) {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> decodeField(std::string_view s) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto u = static_cast<unsigned char>(s[i]);
        if (u < 0x20 || u == 0x7f) return std::nullopt;  // never written raw: damage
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

// Ends the cut line of a repair that was stopped, so that it never reads as an event: a raw
// control character, which the writer always escapes.
constexpr const char* kCutMark = "\x18\n";
constexpr size_t kBlock = 64 * 1024;

bool preadAll(int fd, char* buf, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buf + done, n - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Whole lines from `from` on; a line longer than any event is skipped without being held.
FileAnalyticsSink::Lines readLinesAt(int fd, uint64_t from, size_t count, const std::atomic<bool>& stop) {
    FileAnalyticsSink::Lines out;
    out.end = from;
    if (fd < 0) return out;
    std::vector<char> buf(kBlock);
    std::string line;
    bool skipping = false;  // inside a line too long to be an event
    uint64_t at = from;     // where buf starts in the file
    while (out.lines.size() < count && !stop) {
        const ssize_t got = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const char* p = buf.data();
        const char* end = p + got;
        while (p < end && out.lines.size() < count) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* upto = nl ? nl : end;
            if (!skipping) {
                line.append(p, upto);
                if (line.size() > FileAnalyticsSink::kMaxLine) {
                    skipping = true;
                    std::string().swap(line);
                }
            }
            if (!nl) break;
            if (!skipping) out.lines.emplace_back(out.end, std::move(line));
            line.clear();
            skipping = false;
            out.end = at + static_cast<uint64_t>(nl + 1 - buf.data());
            p = nl + 1;
        }
        at += static_cast<uint64_t>(got);
    }
    return out;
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
    for (const auto& [k, v] : event.params) {
        if (const auto* n = std::get_if<std::int64_t>(&v))
            line += '\t' + encodeField(k) + '#' + std::to_string(*n);
        else
            line += '\t' + encodeField(k) + '=' + encodeField(std::get<std::string>(v));
    }
    return line;
}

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
        // Written before whole numbers were kept as such, a key may hold a raw '#': '=' decides.
        const std::string_view part = parts[i];
        if (const size_t eq = part.find('='); eq != std::string_view::npos) {
            auto k = decodeField(part.substr(0, eq));
            auto v = decodeField(part.substr(eq + 1));
            if (!k || !v) return std::nullopt;
            e.params.emplace_back(*k, *v);
            continue;
        }
        const size_t hash = part.find('#');
        if (hash == std::string_view::npos) return std::nullopt;
        auto k = decodeField(part.substr(0, hash));
        const std::string_view digits = part.substr(hash + 1);
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (!k || digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        e.params.emplace_back(*k, n);
    }
    return e;
}

std::vector<AnalyticsEvent> readAnalyticsFile(const std::filesystem::path& file) {
    std::vector<AnalyticsEvent> out;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return out;
    // A line without its newline was cut short by a crash mid-write: it is not an event.
    const std::atomic<bool> never{false};
    for (const auto& [at, line] : readLinesAt(fd, 0, SIZE_MAX, never).lines)
        if (auto e = decodeAnalyticsLine(line)) out.push_back(std::move(*e));
    ::close(fd);
    return out;
}

FileAnalyticsSink::FileAnalyticsSink(std::filesystem::path file, analytics_files::Notice notice,
                                     std::function<void()> caughtUp)
    : file_(std::move(file)), caughtUp_(std::move(caughtUp)) {
    using analytics_files::Kind;
    Kind kind = Kind::Absent;
    fd_ = analytics_files::openOwn(file_, O_RDWR | O_CREAT | O_APPEND, kind);
    if (fd_ < 0) {
        const std::string why = kind == Kind::Unreadable ? std::string(std::strerror(errno))
                                                         : std::string("it is ") + analytics_files::describe(kind) +
                                                               ", not a file of the game's";
        const std::string line = "usage events are not kept: cannot use " + file_.string() + " (" + why + ")";
        notice ? notice(line) : Log::warning(line);
        return;
    }
    // Only the last byte is read here: a file that does not end its last line is repaired on
    // a thread of its own, however long that line is.
    const uint64_t length = size();
    char last = '\n';
    if (length > 0 && !preadAll(fd_, &last, 1, length - 1)) last = '\n';
    if (last == '\n') return;
    repairing_ = true;
    repairer_ = std::thread(&FileAnalyticsSink::repair, this, length);
}

FileAnalyticsSink::~FileAnalyticsSink() {
    stop_ = true;
    if (repairer_.joinable()) repairer_.join();
    if (fd_ >= 0) ::close(fd_);
}

void FileAnalyticsSink::waitRepaired() {
    if (repairer_.joinable()) repairer_.join();
}

uint64_t FileAnalyticsSink::size() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

void FileAnalyticsSink::repair(uint64_t length) {
    // A line a crash cut short would swallow the next event appended to it: drop it, back to
    // the newline before it. What has been looked at holds no newline, so it is dropped even
    // when stopped first, and a later run goes on from there.
    std::vector<char> buf(kBlock);
    uint64_t keep = length;
    bool found = false;
    while (keep > 0 && !stop_) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(keep, buf.size()));
        if (!preadAll(fd_, buf.data(), n, keep - n)) break;
        if (const void* nl = ::memrchr(buf.data(), '\n', n)) {
            keep = keep - n + static_cast<uint64_t>(static_cast<const char*>(nl) - buf.data()) + 1;
            found = true;
            break;
        }
        keep -= n;
    }
    found = found || keep == 0;
    std::unique_lock lock(mutex_);
    const bool truncated = keep == length || ::ftruncate(fd_, static_cast<off_t>(keep)) == 0;
    if (keep != length && truncated) ::fdatasync(fd_);
    std::string lines = std::move(held_);
    held_.clear();
    // What is left of the cut line is closed with a mark, so that it never reads as an event.
    if (!lines.empty() && !(found && truncated)) lines = kCutMark + lines;
    if (!lines.empty()) append(lines);
    repairing_ = false;
    lock.unlock();
    if (caughtUp_) caughtUp_();
}

bool FileAnalyticsSink::repairing() {
    std::lock_guard lock(mutex_);
    return repairing_;
}

bool FileAnalyticsSink::append(const std::string& lines) {
    // One write of whole lines with O_APPEND: a crash leaves whole lines and at most one cut
    // line at the end, which the reader skips.
    size_t done = 0;
    while (done < lines.size()) {
        const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!warned_) Log::warning("analytics: cannot write " + file_.string() + ": " + std::strerror(errno));
            warned_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::fdatasync(fd_);
    return true;
}

void FileAnalyticsSink::log(const AnalyticsEvent& event) {
    if (fd_ < 0) return;
    const std::string line = encodeAnalyticsLine(event) + '\n';
    std::lock_guard lock(mutex_);
    if (repairing_) {
        held_ += line;
        return;
    }
    append(line);
}

FileAnalyticsSink::Lines FileAnalyticsSink::readLines(uint64_t from, size_t count, const std::atomic<bool>& stop) const {
    return readLinesAt(fd_, from, count, stop);
}

std::optional<uint64_t> FileAnalyticsSink::lineStart(uint64_t at, const std::atomic<bool>& stop) const {
    if (fd_ < 0) return std::nullopt;
    std::vector<char> buf(kBlock);
    uint64_t end = at;  // bytes before `end` are still to be looked at
    while (end > 0) {
        if (stop) return std::nullopt;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(end, buf.size()));
        if (!preadAll(fd_, buf.data(), n, end - n)) return std::nullopt;
        if (const void* nl = ::memrchr(buf.data(), '\n', n))
            return end - n + static_cast<uint64_t>(static_cast<const char*>(nl) - buf.data()) + 1;
        end -= n;
    }
    return 0;
}

void Analytics::logEvent(const std::string& name) { logEvent(name, {}); }

void Analytics::logEvent(const std::string& name, AnalyticsParams params) {
    AnalyticsEvent e{name, std::move(params), Clock::localNow().toPreciseString()};
    Log::line("analytics event: ", name);
    Engine::current().analytics().log(e);
}

}  // namespace fb
