/*
 * Checks how build settings travel from built-in defaults through TOML text, files and direct sets
 * to the typed getters. Loading reports trouble as an optional message, empty on success, while
 * set and the getters throw. The key table is static and shared by the whole process, whereas
 * values belong to each BuildConfig object, so the tests make fresh objects freely but a declared
 * key stays for every test. The last test follows a configuration into a running engine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/harness/Harness.h"
#include "platform/services/BuildConfig.h"

namespace fs = std::filesystem;
using fb::BuildConfig;

namespace {

// A table declared as a game folder declares its own: the parser, the listing and the checks
// serve it as they serve the engine's keys.
std::optional<std::string> evenOnly(const BuildConfig::Value& v) {
    // Returning nullopt accepts the value; a string is the refusal, which the loader puts after
    // its "file:line: " prefix. std::get throws on any other alternative, so the value must
    // already be known to be an int64_t.
    if (std::get<int64_t>(v) % 2 == 0) return std::nullopt;
    return std::string("'zz_declared.even' must be even");
}
// Constructing this object registers the keys, and at namespace scope that happens before the
// tests run. The fourth field marks a key as secret: its value is masked in listings.
const BuildConfig::Declare kDeclared({
    {"zz_declared.even", int64_t{4}, "an even number", false, evenOnly},
    {"zz_declared.token", std::string("built-in-token"), "a token", true},
});

}  // namespace

TEST(BuildConfig, FileOverridesOnlyTheKeysItNames) {
    BuildConfig c;
    const auto err = BuildConfig::loadText(
        "[store]\nname = \"Huawei\"\n\n[mail]\nserver = \"smtp.example.org\"\nport = 2587\n"
        "[ads.banner]\nfill = \"rate\"\nfill_rate = 0.25\n",
        "game.toml", c);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(c.getString("store.name"), "Huawei");
    EXPECT_EQ(c.getString("mail.server"), "smtp.example.org");
    EXPECT_EQ(c.getInt("mail.port"), 2587);
    EXPECT_EQ(c.getString("ads.banner.fill"), "rate");
    EXPECT_DOUBLE_EQ(c.getDouble("ads.banner.fill_rate"), 0.25);
    // A key the text leaves out must equal that of an untouched object, so this holds even if the
    // default changes.
    EXPECT_EQ(c.getString("ads.vendor.game_id"), BuildConfig().getString("ads.vendor.game_id"));
}

TEST(BuildConfig, BadFilesNameTheLineAndChangeNothing) {
    struct Case {
        const char* text;
        const char* expected;  // part of the message, after "bad.toml:LINE: "
        int line;
    };
    const Case cases[] = {
        {"[mail]\nserver = \"x\"\nsevrer = \"y\"\n", "unknown key 'mail.sevrer'", 3},  // typo
        {"[mail]\nport = \"587\"\n", "'mail.port' must be a whole number", 2},        // wrong type
        {"[mail]\nport = 70000\n", "between 1 and 65535", 2},
        {"[store]\nname = \"Nokia\"\n", "must be one of", 2},
        {"[ads.vendor]\nfill = \"sometimes\"\n", "must be \"always\", \"never\" or \"rate\"", 2},
        {"[ads.vendor]\nfill_rate = 1.5\n", "between 0 and 1", 2},
        {"[ads.vendor]\nload_failures = -1\n", "must not be negative", 2},
        // 2^32 + 1 would wrap to a one-second limit; none is no limit at all.
        {"[mail]\ntimeout_seconds = 4294967297\n", "'mail.timeout_seconds' must be between 1 and 600", 2},
        {"[mail]\ntimeout_seconds = 0\n", "'mail.timeout_seconds' must be between 1 and 600", 2},
        {"[mail]\nserver = \"x\"\n\n[mial]\n", "unknown section 'mial'", 4},  // a misspelt section, empty
        {"[mail.smtp]\nport = 25\n", "unknown section 'mail.smtp'", 1},
        {"\n\n[mail\nserver = 1\n", "", 3},  // not TOML at all
    };
    for (const auto& c : cases) {
        BuildConfig cfg;
        // Two of the cases hold a valid server = "x" before the faulty line. Finding "kept"
        // afterwards shows that nothing is applied until the whole text has passed.
        cfg.set("mail.server", std::string("kept"));
        const auto err = BuildConfig::loadText(c.text, "bad.toml", cfg);
        ASSERT_TRUE(err) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(err->rfind("bad.toml:" + std::to_string(c.line) + ": ", 0), 0u) << *err;
        // An empty expected text is found in any message, so the syntax error case checks only
        // file and line.
        EXPECT_NE(err->find(c.expected), std::string::npos) << *err;
        EXPECT_EQ(cfg.getString("mail.server"), "kept") << "a bad file must change nothing";
    }
}

TEST(BuildConfig, OnlyARegularFileOfSaneSizeIsRead) {
    const fs::path dir = fs::temp_directory_path() / ("fb-config-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; mkfifo and create_symlink
    // fail on a name that exists.
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything loads it.
    std::ofstream(dir / "game.toml") << "[store]\nname = \"Amazon\"\n";
    fs::create_symlink(dir / "game.toml", dir / "link.toml");
    std::ofstream(dir / "sparse.toml").close();
    fs::resize_file(dir / "sparse.toml", 8 << 20);  // all holes: costs no disk, but 8 MiB to read
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.toml");
    struct Case {
        fs::path file;
        const char* expected;  // part of the message after "FILE: "; empty: it loads
    };
    // In this order: without the checks the pipe blocks for ever and /dev/zero eats the memory.
    const Case cases[] = {
        {dir / "link.toml", ""},  // the user names the file; a link to one is fine
        {dir / "folder", "is a folder"},
        {"/proc/self/mem", "cannot be read"},
        {dir / "sparse.toml", "larger than 1 MiB"},
        {dir / "fifo", "not a regular file"},  // no writer
        {dir / "zero.toml", "not a regular file"},
        {dir / "missing.toml", "cannot be read"},
    };
    // On Linux /proc/self/mem is reported as a regular file of size 0, so neither its type nor its
    // size rules it out; the read itself has to fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        BuildConfig cfg;
        const auto err = BuildConfig::loadFile(c.file, cfg);
        if (!*c.expected) {
            EXPECT_FALSE(err) << *err;
            EXPECT_EQ(cfg.getString("store.name"), "Amazon");
            continue;
        }
        ASSERT_TRUE(err);
        EXPECT_EQ(err->rfind(c.file.string() + ": ", 0), 0u) << *err;
        EXPECT_NE(err->find(c.expected), std::string::npos) << *err;
        // Still the built-in name, so a refused file left the object as it was.
        EXPECT_EQ(cfg.getString("store.name"), "GooglePlay");
    }
    fs::remove_all(dir);
}

TEST(BuildConfig, SecretsComeFromTheNamedVariableOrFileAndAreNeverShown) {
    const fs::path dir = fs::temp_directory_path() / ("fb-secret-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The Windows line ending and second line show that only the first line counts, without
        // its "\r".
        std::ofstream(dir / "pw") << "from-the-file\r\nsecond line\n";
    }
    BuildConfig c;
    // The setting holds the name of a variable, not the password; secret("mail.password") looks it
    // up through the _env and _file keys.
    c.set("mail.password_env", std::string("FB_TEST_MAIL_PW"));
    ::unsetenv("FB_TEST_MAIL_PW");
    // With the variable unset and no file named, the result is an empty optional.
    EXPECT_FALSE(c.secret("mail.password"));
    c.set("mail.password_file", (dir / "pw").string());
    EXPECT_EQ(c.secret("mail.password"), "from-the-file");
    ::setenv("FB_TEST_MAIL_PW", "from-the-variable", 1);
    // Both sources are available here, and the variable wins over the file.
    EXPECT_EQ(c.secret("mail.password"), "from-the-variable");
    ::unsetenv("FB_TEST_MAIL_PW");
    fs::remove_all(dir);

    // The built-in SDK key is a setting like any other, but listings never print it.
    const std::string key = c.getString("ads.mediation.sdk_key");
    // The size also keeps the next check meaningful: a search for an empty key would match at
    // position 0.
    EXPECT_EQ(key.size(), 86u);
    const std::string listing = BuildConfig::describeKeys();
    EXPECT_EQ(listing.find(key), std::string::npos);
    EXPECT_NE(listing.find("ads.mediation.sdk_key = (secret, set)"), std::string::npos);
    for (const auto& k : BuildConfig::keys())
        EXPECT_NE(k.name, "mail.password") << "a password has no built-in value";
}

TEST(BuildConfig, DeclaredKeysAreReadCheckedAndListedLikeTheEnginesOwn) {
    BuildConfig c;
    EXPECT_EQ(c.getInt("zz_declared.even"), 4);
    ASSERT_FALSE(BuildConfig::loadText("[zz_declared]\neven = 8\n", "d.toml", c));
    EXPECT_EQ(c.getInt("zz_declared.even"), 8);
    const auto err = BuildConfig::loadText("[zz_declared]\n\neven = 7\n", "d.toml", c);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "d.toml:3: 'zz_declared.even' must be even");
    EXPECT_THROW(c.set("zz_declared.even", int64_t{3}), std::invalid_argument);
    // Both the refused load of 7 and the refused set of 3 leave the earlier 8 in place.
    EXPECT_EQ(c.getInt("zz_declared.even"), 8);

    // describeKeys is static and knows nothing of c, so it shows the built-in 4 and not the loaded
    // 8.
    const std::string listing = BuildConfig::describeKeys();
    EXPECT_NE(listing.find("zz_declared.even = 4"), std::string::npos);
    EXPECT_NE(listing.find("zz_declared.token = (secret, set)"), std::string::npos);
    EXPECT_EQ(listing.find("built-in-token"), std::string::npos);

    // A name taken already, by the engine or a table, is refused and adds nothing.
    const size_t known = BuildConfig::keys().size();
    // The fresh name stands before the taken one, so a table that added entries as it went would
    // leave it behind; the count below would show that.
    for (const char* taken : {"mail.port", "zz_declared.even"})
        EXPECT_THROW(BuildConfig::Declare({{"zz_other.fresh", true, ""}, {taken, true, ""}}), std::logic_error) << taken;
    // Names must also be unique within one table.
    EXPECT_THROW(BuildConfig::Declare({{"zz_other.twice", true, ""}, {"zz_other.twice", true, ""}}), std::logic_error);
    EXPECT_EQ(BuildConfig::keys().size(), known);
}

TEST(BuildConfig, TheRunningEngineServesItsOwnConfiguration) {
    EXPECT_EQ(BuildConfig::current().getString("store.name"), "GooglePlay");
    fb::HarnessOptions o;
    // Has to be set before the options are moved into the harness, whose engine then supplies
    // current().
    o.buildConfig.set("store.name", std::string("Samsung"));
    fb::Harness h(std::move(o));
    EXPECT_EQ(BuildConfig::current().getString("store.name"), "Samsung");
    EXPECT_THROW(h.engine().buildConfig().getString("no.such.key"), std::invalid_argument);
}
