#include "platform/render/TextRaster.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/services/LateLibraries.h"
#include "platform/services/Log.h"

namespace fb {
namespace {

// A font not in use and the size it is set to.
struct IdleFont {
    TTF_Font* font;
    int points;
};

// Fonts not in use, by face and outline (one face serves every size). Those in use are never
// closed: the process may still be drawing text on a worker while it exits.
struct FontShelf {
    std::mutex mutex;  // FreeType opens faces (and strokers) one at a time
    std::map<std::string, std::vector<IdleFont>> idle;
    std::set<std::string> borrowed;  // keys borrowed since the scene began
    std::set<std::string> missing;  // font files that would not open, said once
    bool started = false;
    int opened = 0;
    int closed = 0;
};

FontShelf& shelf() {
    // Never deleted, so a lease that ends during process exit still finds the shelf and its mutex.
    static FontShelf* const s = new FontShelf;
    return *s;
}

std::string fontPath(const std::string& dir, bool bold) {
    return dir + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

}  // namespace

FontLease::FontLease(int points, bool bold, int outline, const std::string& fontDir, bool regularIfNoBold)
    : ttf_(late::ttf()) {
    if (!ttf_) {
        Log::warning("text picture not drawn: SDL2_ttf cannot be loaded");
        return;
    }
    points = std::max(1, points);
    outline = std::max(0, outline);
    FontShelf& s = shelf();
    std::lock_guard lock(s.mutex);
    if (!s.started) {
        if (ttf_->Init() != 0) {
            Log::warning(std::string("text picture not drawn: the font library failed to start: ") + TTF_GetError());
            return;
        }
        s.started = true;  // held for the process, so no backend's TTF_Quit closes these fonts
    }
    points_ = points;
    for (bool face : {bold, false}) {
        key_ = fontPath(fontDir, face) + '\0' + std::to_string(outline);
        s.borrowed.insert(key_);
        auto it = s.idle.find(key_);
        if (it != s.idle.end() && !it->second.empty()) {
            // One already at this size if there is one (its glyphs are kept), else the last set down.
            std::vector<IdleFont>& fonts = it->second;
            auto same = std::find_if(fonts.begin(), fonts.end(), [&](const IdleFont& f) { return f.points == points; });
            const IdleFont taken = same != fonts.end() ? *same : fonts.back();
            fonts.erase(same != fonts.end() ? same : fonts.end() - 1);
            if (taken.points == points || ttf_->SetFontSize(taken.font, points) == 0) {
                font_ = taken.font;
                return;
            }
            ttf_->CloseFont(taken.font);  // cannot take the size: a font of its own below
            ++s.closed;
        }
        const std::string path = fontPath(fontDir, face);
        if (!s.missing.count(path)) {
            font_ = ttf_->OpenFont(path.c_str(), points);
            if (font_) {
                ++s.opened;
                if (outline > 0) ttf_->SetFontOutline(font_, outline);
                return;
            }
            s.missing.insert(path);
            Log::warning("cannot open font " + path + ": " + TTF_GetError());
        }
        if (!face || !regularIfNoBold) return;
    }
}

FontLease::~FontLease() {
    if (!font_) return;
    FontShelf& s = shelf();
    std::lock_guard lock(s.mutex);
    s.idle[key_].push_back({font_, points_});
}

int FontLease::fontsOpened() {
    FontShelf& s = shelf();
    std::lock_guard lock(s.mutex);
    return s.opened;
}

int FontLease::fontsOpen() {
    FontShelf& s = shelf();
    std::lock_guard lock(s.mutex);
    return s.opened - s.closed;
}

void FontLease::beginScene() {
    FontShelf& s = shelf();
    std::lock_guard lock(s.mutex);
    s.borrowed.clear();
}

void FontLease::closeUnused() {
    FontShelf& s = shelf();
    std::lock_guard lock(s.mutex);
    if (!s.started) return;  // no text drawn yet: the library is not loaded for this
    const late::Ttf* ttf = late::ttf();
    if (!ttf) return;
    for (auto& [key, fonts] : s.idle) {
        const size_t keep = s.borrowed.count(key) ? 1 : 0;
        while (fonts.size() > keep) {
            ttf->CloseFont(fonts.back().font);
            fonts.pop_back();
            ++s.closed;
        }
    }
}

TextCoverage rasterizeText(const std::string& text, int points, bool bold, int outline, const std::string& fontDir) {
    TextCoverage out;
    if (text.empty()) return out;
    FontLease face(points, bold, outline, fontDir);
    if (!face.get()) return out;
    SDL_Surface* rendered = face.lib().RenderUTF8_Blended(face.get(), text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!s) return out;
    out.size = {s->w, s->h};
    out.alpha.resize(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y) {
        // Rows lie pitch bytes apart, which can be more than 4 * w, so each is found by bytes.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) out.alpha[static_cast<size_t>(y) * s->w + x] = static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(s);
    return out;
}

glm::ivec2 measureTextLine(const std::string& text, int points, bool bold, const std::string& fontDir) {
    FontLease face(points, bold, 0, fontDir);
    int w = 0, h = 0;
    if (!face.get() || face.lib().SizeUTF8(face.get(), text.c_str(), &w, &h) != 0) return {0, 0};
    // The font's line height rather than the measured h, so it does not depend on the letters.
    return {w, face.lib().FontHeight(face.get())};
}

}  // namespace fb
