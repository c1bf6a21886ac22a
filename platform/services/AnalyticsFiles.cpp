/*
 * Opens, reads, moves aside and replaces small files through POSIX calls, using a name only when a
 * regular file holds it. Opening goes through openOwn, which readRecord relies on, while
 * replaceFile writes a temporary beside the target and renames it into place. If something foreign
 * holds the temporary's name, it is renamed out of the way first. Failures come back as return
 * values, and nothing is kept between calls.
 */
#include "platform/services/AnalyticsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace fb::analytics_files {
namespace {

namespace fs = std::filesystem;

Kind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return Kind::File;
    if (S_ISLNK(mode)) return Kind::Link;
    if (S_ISDIR(mode)) return Kind::Folder;
    return Kind::Other;
}

// What holds the name, without following a link.
Kind kindAt(const fs::path& file) {
    struct stat st {};
    // Only ENOENT proves the name free. Any other failure, such as a folder that may not be
    // searched, gives Unreadable.
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? Kind::Absent : Kind::Unreadable;
    return kindOfMode(st.st_mode);
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    // One write may take only part of the text: if 20 of 33 bytes go out, the next call starts at
    // byte 20 with 13 left. A result of zero counts as failure, so the loop cannot spin.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The temporary, made here and nowhere else: a name already taken is never written through.
int createTemporary(const fs::path& tmp, const Notice& notice) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // The first attempt may find the name taken and clear it; the second then creates the file. A
    // name taken again by then gives -1.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(tmp.c_str(), kFlags, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
        const Kind kind = kindAt(tmp);
        if (kind == Kind::File) {
            ::unlink(tmp.c_str());  // left by a run that stopped between writing and renaming
            continue;
        }
        if (kind == Kind::Absent) continue;
        const std::string aside = moveAside(tmp);
        if (notice)
            notice(tmp.string() + " is " + describe(kind) + ", not a file of the game's; " +
                   (aside.empty() ? "not writing through it" : "moved it to " + aside));
        if (aside.empty()) return -1;
    }
    return -1;
}

}  // namespace

const char* describe(Kind kind) {
    switch (kind) {
        case Kind::Absent: return "missing";
        case Kind::File: return "a file";
        case Kind::Link: return "a symbolic link";
        case Kind::Folder: return "a folder";
        case Kind::Other: return "not a regular file";
        case Kind::Unreadable: return "unreadable";
    }
    return "unreadable";
}

int openOwn(const fs::path& file, int flags, Kind& kind) {
    // Non-blocking, so that a pipe placed at the name cannot hold the open; fstat then refuses it.
    const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int err = errno;
        kind = err == ENOENT ? Kind::Absent : err == ELOOP ? Kind::Link : err == EISDIR ? Kind::Folder : Kind::Unreadable;
        if (kind == Kind::Unreadable) {
            // The open's error can be vague, so lstat looks for a better reason. File or Absent
            // would not explain the failure, so Unreadable stands then.
            const Kind there = kindAt(file);
            if (there != Kind::File && there != Kind::Absent) kind = there;
        }
        // The lstat in kindAt may have changed errno; callers get the open's own error.
        errno = err;
        return -1;
    }
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    // The check is on the descriptor, not the name, so swapping the entry afterwards changes
    // nothing. A folder opened read-only gets this far and is refused here.
    if (!stated || !S_ISREG(st.st_mode)) {
        kind = stated ? kindOfMode(st.st_mode) : Kind::Unreadable;
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    kind = Kind::File;
    return fd;
}

Record readRecord(const fs::path& file, size_t limit) {
    Record r;
    const int fd = openOwn(file, O_RDONLY, r.kind);
    if (fd < 0) return r;
    std::string text(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, text.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    // Without a newline, find gives npos and the whole text becomes the line.
    r.line = text.substr(0, text.find('\n'));
    return r;
}

std::string moveAside(const fs::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string base = file.string() + ".damaged-" + stamp;
    std::string aside = base;
    // A second move within the same second finds the stamped name taken and gets "-2", then "-3".
    for (int n = 2; kindAt(aside) != Kind::Absent; ++n) aside = base + "-" + std::to_string(n);
    // Renaming moves the entry itself: a link's target and a folder's contents stay as they are.
    return ::rename(file.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

bool replaceFile(const fs::path& file, const std::string& text, bool durable, const Notice& notice) {
    const fs::path tmp = file.string() + ".tmp";
    const int fd = createTemporary(tmp, notice);
    if (fd < 0) return false;
    // Syncing before the rename matters: otherwise a crash could leave the name on a file whose
    // content never reached the disk.
    bool ok = writeAll(fd, text) && (!durable || ::fsync(fd) == 0);
    ::close(fd);
    ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());  // ours: made exclusively above
        return false;
    }
    if (!durable) return true;
    // The rename is an entry in the folder, so the folder is synced too. A failure here is not
    // reported, as the file has already been replaced.
    if (const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace fb::analytics_files
