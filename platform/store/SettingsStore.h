#pragma once
// Persistent settings: integers and strings by key, kept in one SQLite file.
// Reads come from memory; each write is committed before it returns. A damaged,
// foreign or newer file is moved aside (never deleted) and the game goes on with a
// fresh store, and so is a link in place of the file or of SQLite's files beside it
// (the game writes only files of its own, in its own folder). A write the disk refuses
// (full disk, a file that rejects it) never ends the game: memory keeps the new value,
// one notice says progress cannot be saved, and every later write tries again to bring
// the file up to date. A disk already full at the start is the same: the store starts
// from what the file holds. Rows it cannot read as an int or a string are left alone.
// One store is used from one thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fb {

/// How hard a commit pushes data to disk.
enum class SettingsSync {
    Normal,  ///< survives the process being killed at any moment (not a power cut); the default
    Full,    ///< also survives a power cut: one fsync per commit, much slower
};

class SettingsStore {
public:
    /// Path of a store that lives only in memory (tests, headless runs).
    static constexpr char kInMemory[] = ":memory:";

    /// Opens or creates the store at `path` (its folder must exist). Throws std::runtime_error when the
    /// file cannot be opened or written (e.g. an unwritable folder); a damaged file is moved aside instead,
    /// and on a full disk the store starts from the file's values with saving() false.
    explicit SettingsStore(std::string path, SettingsSync sync = SettingsSync::Normal);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The stored integer, or `def` when the key is absent or holds a string.
    int getInt(std::string_view key, int def = 0) const;
    /// The stored string, or `def` when the key is absent or holds an integer.
    std::string getString(std::string_view key, std::string_view def = "") const;
    bool hasKey(std::string_view key) const;
    /// Every key that holds a value the store can read, in byte order.
    std::vector<std::string> keys() const;

    /// Writes are on disk when these return (or, inside transaction(), when the outermost body returns).
    /// If the disk refuses, memory still takes the value, saving() turns false, one notice is sent, and
    /// the next write saves everything memory holds. They never throw for a refused write.
    void setInt(std::string_view key, int v);
    void setString(std::string_view key, std::string_view v);
    void deleteKey(std::string_view key);
    void deleteAll();

    /// Adds `delta` to the stored integer (absent or a string counts as `def`), stopping at INT_MAX or
    /// INT_MIN instead of wrapping; stores and returns the result. Use it for every counter and balance.
    int addInt(std::string_view key, int delta, int def = 0);

    /// Runs `body`; its writes are committed together when it returns, so a kill leaves all of them or
    /// none on disk. Use it whenever two or more keys must agree (a payment and its "due" flag, a price
    /// and the bought marker):
    ///     store.transaction([&] { store.addInt("PlayerMoney", 20); store.setInt("MustReward", 0); });
    /// If the body throws, none of its writes stay (in memory or on disk) and the exception goes on.
    /// A nested call joins the outer one: its writes commit with the outer body, and a throw out of it
    /// undoes only its own writes. A refused commit is handled as for a single write.
    void transaction(const std::function<void()>& body);

    /// False while the last attempt to save was refused (memory is ahead of the file).
    bool saving() const { return problem_.empty(); }
    /// Why saving fails, in words ("the disk is full"); empty while saving works.
    const std::string& saveProblem() const { return problem_; }

    /// Where the store sends the lines a player must see (a file moved aside, progress not saved).
    /// Unset, they go to the diagnostic log as warnings. Set it before opening a store.
    static void setNoticeSink(std::function<void(std::string_view)> sink);

    const std::string& path() const { return path_; }

    /// Values that hold for this run only and shadow the stored ones for every read (an online
    /// match's teams, say, which are the host's and not this player's own choices). Never written
    /// to the file; a write to a shadowed key goes to the file and stays hidden until the value
    /// for the run is cleared.
    void setRunInt(std::string_view key, int v);
    void clearRunValues();
    bool hasRunValues() const { return !runValues_.empty(); }

private:
    using Value = std::variant<int, std::string>;
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    struct Op {
        enum class Kind { Put, Erase, Clear } kind;
        std::string key;
        Value value;
    };
    struct Undo {
        std::string key;
        std::optional<Value> old;  // nullopt: the key did not exist
    };
    enum class OpenResult { Ok, Damaged };

    void openOrStartFresh();
    void startWithoutSpace(const std::string& cause);
    // setUp false: read only, making and writing nothing (no room on the disk).
    OpenResult openConnection(bool loadValues, std::string& damage, bool setUp = true);
    OpenResult loadAll(std::string& damage);
    bool reopenForRetry();
    void refused(const std::string& cause);
    std::string describe(int rc) const;
    bool noSpace(int rc) const;
    void closeConnection(bool damaged);
    std::string moveAside();
    int recoverDuringUse(const std::string& reason);
    void write(Op op);
    void persist(std::span<const Op> ops);
    void noteBehind(std::span<const Op> ops);
    void noteAllBehind();
    int saveBehind();
    int runOps(std::span<const Op> ops);
    int runOp(const Op& op);
    int exec(sqlite3_stmt* stmt);
    void applyToMap(const Op& op);
    void rollbackTo(size_t opMark, size_t undoMark);
    [[noreturn]] void failOpen(const std::string& what, int rc);
    int query(const char* sql, std::string* firstValue);
    int setSyncLevel();
    int prepare(const char* sql, sqlite3_stmt** stmt);
    int prepareStatements();
    OpenResult damaged(std::string& damage, std::string reason);

    std::string path_;
    SettingsSync sync_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    Map values_;
    Map runValues_;
    int depth_ = 0;
    std::vector<Op> pending_;  // writes of the open transaction, not yet on disk
    std::vector<Undo> undo_;   // how to put memory back if a body throws
    std::string problem_;      // why the file is behind memory; empty when it is up to date
    std::string failure_;      // cause of the last refused statement
    // What the file lacks while saving fails: a deleteAll, then these keys' values (or absence).
    bool behindClear_ = false;
    std::set<std::string, std::less<>> behindKeys_;
    bool exclusive_ = false;   // the write-ahead log's index kept in memory: the disk had no room for its file
    int fileFormat_ = 0;       // user_version found when the file was opened
};

}  // namespace fb
