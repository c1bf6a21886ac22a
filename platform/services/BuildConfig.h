#pragma once
// Per-build settings. The engine's own are here (whether the house advert networks run and how
// they fill, the mail server, the analytics collector); the game declares its own beside the code
// that reads them (the store and its links, advert unit ids), see Declare. Every key has a
// built-in default; a TOML file given with --config overrides any of them. Unknown keys and values
// of the wrong type are errors that name the file and line, so a typo never passes silently.
//
// Secrets (an SDK key, the mail password) are never printed: `describe()` and the log show them
// as set or not set. A password has no built-in value; it is read from the environment variable
// or the file that the configuration names (see `secret`).
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fb {

class BuildConfig {
public:
    using Value = std::variant<bool, int64_t, double, std::string>;

    struct Key {
        std::string name;     ///< dotted path, e.g. "mail.server"
        Value defaultValue;
        std::string help;     ///< one line for --help and the README
        bool secret = false;  ///< never logged or shown
        /// A further check of a value of the right type: why it makes no sense, or nothing (null: none).
        std::optional<std::string> (*check)(const Value&) = nullptr;
    };

    /// Adds keys to every configuration of the program. A game folder declares the settings it
    /// reads at namespace scope in the file that reads them, so that every program linking that
    /// file knows them (--config may set them, --help lists them):
    ///     const BuildConfig::Declare kStoreKeys({{"store.name", std::string("GooglePlay"), "..."}});
    /// A name declared twice stops the program as it starts.
    struct Declare {
        explicit Declare(std::initializer_list<Key> keys);
    };

    /// Every key the program knows, a section's together: the engine's, then each declared table
    /// (by its first name).
    static const std::vector<Key>& keys();

    /// The built-in values.
    BuildConfig();

    /// Reads a TOML file over the built-in values. On failure returns "FILE:LINE: what is wrong"
    /// and leaves `out` unchanged.
    static std::optional<std::string> loadFile(const std::filesystem::path& file, BuildConfig& out);
    /// Same, from text (tests); `origin` names it in messages.
    static std::optional<std::string> loadText(const std::string& text, const std::string& origin, BuildConfig& out);

    std::string getString(const std::string& key) const;
    int64_t getInt(const std::string& key) const;
    double getDouble(const std::string& key) const;
    bool getBool(const std::string& key) const;
    /// Sets a known key (tests and the command line); throws std::invalid_argument for an unknown
    /// key or a value of another type.
    void set(const std::string& key, Value value);

    /// A secret named by the key pair "<base>_env" (an environment variable) and "<base>_file"
    /// (a file whose first line is the value). The variable wins when both give one. nullopt
    /// when neither is set or readable.
    std::optional<std::string> secret(const std::string& base) const;

    /// "key = value" lines for --help, secrets shown as "(secret, set)" or "(secret, not set)".
    static std::string describeKeys();

    /// The running engine's configuration, or the built-in values when none runs.
    static const BuildConfig& current();

private:
    const Value& raw(const std::string& key) const;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace fb
