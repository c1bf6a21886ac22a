#pragma once
// Diagnostic log: plain lines to stderr (and to a capture buffer in tests).
// The game switches it off for a whole run; errors the user must fix are not
// sent here but printed by the program itself.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    /// Writes one line when the log is enabled.
    static void info(std::string_view line);
    static void warning(std::string_view line);
    static void error(std::string_view line);
    static void write(LogLevel level, std::string_view line);

    /// Builds a line from any streamable values: Log::line("shoot power: ", 12.5f).
    template <typename... Args>
    static void line(const Args&... args) {
        if (!enabled()) return;
        std::ostringstream out;
        (out << ... << args);
        info(out.str());
    }

    static void setEnabled(bool on);
    static bool enabled();
    /// Keeps the log on whatever the game asks (the --log option).
    static void setForcedOn(bool on);

    /// Also write to stderr (on by default; tests turn it off).
    static void setEcho(bool on);

    /// Starts keeping every written line in memory; returns the previous state.
    static void startCapture();
    static void stopCapture();
    static const std::vector<std::string>& captured();
    static bool capturedContains(std::string_view fragment);
};

/// Keeps the log on and captures its lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return Log::captured(); }
    bool contains(std::string_view fragment) const { return Log::capturedContains(fragment); }
    size_t count(std::string_view fragment) const;
    /// Lines written as warnings or errors: what the game survived, whatever their wording.
    size_t warnings() const;
private:
    bool wasEnabled_;
};

}  // namespace fb
