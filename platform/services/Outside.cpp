#include "platform/services/Outside.h"

#include <SDL2/SDL.h>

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

bool SdlUrlOpener::open(const std::string& url) {
    if (!isWebLink(url)) {
        Log::warning("not opening a link that is not a web address: " + url);
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::warning("could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

bool RecordingUrlOpener::open(const std::string& url) {
    if (!isWebLink(url) || noBrowser) return false;
    opened.push_back(url);
    return true;
}

void ClipboardShareSheet::share(const std::string& text) {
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
