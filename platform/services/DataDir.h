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

}  // namespace fb
