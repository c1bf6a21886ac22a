/*
 * Parses JSON text by recursive descent into a tree of Json values, and escapes strings for the
 * JSON the game writes. One Reader moves a single position through the text, and a failure at any
 * level ends the whole parse, so a half-read value never reaches the caller of parseJson. Lookups
 * on the finished tree do not fail: a missing member reads as a null value.
 */
#include "online/Json.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace fb::online {
namespace {

struct Reader {
    std::string_view s;
    size_t at = 0;

    void space() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
    }
    // Skips white space first, so callers may use it between tokens. When the character differs,
    // the position stays behind the white space and the next alternative can be tried.
    bool take(char c) {
        space();
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Matches at the exact position, without skipping white space, and moves on only after a full
    // match.
    bool word(std::string_view w) {
        if (s.substr(at, w.size()) != w) return false;
        at += w.size();
        return true;
    }
    // Writes one code point as one to four UTF-8 bytes: 0x20ac falls in the third range and gives
    // 0xe2 0x82 0xac.
    static void utf8(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    // Reads exactly four hex digits, either case, shifting the value by four bits for each one.
    bool hex4(uint32_t& v) {
        if (at + 4 > s.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[at++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return false;
        }
        return true;
    }
    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at < s.size()) {
            const char c = s[at++];
            if (c == '"') return true;
            // Raw control characters are refused inside a string; they have to come as escapes.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= s.size()) return false;
            switch (s[at++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t c1 = 0;
                if (!hex4(c1)) return false;
                // A high surrogate must be followed at once by an escaped low one, and the pair
                // makes one code point: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600. A low surrogate on its own is refused below.
                if (c1 >= 0xd800 && c1 < 0xdc00) {
                    uint32_t c2 = 0;
                    if (!word("\\u") || !hex4(c2) || c2 < 0xdc00 || c2 >= 0xe000) return false;
                    c1 = 0x10000 + ((c1 - 0xd800) << 10) + (c2 - 0xdc00);
                } else if (c1 >= 0xdc00 && c1 < 0xe000) {
                    return false;
                }
                utf8(out, c1);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool value(Json& v, int depth) {
        // The root is at depth 0, so a value inside 32 containers is still read and one level more
        // fails. This bounds the recursion on the stack.
        if (depth > 32) return false;
        space();
        if (at >= s.size()) return false;
        const char c = s[at];
        if (c == '{') {
            ++at;
            v.kind = Json::Kind::Object;
            if (take('}')) return true;
            do {
                std::string key;
                space();
                if (!string(key) || !take(':')) return false;
                Json member;
                if (!value(member, depth + 1)) return false;
                // A key that occurs twice keeps its last value.
                v.object[key] = std::move(member);
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++at;
            v.kind = Json::Kind::Array;
            if (take(']')) return true;
            do {
                Json item;
                if (!value(item, depth + 1)) return false;
                v.array.push_back(std::move(item));
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            v.kind = Json::Kind::String;
            return string(v.string);
        }
        if (word("true")) {
            v.kind = Json::Kind::Bool;
            v.boolean = true;
            return true;
        }
        if (word("false")) {
            v.kind = Json::Kind::Bool;
            return true;
        }
        // A fresh Json already has the kind Null, so nothing needs setting.
        if (word("null")) return true;
        size_t end = at;
        while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '-' || s[end] == '+' ||
                                  s[end] == '.' || s[end] == 'e' || s[end] == 'E'))
            ++end;
        if (end == at) return false;
        const auto r = std::from_chars(s.data() + at, s.data() + end, v.number);
        // The whole run of number characters must convert: in 1-2 the conversion stops at the
        // second sign, and the text is refused.
        if (r.ec != std::errc() || r.ptr != s.data() + end) return false;
        v.kind = Json::Kind::Number;
        at = end;
        return true;
    }
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
    // The shared null value lets lookups be chained, as in a["b"]["c"], without a test at each
    // step. It is static because the result is a reference.
    static const Json none;
    if (kind != Kind::Object) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : it->second;
}

std::optional<Json> parseJson(std::string_view text) {
    Reader r{text};
    Json v;
    if (!r.value(v, 0)) return std::nullopt;
    // White space may follow the value, but any other text after it makes the whole input invalid.
    r.space();
    if (r.at != text.size()) return std::nullopt;
    return v;
}

std::string jsonQuote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

}  // namespace fb::online
