#include "platform/render/StyledTextPainter.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "platform/render/TextRaster.h"
#include "platform/services/LateLibraries.h"

namespace fb {
namespace {
// Source-over onto a premultiplied float picture, `coverage` 0..255 of colour `c`.
inline void over(float* px, const Color& c, uint8_t coverage) {
    if (coverage == 0) return;
    const float a = c.a * (static_cast<float>(coverage) / 255.0f), keep = 1.0f - a;
    px[0] = c.r * a + px[0] * keep;
    px[1] = c.g * a + px[1] * keep;
    px[2] = c.b * a + px[2] * keep;
    px[3] = a + px[3] * keep;
}
}  // namespace

bool paintStyled(const std::string& text, const StyledSpec& spec, const std::string& fontDir, StyledPicture& out) {
    SDL_Surface* rendered = nullptr;
    {
        FontLease face(spec.points, spec.bold, 0, fontDir, true);
        if (!face.get()) return false;
        rendered = face.lib().RenderUTF8_Blended(face.get(), text.c_str(), SDL_Color{255, 255, 255, 255});
    }
    SDL_Surface* glyphs = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    if (!glyphs) return true;
    const int w = glyphs->w, h = glyphs->h;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(glyphs->pixels) + y * glyphs->pitch);
        for (int x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(glyphs);
    const int radius = spec.radius, sx = spec.sx, sy = spec.sy;
    const int padL = std::max({radius, -sx, 0}), padR = std::max({radius, sx, 0});
    const int padT = std::max({radius, -sy, 0}), padB = std::max({radius, sy, 0});
    const int W = w + padL + padR, H = h + padT + padB;
    // The outline's coverage, dw x dh, laid at (padL - radius, padT - radius); none without one.
    const int dw = radius > 0 ? w + 2 * radius : 0, dh = radius > 0 ? h + 2 * radius : 0;
    std::vector<uint8_t> grown(static_cast<size_t>(dw) * dh, 0);
    if (radius > 0) {
        // The outline is FreeType's stroke round the letters, `radius` pixels wide: round at
        // every corner and anti-aliased, where grown copies of the letters leave steps at
        // slanted ends (the C of a title). Its box is `radius` larger each side.
        const TextCoverage ring = rasterizeText(text, spec.points, spec.bold, radius, fontDir);
        // Laid into the box the picture has room for (the letters' box grown by `radius`),
        // centred, with the letters themselves filling the stroke's open middle.
        const int ox = (ring.size.x - dw) / 2, oy = (ring.size.y - dh) / 2;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                uint8_t g = ring.at(x + ox, y + oy);
                const int lx = x - radius, ly = y - radius;
                if (lx >= 0 && ly >= 0 && lx < w && ly < h) g = std::max(g, mask[static_cast<size_t>(ly) * w + lx]);
                grown[static_cast<size_t>(y) * dw + x] = g;
            }
    }
    // Each pixel on its own: outline, shadow, then letters laid over it. A float picture of the
    // whole line (16 bytes a pixel) is never held, and labels are made eight at a time.
    auto coverage = [](const std::vector<uint8_t>& m, int mw, int mh, int x, int y) -> uint8_t {
        return x >= 0 && y >= 0 && x < mw && y < mh ? m[static_cast<size_t>(y) * mw + x] : 0;
    };
    out.argb.resize(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (radius > 0) over(p, spec.outline, coverage(grown, dw, dh, x - padL + radius, y - padT + radius));
            if (spec.shadow) over(p, spec.shadowColor, coverage(mask, w, h, x - padL - sx, y - padT - sy));
            over(p, spec.color, coverage(mask, w, h, x - padL, y - padT));
            const float inv = p[3] > 0.0f ? 1.0f / p[3] : 0.0f;
            out.argb[static_cast<size_t>(y) * W + x] = Color(p[0] * inv, p[1] * inv, p[2] * inv, p[3]).argb();
        }
    out.width = W;
    out.height = H;
    out.textWidth = w;
    out.textHeight = h;
    out.padLeft = padL;
    out.padTop = padT;
    return true;
}

}  // namespace fb
