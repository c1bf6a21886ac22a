#pragma once
// The little JSON the lobby speaks: its HTTP answers and its messages on the room's lobby channel.
// A reader to a tree of values and the quoting for what the game writes.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb::online {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    /// The member `key` of an object; a null value when there is none (or this is no object).
    const Json& operator[](const std::string& key) const;
    bool isNumber() const { return kind == Kind::Number; }
    bool isString() const { return kind == Kind::String; }
    bool isObject() const { return kind == Kind::Object; }
    /// The string, or `fallback` for any other kind.
    std::string str(const std::string& fallback = {}) const { return isString() ? string : fallback; }
    double num(double fallback = 0) const { return isNumber() ? number : fallback; }
};

/// Reads a whole JSON text (nesting at most 32 deep); null when it is not one.
std::optional<Json> parseJson(std::string_view text);
/// `text` as a JSON string, quotes included.
std::string jsonQuote(std::string_view text);

}  // namespace fb::online
