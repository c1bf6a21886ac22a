/*
 * Picks the per-user data folder from the environment, with the user database and then the working
 * directory as fallbacks, and proves that a folder is usable by creating and deleting a file in
 * it.
 */
#include "platform/services/DataDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fb {
namespace {

// An empty path means "not usable". Relative values count as unset, since they would make the
// folder depend on where the game was started.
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
    // The strings of the entry live in `buf`; the returned path copies the folder name before
    // `buf` goes away.
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::filesystem::current_path();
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

    const std::filesystem::path probe = dir / (".write-probe-" + std::to_string(getpid()));
    // O_EXCL makes the open fail if the name already exists, so an existing file is never opened
    // and then deleted below.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved at once, because building the message may change errno.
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

}  // namespace fb
