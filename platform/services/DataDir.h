#pragma once
// Where the game keeps its files (settings, saves) for the current user.
#include <filesystem>
#include <optional>
#include <string>

namespace fb {

/// $XDG_DATA_HOME/flickball when that is set and absolute, else $HOME/.local/share/flickball.
std::filesystem::path defaultDataDir();

/// Creates `dir` (with parents) and checks a file can be written there.
/// Returns a message naming the folder and the reason on failure, nullopt when usable.
std::optional<std::string> prepareDataDir(const std::filesystem::path& dir);

/// Keeps a data folder to one game process while it lives: two games on one set of settings
/// would each spend coins the other had already spent. The lock is the kernel's (flock on a file
/// in the folder), so a process that has ended holds nothing, however it ended, and a lock file
/// left behind never blocks.
class DataDirLock {
public:
    static constexpr char kFileName[] = "flickball.lock";

    enum class State {
        Held,       ///< this process has the folder
        InUse,      ///< another live process has it
        Unchecked,  ///< the file system takes no locks: the game goes on without one (see notice())
        Failed,     ///< the lock file cannot be opened (see error())
    };

    /// Takes the lock on `dir` (which must exist) without waiting. A link in place of the lock
    /// file is moved aside (the game writes only files of its own), with a notice.
    explicit DataDirLock(const std::filesystem::path& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    State state() const { return state_; }
    /// Why the lock file could not be opened, naming it; empty unless Failed.
    const std::string& error() const { return error_; }
    /// One line the player should see (a link moved aside, no locks on this file system); often empty.
    const std::string& notice() const { return notice_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    std::string error_;
    std::string notice_;
};

}  // namespace fb
