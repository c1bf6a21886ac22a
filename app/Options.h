#pragma once
// The command line of the game.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/CpuLevel.h"

namespace fb {

struct Options {
    std::string dataDir;          // empty: the XDG data folder
    std::string scene;            // empty: the first scene
    std::optional<uint32_t> seed;
    bool headless = false;
    std::optional<long> frames;   // run this many frames at a fixed 1/60 s, then exit
    std::optional<std::pair<int, int>> window;  // --window WxH: the window (or offscreen) size
    std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE, in order
    std::string screenshot;
    bool autoplay = false;        // a bot plays the human sides
    std::optional<CpuLevel> autoplayLevel;  // the bot plays as the computer at this level
    std::string record;           // write the run's frame times and input here
    std::string replay;           // play a recorded run back from here
    std::string config;           // per-build settings file (TOML); empty: the built-in values
    std::string host;             // --host [ADDR:]PORT: host an online match there
    std::string join;             // --join ADDR:PORT: join the online match hosted there
    std::string code;             // --code CODE: the match code (the host's own, or the one to join)
    bool quickMatch = false;      // --quick-match: a rated match against a player the lobby finds
    bool createInvite = false;    // --create-invite: a match with a friend, who types the code shown
    std::string invite;           // --invite CODE: the friend's match through the lobby
    bool log = false;
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the line was understood
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usageText();
/// The keys a --config file may set, with their built-in values.
std::string buildSettingsText();

}  // namespace fb
