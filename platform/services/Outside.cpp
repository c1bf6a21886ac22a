#include "platform/services/Outside.h"

#include <SDL2/SDL.h>

#ifdef __linux__
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;
#endif

#include "platform/core/Engine.h"
#include "platform/services/Log.h"
#include "platform/ui/Toast.h"

namespace fb {

bool isWebLink(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!starts("https://") && !starts("http://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;  // no spaces or control characters
    return true;
}

#ifdef __linux__
namespace {

// SDL's opener starts xdg-open from a process that reports success before xdg-open has run, so
// it cannot tell a desktop without a browser: the game starts the desktop's opener itself.
// xdg-open hands the link to the browser and exits, 0 when one took it; give it a moment to say
// so. One still running then is the browser itself (xdg-open may run it in the foreground).
bool openWithDesktop(const std::string& url) {
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); err != 0) {
        Log::warning("could not open " + url + ": cannot start xdg-open: " + std::strerror(err));
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            Log::warning("could not open " + url + ": no browser took it (xdg-open exit " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);  // reaped whenever it ends
    }).detach();
    return true;
}

}  // namespace
#endif

bool SdlUrlOpener::open(const std::string& url) {
    if (!isWebLink(url)) {
        Log::warning("not opening a link that is not a web address: " + url);
        return false;
    }
#ifdef __linux__
    return openWithDesktop(url);
#else
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::warning("could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
#endif
}

bool RecordingUrlOpener::open(const std::string& url) {
    if (!isWebLink(url) || noBrowser) return false;
    opened.push_back(url);
    return true;
}

void ClipboardShareSheet::share(const std::string& text) {
    // SDL's clipboard belongs to its video subsystem, so a run without video goes straight to the
    // failure branch.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0) {
        Toast::show("Copied to the clipboard - paste it to share");
    } else {
        Log::warning(std::string("could not copy the text to the clipboard: ") + SDL_GetError());
        Toast::show("Sharing is not available");
    }
}

bool Links::openURL(const std::string& url) { return Engine::current().urlOpener().open(url); }
void NativeShare::share(const std::string& text) { Engine::current().shareSheet().share(text); }

}  // namespace fb
