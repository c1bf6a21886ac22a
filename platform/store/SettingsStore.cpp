#include "platform/store/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/services/Clock.h"
#include "platform/services/Log.h"

namespace fb {
namespace fs = std::filesystem;
namespace {

bool isDamage(int rc) {
    // Extended result codes keep the primary code in the low byte: 779, a corrupt index, reduces
    // to 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The format this build writes, kept in the file's user_version.
constexpr int kFormat = 1;

std::function<void(std::string_view)>& noticeSink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

// A notice is one line; a cause that came with line breaks (a trigger's message) is joined up.
void notice(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    if (noticeSink())
        noticeSink()(line);
    else
        Log::warning(line);
}

// A write the disk had no room for. The store then starts from what the file holds and plays on
// from memory instead of refusing to start.
struct OutOfSpace : std::runtime_error {
    OutOfSpace(const std::string& what, std::string why) : std::runtime_error(what), cause(std::move(why)) {}
    std::string cause;  // "the disk is full"
};

// A file whose length disagrees with its own header lost its end (SQLite would read the
// missing bytes as zeros and pass its checks). Empty when the length is consistent.
std::string lengthProblem(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // SQLite's header is 100 bytes. A missing or shorter file is not judged here but left to the
    // open that follows.
    if (ec || size < 100) return {};
    std::ifstream in(path, std::ios::binary);
    unsigned char h[100];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {};
    // Comparing 16 bytes includes the terminating zero, which is part of SQLite's signature.
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return {};  // SQLite itself refuses these
    // The size is stored big-endian in two bytes, so 0x10 0x00 is 4096. 65536 does not fit and is
    // stored as 1.
    const uint32_t pageSize = h[16] == 0 && h[17] == 1 ? 65536u : (uint32_t(h[16]) << 8) | h[17];
    // Valid sizes are powers of two from 512 up. This also keeps a zero out of the division below.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return {};
    if (size % pageSize != 0) return "the file is cut short";
    auto be32 = [&](int at) { return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) | h[at + 3]; };
    // The page count in the header is trusted only when written by a current SQLite, and only
    // without a log, which may hold pages the main file has not received yet.
    const auto walSize = fs::file_size(path + "-wal", ec);
    const bool log = !ec && walSize > 0;
    // Catches a cut that falls on a page boundary: with 4096-byte pages, a header count of 10
    // needs 40960 bytes, so a file of 36864 passes the remainder test but fails here. The two
    // header fields are equal when the page count is up to date.
    if (!log && be32(24) == be32(92) && uint64_t(be32(28)) * pageSize > size) return "the file is cut short";
    return {};
}

// SQLite files that belong to a database besides the main file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

bool pathTaken(const std::string& p) {
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling symbolic link still counts as
    // taken.
    return fs::exists(fs::symlink_status(p, ec));
}

// The game writes only files of its own in its own folder: through a link, SQLite would create or
// change files elsewhere. Names the first link among the store's files; empty when there is none.
std::string linkProblem(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string p = path + suffix;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) continue;
        const fs::path target = fs::read_symlink(p, ec);
        return fs::path(p).filename().string() + " is a link to " + target.string() +
               ", and the game keeps its files in its own folder";
    }
    return {};
}

// Static: the text outlives the step that uses it. A std::string's data() is never null, which
// matters because a null pointer would bind SQL NULL instead of "".
int bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

SettingsStore::SettingsStore(std::string path, SettingsSync sync) : path_(std::move(path)), sync_(sync) {
    if (path_.empty()) throw std::runtime_error("the settings file path is empty");
    try {
        openOrStartFresh();
    } catch (const OutOfSpace& e) {
        startWithoutSpace(e.cause);
    }
}

void SettingsStore::openOrStartFresh() {
    std::string damage;
    if (path_ != kInMemory) damage = linkProblem(path_);
    if (damage.empty() && path_ != kInMemory) damage = lengthProblem(path_);
    if (damage.empty() && openConnection(true, damage) == OpenResult::Ok) return;

    const std::string aside = moveAside();
    const std::string movedAside = "settings file " + path_ + " cannot be used (" + damage + "); moved it to " +
                                   aside + " and started with fresh settings";
    std::string again;
    OpenResult fresh = OpenResult::Ok;
    try {
        fresh = openConnection(true, again);
    } catch (const OutOfSpace&) {
        notice(movedAside);
        throw;
    }
    if (fresh == OpenResult::Damaged)
        throw std::runtime_error("cannot create a fresh settings file " + path_ + ": " + again);
    notice(movedAside);
}

void SettingsStore::startWithoutSpace(const std::string& cause) {
    closeConnection(false);
    // SQLite's shared-memory file needs room to grow; held in this process's memory instead, the
    // file is read (and later written) with no other file made beside it.
    exclusive_ = true;
    values_.clear();
    if (pathTaken(path_)) {
        std::string damage;
        if (openConnection(true, damage, false) == OpenResult::Damaged) {
            const std::string aside = moveAside();
            notice("settings file " + path_ + " cannot be used (" + damage + "); moved it to " + aside +
                   " and started with fresh settings");
        } else {
            // The failed attempt left SQLite's shared-memory file behind. No one can be using it
            // while this connection holds the database alone, which is when SQLite removes it too.
            std::error_code ec;
            if (fs::is_regular_file(fs::symlink_status(path_ + "-shm", ec))) fs::remove(path_ + "-shm", ec);
        }
        closeConnection(false);
    }
    refused(cause);
}

void SettingsStore::setNoticeSink(std::function<void(std::string_view)> sink) { noticeSink() = std::move(sink); }

SettingsStore::~SettingsStore() { closeConnection(false); }

int SettingsStore::getInt(std::string_view key, int def) const {
    if (const auto run = runValues_.find(key); run != runValues_.end()) return std::get<int>(run->second);
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v != nullptr ? *v : def;
}

std::string SettingsStore::getString(std::string_view key, std::string_view def) const {
    if (runValues_.find(key) != runValues_.end()) return std::string(def);  // shadowed by a number
    const auto it = values_.find(key);
    if (it != values_.end())
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(def);
}

bool SettingsStore::hasKey(std::string_view key) const {
    return runValues_.find(key) != runValues_.end() || values_.find(key) != values_.end();
}

void SettingsStore::setRunInt(std::string_view key, int v) { runValues_[std::string(key)] = v; }

void SettingsStore::clearRunValues() { runValues_.clear(); }

std::vector<std::string> SettingsStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

void SettingsStore::setInt(std::string_view key, int v) { write(Op{Op::Kind::Put, std::string(key), v}); }

void SettingsStore::setString(std::string_view key, std::string_view v) {
    write(Op{Op::Kind::Put, std::string(key), std::string(v)});
}

// The 0 merely fills the value field; an erase does not read it.
void SettingsStore::deleteKey(std::string_view key) { write(Op{Op::Kind::Erase, std::string(key), 0}); }

void SettingsStore::deleteAll() { write(Op{Op::Kind::Clear, {}, 0}); }

int SettingsStore::addInt(std::string_view key, int delta, int def) {
    // The sum is made in a wider type and clamped, so adding 5 to INT_MAX stays at INT_MAX. A
    // missing key starts from def: with def 10 and delta 5 it becomes 15.
    const long long sum = static_cast<long long>(getInt(key, def)) + delta;
    const int v = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
    setInt(key, v);
    return v;
}

// Transactions can nest. The marks remember how much was queued on entry, so a throwing body
// undoes just its own part: if 2 operations were queued and the inner body added 3, the list
// returns to 2. An outer body that catches the exception can carry on with its own changes.
void SettingsStore::transaction(const std::function<void()>& body) {
    const size_t opMark = pending_.size();
    const size_t undoMark = undo_.size();
    ++depth_;
    try {
        body();
    } catch (...) {
        --depth_;
        rollbackTo(opMark, undoMark);
        throw;
    }
    // An inner transaction leaves its operations and undo records in place, since the outer one
    // may still fail.
    if (--depth_ > 0) return;
    // The batch is saved in one go. A failed save is noted by persist and does not undo the
    // changes in memory.
    if (!pending_.empty()) persist(pending_);
    pending_.clear();
    undo_.clear();
}

void SettingsStore::write(Op op) {
    if (depth_ > 0) {
        // Kept in memory until the outermost body returns.
        applyToMap(op);
        pending_.push_back(std::move(op));
        return;
    }
    // The map must change first, because persist may ignore the given operation and save the whole
    // map instead.
    applyToMap(op);
    persist(std::span<const Op>(&op, 1));
}

void SettingsStore::applyToMap(const Op& op) {
    const bool recording = depth_ > 0;
    switch (op.kind) {
    case Op::Kind::Put: {
        auto it = values_.find(op.key);
        if (it == values_.end()) {
            // An empty old value records that the key did not exist, so a rollback erases it.
            if (recording) undo_.push_back({op.key, std::nullopt});
            values_.emplace(op.key, op.value);
        } else {
            if (recording) undo_.push_back({op.key, it->second});
            it->second = op.value;
        }
        break;
    }
    case Op::Kind::Erase: {
        auto it = values_.find(op.key);
        // Nothing changes in memory, so nothing needs undoing; the caller still queues or saves
        // the erase.
        if (it == values_.end()) break;
        if (recording) undo_.push_back({op.key, std::move(it->second)});
        values_.erase(it);
        break;
    }
    case Op::Kind::Clear:
        // The values can be moved into the undo list because the map is cleared straight after.
        if (recording)
            for (auto& [key, value] : values_) undo_.push_back({key, std::move(value)});
        values_.clear();
        break;
    }
}

void SettingsStore::rollbackTo(size_t opMark, size_t undoMark) {
    // Undoing runs from newest to oldest. If a key went from 1 to 2 to 3, the records hold 1 and
    // 2; restoring 2 and then 1 ends at the value from before the transaction.
    while (undo_.size() > undoMark) {
        Undo& u = undo_.back();
        if (u.old)
            values_.insert_or_assign(std::move(u.key), std::move(*u.old));
        else
            values_.erase(u.key);
        undo_.pop_back();
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(opMark), pending_.end());
}

// Memory already holds `ops`; this brings the file level with it.
void SettingsStore::persist(std::span<const Op> ops) {
    // After a refusal the file also lacks earlier writes: they go with these.
    const bool behind = !problem_.empty();
    if (behind) noteBehind(ops);
    int rc = behind ? saveBehind() : runOps(ops);
    if (isDamage(rc) && path_ != kInMemory) {
        try {
            rc = recoverDuringUse(sqlite3_errstr(rc));
        } catch (const std::exception& e) {
            noteAllBehind();
            refused(e.what());
            return;
        }
        if (rc != SQLITE_OK) noteAllBehind();  // the fresh file holds nothing yet
    }
    if (rc != SQLITE_OK) {
        if (!behind) noteBehind(ops);
        refused(failure_);
        return;
    }
    if (behind) notice("settings are saved again to " + path_);
    problem_.clear();
    behindClear_ = false;
    behindKeys_.clear();
}

void SettingsStore::noteBehind(std::span<const Op> ops) {
    for (const Op& op : ops) {
        if (op.kind == Op::Kind::Clear) {
            behindClear_ = true;
            behindKeys_.clear();
        } else {
            behindKeys_.insert(op.key);
        }
    }
}

void SettingsStore::noteAllBehind() {
    behindClear_ = true;
    behindKeys_.clear();
    for (const auto& entry : values_) behindKeys_.insert(entry.first);
}

// Only what changed since the last save: rows memory never loaded (another type, a number past
// 32 bits) stay in the file as they are.
int SettingsStore::saveBehind() {
    if (db_ == nullptr && !reopenForRetry()) return SQLITE_CANTOPEN;
    std::vector<Op> ops;
    ops.reserve(behindKeys_.size() + 1);
    if (behindClear_) ops.push_back(Op{Op::Kind::Clear, {}, 0});
    for (const std::string& key : behindKeys_) {
        const auto it = values_.find(key);
        if (it != values_.end())
            ops.push_back(Op{Op::Kind::Put, key, it->second});
        else
            ops.push_back(Op{Op::Kind::Erase, key, 0});
    }
    return ops.empty() ? SQLITE_OK : runOps(ops);
}

bool SettingsStore::reopenForRetry() {
    try {
        std::string damage;
        // Values are not loaded, because the map holds changes the file has missed.
        if (openConnection(false, damage) == OpenResult::Ok) return true;
        failure_ = damage;
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
    closeConnection(false);
    return false;
}

void SettingsStore::refused(const std::string& cause) {
    const bool first = problem_.empty();
    // A non-empty problem_ is what marks the store as failing, so an empty cause needs a
    // substitute text.
    problem_ = cause.empty() ? "the file refused the write" : cause;
    // The notice appears for the first refusal of a series, not for each change that follows.
    if (first)
        notice("progress cannot be saved (" + problem_ + ", " + path_ +
               "); the game goes on and tries again at the next change");
}

bool SettingsStore::noSpace(int rc) const {
    const int err = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    return (rc & 0xff) == SQLITE_FULL || err == ENOSPC || err == EDQUOT;
}

// Reads the connection's latest error state, so it must run before another call on the same
// connection replaces it. Causes the player can act on, such as a full disk, come before SQLite's
// own wording.
std::string SettingsStore::describe(int rc) const {
    const int err = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    if ((rc & 0xff) == SQLITE_FULL || err == ENOSPC) return "the disk is full";
    if (err == EDQUOT) return "the disk quota is used up";
    if ((rc & 0xff) == SQLITE_IOERR && err != 0) return std::strerror(err);
    if (db_ != nullptr && sqlite3_errcode(db_) != SQLITE_OK) return sqlite3_errmsg(db_);
    return sqlite3_errstr(rc);
}

int SettingsStore::runOps(std::span<const Op> ops) {
    if (db_ == nullptr) {
        failure_ = "the settings file is not open";
        return SQLITE_CANTOPEN;
    }
    // The cause is read before a rollback replaces SQLite's message.
    auto failed = [&](int rc) {
        failure_ = describe(rc);
        return rc;
    };
    // A single statement is already atomic in SQLite, so it needs no explicit transaction.
    if (ops.size() == 1) {
        const int rc = runOp(ops[0]);
        return rc == SQLITE_OK ? rc : failed(rc);
    }
    int rc = exec(begin_);
    if (rc != SQLITE_OK) return failed(rc);
    for (const Op& op : ops) {
        rc = runOp(op);
        if (rc != SQLITE_OK) {
            failed(rc);
            // The rollback's own result is ignored: SQLite may already have ended the transaction,
            // and the first error is the one to report.
            exec(rollback_);
            return rc;
        }
    }
    rc = exec(commit_);
    if (rc != SQLITE_OK) {
        failed(rc);
        // A failed commit can leave the transaction open, and the next BEGIN would then be
        // refused.
        exec(rollback_);
    }
    return rc;
}

int SettingsStore::runOp(const Op& op) {
    switch (op.kind) {
    case Op::Kind::Put: {
        int rc = bindText(put_, 1, op.key);
        if (rc == SQLITE_OK) {
            // Numbers and text are bound as their own types, so the loader can tell 5 from "5".
            if (const int* i = std::get_if<int>(&op.value))
                rc = sqlite3_bind_int64(put_, 2, *i);
            else
                rc = bindText(put_, 2, std::get<std::string>(op.value));
        }
        return rc == SQLITE_OK ? exec(put_) : rc;
    }
    case Op::Kind::Erase: {
        const int rc = bindText(erase_, 1, op.key);
        return rc == SQLITE_OK ? exec(erase_) : rc;
    }
    case Op::Kind::Clear:
        return exec(clear_);
    }
    return SQLITE_MISUSE;
}

int SettingsStore::exec(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    // Resetting at once releases what the statement holds and readies it for reuse. The bound text
    // is not read again before new values are bound.
    sqlite3_reset(stmt);
    return (rc == SQLITE_DONE || rc == SQLITE_ROW) ? SQLITE_OK : rc;
}

int SettingsStore::prepare(const char* sql, sqlite3_stmt** stmt) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
}

// The first three statements need the settings table and its columns to exist, so preparing them
// also tests the table's shape. Preparation stops at the first error, and closeConnection frees
// those already made.
int SettingsStore::prepareStatements() {
    int rc = prepare("INSERT INTO settings(key, value) VALUES(?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     &put_);
    if (rc == SQLITE_OK) rc = prepare("DELETE FROM settings WHERE key = ?1", &erase_);
    if (rc == SQLITE_OK) rc = prepare("DELETE FROM settings", &clear_);
    // IMMEDIATE takes the write lock at the start, so a competing writer shows up here and not
    // halfway through the batch.
    if (rc == SQLITE_OK) rc = prepare("BEGIN IMMEDIATE", &begin_);
    if (rc == SQLITE_OK) rc = prepare("COMMIT", &commit_);
    if (rc == SQLITE_OK) rc = prepare("ROLLBACK", &rollback_);
    return rc;
}

// Runs the statement to its end but keeps just the first column of the first row. With no rows,
// firstValue is left untouched.
int SettingsStore::query(const char* sql, std::string* firstValue) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (first && firstValue != nullptr) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            *firstValue = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SettingsStore::setSyncLevel() {
    // FULL flushes the write-ahead log at each commit. NORMAL flushes less often, so a power cut
    // may lose the latest commits.
    return query(sync_ == SettingsSync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr);
}

SettingsStore::OpenResult SettingsStore::damaged(std::string& damage, std::string reason) {
    // The reason is taken before closing, while the connection that produced it is still open.
    damage = std::move(reason);
    values_.clear();
    closeConnection(true);
    return OpenResult::Damaged;
}

void SettingsStore::failOpen(const std::string& what, int rc) {
    const std::string detail = describe(rc);
    const bool full = noSpace(rc);
    closeConnection(false);
    if (full) throw OutOfSpace(what + " " + path_ + ": " + detail, detail);
    throw std::runtime_error(what + " " + path_ + ": " + detail);
}

SettingsStore::OpenResult SettingsStore::openConnection(bool loadValues, std::string& damage, bool setUp) {
    const bool inMemory = path_ == kInMemory;
    // This SQLite reads "file:..." names as URIs; "./" keeps a relative path a plain file name.
    const std::string file = (!inMemory && path_.rfind("file:", 0) == 0) ? "./" + path_ : path_;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (setUp ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) failOpen("cannot open the settings file", rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    if (sqlite3_db_readonly(db_, "main") == 1) failOpen("cannot write the settings file", SQLITE_READONLY);
    // Before the first read, or SQLite makes its shared-memory file anyway.
    if (exclusive_ && !inMemory) {
        rc = query("PRAGMA locking_mode=EXCLUSIVE", nullptr);
        if (rc != SQLITE_OK) failOpen("cannot prepare the settings file", rc);
    }

    bool fresh = false;  // a new file, with nothing of ours in it yet
    if (!inMemory) {
        std::string check;
        rc = query("PRAGMA quick_check", &check);
        if (isDamage(rc)) return damaged(damage, sqlite3_errstr(rc));
        if (rc != SQLITE_OK) failOpen("cannot read the settings file", rc);
        if (check != "ok") {
            // SQLite's findings run to many lines: they are for the log, the player gets one.
            size_t start = 0;
            while (start < check.size()) {
                const size_t end = std::min(check.find('\n', start), check.size());
                Log::warning("integrity check of " + path_ + ": " + check.substr(start, end - start));
                start = end + 1;
            }
            return damaged(damage, "it fails SQLite's integrity check; details with --log");
        }

        // Checked before anything is written, so a file that is not ours keeps its bytes.
        std::string tables, objects, version;
        rc = query("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings'", &tables);
        if (rc == SQLITE_OK) rc = query("SELECT count(*) FROM sqlite_schema", &objects);
        if (rc == SQLITE_OK) rc = query("PRAGMA user_version", &version);
        if (isDamage(rc)) return damaged(damage, sqlite3_errstr(rc));
        if (rc != SQLITE_OK) failOpen("cannot read the settings file", rc);
        const long format = std::strtol(version.c_str(), nullptr, 10);
        if (format > kFormat)
            return damaged(damage, "written by a newer version of the game (format " + version + ")");
        if (tables == "0" && (objects != "0" || format != 0))
            return damaged(damage, "not a settings file: it belongs to another program");
        // Format 0 with our table: a first start ended before the file was marked.
        if (format < 0) return damaged(damage, "not a settings file (format " + version + ")");
        if (tables != "0" && prepareStatements() != SQLITE_OK)
            return damaged(damage, std::string("no usable settings table: ") + sqlite3_errmsg(db_));
        fileFormat_ = static_cast<int>(format);

        // Read without writing: no room on the disk (see startWithoutSpace).
        if (!setUp) {
            if (tables == "0" || !loadValues) return OpenResult::Ok;
            return loadAll(damage);
        }

        // A new file holds nothing yet: it is set up without waiting for the disk (about six
        // flushes), and a power cut in that moment leaves at worst a file moved aside, with
        // nothing lost. Every write after it has the asked sync level.
        fresh = tables == "0" && objects == "0" && format == 0;
        if (fresh) {
            rc = query("PRAGMA synchronous=OFF", nullptr);
            if (rc != SQLITE_OK) failOpen("cannot prepare the settings file", rc);
        }
        std::string mode;
        rc = query("PRAGMA journal_mode=WAL", &mode);
        if (isDamage(rc)) return damaged(damage, sqlite3_errstr(rc));
        if (rc != SQLITE_OK) failOpen("cannot prepare the settings file", rc);
        if (mode != "wal") failOpen("cannot use write-ahead logging for the settings file", SQLITE_CANTOPEN);
        if (!fresh) {
            rc = setSyncLevel();
            if (rc != SQLITE_OK) failOpen("cannot prepare the settings file", rc);
        }
    }

    rc = query("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID",
               nullptr);
    if (isDamage(rc)) return damaged(damage, sqlite3_errstr(rc));
    if (rc != SQLITE_OK) failOpen("cannot write the settings file", rc);
    // Marks the file as ours. Only a new file is written here, so a full disk does not stop an old one opening.
    if (inMemory || fileFormat_ != kFormat) {
        rc = query("PRAGMA user_version=1", nullptr);
        if (isDamage(rc)) return damaged(damage, sqlite3_errstr(rc));
        if (rc != SQLITE_OK) failOpen("cannot write the settings file", rc);
    }
    if (fresh) {
        rc = setSyncLevel();
        if (rc != SQLITE_OK) failOpen("cannot prepare the settings file", rc);
    }
    if (put_ == nullptr) {
        rc = prepareStatements();
        if (isDamage(rc)) return damaged(damage, sqlite3_errstr(rc));
        if (rc != SQLITE_OK) failOpen("cannot use the settings file", rc);
    }

    if (!loadValues) return OpenResult::Ok;
    return loadAll(damage);
}

SettingsStore::OpenResult SettingsStore::loadAll(std::string& damage) {
    values_.clear();
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &select, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            if (key == nullptr) continue;
            std::string k(key, static_cast<size_t>(sqlite3_column_bytes(select, 0)));
            const int type = sqlite3_column_type(select, 1);
            if (type == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(select, 1);
                if (v >= INT_MIN && v <= INT_MAX) values_.insert_or_assign(std::move(k), static_cast<int>(v));
            } else if (type == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                values_.insert_or_assign(std::move(k),
                                         std::string(text, static_cast<size_t>(sqlite3_column_bytes(select, 1))));
            }
            // Other types were not written by this store: they read as absent, and their rows
            // stay as they are until the key is written or deleted.
        }
        sqlite3_finalize(select);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (isDamage(rc)) return damaged(damage, sqlite3_errstr(rc));
    if (rc != SQLITE_OK) failOpen("cannot read the settings file", rc);
    return OpenResult::Ok;
}

void SettingsStore::closeConnection(bool damaged) {
    // Statements go before the connection. Setting them to null lets a later open see that they
    // must be prepared again, and makes a second close harmless.
    for (sqlite3_stmt** stmt : {&put_, &erase_, &clear_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_ == nullptr) return;
    // A checkpoint on close would copy the log into the damaged file; it must keep its bytes.
    if (damaged) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// The connection must be closed first, since the database files are renamed underneath it. The
// main file and its companions get the same new base name so they still belong together.
std::string SettingsStore::moveAside() {
    const DateTime now = Clock::localNow();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    const std::string base = path_ + ".damaged-" + stamp;
    auto taken = [](const std::string& p) {
        // A name counts as free only if its companion names are free too, because a rename could
        // replace an existing file.
        if (pathTaken(p)) return true;
        for (const char* suffix : kCompanions)
            if (pathTaken(p + suffix)) return true;
        return false;
    };
    std::string aside = base;
    // If the stamped name is taken, the suffixes -2, -3 and so on are tried until one is free.
    for (int n = 2; taken(aside); ++n) aside = base + "-" + std::to_string(n);

    auto move = [&](const std::string& from, const std::string& to) {
        // Companions often do not exist, so a missing source is skipped, while a failed rename
        // throws.
        if (!pathTaken(from)) return;
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec)
            throw std::runtime_error("the settings file " + path_ + " is damaged and cannot be moved aside to " +
                                     to + ": " + ec.message());
    };
    move(path_, aside);
    // A stale log left beside a fresh file would be replayed into it.
    for (const char* suffix : kCompanions) move(path_ + suffix, aside + suffix);
    return aside;
}

int SettingsStore::recoverDuringUse(const std::string& reason) {
    // Closed without a checkpoint, so the damaged file is set aside with its log unmerged.
    closeConnection(true);
    const std::string aside = moveAside();
    std::string again;
    // Rows are not loaded, because the map is the source for the new file.
    if (openConnection(false, again) == OpenResult::Damaged)
        throw std::runtime_error("cannot create a fresh settings file " + path_ + ": " + again);
    std::vector<Op> all;
    all.reserve(values_.size());
    for (const auto& [key, value] : values_) all.push_back(Op{Op::Kind::Put, key, value});
    // The new file is empty, so no clear is needed first, and with no settings there is nothing to
    // run.
    const int rc = all.empty() ? SQLITE_OK : runOps(all);
    notice("settings file " + path_ + " became damaged (" + reason + "); moved it to " + aside +
           (rc == SQLITE_OK ? " and saved the " + std::to_string(all.size()) + " current settings to a fresh file"
                            : " and started a fresh file"));
    // A failed save is returned, not thrown, so persist records it with the cause runOps left in
    // failure_.
    return rc;
}


}  // namespace fb
