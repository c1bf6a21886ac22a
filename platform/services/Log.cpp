/*
 * Sends log lines to stderr, to a buffer in memory, or to both. All levels go through write(),
 * which drops the line when the log is off, stores it while capturing and prints it while echo is
 * on. The switches and the buffer are one state for the whole process, so LogCapture objects share
 * it and should not overlap.
 */
#include "platform/services/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace fb {
namespace {
// Background threads (the analytics upload) write lines too.
struct LogState {
    // Guards capturing, lines and warnings; enabled and echo are atomic, so they can be read
    // without it.
    std::mutex mutex;
    std::atomic<bool> enabled = true;
    bool forced = false;
    std::atomic<bool> echo = true;
    bool capturing = false;
    std::vector<std::string> lines;
    size_t warnings = 0;  // captured lines above Info
};
// Built on first use, so static initialisers elsewhere can log too.
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void Log::write(LogLevel level, std::string_view line) {
    LogState& s = state();
    if (!s.enabled) return;
    std::lock_guard lock(s.mutex);
    if (s.capturing) {
        s.lines.emplace_back(line);
        if (level != LogLevel::Info) ++s.warnings;
    }
    if (s.echo) {
        const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        // A string_view need not end in a null byte, hence the explicit length.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    }
}

void Log::info(std::string_view line) { write(LogLevel::Info, line); }
void Log::warning(std::string_view line) { write(LogLevel::Warning, line); }
void Log::error(std::string_view line) { write(LogLevel::Error, line); }
// Once forced, switching off has no effect.
void Log::setEnabled(bool on) { state().enabled = on || state().forced; }
void Log::setForcedOn(bool on) {
    state().forced = on;
    if (on) state().enabled = true;
}
bool Log::enabled() { return state().enabled; }
void Log::setEcho(bool on) { state().echo = on; }
void Log::startCapture() {
    std::lock_guard lock(state().mutex);
    state().capturing = true;
    state().lines.clear();
    state().warnings = 0;
}
void Log::stopCapture() {
    std::lock_guard lock(state().mutex);
    state().capturing = false;
    state().lines.clear();
    state().warnings = 0;
}
const std::vector<std::string>& Log::captured() { return state().lines; }
bool Log::capturedContains(std::string_view fragment) {
    std::lock_guard lock(state().mutex);
    for (const auto& l : state().lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

LogCapture::LogCapture() : wasEnabled_(Log::enabled()) {
    Log::setEnabled(true);
    Log::setEcho(false);
    Log::startCapture();
}
LogCapture::~LogCapture() {
    Log::stopCapture();
    Log::setEcho(true);
    Log::setEnabled(wasEnabled_);
}
size_t LogCapture::count(std::string_view fragment) const {
    std::lock_guard lock(state().mutex);
    size_t n = 0;
    // captured() takes no lock itself, which lets it be called here with the mutex already held.
    for (const auto& l : Log::captured())
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

size_t LogCapture::warnings() const {
    std::lock_guard lock(state().mutex);
    return state().warnings;
}

}  // namespace fb
