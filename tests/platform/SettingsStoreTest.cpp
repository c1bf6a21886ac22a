/*
 * Checks a key-value store kept in an SQLite file: values, transactions, recovery from damaged
 * files and play that goes on when the disk refuses writes. The tests usually write through one
 * store, then reopen the path or read the rows with plain SQLite to see what really reached the
 * disk. A damaged, foreign or linked file is moved aside under a dated name and a fresh store
 * takes its place. A refused write stays in memory, and the next write that succeeds carries it to
 * the file. The notice sink and the installed clock are shared by the whole process, so their
 * owners take them out when they end.
 */
#include <cstdio>
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;
using fb::SettingsStore;

namespace {

fs::path makeTempDir(const std::string& tag) {
    // Process id, counter and random number keep folders of parallel runs and of one run apart.
    // The caller has to delete the folder.
    static std::atomic<int> counter{0};
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("fb-" + tag + "-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(counter++) + "-" + std::to_string(rd()));
    fs::create_directories(dir);
    return dir;
}

std::string readFile(const fs::path& p) {
    // Binary mode leaves the bytes as they are. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(size_t n, uint32_t seed) {
    // The same seed gives the same bytes, so a failing case can be repeated.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    // rfind from position 0 can match at the very start alone, which makes it a prefix test.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

// The lines a player is shown (a file moved aside, progress not saved).
struct Notices {
    std::vector<std::string> lines;
    Notices() {
        // The sink holds a pointer to this object, so it must stay where it is while installed.
        // The destructor takes the sink out before the lines are gone.
        SettingsStore::setNoticeSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~Notices() { SettingsStore::setNoticeSink(nullptr); }
    size_t count(std::string_view fragment) const {
        size_t n = 0;
        // Counts lines that contain the fragment, not how often it occurs within a line.
        for (const std::string& l : lines) n += l.find(fragment) != std::string::npos;
        return n;
    }
};

// Every row of the file as "type value", by key, read past the store.
std::map<std::string, std::string> rawRows(const std::string& path) {
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // typeof tells integer, real, text and blob apart, and quote writes the value as an SQL
    // literal, so the text Ann comes out as "text 'Ann'".
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, typeof(value), quote(value) FROM settings", -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // If preparing failed there is no statement, and the map stays empty.
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW)
        rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + " " +
            reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Gives a test its own folder and the path of a store file in it. The file is not created here, so
// a test can first put damaged or foreign content in its place.
class SettingsStoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir("settings");
        path_ = (dir_ / "settings.db").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    std::string path_;
};

}  // namespace

TEST_F(SettingsStoreFile, AwkwardKeysAndValuesRoundTripThroughReopen) {
    const std::vector<std::string> texts = {
        "",
        "plain",
        "it's",
        "say \"hi\"",
        "'); DROP TABLE settings; --",
        "back\\slash %s ?1 :name",
        "line\nbreak\ttab",
        "Größe ⚽ 日本語 🙂",
        std::string(20000, 'x'),
    };
    {
        SettingsStore store(path_);
        for (size_t i = 0; i < texts.size(); ++i) {
            // Each text serves as a key and as a value: key i holds text i + 1, and the last one
            // wraps round to the empty text. The empty key is therefore tested as well, with
            // "plain" as its value.
            store.setString(texts[i], texts[(i + 1) % texts.size()]);
            // The prefix keeps these apart from the text keys. The values run from -3 to 7997.
            store.setInt("int:" + texts[i], static_cast<int>(i) * 1000 - 3);
        }
        store.setInt("min", INT_MIN);
        store.setInt("max", INT_MAX);
    }
    SettingsStore store(path_);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].substr(0, 40));
        // The first store is closed by now, so these values come from the file.
        EXPECT_EQ(store.getString(texts[i], "missing"), texts[(i + 1) % texts.size()]);
        EXPECT_EQ(store.getInt("int:" + texts[i], 77), static_cast<int>(i) * 1000 - 3);
    }
    EXPECT_EQ(store.getInt("min"), INT_MIN);
    EXPECT_EQ(store.getInt("max"), INT_MAX);
}

TEST(SettingsStoreMemory, AbsentAndWrongTypeReadAsDefault) {
    // Needs no folder, as nothing is written to a file.
    SettingsStore store(SettingsStore::kInMemory);
    EXPECT_EQ(store.getInt("absent", 7), 7);
    EXPECT_EQ(store.getInt("absent"), 0);
    EXPECT_EQ(store.getString("absent", "dflt"), "dflt");
    EXPECT_EQ(store.getString("absent"), "");
    EXPECT_FALSE(store.hasKey("absent"));

    store.setString("text", "12");
    store.setInt("number", 5);
    EXPECT_EQ(store.getInt("text", -1), -1);  // no conversion of "12"
    EXPECT_EQ(store.getString("number", "d"), "d");
    EXPECT_TRUE(store.hasKey("text"));
    EXPECT_TRUE(store.hasKey("number"));

    // A later write of the other type replaces the value and its type.
    store.setInt("text", 3);
    EXPECT_EQ(store.getInt("text", -1), 3);
    // The old text "12" is gone and not hidden behind the number.
    EXPECT_EQ(store.getString("text", "d"), "d");
    store.setString("number", "");
    // A stored empty string is a value, so the default is not used.
    EXPECT_EQ(store.getString("number", "d"), "");
    EXPECT_EQ(store.getInt("number", -1), -1);
}

TEST_F(SettingsStoreFile, TypeChangeDeleteAndClearPersist) {
    {
        SettingsStore store(path_);
        store.setInt("a", 1);
        store.setString("b", "two");
        store.setInt("c", 3);
        store.setString("a", "one");  // type change
        store.deleteKey("c");
        // Deleting a key that does not exist is no error.
        store.deleteKey("never-there");
        EXPECT_FALSE(store.hasKey("c"));
        EXPECT_EQ(store.getInt("c", -1), -1);
    }
    {
        SettingsStore store(path_);
        EXPECT_EQ(store.getString("a"), "one");
        // The type change reached the file too: "a" holds text and no longer reads as a number.
        EXPECT_EQ(store.getInt("a", -1), -1);
        EXPECT_EQ(store.getString("b"), "two");
        EXPECT_FALSE(store.hasKey("c"));
        store.deleteAll();
        EXPECT_FALSE(store.hasKey("a"));
        EXPECT_FALSE(store.hasKey("b"));
    }
    {
        SettingsStore store(path_);
        EXPECT_FALSE(store.hasKey("a"));
        EXPECT_FALSE(store.hasKey("b"));
        // A store that was emptied still takes new keys.
        store.setInt("after", 9);
    }
    EXPECT_EQ(SettingsStore(path_).getInt("after"), 9);
}

TEST_F(SettingsStoreFile, TransactionCommitsAllKeysTogether) {
    {
        SettingsStore store(path_);
        store.setInt("old", 1);
        // The body runs at once, and its writes are committed together when it returns.
        store.transaction([&] {
            store.setInt("coins", 150);
            store.setString("team", "Reds");
            store.deleteKey("old");
            store.transaction([&] { store.setInt("level", 4); });  // joins the outer one
            // Reads inside see the new values...
            EXPECT_EQ(store.getInt("coins"), 150);
            EXPECT_EQ(store.getInt("level"), 4);
            EXPECT_FALSE(store.hasKey("old"));
            // ...but nothing is on disk before the body returns.
            SettingsStore other(path_);
            // A second connection sees committed rows alone, so it still finds the old state while
            // the body runs.
            EXPECT_FALSE(other.hasKey("coins"));
            EXPECT_FALSE(other.hasKey("team"));
            EXPECT_FALSE(other.hasKey("level"));
            EXPECT_EQ(other.getInt("old"), 1);
        });
        SettingsStore other(path_);
        // The first store is still open, so the commit itself made the rows visible, not a closing
        // step.
        EXPECT_EQ(other.getInt("coins"), 150);
    }
    SettingsStore store(path_);
    EXPECT_EQ(store.getInt("coins"), 150);
    EXPECT_EQ(store.getString("team"), "Reds");
    EXPECT_EQ(store.getInt("level"), 4);
    EXPECT_FALSE(store.hasKey("old"));
}

TEST_F(SettingsStoreFile, ThrowingTransactionLeavesNoKeyInMemoryOrOnDisk) {
    // Used on the live store and again after reopening, because memory and file must both go back.
    auto expectUntouched = [](const SettingsStore& s) {
        EXPECT_EQ(s.getInt("coins"), 10);
        EXPECT_EQ(s.getString("name"), "Ann");
        EXPECT_FALSE(s.hasKey("fresh"));
        EXPECT_FALSE(s.hasKey("inner"));
    };
    {
        SettingsStore store(path_);
        store.setInt("coins", 10);
        store.setString("name", "Ann");
        // The exception has to reach the caller after the undo.
        EXPECT_THROW(store.transaction([&] {
            store.setInt("coins", 99);
            store.setString("fresh", "x");
            store.deleteKey("name");
            store.transaction([&] { store.setInt("inner", 1); });
            // This drops the writes made so far in the body and the older keys as well. The undo
            // must restore the state from before the transaction, not just reverse the last step.
            store.deleteAll();
            store.setInt("coins", 5);
            throw std::runtime_error("purchase failed");
        }),
                     std::runtime_error);
        expectUntouched(store);
        // The store is usable afterwards: no transaction was left open.
        store.setInt("later", 2);
    }
    SettingsStore store(path_);
    // The write made after the failed transaction is kept while nothing of the body reached the
    // file.
    expectUntouched(store);
    EXPECT_EQ(store.getInt("later"), 2);
}

TEST_F(SettingsStoreFile, ThrowOutOfNestedBodyUndoesOnlyItsWrites) {
    {
        SettingsStore store(path_);
        store.setInt("keep", 1);
        store.transaction([&] {
            store.setInt("outer", 1);
            // Caught within the outer body, so the outer transaction carries on and commits.
            try {
                store.transaction([&] {
                    store.setInt("outer", 2);
                    store.deleteKey("keep");
                    store.setInt("inner", 1);
                    throw std::runtime_error("inner");
                });
            } catch (const std::runtime_error&) {
            }
            // The nested body had set this to 2. It goes back to 1, the value when that body
            // began, and not to absent, as it was before the outer one.
            EXPECT_EQ(store.getInt("outer"), 1);
            EXPECT_EQ(store.getInt("keep"), 1);
            EXPECT_FALSE(store.hasKey("inner"));
        });
    }
    SettingsStore store(path_);
    EXPECT_EQ(store.getInt("outer"), 1);
    EXPECT_EQ(store.getInt("keep"), 1);
    EXPECT_FALSE(store.hasKey("inner"));
}

TEST_F(SettingsStoreFile, CommittedWritesSurviveProcessKill) {
    constexpr int kWrites = 20;
    // Through this pipe the child reports each finished pair of writes to the parent.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child just writes to the pipe.
        close(fds[0]);
        char mark = 'w';
        try {
            SettingsStore store(path_);
            for (int i = 0; i < kWrites; ++i) {
                store.setString("name" + std::to_string(i), "value " + std::to_string(i));
                store.setInt("count", i + 1);
                // The byte is sent after both calls have returned, so a byte read by the parent
                // stands for a pair that must survive. _exit ends the child without running the
                // test program's own shutdown.
                if (write(fds[1], &mark, 1) != 1) _exit(2);
            }
            // Still open, so nothing is flushed or checkpointed by a clean close.
            for (;;) pause();
        } catch (...) {
            // A different byte lets the parent tell a failed store from a finished write.
            mark = 'E';
            [[maybe_unused]] auto n = write(fds[1], &mark, 1);
            _exit(1);
        }
    }
    // Without this the parent would hold a writing end itself, and reading would block for good if
    // the child died early.
    close(fds[1]);
    // Kills and collects the child on every way out, including an ASSERT that returns early. The
    // flag keeps the destructor from doing it a second time after an explicit call.
    struct Reaper {
        pid_t pid;
        int status = 0;
        bool reaped = false;
        void kill() {
            if (reaped) return;
            ::kill(pid, SIGKILL);
            // Waits until the child is really gone and collects its status, so its locks on the
            // file are released before the store is opened again.
            waitpid(pid, &status, 0);
            reaped = true;
        }
        ~Reaper() { kill(); }
    } reaper{child};

    for (int i = 0; i < kWrites; ++i) {
        char b = 0;
        ASSERT_EQ(read(fds[0], &b, 1), 1) << "child stopped after " << i << " writes";
        ASSERT_EQ(b, 'w') << "child failed to write";
    }
    // SIGKILL cannot be caught, so no destructor of the store runs in the child.
    reaper.kill();
    close(fds[0]);
    // Shows that the child was still running when killed and had not ended by itself.
    ASSERT_TRUE(WIFSIGNALED(reaper.status) && WTERMSIG(reaper.status) == SIGKILL);

    SettingsStore store(path_);
    // The counter holds i + 1, so after 20 rounds it must be exactly 20.
    EXPECT_EQ(store.getInt("count"), kWrites);
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(store.getString("name" + std::to_string(i)), "value " + std::to_string(i));
}

TEST_F(SettingsStoreFile, FolderBelowRegularFileThrowsClearError) {
    // A folder below a regular file cannot exist, even for root.
    writeFile(dir_ / "plain-file", "x");
    const std::string bad = (dir_ / "plain-file" / "settings.db").string();
    // Written out with try because the message is checked too: it has to name the path.
    try {
        SettingsStore store(bad);
        FAIL() << "opened a store below a regular file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
}

TEST_F(SettingsStoreFile, ReadOnlyFolderThrows) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only folders";
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(SettingsStore((locked / "settings.db").string()), std::runtime_error);
    // Deleting entries needs write permission on their folder, so it is given back before cleanup.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(SettingsStoreFile, EmptyFileIsTakenAsNewStore) {
    // SQLite takes a file of zero length as an empty database.
    writeFile(path_, "");
    Notices notices;
    {
        SettingsStore store(path_);
        EXPECT_FALSE(store.hasKey("anything"));
        store.setInt("a", 1);
    }
    EXPECT_EQ(SettingsStore(path_).getInt("a"), 1);
    EXPECT_TRUE(notices.lines.empty());  // not damage: nothing to tell the player
    EXPECT_TRUE(filesStartingWith(dir_, "settings.db.damaged").empty());
}

namespace {

// Adds a fixed clock to the folder, so that the date in the name of a moved file is known: 15
// March 2024, 10:11:12 becomes "20240315-101112".
class SettingsStoreDamage : public SettingsStoreFile {
protected:
    void SetUp() override {
        SettingsStoreFile::SetUp();
        clock_.set(fb::DateTime{2024, 3, 15, 10, 11, 12, 0});
        fb::Clock::install(&clock_);
    }
    void TearDown() override {
        // The clock is a member of this fixture, so the facade must let go of it before the
        // fixture is destroyed.
        fb::Clock::install(nullptr);
        SettingsStoreFile::TearDown();
    }

    // Bytes of a healthy store file with enough keys to span many pages.
    std::string realDatabase() {
        const fs::path p = dir_ / "source.db";
        {
            SettingsStore s(p.string());
            // 200 values of 300 bytes are about 60000 bytes, some 15 pages of 4096.
            for (int i = 0; i < 200; ++i) s.setString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
        }
        // Read after the store has closed, so that rows are in the main file and not still waiting
        // in the write-ahead log.
        std::string bytes = readFile(p);
        fs::remove(p);
        return bytes;
    }

    // Opens on the damaged file and checks the whole recovery.
    void expectRecovered(const std::string& original, const std::string& wal = {}) {
        const std::string aside = path_ + ".damaged-20240315-101112";
        Notices notices;
        {
            SettingsStore store(path_);
            // The healthy file had this key, so finding it would mean that the damaged content was
            // still in use.
            EXPECT_FALSE(store.hasKey("key1"));
            store.setInt("fresh", 42);
            EXPECT_EQ(store.getInt("fresh"), 42);
        }
        // An ASSERT, since the lines below read the first entry.
        ASSERT_EQ(notices.lines.size(), 1u);
        EXPECT_NE(notices.lines[0].find(aside), std::string::npos) << notices.lines[0];
        EXPECT_EQ(notices.lines[0].find('\n'), std::string::npos) << "one line: " << notices.lines[0];
        ASSERT_TRUE(fs::exists(aside));
        // Comparing inside EXPECT_TRUE keeps thousands of raw bytes out of the failure message.
        EXPECT_TRUE(readFile(aside) == original) << "moved file lost its bytes";
        if (!wal.empty()) {
            // The log keeps its suffix after the new name, so SQLite would still find it beside
            // its moved database.
            EXPECT_TRUE(readFile(aside + "-wal") == wal);
            // The new store may have a log of its own, but it must not hold the old bytes.
            EXPECT_FALSE(fs::exists(path_ + "-wal") && readFile(path_ + "-wal") == wal);
        }
        // The fresh file is a healthy store.
        SettingsStore again(path_);
        EXPECT_EQ(again.getInt("fresh"), 42);
        // Opening the fresh file again finds nothing to report.
        EXPECT_EQ(notices.lines.size(), 1u);
    }

    fb::FakeClock clock_;
};

}  // namespace

TEST_F(SettingsStoreDamage, DamagedFileIsMovedAsideAndFreshStoreWorks) {
    const std::string real = realDatabase();
    // Pages 3 and 4 get garbled and one case cuts the file in half, so there must be enough pages
    // for that.
    ASSERT_GT(real.size(), 8u * 4096u);
    std::string garbled = real;
    // Overwrites bytes 12288 to 20479. The header on the first page stays intact, so the file
    // still looks like an SQLite database and the damage has to be found deeper.
    for (size_t i = 3 * 4096; i < 5 * 4096; ++i) garbled[i] = static_cast<char>(i * 31);

    std::string foreign;
    {
        const fs::path p = dir_ / "foreign.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        // A sound database whose settings table has other columns, so that a matching table name
        // is not enough.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(name TEXT, score REAL); INSERT INTO settings VALUES('x', 1.5)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        foreign = readFile(p);
        fs::remove(p);
    }

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first two have no SQLite header. The next three begin like a real database but lack
    // pages or hold garbage in them, and the last one is undamaged but not a store.
    const std::vector<Case> cases = {
        {"random bytes", randomBytes(8192, 7)},
        {"text file", "volume=3\nname=Player One\n"},
        {"truncated database", real.substr(0, real.size() / 2 + 100)},
        {"first page only", real.substr(0, 4096)},
        {"garbled pages", garbled},
        {"another program's settings table", foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still, so a file moved aside by an earlier case would hold the expected
        // name.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        writeFile(path_, c.bytes);
        expectRecovered(c.bytes);
    }
}

TEST_F(SettingsStoreDamage, LeftoverLogIsMovedWithTheFile) {
    const std::string junk = randomBytes(5000, 11);
    const std::string wal = randomBytes(3000, 12);
    writeFile(path_, junk);
    // A log left beside a damaged file belongs to it, and must not be applied to the fresh one.
    writeFile(path_ + "-wal", wal);
    expectRecovered(junk, wal);
}

TEST_F(SettingsStoreDamage, SecondDamageInSameSecondGetsNumberedName) {
    const std::string first = randomBytes(4096, 1);
    const std::string second = randomBytes(4096, 2);
    Notices notices;
    // The clock does not move between the two openings, so both files ask for the same dated name.
    writeFile(path_, first);
    { SettingsStore s(path_); }
    writeFile(path_, second);
    { SettingsStore s(path_); }
    // The first file keeps the plain name and its bytes; the second gets "-2" in place of
    // overwriting it.
    EXPECT_EQ(readFile(path_ + ".damaged-20240315-101112"), first);
    EXPECT_EQ(readFile(path_ + ".damaged-20240315-101112-2"), second);
    EXPECT_EQ(notices.lines.size(), 2u);  // one line for each
}

// "key" + std::to_string(i) makes g++ 12 warn falsely (-Wrestrict); format instead.
std::string numbered(const char* prefix, int i) {
    char buf[32];
    // snprintf stops at the size of the buffer and ends the text with a zero, so a longer name
    // would be cut to 31 characters.
    std::snprintf(buf, sizeof buf, "%s%d", prefix, i);
    return buf;
}

TEST_F(SettingsStoreDamage, DamageFoundAfterOpenKeepsCurrentValues) {
    SettingsStore store(path_);
    for (int i = 0; i < 50; ++i) store.setString(numbered("key", i), numbered("v", i));
    // Another connection moves everything into the main file, so the next write must read it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // TRUNCATE also empties the log, so no good copy of a page is left in it.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // As long as the file, so that the whole of it is overwritten.
    const std::string junk = randomBytes(static_cast<size_t>(fs::file_size(path_)), 5);
    {
        // Opening for reading and writing keeps the file and changes it in place. A new file under
        // the same name would leave the open store with the old, healthy one.
        std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
        out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }

    Notices notices;
    // This write meets the damage. The store moves the file aside and fills a new one from the
    // values it holds in memory.
    store.setInt("after", 1);
    const std::string aside = path_ + ".damaged-20240315-101112";
    ASSERT_EQ(notices.lines.size(), 1u);
    EXPECT_EQ(notices.count(aside), 1u) << "the player is told where the file went";
    EXPECT_EQ(readFile(aside), junk);

    SettingsStore reopened(path_);
    EXPECT_EQ(reopened.getInt("after"), 1);
    // The 50 values were no longer readable on disk, so they can only have come from the store's
    // memory.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(reopened.getString(numbered("key", i)), numbered("v", i));
}

TEST_F(SettingsStoreDamage, DamagedFileInReadOnlyFolderThrows) {
    if (geteuid() == 0) GTEST_SKIP() << "root can rename in read-only folders";
    writeFile(path_, randomBytes(4096, 3));
    // Moving a file needs write permission on its folder, so the damaged file cannot be put aside
    // here.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    // The braces matter: with round brackets this would declare a variable named path_ and open
    // nothing.
    EXPECT_THROW(SettingsStore{path_}, std::runtime_error);
    // Without write permission the cleanup could not delete the file.
    fs::permissions(dir_, fs::perms::owner_all);
}

TEST(SettingsStoreMemory, AddIntStopsAtTheLimits) {
    struct Case {
        const char* name;
        std::optional<int> start;  // nullopt: key absent
        int delta;
        int expected;
    };
    // A sum past either end stops at that end and does not wrap: INT_MAX - 5 plus 20 gives
    // INT_MAX.
    const Case cases[] = {
        {"plain sum", 5, 3, 8},
        {"absent key starts at the default", std::nullopt, 20, 20},
        {"largest value stays", INT_MAX, 1, INT_MAX},
        {"near the top stops at it", INT_MAX - 5, 20, INT_MAX},
        {"smallest value stays", INT_MIN, -1, INT_MIN},
        {"negative delta", 10, -4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore store(SettingsStore::kInMemory);
        if (c.start) store.setInt("n", *c.start);
        // The new value is returned and stored, so both are checked.
        EXPECT_EQ(store.addInt("n", c.delta), c.expected);
        EXPECT_EQ(store.getInt("n"), c.expected);
    }
    SettingsStore store(SettingsStore::kInMemory);
    store.setString("n", "text");
    // The default of 7 plus 2 gives 9.
    EXPECT_EQ(store.addInt("n", 2, 7), 9);  // a string counts as the default
}

namespace {

// A store file whose table or triggers refuse what the store writes, made as another tool would.
void makeRefusingFile(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Version 2 counts as a newer format and gets moved aside, so the file is stamped 1 to be
    // opened in place.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

TEST_F(SettingsStoreFile, RefusedWriteKeepsMemoryNoticesOnceAndRetries) {
    struct Case {
        const char* name;
        const char* sql;
        const char* cause;  // part of the notice
        const char* undo;   // makes the file take writes again
    };
    // The first table wants a column the store gives no value for. The second lets 5 stand but
    // refuses the 6 that addInt makes of it. The third has triggers that stop updates and inserts
    // alike. Each undo leaves PlayerWins at 5, so a later 6 must come from the store.
    const Case cases[] = {
        {"extra NOT NULL column",
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL, extra NOT NULL) WITHOUT ROWID;"
         "INSERT INTO settings VALUES('PlayerWins', 5, 0)",
         "NOT NULL", "DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
                     "WITHOUT ROWID; INSERT INTO settings VALUES('PlayerWins', 5)"},
        {"CHECK constraint",
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL CHECK(value < 6)) WITHOUT ROWID;"
         "INSERT INTO settings VALUES('PlayerWins', 5)",
         "CHECK", "DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
                  "WITHOUT ROWID; INSERT INTO settings VALUES('PlayerWins', 5)"},
        {"aborting trigger",
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
         "INSERT INTO settings VALUES('PlayerWins', 5);"
         "CREATE TRIGGER no_saving BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'saving is switched off'); END;"
         "CREATE TRIGGER no_adding BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'saving is switched off'); END",
         "saving is switched off", "DROP TRIGGER no_saving; DROP TRIGGER no_adding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        makeRefusingFile(path_, c.sql);
        Notices notices;
        SettingsStore store(path_);
        EXPECT_EQ(store.getInt("PlayerWins"), 5);
        // The file refuses the 6, yet the call does not throw and the value counts in memory.
        EXPECT_NO_THROW(store.addInt("PlayerWins", 1));
        EXPECT_NO_THROW(store.transaction([&] {
            store.setInt("PlayerMoney", 20);
            // This 0 would pass the CHECK by itself, but it shares a transaction with a refused
            // write.
            store.setInt("MustReward", 0);
        }));
        EXPECT_NO_THROW(store.setString("name", "Ann"));
        EXPECT_EQ(store.getInt("PlayerWins"), 6);
        EXPECT_EQ(store.getInt("PlayerMoney"), 20);
        EXPECT_FALSE(store.saving());
        // Three refused calls in a row give a single line, with the cause in it.
        ASSERT_EQ(notices.lines.size(), 1u);
        EXPECT_NE(notices.lines[0].find("progress cannot be saved"), std::string::npos) << notices.lines[0];
        EXPECT_NE(notices.lines[0].find(c.cause), std::string::npos) << notices.lines[0];

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // Another connection repairs the file while the store stays open, so it has to notice by
        // trying again.
        ASSERT_EQ(sqlite3_exec(db, c.undo, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        // The next write brings every earlier one along.
        store.setInt("later", 1);
        EXPECT_TRUE(store.saving());
        SettingsStore reopened(path_);
        // The values written while the file refused them are all there.
        EXPECT_EQ(reopened.getInt("PlayerWins"), 6);
        EXPECT_EQ(reopened.getInt("PlayerMoney"), 20);
        EXPECT_EQ(reopened.getString("name"), "Ann");
        EXPECT_EQ(reopened.getInt("later"), 1);
    }
}

TEST_F(SettingsStoreFile, FullDiskIsNamedAndLaterWritesCatchUp) {
    const fs::path mount = dir_ / "small";
    const fb::test::SmallDisk disk(mount, 256);
    // Without the mounted disk there is nothing to fill, so the test is skipped.
    if (!disk.mounted()) GTEST_SKIP() << disk.kSkip;
    const std::string path = (mount / "settings.db").string();
    Notices notices;
    {
        SettingsStore store(path);
        // Written while there is room, so the file exists with a good value before the disk fills.
        store.setInt("PlayerWins", 5);
        disk.fill();
        // Stops at the first write that is not saved. Forty values are about 80000 bytes, and
        // running through all of them would fail the next check.
        for (int i = 0; i < 40 && store.saving(); ++i) store.setString(numbered("key", i), std::string(2000, 'v'));
        EXPECT_FALSE(store.saving());
        // Goes to memory alone and gives no second notice.
        store.addInt("PlayerWins", 1);
        EXPECT_EQ(store.getInt("PlayerWins"), 6);
        ASSERT_EQ(notices.lines.size(), 1u);
        EXPECT_NE(notices.lines[0].find("the disk is full"), std::string::npos) << notices.lines[0];

        disk.empty();
        // One write with room again also brings the earlier addition to the file.
        store.setInt("PlayerMoney", 20);
        EXPECT_TRUE(store.saving());
    }
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.getInt("PlayerWins"), 6);
    EXPECT_EQ(reopened.getInt("PlayerMoney"), 20);
}

TEST_F(SettingsStoreDamage, ForeignNewerAndShortFilesAreMovedAsideUntouched) {
    // Runs the SQL on a new file and returns its bytes, then deletes it so that the folder is left
    // as it was.
    auto sqliteFile = [&](const char* sql) {
        const fs::path p = dir_ / "made.db";
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        std::string bytes = readFile(p);
        fs::remove(p);
        return bytes;
    };
    std::string ours;
    {
        const fs::path p = dir_ / "ours.db";
        {
            SettingsStore s(p.string());
            s.setInt("PlayerWins", 5);
            // 100 values of 200 bytes fill several pages, so cutting off one page still leaves the
            // header and most of the rows.
            for (int i = 0; i < 100; ++i) s.setString(numbered("key", i), std::string(200, 'k'));
        }
        ours = readFile(p);
        fs::remove(p);
    }
    const std::string newer = [&] {
        const fs::path p = dir_ / "newer.db";
        writeFile(p, ours);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        // Changes the version number in the header and no row, so nothing but the version can
        // cause the refusal.
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        std::string bytes = readFile(p);
        fs::remove(p);
        return bytes;
    }();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // None of these looks broken at the start of the file. The short ones are smaller than the
    // page count in their own header says, which has to be noticed even for a single byte.
    const std::vector<Case> cases = {
        {"another program's database", sqliteFile("CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('a', 1)")},
        {"newer format", newer},
        {"one byte short", ours.substr(0, ours.size() - 1)},
        {"one page short", ours.substr(0, ours.size() - 4096)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        writeFile(path_, c.bytes);
        expectRecovered(c.bytes);
    }
}

TEST_F(SettingsStoreFile, AFullDiskAtTheStartPlaysOnFromTheFileAndSavesOnceThereIsRoom) {
    const fs::path mount = dir_ / "small";
    const fb::test::SmallDisk disk(mount, 256);
    if (!disk.mounted()) GTEST_SKIP() << disk.kSkip;
    const std::string path = (mount / "settings.db").string();
    // SQLite's shared-memory file needs 32 KiB: any less and it cannot be made.
    for (const int freeKib : {0, 12, 28}) {
        SCOPED_TRACE(std::to_string(freeKib) + " KiB free");
        for (const auto& e : fs::directory_iterator(mount)) fs::remove_all(e.path());
        {
            SettingsStore store(path);
            store.setInt("PlayerMoney", 500);
            store.setString("Name", "Ann");
        }
        // Above INT_MAX, so the store cannot return it as an int, yet the row has to stay in the
        // file.
        runSql(path, "INSERT INTO settings VALUES('Big', 5000000000)");
        // Filled after the store has closed, so the next opening meets the full disk from its
        // first step.
        disk.fill(freeKib);
        Notices notices;
        {
            // An optional lets the store be built inside the no-throw check and still be used
            // after it.
            std::optional<SettingsStore> store;
            ASSERT_NO_THROW(store.emplace(path));
            EXPECT_EQ(store->getInt("PlayerMoney"), 500);
            EXPECT_EQ(store->getString("Name"), "Ann");
            // Nothing has been written yet: opening alone already tells that saving is off.
            EXPECT_FALSE(store->saving());
            // Other lines may follow the first, so the count has no upper bound here; the line
            // about saving is counted exactly further down.
            ASSERT_GE(notices.lines.size(), 1u);
            EXPECT_NE(notices.lines[0].find("the disk is full"), std::string::npos) << notices.lines[0];
            EXPECT_FALSE(fs::exists(path + "-shm")) << "a file made on the full disk";
            store->addInt("PlayerMoney", -150);  // a purchase while the disk is full
            EXPECT_EQ(store->getInt("PlayerMoney"), 350);
            disk.empty();
            // This write finds room and takes the purchase along.
            store->setInt("PlayerWins", 1);
            EXPECT_TRUE(store->saving());
        }
        EXPECT_EQ(notices.count("progress cannot be saved"), 1u);
        EXPECT_FALSE(fs::exists(path + "-shm"));
        // Read with plain SQLite, since the store itself would report the Big row as absent.
        const auto rows = rawRows(path);
        EXPECT_EQ(rows.at("PlayerMoney"), "integer 350");
        EXPECT_EQ(rows.at("PlayerWins"), "integer 1");
        EXPECT_EQ(rows.at("Name"), "text 'Ann'");
        EXPECT_EQ(rows.at("Big"), "integer 5000000000");
    }
}

TEST_F(SettingsStoreFile, RowsTheStoreCannotReadOutliveARefusedWriteAndTheCatchUp) {
    // Written by another tool or a later version: read as absent, never the store's to drop.
    const char* foreign = "INSERT INTO settings VALUES('Big', 5000000000), ('Ratio', 1.5), ('Raw', x'00ff')";
    // Written the way rawRows gives them; quote prints blobs in capital hex digits, so x'00ff'
    // becomes X'00FF'.
    const std::map<std::string, std::string> foreignRows = {
        {"Big", "integer 5000000000"}, {"Ratio", "real 1.5"}, {"Raw", "blob X'00FF'"}};
    struct Case {
        const char* name;
        // What the game does while the triggers refuse it.
        std::function<void(SettingsStore&)> whileRefused;
        bool foreignKept;
        std::map<std::string, std::string> ours;  // the store's rows afterwards
    };
    // Catching up after single changes must touch their own keys alone and leave foreign rows in
    // place. After deleteAll the foreign rows have to go too, although the deletion was refused at
    // first.
    const Case cases[] = {
        {"writes and a deleted key",
         [](SettingsStore& s) {
             s.addInt("PlayerWins", 1);
             s.deleteKey("Gone");
             s.transaction([&] {
                 s.setInt("PlayerMoney", 20);
                 s.setString("Name", "Ann");
             });
         },
         true,
         {{"PlayerWins", "integer 6"}, {"PlayerMoney", "integer 20"}, {"Name", "text 'Ann'"}, {"later", "integer 1"}}},
        // Everything goes, as it would have with the disk working.
        {"everything deleted", [](SettingsStore& s) { s.deleteAll(); s.setInt("PlayerMoney", 20); }, false,
         {{"PlayerMoney", "integer 20"}, {"later", "integer 1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        makeRefusingFile(path_,
                         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
                         "INSERT INTO settings VALUES('PlayerWins', 5), ('Gone', 1);");
        // Added before the triggers exist, as they would refuse these rows as well.
        runSql(path_, foreign);
        runSql(path_,
               "CREATE TRIGGER no_adding BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'saving is off'); END;"
               "CREATE TRIGGER no_saving BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'saving is off'); END;"
               "CREATE TRIGGER no_deleting BEFORE DELETE ON settings BEGIN SELECT RAISE(ABORT, 'saving is off'); END");
        Notices notices;
        SettingsStore store(path_);
        // The row is in the file but cannot be read as an int, so it counts as absent.
        EXPECT_FALSE(store.hasKey("Big"));
        c.whileRefused(store);
        EXPECT_FALSE(store.saving());
        runSql(path_, "DROP TRIGGER no_adding; DROP TRIGGER no_saving; DROP TRIGGER no_deleting");
        // The first write after the triggers are gone sends the waiting changes too.
        store.setInt("later", 1);
        EXPECT_TRUE(store.saving());

        std::map<std::string, std::string> expected = c.ours;
        // Copied and extended here because the cases are const.
        if (c.foreignKept) expected.insert(foreignRows.begin(), foreignRows.end());
        // Comparing the whole map also proves that Gone was deleted and that no other row
        // appeared.
        EXPECT_EQ(rawRows(path_), expected);
    }
}

TEST_F(SettingsStoreDamage, AFailedIntegrityCheckIsOneLineForThePlayerAndItsFindingsGoToTheLog) {
    // Scrambled bytes inside the table's pages: SQLite lists each thing it finds wrong.
    std::string bytes = realDatabase();
    // Bytes 12488 to 15487 lie inside page 3, which begins at 12288. Its first 200 bytes stay as
    // they were, so the page still opens as one and its content is found wrong.
    for (size_t i = 0; i < 3000; ++i) bytes[3 * 4096 + 200 + i] = static_cast<char>(i * 31);
    writeFile(path_, bytes);
    Notices notices;
    // Collects the log while the store opens, apart from the lines for the player.
    fb::LogCapture log;
    {
        SettingsStore store(path_);
        EXPECT_FALSE(store.hasKey("key1"));
    }
    ASSERT_EQ(notices.lines.size(), 1u);
    EXPECT_EQ(notices.lines[0].find('\n'), std::string::npos) << notices.lines[0];
    EXPECT_NE(notices.lines[0].find("integrity check"), std::string::npos) << notices.lines[0];
    EXPECT_NE(notices.lines[0].find(".damaged-20240315-101112"), std::string::npos) << notices.lines[0];
    // The details must not vanish: the player gets one line, and the log has the separate
    // findings.
    EXPECT_GE(log.warnings(), 3u) << "the findings, a line each";
}

TEST_F(SettingsStoreDamage, ALinkAmongTheStoreFilesIsMovedAsideAndNothingIsMadeWhereItPoints) {
    // Lies outside the fixture's folder, so a file made through a link would show up here.
    const fs::path elsewhere = makeTempDir("elsewhere");
    struct Case {
        const char* name;
        const char* link;   // which of the store's files is a link
        bool targetExists;  // a store file elsewhere, or nothing (a dangling link)
    };
    // The main file, its log and its shared-memory file can each be the link. In the last two
    // cases the main file is real and healthy, and is still moved, as the files belong together.
    const Case cases[] = {
        {"dangling settings file", "settings.db", false},
        {"settings file of another folder", "settings.db", true},
        {"dangling log beside a real file", "settings.db-wal", false},
        {"shared-memory file beside a real file", "settings.db-shm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        for (const auto& e : fs::directory_iterator(elsewhere)) fs::remove_all(e.path());
        const fs::path target = elsewhere / "their.db";
        std::string theirBytes;
        if (c.targetExists) {
            { SettingsStore(target.string()).setInt("Theirs", 7); }
            // Kept to show later that the other store was not changed.
            theirBytes = readFile(target);
        }
        // Made a string first, because comparing two char pointers would compare addresses.
        const bool mainIsLink = std::string(c.link) == "settings.db";
        std::string ourBytes;
        if (!mainIsLink) {
            SettingsStore(path_).setInt("PlayerWins", 5);
            ourBytes = readFile(path_);
        }
        // In three of the cases the target does not exist, and writing through the link would
        // create it.
        fs::create_symlink(target, dir_ / c.link);

        Notices notices;
        {
            SettingsStore store(path_);
            // The store must start fresh and not read the other folder's values through the link.
            EXPECT_FALSE(store.hasKey("Theirs"));
            store.setInt("fresh", 1);
            EXPECT_TRUE(store.saving());
        }
        ASSERT_EQ(notices.lines.size(), 1u);
        // The line names the linked file and where it points.
        EXPECT_NE(notices.lines[0].find(std::string(c.link) + " is a link to " + target.string()), std::string::npos)
            << notices.lines[0];

        // Nothing made or changed where the link pointed.
        std::vector<std::string> there;
        for (const auto& e : fs::directory_iterator(elsewhere)) there.push_back(e.path().filename().string());
        // Comparing the whole listing also catches a log or shared-memory file made beside the
        // target.
        EXPECT_EQ(there, c.targetExists ? std::vector<std::string>{"their.db"} : std::vector<std::string>{});
        if (c.targetExists) {
            EXPECT_TRUE(readFile(target) == theirBytes);
        }
        // The link kept, moved aside with the set; the new file is the store's own.
        const std::string aside = path_ + ".damaged-20240315-101112";
        // Skipping the length of "settings.db" leaves the suffix: "-wal" for the log and nothing
        // for the main file. The moved entry must still be a link, so symlink_status is used and
        // not followed.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(aside + (c.link + std::strlen("settings.db")))));
        if (!mainIsLink) {
            EXPECT_TRUE(readFile(aside) == ourBytes) << "the real file moved aside lost its bytes";
        }
        // A regular file, so later writes stay in the store's own folder.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path_)));
        EXPECT_EQ(SettingsStore(path_).getInt("fresh"), 1);
    }
    // The fixture does not know this folder, so it is deleted here.
    fs::remove_all(elsewhere);
}
