#include "platform/render/TextRaster.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "platform/services/LateLibraries.h"
#include "platform/services/Log.h"

namespace fb {
namespace {

// Opens the face for one use; SDL_ttf counts its starts, so this nests inside a backend's.
class Face {
public:
    Face(const std::string& dir, int points, bool bold) : ttf_(late::ttf()) {
        if (!ttf_) {
            Log::warning("text picture not drawn: SDL2_ttf cannot be loaded");
            return;
        }
        if (ttf_->Init() != 0) {
            Log::warning(std::string("text picture not drawn: the font library failed to start: ") + TTF_GetError());
            return;
        }
        started_ = true;
        const std::string path = dir + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        font_ = ttf_->OpenFont(path.c_str(), std::max(1, points));
        if (!font_) Log::warning("text picture not drawn: cannot open font " + path + ": " + TTF_GetError());
    }
    ~Face() {
        if (font_) ttf_->CloseFont(font_);
        if (started_) ttf_->Quit();
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    TTF_Font* get() const { return font_; }
    const late::Ttf& lib() const { return *ttf_; }

private:
    const late::Ttf* ttf_;
    bool started_ = false;
    TTF_Font* font_ = nullptr;
};

}  // namespace

TextCoverage rasterizeText(const std::string& text, int points, bool bold, int outline, const std::string& fontDir) {
    TextCoverage out;
    Face face(fontDir, points, bold);
    if (!face.get() || text.empty()) return out;
    face.lib().SetFontOutline(face.get(), std::max(0, outline));
    SDL_Surface* rendered = face.lib().RenderUTF8_Blended(face.get(), text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!s) return out;
    out.size = {s->w, s->h};
    out.alpha.resize(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) out.alpha[static_cast<size_t>(y) * s->w + x] = static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(s);
    return out;
}

glm::ivec2 measureTextLine(const std::string& text, int points, bool bold, const std::string& fontDir) {
    Face face(fontDir, points, bold);
    int w = 0, h = 0;
    if (!face.get() || face.lib().SizeUTF8(face.get(), text.c_str(), &w, &h) != 0) return {0, 0};
    return {w, face.lib().FontHeight(face.get())};
}

}  // namespace fb
