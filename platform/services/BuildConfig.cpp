/*
 * Holds the list of known settings and checks every value against it before storing it. The list
 * starts with the engine's keys, and Declare objects add tables to it as the program starts; a
 * BuildConfig copies the defaults known at the moment it is constructed, so it has to be made
 * after those declarations. File input goes from loadFile through loadText to collect, which turns
 * nested tables into dotted names and checks each value, and the result is merged only when the
 * whole text passes. The set method applies the same value rules to single keys.
 */
#include "platform/services/BuildConfig.h"

#include <toml++/toml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/services/AnalyticsQueue.h"

namespace fb {
namespace {

using Value = BuildConfig::Value;

// The engine's own settings with their built-in values: whether the house advert networks run
// and how they fill and fail, the mail server, the analytics collector. A password never has a
// built-in value (only the names of where to read it).
const std::vector<BuildConfig::Key>& engineKeys() {
    // The type of the default is the type the key accepts: int64_t{0} makes load_failures refuse
    // 2.5, while 1.0 makes fill_rate a double. Text is wrapped in std::string because, under older
    // std::variant rules, a bare literal would convert to bool.
    static const std::vector<BuildConfig::Key> keys = {
        {"ads.enabled", true, "the game's own advert networks run (false: no adverts, no consent form)"},
        {"ads.banner.consent_required", true, "the consent form is shown before the banner network may start"},
        {"ads.banner.consent_update_fails", false, "the consent service cannot be reached (the banner network never starts)"},

        // How each of the game's own advert networks behaves (they run inside the game on a desktop).
        {"ads.banner.fill", std::string("always"), "banner network: \"always\", \"never\" or \"rate\" (fill_rate, seeded)"},
        {"ads.banner.fill_rate", 1.0, "banner network: share of loads that fill when fill = \"rate\""},
        {"ads.banner.load_delay_seconds", 1.0, "banner network: seconds a load takes"},
        {"ads.banner.load_failures", int64_t{0}, "banner network: the first this many loads fail"},
        {"ads.banner.show_failures", int64_t{0}, "banner network: the first this many shows fail"},
        {"ads.mediation.fill", std::string("always"), "mediation network: \"always\", \"never\" or \"rate\" (fill_rate, seeded)"},
        {"ads.mediation.fill_rate", 1.0, "mediation network: share of loads that fill when fill = \"rate\""},
        {"ads.mediation.load_delay_seconds", 1.5, "mediation network: seconds a load takes"},
        {"ads.mediation.load_failures", int64_t{0}, "mediation network: the first this many loads fail"},
        {"ads.mediation.show_failures", int64_t{0}, "mediation network: the first this many shows fail"},
        {"ads.vendor.fill", std::string("always"), "vendor network: \"always\", \"never\" or \"rate\" (fill_rate, seeded)"},
        {"ads.vendor.fill_rate", 1.0, "vendor network: share of loads that fill when fill = \"rate\""},
        {"ads.vendor.load_delay_seconds", 2.0, "vendor network: seconds a load takes"},
        {"ads.vendor.load_failures", int64_t{0}, "vendor network: the first this many loads fail"},
        {"ads.vendor.show_failures", int64_t{0}, "vendor network: the first this many shows fail"},

        {"ads.interstitial_seconds", 5.0, "seconds before a full-screen advert can be closed"},
        {"ads.rewarded_seconds", 15.0, "seconds a rewarded video runs before it pays (it can be closed earlier, unpaid)"},

        {"mail.server", std::string(""), "feedback mail server host name (empty: feedback cannot be sent from this build)"},
        {"mail.port", int64_t{587}, "feedback mail submission port (STARTTLS is required)"},
        {"mail.from", std::string(""), "feedback mail sender address, also the login"},
        {"mail.to", std::string(""), "feedback mail recipient address"},
        {"mail.password_env", std::string("FLICKBALL_MAIL_PASSWORD"), "environment variable holding the mail password"},
        {"mail.password_file", std::string(""), "file whose first line is the mail password"},
        {"mail.ca_file", std::string(""), "CA certificates to check the mail server against (empty: the system's)"},
        {"mail.timeout_seconds", int64_t{20}, "give up a feedback send after this many seconds (1 to 600)"},

        {"analytics.collector_url", std::string(""),
         "HTTPS address events are uploaded to (empty: events are only kept in the data folder)"},
        {"analytics.ca_file", std::string(""), "CA certificates to check the collector against (empty: the system's)"},
    };
    return keys;
}

// The engine's keys and the tables the game declared. The tables are listed by their first name,
// so that a listing does not depend on the order in which the program's files were started.
struct Schema {
    // Ordered by each table's first name. Declare never stores an empty table, so front() may be
    // used on every entry.
    std::vector<std::vector<BuildConfig::Key>> declared;
    // The flat listing that lookups search. Each Declare replaces it whole, which ends the life of
    // pointers into the old one.
    std::vector<BuildConfig::Key> all;
};

Schema& schema() {
    // A local static is built on first use, so a Declare in another source file finds it ready
    // whatever order the files are initialised in.
    static Schema s{{}, engineKeys()};
    return s;
}

// The pointer is good only until the next Declare rebuilds the listing, so don't keep it. Returns
// null for an unknown name.
const BuildConfig::Key* findKey(std::string_view name) {
    for (const auto& k : schema().all)
        if (k.name == name) return &k;
    return nullptr;
}

// A section is known when some key lives in it or below it.
bool knownSection(const std::string& name) {
    // For "mail", the key "mail.port" matches because a dot follows the prefix; for "mai" the next
    // character is 'l', so it does not. The strict size test keeps that index inside the name.
    for (const auto& k : schema().all)
        if (k.name.size() > name.size() && k.name.compare(0, name.size(), name) == 0 && k.name[name.size()] == '.')
            return true;
    return false;
}

// A configuration is a few dozen lines; anything near this is not one.
constexpr off_t kMaxConfigBytes = 1 << 20;

// The cases follow the order of alternatives in BuildConfig::Value; reordering the variant means
// reordering these too.
const char* typeName(const Value& v) {
    switch (v.index()) {
        case 0: return "true or false";
        case 1: return "a whole number";
        case 2: return "a number";
        default: return "a text in quotes";
    }
}

std::string show(const BuildConfig::Key& k, const Value& v) {
    // Decided before any formatting, so a secret's text never enters the output. Only a non-empty
    // string counts as set.
    if (k.secret) {
        const auto* s = std::get_if<std::string>(&v);
        return s && !s->empty() ? "(secret, set)" : "(secret, not set)";
    }
    std::ostringstream out;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Without its own branch a bool would print as 1 or 0. Numbers use the stream's
            // default format, so 1.0 is shown as 1.
            if constexpr (std::is_same_v<T, bool>)
                out << (x ? "true" : "false");
            else if constexpr (std::is_same_v<T, std::string>)
                out << '"' << x << '"';
            else
                out << x;
        },
        v);
    return out.str();
}

std::string at(const std::string& origin, const toml::source_region& where) {
    return origin + ":" + std::to_string(where.begin.line) + ": ";
}

// Values that have the right type but still make no sense.
std::optional<std::string> checkValue(const BuildConfig::Key& key, const Value& v) {
    // Callers must have matched the value's type to the key's default first, because the std::get
    // calls below throw on another type.
    const std::string& name = key.name;
    // The key's own check goes first, but passing it does not skip the general rules below.
    if (key.check)
        if (auto bad = key.check(v)) return bad;
    // Goes by suffix, so it covers a declared key with this ending too, which must therefore hold
    // text. The size test keeps the subtraction from wrapping on short names.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".fill") == 0) {
        const auto& f = std::get<std::string>(v);
        if (f == "always" || f == "never" || f == "rate") return std::nullopt;
        return "'" + name + "' must be \"always\", \"never\" or \"rate\"";
    }
    if (name.size() > 10 && name.compare(name.size() - 10, 10, ".fill_rate") == 0) {
        // Written as a negated range so that nan, which TOML can express, is refused: every
        // comparison with it is false.
        const auto d = std::get<double>(v);
        if (!(d >= 0.0 && d <= 1.0)) return "'" + name + "' must be between 0 and 1";
    }
    if (name == "analytics.collector_url") {
        const auto& url = std::get<std::string>(v);
        // Empty passes unchecked, since it is the valid way to say that nothing is uploaded.
        if (!url.empty())
            if (auto bad = QueuedAnalyticsSink::checkCollectorUrl(url)) return "'analytics.collector_url': " + *bad;
    }
    if (name == "mail.port") {
        const auto p = std::get<int64_t>(v);
        if (p < 1 || p > 65535) return std::string("'mail.port' must be between 1 and 65535");
    }
    if (name == "mail.timeout_seconds") {
        const auto t = std::get<int64_t>(v);
        if (t < 1 || t > 600) return std::string("'mail.timeout_seconds' must be between 1 and 600");
    }
    // Holds for every whole-number key, declared ones included; a setting that needs negative
    // values cannot be an integer key under this rule.
    if (const auto* i = std::get_if<int64_t>(&v); i && *i < 0 && name != "mail.port")
        return "'" + name + "' must not be negative";
    // The negated test catches nan and the upper bound catches inf.
    if (const auto* d = std::get_if<double>(&v); d && !(*d >= 0.0 && *d < 1e9))
        return "'" + name + "' must be a number from 0 up";
    return std::nullopt;
}

// Collects the leaves of a parsed table as dotted names; tables nest, nothing else may.
std::optional<std::string> collect(const toml::table& table, const std::string& prefix, const std::string& origin,
                                   std::map<std::string, Value, std::less<>>& into) {
    // Recursion carries the dotted path down: port inside [mail] arrives with prefix "mail" and
    // becomes "mail.port". The first error ends the walk.
    for (const auto& [key, node] : table) {
        const std::string name = prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
        if (const auto* sub = node.as_table()) {
            // Checked here too, so that an empty misspelt section such as [mial] is not passed over.
            if (!knownSection(name)) return at(origin, node.source()) + "unknown section '" + name + "'";
            if (auto err = collect(*sub, name, origin, into)) return err;
            continue;
        }
        // Arrays and dates are not tables, so they land here too and fail either as an unknown key
        // or on their type.
        const BuildConfig::Key* known = findKey(name);
        if (!known) return at(origin, node.source()) + "unknown key '" + name + "'";
        const Value& def = known->defaultValue;
        std::optional<Value> got;
        if (std::holds_alternative<bool>(def)) {
            // The exact form does no conversion, so 1 is not taken for true.
            if (auto b = node.value_exact<bool>()) got = *b;
        } else if (std::holds_alternative<int64_t>(def)) {
            if (auto i = node.value_exact<int64_t>()) got = *i;
        } else if (std::holds_alternative<double>(def)) {
            // The converting form is used here on purpose: a file may say fill_rate = 1 and get
            // 1.0.
            if (auto d = node.value<double>()) got = *d;
        } else if (auto s = node.value_exact<std::string>()) {
            got = *s;
        }
        if (!got) return at(origin, node.source()) + "'" + name + "' must be " + typeName(def);
        // Has to follow the type test, because checkValue reads the value as the key's type.
        if (auto bad = checkValue(*known, *got)) return at(origin, node.source()) + *bad;
        into[name] = std::move(*got);
    }
    return std::nullopt;
}

}  // namespace

const std::vector<BuildConfig::Key>& BuildConfig::keys() { return schema().all; }

BuildConfig::Declare::Declare(std::initializer_list<Key> table) {
    // An empty table has no first name to sort by, and front() below would be undefined.
    if (table.size() == 0) return;
    std::vector<Key> keys(table);
    Schema& s = schema();
    for (size_t i = 0; i < keys.size(); ++i) {
        // Looks in two places because this table is not in the schema yet: findKey sees the keys
        // already known, the inner loop the earlier entries of the same table.
        bool again = findKey(keys[i].name) != nullptr;
        for (size_t j = 0; j < i; ++j) again = again || keys[j].name == keys[i].name;
        if (again) throw std::logic_error("build setting '" + keys[i].name + "' is declared twice");
    }
    // Finds the sorted place by first name. Equal first names cannot occur, as duplicates were
    // refused above.
    auto at = s.declared.begin();
    while (at != s.declared.end() && at->front().name < keys.front().name) ++at;
    s.declared.insert(at, std::move(keys));

    // The listing: each section's keys together ("ads." of the engine and of the game), the
    // sections in the order they first appear.
    std::vector<const Key*> every;
    // These pointers lead into the engine's table and the declared tables, not into the listing
    // being replaced, and neither changes again before this function ends.
    for (const Key& k : engineKeys()) every.push_back(&k);
    for (const auto& table : s.declared)
        for (const Key& k : table) every.push_back(&k);
    // A name without a dot is its own section, since substr with npos takes the whole text.
    auto section = [](const Key& k) { return std::string_view(k.name).substr(0, k.name.find('.')); };
    std::vector<Key> all;
    // The first key of a section not yet listed pulls in all keys of that section. With engine
    // sections ads, mail and analytics, a declared table holding an ads key and a store key gives
    // ads (engine's first, then the declared one), mail, analytics, store.
    for (const Key* first : every) {
        bool listed = false;
        for (const Key& k : all) listed = listed || section(k) == section(*first);
        if (listed) continue;
        for (const Key* k : every)
            if (section(*k) == section(*first)) all.push_back(*k);
    }
    s.all = std::move(all);
}

BuildConfig::BuildConfig() {
    // Every key gets an entry, so raw finds any key that was declared before this object was made.
    for (const auto& k : keys()) values_[k.name] = k.defaultValue;
}

std::optional<std::string> BuildConfig::loadText(const std::string& text, const std::string& origin, BuildConfig& out) {
    toml::table table;
    try {
        table = toml::parse(text, origin);
    } catch (const toml::parse_error& err) {
        return at(origin, err.source()) + std::string(err.description());
    }
    // Values gather here first, so an error halfway through leaves the caller's object untouched.
    // Keys the text doesn't mention keep what they had.
    std::map<std::string, Value, std::less<>> read;
    if (auto err = collect(table, "", origin, read)) return err;
    for (auto& [k, v] : read) out.values_[k] = std::move(v);
    return std::nullopt;
}

std::optional<std::string> BuildConfig::loadFile(const std::filesystem::path& file, BuildConfig& out) {
    const std::string name = file.string();
    // Opened once and checked on that descriptor, so what is checked is what is read. Without
    // O_NONBLOCK a FIFO with no writer would hold the open for ever.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return name + ": cannot be read: " + std::strerror(errno);
    // Closes the descriptor on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return name + ": cannot be read: " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return name + ": is a folder, not a configuration file";
    if (!S_ISREG(st.st_mode)) return name + ": is not a regular file (a device, a pipe or a socket)";
    // An early refusal that saves reading; a file of exactly 1048576 bytes still passes.
    if (st.st_size > kMaxConfigBytes) return name + ": is larger than 1 MiB; a configuration is a few lines";
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Read to the end, but never past the limit: some files (under /proc) claim to be empty.
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return name + ": cannot be read: " + std::strerror(errno);
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // Tested after each block, so the text can exceed the limit by at most one buffer, 16384
        // bytes, before the load is given up.
        if (text.size() > static_cast<size_t>(kMaxConfigBytes))
            return name + ": is larger than 1 MiB; a configuration is a few lines";
    }
    return loadText(text, name, out);
}

const Value& BuildConfig::raw(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) throw std::invalid_argument("unknown build setting '" + key + "'");
    return it->second;
}

// The getters convert nothing: asking for the wrong type, such as getDouble on "mail.port", throws
// std::bad_variant_access.
std::string BuildConfig::getString(const std::string& key) const { return std::get<std::string>(raw(key)); }
int64_t BuildConfig::getInt(const std::string& key) const { return std::get<int64_t>(raw(key)); }
double BuildConfig::getDouble(const std::string& key) const { return std::get<double>(raw(key)); }
bool BuildConfig::getBool(const std::string& key) const { return std::get<bool>(raw(key)); }

void BuildConfig::set(const std::string& key, Value value) {
    const Key* k = findKey(key);
    if (!k) throw std::invalid_argument("unknown build setting '" + key + "'");
    // Stricter than a file: a double key needs a double here, and int64_t{1} is refused.
    if (k->defaultValue.index() != value.index())
        throw std::invalid_argument("build setting '" + key + "' must be " + typeName(k->defaultValue));
    if (auto bad = checkValue(*k, value)) throw std::invalid_argument(*bad);
    values_[key] = std::move(value);
}

std::optional<std::string> BuildConfig::secret(const std::string& base) const {
    // Looked up first because getString throws on an unknown key; this way a base may declare just
    // one of the pair.
    if (const Key* k = findKey(base + "_env"); k) {
        const std::string var = getString(base + "_env");
        if (!var.empty())
            if (const char* v = std::getenv(var.c_str()); v && *v) return std::string(v);
    }
    if (const Key* k = findKey(base + "_file"); k) {
        const std::string path = getString(base + "_file");
        if (!path.empty()) {
            std::ifstream in(path, std::ios::binary);
            std::string line;
            if (in && std::getline(in, line)) {
                // Drops the carriage return of a Windows line ending, which would otherwise become
                // part of the secret. Spaces are kept.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty()) return line;
            }
        }
    }
    return std::nullopt;
}

std::string BuildConfig::describeKeys() {
    std::string out;
    // Prints the defaults, not the values of a loaded configuration.
    for (const auto& k : keys()) out += "  " + k.name + " = " + show(k, k.defaultValue) + "\n      " + k.help + "\n";
    return out;
}

const BuildConfig& BuildConfig::current() {
    // Filled on the first call, even when an engine runs, and never refreshed: a call during
    // start-up would miss the keys of tables declared later.
    static const BuildConfig builtIn;
    return Engine::exists() ? Engine::current().buildConfig() : builtIn;
}

}  // namespace fb
