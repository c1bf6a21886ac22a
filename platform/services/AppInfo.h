#pragma once
// Names and version the game shows and uses for its files.
#include <string>

#ifndef FLICKBALL_VERSION
#define FLICKBALL_VERSION "0.1.0"
#endif

namespace fb {

struct AppInfo {
    std::string identifier = "com.flickball.game";
    std::string version = FLICKBALL_VERSION;
    std::string company = "Flickball Team";
    std::string product = "Flickball";
};

/// The game's own identity (one shared instance).
const AppInfo& appInfo();

}  // namespace fb
