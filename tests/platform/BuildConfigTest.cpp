/*
 * Checks four promises of the settings store: a TOML text overlays built-in values key by key, a
 * faulty text is rejected whole, secrets are found through a named variable or file, and a running
 * engine answers with its own settings. loadText reports failure through its result, which is true
 * only when there is a message, so each test looks at that before reading values. The last two
 * tests touch process-wide state: the environment, and the configuration that
 * BuildConfig::current() serves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/harness/Harness.h"
#include "platform/services/BuildConfig.h"

namespace fs = std::filesystem;
using fb::BuildConfig;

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
    // The text names no ads.vendor table, so the value must equal a fresh object's; comparing this
    // way survives a change of the built-in id.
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
        {"\n\n[mail\nserver = 1\n", "", 3},  // not TOML at all
    };
    for (const auto& c : cases) {
        BuildConfig cfg;
        // Reveals a partial load: the first case has a valid server = "x" before its unknown key,
        // and x must not replace this value.
        cfg.set("mail.server", std::string("kept"));
        const auto err = BuildConfig::loadText(c.text, "bad.toml", cfg);
        ASSERT_TRUE(err) << c.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(err->rfind("bad.toml:" + std::to_string(c.line) + ": ", 0), 0u) << *err;
        // An empty expected text is found in any message, so the syntax error is checked by its
        // line alone.
        EXPECT_NE(err->find(c.expected), std::string::npos) << *err;
        EXPECT_EQ(cfg.getString("mail.server"), "kept") << "a bad file must change nothing";
    }
}

TEST(BuildConfig, SecretsComeFromTheNamedVariableOrFileAndAreNeverShown) {
    const fs::path dir = fs::temp_directory_path() / ("fb-secret-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream(dir / "pw") << "from-the-file\r\nsecond line\n";
    }
    BuildConfig c;
    c.set("mail.password_env", std::string("FB_TEST_MAIL_PW"));
    ::unsetenv("FB_TEST_MAIL_PW");
    EXPECT_FALSE(c.secret("mail.password"));
    c.set("mail.password_file", (dir / "pw").string());
    // Only the first line counts, without its carriage return, so a file with Windows line ends
    // works too.
    EXPECT_EQ(c.secret("mail.password"), "from-the-file");
    ::setenv("FB_TEST_MAIL_PW", "from-the-variable", 1);
    // With both sources present the variable wins over the file.
    EXPECT_EQ(c.secret("mail.password"), "from-the-variable");
    ::unsetenv("FB_TEST_MAIL_PW");
    fs::remove_all(dir);

    // The built-in SDK key is a setting like any other, but listings never print it.
    const std::string key = c.getString("ads.mediation.sdk_key");
    EXPECT_EQ(key.size(), 86u);
    const std::string listing = BuildConfig::describeKeys();
    EXPECT_EQ(listing.find(key), std::string::npos);
    EXPECT_NE(listing.find("ads.mediation.sdk_key = (secret, set)"), std::string::npos);
    for (const auto& k : BuildConfig::keys())
        EXPECT_NE(k.name, "mail.password") << "a password has no built-in value";
}

TEST(BuildConfig, TheRunningEngineServesItsOwnConfiguration) {
    EXPECT_EQ(BuildConfig::current().getString("store.name"), "GooglePlay");
    fb::HarnessOptions o;
    o.buildConfig.set("store.name", std::string("Samsung"));
    fb::Harness h(std::move(o));
    EXPECT_EQ(BuildConfig::current().getString("store.name"), "Samsung");
    // An unknown key throws instead of giving a default, so a misspelt name in code can't pass
    // unnoticed.
    EXPECT_THROW(h.engine().buildConfig().getString("no.such.key"), std::invalid_argument);
}
