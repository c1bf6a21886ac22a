/*
 * Finds the folder for the game's files, proves it can be written to, and locks it for one
 * process. The path comes from the environment, or failing that from the user database.
 * prepareDataDir() must succeed before a DataDirLock is built on the same folder, because the lock
 * creates its file there but not the folder. Failures come back as text and states, not
 * exceptions, apart from what the path and string operations may throw.
 */
#include "platform/services/DataDir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/services/Clock.h"

namespace fb {
namespace {

// Unset, empty and relative values all give an empty path, so callers need one test. A relative
// value such as "data" would otherwise depend on the folder the game was started from.
std::filesystem::path absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return {};
    std::filesystem::path p{v};
    return p.is_absolute() ? p : std::filesystem::path{};
}

std::filesystem::path homeDir() {
    if (auto home = absoluteEnv("HOME"); !home.empty()) return home;
    // No usable HOME (services, stripped environments): ask the user database.
    std::vector<char> buf(16384);
    // The strings in pw point into buf, so the folder is copied into a path before buf goes away.
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 even when the user has no entry; only found tells the two apart.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::filesystem::current_path();
}

// The first free "<path>.damaged-<local time>[-n]", the name the settings file is moved aside to.
std::filesystem::path asideName(const std::filesystem::path& path) {
    const DateTime now = Clock::localNow();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    const std::string base = path.string() + ".damaged-" + stamp;
    std::string aside = base;
    std::error_code ec;
    // symlink_status looks at the name itself, so a link to nothing still counts as taken. The
    // names tried are base, base-2, base-3 and so on.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
        aside = base + "-" + std::to_string(n);
    return aside;
}

}  // namespace

std::filesystem::path defaultDataDir() {
    if (auto xdg = absoluteEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / "flickball";
    return homeDir() / ".local" / "share" / "flickball";
}

std::optional<std::string> prepareDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create the data folder " + dir.string() + ": " + ec.message();
    if (!std::filesystem::is_directory(dir, ec))
        return "the data folder " + dir.string() + " is not a folder";

    // Creating a real file also catches a read-only mount, which permission bits do not show. The
    // process id in the name and O_EXCL keep the probe from touching a file that is already there.
    const std::filesystem::path probe = dir / (".write-probe-" + std::to_string(getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is saved first, as building the message may change it.
        const int err = errno;
        return "the data folder " + dir.string() + " is not writable: " + std::strerror(err);
    }
    ::close(fd);
    if (::unlink(probe.c_str()) != 0) {
        const int err = errno;
        return "cannot remove a file in the data folder " + dir.string() + ": " + std::strerror(err);
    }
    return std::nullopt;
}

DataDirLock::DataDirLock(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / kFileName;
    // Read-only is enough for flock. O_NOFOLLOW: a link would make the game create a file elsewhere.
    auto open = [&] { return ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644); };
    fd_ = open();
    if (fd_ < 0 && errno == ELOOP) {
        std::error_code ec;
        // Read before the rename, while the link is still at this name; the target is only used in
        // the notice.
        const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
        const std::filesystem::path aside = asideName(file);
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            error_ = "the lock file " + file.string() + " is a link and cannot be moved aside: " + ec.message();
            return;
        }
        notice_ = "the lock file " + file.string() + " was a link to " + target.string() +
                  " (the game keeps its files in its own folder); moved it to " + aside.string();
        // If this second try fails too, the common check below reports it.
        fd_ = open();
    }
    if (fd_ < 0) {
        const int err = errno;
        error_ = "cannot open the lock file " + file.string() + ": " + std::strerror(err);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        return;
    }
    const int err = errno;
    if (err == EWOULDBLOCK) {
        // fd_ stays open without the lock and is closed by the destructor.
        state_ = State::InUse;
        return;
    }
    // Some network file systems take no locks; refusing to start there would stop the game for good.
    state_ = State::Unchecked;
    notice_ += std::string(notice_.empty() ? "" : "; ") + "cannot lock the data folder " + dir.string() + " (" + std::strerror(err) +
              "); a second game started on it would not be stopped";
}

// The lock file stays on disk: removing it could let two processes lock two different files of the
// same name.
DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

}  // namespace fb
