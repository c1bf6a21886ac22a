#pragma once
// The analytics files are the game's own, in its own data folder: they are never opened through
// a symbolic link (O_NOFOLLOW), never read or written when something else (a folder, a device,
// a pipe) holds their name, and their temporaries are created exclusively (O_EXCL), so nothing
// placed there beforehand is written through.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace fb::analytics_files {

/// Takes one line for the player (a file that cannot be used, a name moved aside).
using Notice = std::function<void(std::string_view)>;

/// What holds a name: nothing, a regular file, or something the game will not use.
enum class Kind { Absent, File, Link, Folder, Other, Unreadable };

/// "a symbolic link", "a folder", ... for a line that says why a name is not used.
const char* describe(Kind kind);

/// Opens a regular file with `flags` (O_CREAT allowed) and O_NOFOLLOW | O_CLOEXEC; -1 when the
/// name holds anything else, with `kind` saying what and errno set.
int openOwn(const std::filesystem::path& file, int flags, Kind& kind);

/// The first line of a small file of the game's (at most `limit` bytes are read).
struct Record {
    Kind kind = Kind::Absent;
    std::string line;
};
Record readRecord(const std::filesystem::path& file, size_t limit = 256);

/// Renames whatever holds the name to "<name>.damaged-<local date>" beside it (never deleted);
/// the new name, or "" when it could not be moved.
std::string moveAside(const std::filesystem::path& file);

/// Writes `text` to "<name>.tmp" (created exclusively), syncs it when `durable`, and renames it
/// over the file, syncing the folder: after a crash the file holds the old text or the new. A
/// stale temporary of the game's (a regular file) is removed first; anything else at the
/// temporary's name is moved aside with one `notice`. False when the file was not replaced.
bool replaceFile(const std::filesystem::path& file, const std::string& text, bool durable, const Notice& notice);

}  // namespace fb::analytics_files
