/*
 * Turns the command line into an Options value or an error message, and supplies the help texts.
 * parseOptions() walks the arguments once from left to right, and an option with a value takes the
 * argument after it. The first bad argument ends the walk, while conflicts between options are
 * checked after the loop, since options may come in any order. ParseResult::error is the only sign
 * of failure: the options read before an error stay filled in, so a caller has to look at error
 * first.
 */
#include "app/Options.h"

#include <charconv>

#include "online/MatchCode.h"
#include "platform/net/NetAddress.h"
#include "platform/services/BuildConfig.h"

namespace fb {
namespace {
// True only if the whole string is one number that fits T. "12a" stops at the a and fails,
// although out has then been set to 12, so callers use out only on success. std::from_chars takes
// no leading space or plus sign and does not depend on the locale.
template <typename T> bool parseNumber(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}
}  // namespace

// Written by hand, apart from the parser: an option added to parseOptions() needs its lines here
// too.
std::string usageText() {
    return "Usage: flickball [options]\n"
           "\n"
           "  --data-dir DIR     keep settings in DIR (default: $XDG_DATA_HOME/flickball,\n"
           "                     else ~/.local/share/flickball)\n"
           "  --scene NAME       start in the scene NAME (for example Sandbox)\n"
           "  --seed N           seed the random numbers, so a run can be repeated\n"
           "  --headless         no window and no sound, as fast as possible\n"
           "  --frames N         run N frames and exit; time advances 1/60 s per frame\n"
           "  --window WxH       open the window W x H pixels (default 1280x720)\n"
           "  --set KEY=VALUE    write a setting before the first scene (repeatable);\n"
           "                     whole numbers are stored as integers, anything else as text\n"
           "  --screenshot FILE  save the last frame as a PNG\n"
           "  --autoplay         a bot plays the human sides; the run ends with the match\n"
           "                     (runs that are played by the bot, recorded or replayed have no adverts)\n"
           "  --autoplay-level LEVEL\n"
           "                     the bot plays as the computer does at LEVEL (EASY, NORMAL\n"
           "                     or HARD) instead of its own way; implies --autoplay\n"
           "  --record FILE      write every frame's time step and input to FILE\n"
           "  --replay FILE      play a recorded run back (same seed and scene as recorded\n"
           "                     unless given); the run ends with the recording\n"
           "  --config FILE      read per-build settings from the TOML file FILE\n"
           "  --host [ADDR:]PORT host an online match on PORT (of ADDR); the other player joins\n"
           "                     with the address and the match code it shows\n"
           "  --join ADDR:PORT   join the online match hosted at ADDR:PORT (needs --code)\n"
           "  --code CODE        the match code: the host's own instead of a drawn one, or the\n"
           "                     one to join with\n"
           "  --quick-match      play a rated match over the internet against a player the\n"
           "                     lobby (online.server_url) finds\n"
           "  --create-invite    make an invite code through the lobby and play the friend who\n"
           "                     types it (--invite CODE)\n"
           "  --invite CODE      play the friend whose invite code this is\n"
           "  --log              keep the diagnostic log on\n"
           "  --help             show this text and the per-build settings\n";
}

// The key list comes from BuildConfig, so a new key needs no change here.
std::string buildSettingsText() {
    return "Per-build settings (--config FILE; sections are the parts before the last dot,\n"
           "e.g. [mail] server = \"smtp.example.org\"), with their built-in values:\n" +
           BuildConfig::describeKeys();
}

// args must not contain the program's name, since the first element is already read as an option.
// When an option is repeated the last value wins, except for --set, which collects them all.
ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        // Bound to the option itself, so messages built after value() has moved i on still name
        // the option and not its value.
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like: "--record --headless" records to a file
        // called --headless. Moving i on keeps the loop from reading the value as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // The walk goes on after --help, so a bad argument behind it is still reported.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--log") {
            o.log = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--autoplay-level") {
            if (!value(v)) return r;
            o.autoplayLevel = parseCpuLevel(v);
            if (!o.autoplayLevel) {
                r.error = "--autoplay-level needs EASY, NORMAL or HARD, not '" + v + "'";
                return r;
            }
            // Set here as well, so that the check against --replay after the loop also covers a
            // run that gives only the level.
            o.autoplay = true;
        } else if (a == "--record" || a == "--replay") {
            std::string& file = a == "--record" ? o.record : o.replay;
            if (!value(file)) return r;
            // An empty string in these fields stands for "not given", so an explicit empty
            // argument would otherwise be dropped without a word.
            if (file.empty()) {
                r.error = a + " needs a file name";
                return r;
            }
        } else if (a == "--config") {
            if (!value(o.config)) return r;
            if (o.config.empty()) {
                r.error = "--config needs a file name";
                return r;
            }
        } else if (a == "--host" || a == "--join") {
            std::string& where = a == "--host" ? o.host : o.join;
            if (!value(where)) return r;
            // The second argument is true for --host only, where the address may be left out and a
            // port alone will do. The parsed address serves as a check; the options keep the text
            // as typed.
            const net::AddressParse parsed = net::parseAddress(where, a == "--host");
            if (!parsed.address) {
                r.error = a + " needs " + (a == "--host" ? "[A.B.C.D:]PORT" : "A.B.C.D:PORT") + ": " + parsed.error;
                return r;
            }
        } else if (a == "--code") {
            if (!value(v)) return r;
            const online::TypedCode typed = online::readMatchCode(v);
            if (!typed.code) {
                r.error = "--code: " + typed.error;
                return r;
            }
            // Keeps the code that readMatchCode() returned, not the text that was typed.
            o.code = *typed.code;
        } else if (a == "--quick-match") {
            o.quickMatch = true;
        } else if (a == "--create-invite") {
            o.createInvite = true;
        } else if (a == "--invite") {
            if (!value(v)) return r;
            const online::TypedCode typed = online::readMatchCode(v);
            if (!typed.code) {
                r.error = "--invite: " + typed.error;
                return r;
            }
            o.invite = *typed.code;
        } else if (a == "--data-dir" || a == "--scene" || a == "--screenshot") {
            // An empty value would silently mean the default; it is a slip of the command line.
            std::string& out = a == "--data-dir" ? o.dataDir : a == "--scene" ? o.scene : o.screenshot;
            if (!value(out)) return r;
            if (out.empty()) {
                r.error = a + (a == "--data-dir" ? " needs a folder name" : a == "--scene" ? " needs a scene name" : " needs a file name");
                return r;
            }
        } else if (a == "--seed") {
            if (!value(v)) return r;
            uint32_t seed = 0;
            // The unsigned 32-bit type sets the range: 4294967296 does not fit, and
            // std::from_chars accepts no minus sign for an unsigned type.
            if (!parseNumber(v, seed)) {
                r.error = "--seed needs a whole number from 0 to 4294967295, not '" + v + "'";
                return r;
            }
            o.seed = seed;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            long n = 0;
            // A signed long does parse "-5", hence the separate test; 0 is accepted.
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--frames needs a whole number of frames, not '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--window") {
            if (!value(v)) return r;
            // Splits at the first small x: "1920x1080" gives 1920 and 1080, while "1920x1080x2"
            // leaves "1080x2" for the height and fails as a number. "x720" fails on its empty
            // width.
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // The order matters: w and h are compared only after both have parsed. Both limits are
            // themselves allowed, so 64x64 and 16384x16384 pass.
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 16384 || h > 16384) {
                r.error = "--window needs a size like 1920x1080 (64 to 16384 pixels a side), not '" + v + "'";
                return r;
            }
            o.window = std::make_pair(w, h);
        } else if (a == "--set") {
            if (!value(v)) return r;
            // Only the first equals sign splits, so "a=b=c" sets a to "b=c". "a=" is accepted with
            // an empty value, but "=b" is refused for want of a key.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                r.error = "--set needs KEY=VALUE, not '" + v + "'";
                return r;
            }
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    // A replay already holds the bot's moves; recording a replay would only copy the file.
    if (!o.replay.empty() && o.autoplay) r.error = "--replay plays the recorded input back; it cannot be used with --autoplay";
    // None of these checks returns, so when several fail the last message replaces the earlier
    // ones. With --replay, --host and --quick-match together, the user sees the final one, about
    // leaving out --host and --join.
    if (!o.replay.empty() && !o.record.empty()) r.error = "--replay and --record cannot be used together";
    if (!o.host.empty() && !o.join.empty()) r.error = "--host and --join cannot be used together";
    if (!o.join.empty() && o.code.empty()) r.error = "--join needs the host's match code (--code CODE)";
    // --invite carries its own code, so --code beside it without --host or --join is refused here.
    if (!o.code.empty() && o.host.empty() && o.join.empty()) r.error = "--code goes with --host or --join";
    // Counts how many ways into the lobby were asked for: 0 is a run without it, 1 is fine, and
    // --quick-match with --invite makes 2, which is an error.
    const int lobbyWays = int(o.quickMatch) + int(o.createInvite) + int(!o.invite.empty());
    if (lobbyWays > 1) r.error = "--quick-match, --create-invite and --invite cannot be used together";
    if (lobbyWays > 0 && (!o.host.empty() || !o.join.empty()))
        r.error = "--quick-match, --create-invite and --invite play through the lobby; leave out --host and --join";
    if (lobbyWays > 0 && !o.replay.empty())
        r.error = "--replay plays a recorded online match back without a network; leave out the lobby's options";
    if (!o.replay.empty() && (!o.host.empty() || !o.join.empty()))
        r.error = "--replay plays a recorded online match back without a network; leave out --host and --join";
    return r;
}

}  // namespace fb
