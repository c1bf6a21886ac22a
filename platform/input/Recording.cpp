/*
 * Stores runs of input as lines of text, writes them while they happen and plays them back.
 * RecordingInputSource passes an inner source's events on and hands each poll to a RecordingWriter
 * as one frame; the writer puts down the header at open, then the frames, and their count at
 * close. parseRecording reads such text line by line through the stages magic, header, frames and
 * done, and gives up the whole recording at the first fault. ReplayInputSource serves parsed
 * frames, one a poll. Floats are written in hex so a replay gets the exact values of the run.
 */
#include "platform/input/Recording.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace fb {
namespace {

constexpr char kMagic[] = "flickball-recording";
// 256 << 20 is 268435456 bytes. readRecordingFile checks it while reading, so an oversized file is
// not taken into memory whole.
constexpr size_t kMaxFileBytes = size_t{256} << 20;

using Type = InputEvent::Type;

struct EventName {
    Type type;
    const char* name;
};
// Writer and parser both go by this table. Changing a word makes recordings that use the old one
// unreadable, and a Type without a row would be written as "?", which the parser refuses.
constexpr EventName kEventNames[] = {
    {Type::PointerDown, "down"}, {Type::PointerMove, "move"}, {Type::PointerUp, "up"},
    {Type::TouchDown, "tdown"},  {Type::TouchMove, "tmove"},  {Type::TouchUp, "tup"},
    {Type::KeyDown, "kdown"},    {Type::KeyUp, "kup"},        {Type::Text, "text"},
    {Type::Quit, "quit"},
};

const char* nameOf(Type t) {
    for (const EventName& e : kEventNames)
        if (e.type == t) return e.name;
    return "?";
}

// C's %a form ("0x1.8p+1", "-0x1p-6"): exact, and readable back without the locale.
template <typename T> std::string hexFloat(T v) {
    char buf[64];
    char* p = buf;
    // The sign is written by hand because to_chars gives no 0x, and the minus has to stand before
    // it: -3 becomes "-0x1.8p+1". signbit also catches -0.0, which a test for v < 0 would miss.
    if (std::signbit(v) && !std::isnan(v)) {
        *p++ = '-';
        v = -v;
    }
    // Infinity and NaN are written bare, as "inf" and "nan", the two words parseHexFloat takes
    // without 0x.
    if (std::isfinite(v)) {
        *p++ = '0';
        *p++ = 'x';
    }
    // With no precision given, to_chars writes the fewest hex digits that read back as the same
    // value.
    const auto r = std::to_chars(p, buf + sizeof buf, v, std::chars_format::hex);
    return std::string(buf, r.ptr);
}

// Reads what hexFloat writes and sets out only on success. For "-0x1.8p+1" the minus and the 0x
// are taken off, "1.8p+1" reads as 1.5 * 2 = 3, and the sign is put back to give -3.
template <typename T> bool parseHexFloat(std::string_view s, T& out) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    // The 0x is required (so "0.5" is not read as 0x0.5); only inf and nan come without it.
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x')
        s.remove_prefix(2);
    else if (s != "inf" && s != "nan")
        return false;
    // from_chars takes a minus of its own, so without this "0x-1p+0" would pass as a number.
    if (s.empty() || s.front() == '-' || s.front() == '+') return false;
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::hex);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = negative ? -v : v;
    return true;
}

// The whole word must be one number that fits T: "12x" is refused, and so is a leading plus or an
// empty word. On "12x" out already holds 12 when false comes back, so use it only after true.
template <typename T> bool parseInteger(std::string_view s, T& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// Makes any text fit on one line between quotes; split undoes it. Control bytes become \x and two
// digits, so a line feed (10) is written \x0a and cannot end the line early. Bytes from 0x80 up
// pass unchanged, which keeps UTF-8 readable.
std::string quoted(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out = "\"";
    // unsigned matters: where char is signed, the bytes of a UTF-8 sequence would be negative and
    // land in the control branch.
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool parseHexBytes(std::string_view s, std::vector<uint8_t>& out) {
    // The size is checked before any byte is stored, so an overlong message costs no memory here.
    if (s.size() % 2 != 0 || s.size() / 2 > RecordingLimits::kMaxNetMessageBytes) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned v = 0;
        const auto r = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
        // Both characters must be used up: "4g" stops after the 4 and is refused.
        if (r.ec != std::errc() || r.ptr != s.data() + i + 2) return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// The words and their order have to match the 'net' branch of parseRecording: kind, peer, then the
// bytes or the reason.
std::string netText(const RecordedNetEvent& e) {
    using K = RecordedNetEvent::Kind;
    switch (e.kind) {
        case K::Connected: return "net connected " + std::to_string(e.peer) + "\n";
        case K::Message: return "net message " + std::to_string(e.peer) + " " + hexBytes(e.bytes) + "\n";
        case K::Closed: return "net closed " + std::to_string(e.peer) + " " + std::to_string(e.reason) + "\n";
    }
    return {};
}

// Says which events are written with x and y. parseRecording has its own switch for the same
// choice, so a new Type has to be placed in both.
bool hasPosition(Type t) {
    return t == Type::PointerDown || t == Type::PointerMove || t == Type::PointerUp || t == Type::TouchDown ||
           t == Type::TouchMove || t == Type::TouchUp;
}

// Writes the name, then the id for touches and keys, then the position or the text. Finger 3 going
// down at (10, 16) gives "tdown 3 0x1.4p+3 0x1p+4". The id of a pointer event is not written, so
// it reads back as 0.
std::string eventText(const InputEvent& e) {
    std::string line = nameOf(e.type);
    auto word = [&](const std::string& w) {
        line += ' ';
        line += w;
    };
    if (e.type == Type::TouchDown || e.type == Type::TouchMove || e.type == Type::TouchUp || e.type == Type::KeyDown ||
        e.type == Type::KeyUp)
        word(std::to_string(e.id));
    if (hasPosition(e.type)) {
        word(hexFloat(e.position.x));
        word(hexFloat(e.position.y));
    }
    if (e.type == Type::Text) word(quoted(e.text));
    line += '\n';
    return line;
}

// One line split into words; a quoted word may hold spaces and escapes.
struct Words {
    std::vector<std::string> words;
    // Empty when the line split cleanly; otherwise words holds just those before the fault.
    std::string error;
};

// Runs of spaces count as one separator. Quotes are taken off, so a caller that insists on them
// has to look at the raw line. The line set "a b" "x\x41" gives three words: set, a b and xA.
Words split(std::string_view line) {
    Words w;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word += c;
                    continue;
                }
                // A backslash at the very end leaves closed false, so the line is reported as not
                // closed.
                if (i >= line.size()) break;
                const char k = line[i++];
                if (k == '\\' || k == '"') {
                    word += k;
                } else if (k == 'x' && i + 2 <= line.size()) {
                    unsigned v = 0;
                    // Exactly two digits are read, as quoted writes them, so a digit that follows
                    // the escape stays ordinary text.
                    const auto r = std::from_chars(line.data() + i, line.data() + i + 2, v, 16);
                    if (r.ec != std::errc() || r.ptr != line.data() + i + 2) {
                        w.error = "bad \\x escape in a quoted text";
                        return w;
                    }
                    word += static_cast<char>(v);
                    i += 2;
                } else {
                    w.error = "bad escape in a quoted text";
                    return w;
                }
            }
            if (!closed) {
                w.error = "a quoted text is not closed";
                return w;
            }
            // Without this, "a"b would pass as two words.
            if (i < line.size() && line[i] != ' ') {
                w.error = "text runs on after a closing quote";
                return w;
            }
        } else {
            while (i < line.size() && line[i] != ' ') word += line[i++];
        }
        // An empty quoted text is kept as an empty word, so the word counts in parseRecording
        // still hold for it.
        w.words.push_back(std::move(word));
    }
    return w;
}

}  // namespace

// ---- writing -----------------------------------------------------------------------

std::string recordingHeaderText(const RecordingHeader& h) {
    // This line has to come first and "frames" last. parseRecording takes the lines between in any
    // order, but insists on seed, scene, clock and screen.
    std::string s = std::string(kMagic) + " " + std::to_string(Recording::kFormatVersion) + "\n";
    s += "seed " + std::to_string(h.seed) + "\n";
    s += "scene " + quoted(h.scene) + "\n";
    // Settings keep their order, and the parser appends them in the order of the lines.
    for (const auto& [k, v] : h.settings) s += "set " + quoted(k) + " " + quoted(v) + "\n";
    s += "clock " + std::to_string(h.startUtcMilliseconds) + " " + std::to_string(h.localOffsetMinutes) + "\n";
    s += "screen " + std::to_string(h.screen.x) + " " + std::to_string(h.screen.y) + "\n";
    if (h.watched) s += "watched\n";
    if (h.online)
        s += "online " + quoted(h.online->role) + " " + quoted(h.online->address) + " " + quoted(h.online->code) + " " +
             quoted(h.online->name) + " " + quoted(h.online->build) + "\n";
    s += "frames\n";
    return s;
}

std::string recordedFrameText(const RecordedFrame& f) {
    // The f line opens a frame, and what follows belongs to it until the next f. Input and net
    // events are two lists, so the order between the two kinds is not kept.
    std::string s = "f " + hexFloat(f.seconds) + "\n";
    if (f.screen) s += "screen " + std::to_string(f.screen->x) + " " + std::to_string(f.screen->y) + "\n";
    for (const InputEvent& e : f.events) s += eventText(e);
    for (const RecordedNetEvent& e : f.net) s += netText(e);
    return s;
}

// The count lets the parser tell a whole recording from one that lost frames or was cut short.
std::string recordingTrailerText(size_t frameCount) { return "end " + std::to_string(frameCount) + "\n"; }

std::string recordingText(const Recording& r) {
    // Built from the same pieces that RecordingWriter puts into its file one at a time.
    std::string s = recordingHeaderText(r.header);
    for (const RecordedFrame& f : r.frames) s += recordedFrameText(f);
    return s + recordingTrailerText(r.frames.size());
}

// ---- reading -----------------------------------------------------------------------

RecordingParse parseRecording(std::string_view text) {
    RecordingParse result;
    Recording rec;
    size_t lineNo = 0, pos = 0;
    // Decides how the next line is read. It only moves forward, so a header entry after "frames"
    // is refused.
    enum class Part { Magic, Header, Frames, Done } part = Part::Magic;
    bool haveSeed = false, haveScene = false, haveClock = false, haveScreen = false;
    size_t declared = 0;

    // Returns a result with the error alone: what was read so far sits in rec, which is handed
    // over only after the whole text has passed.
    auto fail = [&](const std::string& why) {
        result.error = "line " + std::to_string(lineNo) + ": " + why;
        return result;
    };
    // w still holds the key, so a size is three words, as in "screen 1280 720". Zero and negative
    // sides are refused, as are those past the limit.
    auto size = [&](const std::vector<std::string>& w, glm::ivec2& out) {
        return w.size() == 3 && parseInteger(w[1], out.x) && parseInteger(w[2], out.y) && out.x > 0 && out.y > 0 &&
               out.x <= RecordingLimits::kMaxScreenSide && out.y <= RecordingLimits::kMaxScreenSide;
    };
    // NaN or far-off positions would reach the game as real pointer input.
    auto coordinate = [](const std::string& s, float& out) {
        return parseHexFloat(s, out) && std::isfinite(out) && std::fabs(out) <= RecordingLimits::kMaxCoordinate;
    };

    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            // The usual count further down is not reached from here, so the cut line is counted
            // now for the message.
            ++lineNo;
            // A cut line may still read as a valid but different number, so it is never taken.
            if (part == Part::Magic && text.substr(pos).find(kMagic) != 0) return fail("not a flickball recording");
            return fail("the last line has no line end (the file was cut short)");
        }
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // Files whose lines end in CR LF read the same. A carriage return inside a text is written
        // as \x0d, so a raw one here is no content.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // quoted writes a zero byte as \x00, so a raw one did not come from the writer.
        if (line.find('\0') != std::string_view::npos) return fail("the line holds a zero byte");

        Words split_ = split(line);
        if (!split_.error.empty()) return fail(split_.error);
        const std::vector<std::string>& w = split_.words;
        if (w.empty()) return fail("empty line");
        const std::string& key = w[0];

        switch (part) {
            case Part::Magic: {
                int version = 0;
                // The word count is tested first, since w[1] exists only if it holds.
                if (w.size() != 2 || key != kMagic || !parseInteger(w[1], version))
                    return fail("not a flickball recording (it should start with '" + std::string(kMagic) + " " +
                                std::to_string(Recording::kFormatVersion) + "')");
                // The version must match exactly; neither lower nor higher ones are converted.
                if (version != Recording::kFormatVersion)
                    return fail("recording format " + w[1] + " is not the one this game reads (" +
                                std::to_string(Recording::kFormatVersion) + ")");
                part = Part::Header;
                break;
            }
            case Part::Header:
                if (key == "seed") {
                    if (w.size() != 2 || !parseInteger(w[1], rec.header.seed)) return fail("bad seed line");
                    // The flag says only that a seed line came. A second one replaces the value;
                    // scene, clock and screen work the same way.
                    haveSeed = true;
                } else if (key == "scene") {
                    // split has dropped the quotes, so the raw line is searched for one: a bare
                    // word is not taken as a scene, while an empty quoted name is.
                    if (w.size() != 2 || line.find('"') == std::string_view::npos) return fail("bad scene line");
                    rec.header.scene = w[1];
                    haveScene = true;
                } else if (key == "set") {
                    // A value may be empty, a key may not.
                    if (w.size() != 3 || w[1].empty()) return fail("bad set line (set \"KEY\" \"VALUE\")");
                    rec.header.settings.emplace_back(w[1], w[2]);
                } else if (key == "clock") {
                    if (w.size() != 3 || !parseInteger(w[1], rec.header.startUtcMilliseconds) ||
                        !parseInteger(w[2], rec.header.localOffsetMinutes))
                        return fail("bad clock line");
                    if (rec.header.startUtcMilliseconds < 0 ||
                        rec.header.startUtcMilliseconds > RecordingLimits::kLatestUtcMilliseconds ||
                        std::abs(rec.header.localOffsetMinutes) > RecordingLimits::kMaxOffsetMinutes)
                        return fail("clock out of range (a time from 1970 to 9999, an offset within 18 hours)");
                    haveClock = true;
                } else if (key == "screen") {
                    if (!size(w, rec.header.screen)) return fail("bad screen size");
                    haveScreen = true;
                } else if (key == "watched") {
                    if (w.size() != 1) return fail("bad watched line");
                    rec.header.watched = true;
                } else if (key == "online") {
                    // Six words: the key, then role, address, code, name and build in the order
                    // recordingHeaderText writes them.
                    if (w.size() != 6 || (w[1] != "host" && w[1] != "join")) return fail("bad online line");
                    rec.header.online = RecordedOnline{w[1], w[2], w[3], w[4], w[5]};
                } else if (key == "frames") {
                    if (w.size() != 1) return fail("bad frames line");
                    // Checked here and not earlier because the header lines may come in any order.
                    if (!haveSeed || !haveScene || !haveClock || !haveScreen)
                        return fail("the header lacks its seed, scene, clock or screen line");
                    part = Part::Frames;
                } else {
                    return fail("unknown header entry '" + key + "'");
                }
                break;
            case Part::Frames: {
                // "f" and "end" are dealt with first, as the other entries need a frame already
                // open.
                if (key == "f") {
                    RecordedFrame f;
                    // isfinite is needed beside the range: parseHexFloat takes "nan", which
                    // compares false both with < 0 and with the upper limit.
                    if (w.size() != 2 || !parseHexFloat(w[1], f.seconds) || !std::isfinite(f.seconds) || f.seconds < 0 ||
                        f.seconds > RecordingLimits::kMaxFrameSeconds)
                        return fail("bad frame time (a hex float of seconds, from 0 to 1)");
                    rec.frames.push_back(std::move(f));
                    break;
                }
                if (key == "end") {
                    if (w.size() != 2 || !parseInteger(w[1], declared)) return fail("bad end line");
                    // Catches frames lost from the middle: "end 120" after 119 f lines is refused
                    // although each line reads well.
                    if (declared != rec.frames.size())
                        return fail("the recording says " + w[1] + " frames but holds " +
                                    std::to_string(rec.frames.size()));
                    part = Part::Done;
                    break;
                }
                // Keeps back() below from being called on an empty vector.
                if (rec.frames.empty()) return fail("'" + key + "' before the first frame");
                RecordedFrame& f = rec.frames.back();
                if (key == "screen") {
                    glm::ivec2 s;
                    if (!size(w, s)) return fail("bad screen size");
                    f.screen = s;
                    break;
                }
                if (key == "net") {
                    RecordedNetEvent e;
                    // w[2] is read only once three words are there. Each branch then tests the
                    // exact count, so extra words are refused too.
                    bool ok = w.size() >= 3 && parseInteger(w[2], e.peer);
                    if (ok && w[1] == "connected") {
                        e.kind = RecordedNetEvent::Kind::Connected;
                        ok = w.size() == 3;
                    } else if (ok && w[1] == "message") {
                        e.kind = RecordedNetEvent::Kind::Message;
                        ok = w.size() == 4 && parseHexBytes(w[3], e.bytes);
                    } else if (ok && w[1] == "closed") {
                        e.kind = RecordedNetEvent::Kind::Closed;
                        ok = w.size() == 4 && parseInteger(w[3], e.reason);
                    } else {
                        ok = false;
                    }
                    if (!ok) return fail("bad 'net' line");
                    f.net.push_back(std::move(e));
                    break;
                }
                InputEvent e;
                bool known = false;
                for (const EventName& n : kEventNames)
                    if (key == n.name) {
                        e.type = n.type;
                        known = true;
                    }
                if (!known) return fail("unknown entry '" + key + "'");
                bool ok = false;
                // The word counts mirror eventText: a touch has name, id, x and y, so 4; a pointer
                // event has no id, so 3.
                switch (e.type) {
                    case Type::PointerDown:
                    case Type::PointerMove:
                    case Type::PointerUp:
                        ok = w.size() == 3 && coordinate(w[1], e.position.x) && coordinate(w[2], e.position.y);
                        break;
                    case Type::TouchDown:
                    case Type::TouchMove:
                    case Type::TouchUp:
                        ok = w.size() == 4 && parseInteger(w[1], e.id) && coordinate(w[2], e.position.x) &&
                             coordinate(w[3], e.position.y);
                        break;
                    case Type::KeyDown:
                    case Type::KeyUp: ok = w.size() == 2 && parseInteger(w[1], e.id); break;
                    case Type::Text:
                        // As with the scene, a quote must be in the raw line, which lets text ""
                        // stand for an empty text.
                        ok = w.size() == 2 && line.find('"') != std::string_view::npos;
                        if (ok) e.text = w[1];
                        break;
                    case Type::Quit: ok = w.size() == 1; break;
                }
                if (!ok) return fail("bad '" + key + "' event");
                f.events.push_back(std::move(e));
                break;
            }
            case Part::Done: return fail("more after the end line");
        }
    }
    // Each line was whole, but the end line did not come. A recording left by a run that died
    // without close ends up here or at the cut line check above.
    if (part != Part::Done) {
        // Names the line that should have come next.
        ++lineNo;
        if (part == Part::Magic) return fail("the file is empty");
        return fail("the recording stops after " + std::to_string(rec.frames.size()) +
                    " frames without its end line (the file was cut short)");
    }
    result.recording = std::move(rec);
    return result;
}

RecordingParse readRecordingFile(const std::string& path) {
    // The messages say "it" and not the path, so the caller has to name the file.
    RecordingParse result;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        result.error = "cannot open it";
        return result;
    }
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        // Checked after each block, so text outgrows the limit by at most one buffer (64 KiB)
        // before the reading stops. A file of exactly the limit is still taken.
        if (text.size() > kMaxFileBytes) {
            std::fclose(f);
            result.error = "it is larger than any recording (256 MiB)";
            return result;
        }
    }
    // fread gives 0 both at the end and on an error, and ferror can be asked only while the file
    // is open.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        result.error = "cannot read it";
        return result;
    }
    return parseRecording(text);
}

// ---- writer ------------------------------------------------------------------------

RecordingWriter::~RecordingWriter() {
    // Closes the file without an end line, so a recording is complete only if close was called
    // before.
    if (file_) std::fclose(file_);
}

// Starts a new file; one still open is closed without its end line. The header is flushed at once
// so a full disk can show here and not frames later. After false no file is held, and write and
// writeNet do nothing.
bool RecordingWriter::open(const std::string& path, const RecordingHeader& header, std::string& error) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot create " + path;
        return false;
    }
    header_ = header;
    frames_ = 0;
    failed_ = false;
    const std::string text = recordingHeaderText(header);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        error = "cannot write " + path;
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

// Reports no failure itself: failed_ stays set until close returns the verdict for the whole file.
void RecordingWriter::write(const RecordedFrame& frame) {
    if (!file_) return;
    const std::string text = recordedFrameText(frame);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
    // Serves both as the count for the end line and as the beat of the flush below.
    ++frames_;
    // Once a second, so a run that dies keeps most of its frames on disk.
    if (frames_ % 60 == 0 && std::fflush(file_) != 0) failed_ = true;
}

// Writes a net line under the frame written last and does not count it as one. At least one write
// has to come first, since the parser refuses a net line before the first f.
void RecordingWriter::writeNet(const RecordedNetEvent& event) {
    if (!file_) return;
    const std::string text = netText(event);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

// Adds the end line and returns whether everything since open reached the file. With no file open
// it writes nothing and repeats the verdict.
bool RecordingWriter::close() {
    if (!file_) return !failed_;
    const std::string text = recordingTrailerText(frames_);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

// ---- sources -----------------------------------------------------------------------

RecordingInputSource::RecordingInputSource(std::unique_ptr<InputSource> inner, std::unique_ptr<RecordingWriter> writer,
                                           std::function<glm::ivec2()> screenSize)
    : inner_(std::move(inner)), writer_(std::move(writer)), screenSize_(std::move(screenSize)),
      lastScreen_(writer_->header().screen) {}

// One call makes one recorded frame, so it should come once a frame. After finish the events still
// pass through but are not recorded.
void RecordingInputSource::poll(std::vector<InputEvent>& out) {
    // out may hold events already; only those the inner source adds from here on are recorded.
    const size_t first = out.size();
    if (inner_) inner_->poll(out);
    if (finished_) return;
    RecordedFrame f;
    // The value is taken as it stands now, so the frame's time has to be set before the poll.
    f.seconds = frameSeconds_;
    const glm::ivec2 screen = screenSize_ ? screenSize_() : lastScreen_;
    // lastScreen_ starts as the header's size, so a frame carries a size only when it differs from
    // the one before.
    if (screen != lastScreen_) {
        f.screen = screen;
        lastScreen_ = screen;
    }
    f.events.assign(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    writer_->write(f);
}

// Closes the writer once; later calls give the first answer again.
bool RecordingInputSource::finish() {
    if (!finished_) {
        finished_ = true;
        finishedOk_ = writer_->close();
    }
    return finishedOk_;
}

ReplayInputSource::ReplayInputSource(std::vector<RecordedFrame> frames, std::unique_ptr<InputSource> live,
                                     std::function<void(glm::ivec2)> applyScreen)
    : frames_(std::move(frames)), live_(std::move(live)), applyScreen_(std::move(applyScreen)) {}

// Each call plays one recorded frame, whatever the real time, so it has to be called once a frame
// to stay in step with the recording.
void ReplayInputSource::poll(std::vector<InputEvent>& out) {
    if (live_) {
        // poll appends, so last frame's live events have to go first. The live source is emptied
        // every frame, but only its Quit gets through: the window can still be closed while other
        // live input cannot disturb the replay.
        liveEvents_.clear();
        live_->poll(liveEvents_);
        for (InputEvent& e : liveEvents_)
            if (e.type == Type::Quit) out.push_back(std::move(e));
    }
    // After the last frame nothing is played, though a live Quit still arrives.
    if (finished()) return;
    RecordedFrame& f = frames_[next_++];
    // The size is applied before the events are handed over, since their positions are pixels of
    // the window as it was in that frame.
    if (f.screen && applyScreen_) applyScreen_(*f.screen);
    out.insert(out.end(), f.events.begin(), f.events.end());
}

}  // namespace fb
