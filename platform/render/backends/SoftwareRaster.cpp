#include "platform/render/backends/SoftwareRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fb {
namespace {

inline uint32_t mul8(uint32_t a, uint32_t b) {  // a * b / 255, rounded
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// (s * a + d * (255 - a)) / 255 on two 8-bit lanes at once (bits 0-7 and 16-23).
inline uint32_t lerpLanes(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t x = s * a + d * (255 - a) + 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Source-over, as SDL's blend mode: colour and alpha both mixed by the source alpha.
inline uint32_t blendOver(uint32_t dst, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t sa) {
    const uint32_t rb = lerpLanes(sr << 16 | sb, dst & 0x00FF00FFu, sa);
    const uint32_t ag = lerpLanes(0x00FF0000u | sg, (dst >> 8) & 0x00FF00FFu, sa);
    return ag << 8 | rb;
}

#if defined(__SSE2__)
// mul8's rounding on 16-bit lanes: (t + (t >> 8)) >> 8, where t holds x * y + 128.
inline __m128i round255(__m128i t) { return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8); }

// blendOver on 16-bit lanes: (s * a + d * (255 - a)) / 255 rounded; `s` holds 255 in its alpha lanes.
inline __m128i overLanes(__m128i s, __m128i d, __m128i a) {
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    return round255(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))), half));
}

// Four pixels' alphas in 16-bit lanes 0-3, each spread over its pixel's four channel lanes:
// pixels 0-1 in `lo`, 2-3 in `hi`.
inline void spreadAlphas(__m128i a16, __m128i& lo, __m128i& hi) {
    const __m128i pairs = _mm_unpacklo_epi16(a16, a16);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}
#endif

// Texels per pixel of cross-talk between x and y below which a picture counts as upright.
constexpr float kUprightSlack = 1e-3f;

inline uint32_t to8(float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

struct Edge {
    float x0 = 0, y0 = 0, y1 = 0, slope = 0;  // from the upper end, x per unit of y
    float at(float y) const { return x0 + (y - y0) * slope; }
    bool covers(float y) const { return y >= y0 && y < y1; }  // half-open: a vertex row counts once
};

Edge makeEdge(const glm::vec2& a, const glm::vec2& b) {
    // Endpoints in a fixed order, so both triangles sharing an edge compute the same x.
    const bool aTop = a.y < b.y || (a.y == b.y && a.x < b.x);
    const glm::vec2& top = aTop ? a : b;
    const glm::vec2& bot = aTop ? b : a;
    const float dy = bot.y - top.y;
    return {top.x, top.y, bot.y, dy != 0.0f ? (bot.x - top.x) / dy : 0.0f};
}

// Attribute plane a(x, y) = base + dx * x + dy * y.
struct Plane {
    float base = 0, dx = 0, dy = 0;
    float at(float x, float y) const { return base + dx * x + dy * y; }
};

Plane makePlane(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, float a0, float a1, float a2,
                float invArea2) {
    Plane pl;
    pl.dx = ((a1 - a0) * (p2.y - p0.y) - (a2 - a0) * (p1.y - p0.y)) * invArea2;
    pl.dy = ((a2 - a0) * (p1.x - p0.x) - (a1 - a0) * (p2.x - p0.x)) * invArea2;
    pl.base = a0 - pl.dx * p0.x - pl.dy * p0.y;
    return pl;
}

float area2(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// How a shape's pixels are coloured: planes for whatever varies across it.
struct Shading {
    const RasterTexture* tex = nullptr;
    bool uniform = true;  // one colour for the whole shape
    bool smooth = false;  // turned picture: sampled bilinearly, or its edges would stair-step
    uint32_t cr = 255, cg = 255, cb = 255, ca = 255, solid = 0xFFFFFFFF;
    Plane r, g, b, a, u, v;  // u, v in texels

    // From three vertices spanning the shape; false when they are degenerate.
    bool init(const Vertex& v0, const Vertex& v1, const Vertex& v2, bool sameColour, const RasterTexture* texture) {
        const float ar = area2(v0.position, v1.position, v2.position);
        if (!(std::abs(ar) > 1e-6f)) return false;  // also rejects NaN
        const float inv = 1.0f / ar;
        const glm::vec2 &p0 = v0.position, &p1 = v1.position, &p2 = v2.position;
        tex = texture;
        uniform = sameColour;
        if (!uniform) {
            r = makePlane(p0, p1, p2, v0.color.r, v1.color.r, v2.color.r, inv);
            g = makePlane(p0, p1, p2, v0.color.g, v1.color.g, v2.color.g, inv);
            b = makePlane(p0, p1, p2, v0.color.b, v1.color.b, v2.color.b, inv);
            a = makePlane(p0, p1, p2, v0.color.a, v1.color.a, v2.color.a, inv);
        }
        cr = to8(v0.color.r), cg = to8(v0.color.g), cb = to8(v0.color.b), ca = to8(v0.color.a);
        solid = ca << 24 | cr << 16 | cg << 8 | cb;
        if (tex) {
            const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
            u = makePlane(p0, p1, p2, v0.uv.x * w, v1.uv.x * w, v2.uv.x * w, inv);
            v = makePlane(p0, p1, p2, v0.uv.y * h, v1.uv.y * h, v2.uv.y * h, inv);
            smooth = std::abs(u.dy) > kUprightSlack || std::abs(v.dx) > kUprightSlack;
        }
        return true;
    }
    bool invisible() const { return uniform && ca == 0; }
};

// Mixes two packed pixels channel by channel, `f` 0..256 parts of b.
inline uint32_t mixPixels(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = ((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8;
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

// The four texels of `texels` (a picture's pixels, or its alpha bytes) around (u, v) (16.16
// texels, centres at +0.5), edges clamped: top left, top right, bottom left, bottom right, and
// the weights 0..255 of the right and the bottom ones.
template <class T>
[[gnu::always_inline]] inline void fourTexels(const T* texels, const RasterTexture& t, int64_t u, int64_t v,
                                              uint32_t (&p)[4], uint32_t& fx, uint32_t& fy) {
    const int64_t uu = u - 32768, vv = v - 32768;
    const int x = static_cast<int>(uu >> 16), y = static_cast<int>(vv >> 16);
    fx = static_cast<uint32_t>((uu >> 8) & 0xFF), fy = static_cast<uint32_t>((vv >> 8) & 0xFF);
    if (static_cast<unsigned>(x) < static_cast<unsigned>(t.width - 1) && static_cast<unsigned>(y) < static_cast<unsigned>(t.height - 1)) {
        const T* r0 = texels + static_cast<ptrdiff_t>(y) * t.width + x;
        p[0] = r0[0], p[1] = r0[1], p[2] = r0[t.width], p[3] = r0[t.width + 1];
    } else {
        const int wMax = t.width - 1, hMax = t.height - 1;
        const int xa = std::clamp(x, 0, wMax), xb = std::clamp(x + 1, 0, wMax);
        const T* r0 = texels + static_cast<ptrdiff_t>(std::clamp(y, 0, hMax)) * t.width;
        const T* r1 = texels + static_cast<ptrdiff_t>(std::clamp(y + 1, 0, hMax)) * t.width;
        p[0] = r0[xa], p[1] = r0[xb], p[2] = r1[xa], p[3] = r1[xb];
    }
}

// The four texels around (u, v) mixed by distance.
[[gnu::always_inline]] inline uint32_t bilinear(const RasterTexture& t, int64_t u, int64_t v) {
    uint32_t p[4], fx, fy;
    fourTexels(t.pixels, t, u, v, p, fx, fy);
    const uint32_t p00 = p[0], p01 = p[1], p10 = p[2], p11 = p[3];
    // Turned pictures are mostly clear round their subject (a ring's middle, a ball's corners),
    // and mostly solid inside it.
    const uint32_t any = p00 | p01 | p10 | p11;
    if ((any >> 24) == 0) return 0;
    if (p00 == p01 && p00 == p10 && p00 == p11) return p00;
#if defined(__SSE2__)
    // The same sums as mixPixels, four channels of two texels at a time in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(p01), static_cast<int>(p00)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(p11), static_cast<int>(p10)), zero);
    const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fx)), _mm_set1_epi16(static_cast<short>(fx)));
    const __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fy)), _mm_set1_epi16(static_cast<short>(fy)));
    const __m128i mt = _mm_mullo_epi16(top, wx), mb = _mm_mullo_epi16(bottom, wx);
    const __m128i up = _mm_srli_epi16(_mm_add_epi16(mt, _mm_srli_si128(mt, 8)), 8);
    const __m128i down = _mm_srli_epi16(_mm_add_epi16(mb, _mm_srli_si128(mb, 8)), 8);
    const __m128i m = _mm_mullo_epi16(_mm_unpacklo_epi64(up, down), wy);
    const __m128i r = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
#else
    return mixPixels(mixPixels(p00, p01, fx), mixPixels(p10, p11, fx), fy);
#endif
}

// bilinear() for a picture of one colour: the same sums on the alpha bytes alone give the same
// alpha, and mixing equal colours gives that colour back.
[[gnu::always_inline]] inline uint32_t bilinearAlpha(const RasterTexture& t, int64_t u, int64_t v) {
    uint32_t a[4], fx, fy;
    fourTexels(t.alpha, t, u, v, a, fx, fy);
    const uint32_t a00 = a[0], a01 = a[1], a10 = a[2], a11 = a[3];
    if ((a00 | a01 | a10 | a11) == 0) return 0;
    const uint32_t up = (a00 * (256 - fx) + a01 * fx) >> 8, down = (a10 * (256 - fx) + a11 * fx) >> 8;
    return ((up * (256 - fy) + down * fy) >> 8) << 24 | t.rgb;
}

// texturedSpan of a turned picture of one colour in one tint (the menu's ring) from its alpha
// bytes, with the same sums; four pixels at a time, where a pixel of alpha 0 blends to what it was.
void alphaSpan(uint32_t* row, int x0, int x1, const Shading& s, int64_t u, int64_t du, int64_t v, int64_t dv,
               const RasterTexture& t) {
    const uint32_t sr = mul8((t.rgb >> 16) & 0xFF, s.cr), sg = mul8((t.rgb >> 8) & 0xFF, s.cg), sb = mul8(t.rgb & 0xFF, s.cb);
    auto one = [&](int x, int64_t uu, int64_t vv) {
        const uint32_t p = bilinearAlpha(t, uu, vv);
        if (!(p >> 24)) return;
        const uint32_t sa = mul8(p >> 24, s.ca);
        if (sa) row[x] = sa == 255 ? (0xFF000000u | sr << 16 | sg << 8 | sb) : blendOver(row[x], sr, sg, sb, sa);
    };
    int x = x0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i c256 = _mm_set1_epi16(256), ca = _mm_set1_epi16(static_cast<short>(s.ca));
    const __m128i src = _mm_setr_epi16(static_cast<short>(sb), static_cast<short>(sg), static_cast<short>(sr), 255,
                                       static_cast<short>(sb), static_cast<short>(sg), static_cast<short>(sr), 255);
    for (; x + 4 <= x1; x += 4, u += 4 * du, v += 4 * dv) {
        // Lanes 0-3: the four pixels. Taken straight into registers: lanes written to memory one by
        // one and read back whole stall the load.
        int64_t uu[4], vv[4];
        bool inside = true;
        for (int k = 0; k < 4; ++k) {
            uu[k] = u + k * du - 32768, vv[k] = v + k * dv - 32768;
            inside = inside && static_cast<unsigned>(uu[k] >> 16) < static_cast<unsigned>(t.width - 1) &&
                     static_cast<unsigned>(vv[k] >> 16) < static_cast<unsigned>(t.height - 1);
        }
        if (!inside) {  // near the picture's edge: clamped one by one
            for (int k = 0; k < 4; ++k) one(x + k, u + k * du, v + k * dv);
            continue;
        }
        const uint8_t* r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = t.alpha + static_cast<ptrdiff_t>(vv[k] >> 16) * t.width + static_cast<ptrdiff_t>(uu[k] >> 16);
        const ptrdiff_t w = t.width;
        const __m128i a00 = _mm_setr_epi16(r[0][0], r[1][0], r[2][0], r[3][0], 0, 0, 0, 0);
        const __m128i a01 = _mm_setr_epi16(r[0][1], r[1][1], r[2][1], r[3][1], 0, 0, 0, 0);
        const __m128i a10 = _mm_setr_epi16(r[0][w], r[1][w], r[2][w], r[3][w], 0, 0, 0, 0);
        const __m128i a11 = _mm_setr_epi16(r[0][w + 1], r[1][w + 1], r[2][w + 1], r[3][w + 1], 0, 0, 0, 0);
        const __m128i any = _mm_or_si128(_mm_or_si128(a00, a01), _mm_or_si128(a10, a11));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) == 0xFFFF) continue;  // all clear
        auto frac = [](int64_t q) { return static_cast<short>((q >> 8) & 0xFF); };
        const __m128i fx = _mm_setr_epi16(frac(uu[0]), frac(uu[1]), frac(uu[2]), frac(uu[3]), 0, 0, 0, 0);
        const __m128i fy = _mm_setr_epi16(frac(vv[0]), frac(vv[1]), frac(vv[2]), frac(vv[3]), 0, 0, 0, 0);
        const __m128i gx = _mm_sub_epi16(c256, fx), gy = _mm_sub_epi16(c256, fy);
        const __m128i up = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a00, gx), _mm_mullo_epi16(a01, fx)), 8);
        const __m128i down = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a10, gx), _mm_mullo_epi16(a11, fx)), 8);
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(up, gy), _mm_mullo_epi16(down, fy)), 8);
        __m128i saLo, saHi;
        spreadAlphas(round255(_mm_add_epi16(_mm_mullo_epi16(a, ca), half)), saLo, saHi);
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i oLo = overLanes(src, _mm_unpacklo_epi8(dst, zero), saLo);
        const __m128i oHi = overLanes(src, _mm_unpackhi_epi8(dst, zero), saHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(oLo, oHi));
    }
#endif
    for (; x < x1; ++x, u += du, v += dv) one(x, u, v);
}

// out[i] = texRow[u >> 16] | mask for n pixels, u stepping by du: the nearest texels of an
// upright row, four at a time.
inline void nearestTexels(uint32_t* out, const uint32_t* texRow, int n, int64_t& u, int64_t du, uint32_t mask) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
    for (; i + 4 <= n; i += 4, u += 4 * du) {
        const __m128i p = _mm_setr_epi32(static_cast<int>(texRow[u >> 16]), static_cast<int>(texRow[(u + du) >> 16]),
                                         static_cast<int>(texRow[(u + 2 * du) >> 16]), static_cast<int>(texRow[(u + 3 * du) >> 16]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(p, m));
    }
#endif
    for (; i < n; ++i, u += du) out[i] = texRow[u >> 16] | mask;
}

// A textured span with any colour: `fetch(u, v)` gives the texel, which is tinted and blended.
template <class Fetch>
void texturedSpan(uint32_t* row, int x0, int x1, float xc, float yc, const Shading& s, int64_t u, int64_t du,
                  int64_t v, int64_t dv, bool white, Fetch&& fetch) {
    if (white && s.ca == 255 && s.tex->opaque) {
        for (int x = x0; x < x1; ++x, u += du, v += dv) row[x] = fetch(u, v) | 0xFF000000u;
    } else if (white && s.ca == 255) {
        // Untinted: the texel's own alpha (x * 255 / 255 rounds to x).
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            const uint32_t p = fetch(u, v);
            const uint32_t sa = p >> 24;
            if (sa == 255) row[x] = p;
            else if (sa) row[x] = blendOver(row[x], (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, sa);
        }
    } else if (s.uniform) {
#if defined(__SSE2__)
        // The same sums as mul8 and blendOver, in 16-bit lanes: (t + (t >> 8)) >> 8 with t = x * y + 128.
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
        const __m128i tint = _mm_setr_epi16(static_cast<short>(white ? 255 : s.cb), static_cast<short>(white ? 255 : s.cg),
                                            static_cast<short>(white ? 255 : s.cr), static_cast<short>(s.ca), 0, 0, 0, 0);
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            const uint32_t p = fetch(u, v);
            if (!(p >> 24)) continue;
            const __m128i src = round255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), tint), half));
            const int sa = _mm_extract_epi16(src, 3);
            if (!sa) continue;
            if (sa == 255) {
                row[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(src, src)));
                continue;
            }
            const __m128i dst = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[x])), zero);
            const __m128i out = overLanes(_mm_insert_epi16(src, 255, 3), dst, _mm_set1_epi16(static_cast<short>(sa)));
            row[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
        }
        return;
#endif
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            const uint32_t p = fetch(u, v);
            const uint32_t sa = mul8(p >> 24, s.ca);
            if (!sa) continue;
            uint32_t sr = (p >> 16) & 0xFF, sg = (p >> 8) & 0xFF, sb = p & 0xFF;
            if (!white) {
                sr = mul8(sr, s.cr);
                sg = mul8(sg, s.cg);
                sb = mul8(sb, s.cb);
            }
            row[x] = sa == 255 ? (0xFF000000u | sr << 16 | sg << 8 | sb) : blendOver(row[x], sr, sg, sb, sa);
        }
    } else {
        float r = s.r.at(xc, yc), g = s.g.at(xc, yc), b = s.b.at(xc, yc), a = s.a.at(xc, yc);
        for (int x = x0; x < x1; ++x, u += du, v += dv, r += s.r.dx, g += s.g.dx, b += s.b.dx, a += s.a.dx) {
            const uint32_t p = fetch(u, v);
            const uint32_t sa = mul8(p >> 24, to8(a));
            if (!sa) continue;
            row[x] = blendOver(row[x], mul8((p >> 16) & 0xFF, to8(r)), mul8((p >> 8) & 0xFF, to8(g)),
                               mul8(p & 0xFF, to8(b)), sa);
        }
    }
}

void fillSpan(uint32_t* row, int x0, int x1, float yc, const Shading& s) {
    const float xc = static_cast<float>(x0) + 0.5f;
    if (!s.tex) {
        if (s.uniform) {
            if (s.ca == 255) {
                std::fill(row + x0, row + x1, s.solid);
            } else {
                for (int x = x0; x < x1; ++x) row[x] = blendOver(row[x], s.cr, s.cg, s.cb, s.ca);
            }
            return;
        }
        float r = s.r.at(xc, yc), g = s.g.at(xc, yc), b = s.b.at(xc, yc), a = s.a.at(xc, yc);
        for (int x = x0; x < x1; ++x, r += s.r.dx, g += s.g.dx, b += s.b.dx, a += s.a.dx) {
            const uint32_t sa = to8(a);
            if (sa) row[x] = blendOver(row[x], to8(r), to8(g), to8(b), sa);
        }
        return;
    }
    // Texture coordinates in 16.16 texels, stepped along the span.
    const RasterTexture& t = *s.tex;
    int64_t u = static_cast<int64_t>(s.u.at(xc, yc) * 65536.0f), du = static_cast<int64_t>(s.u.dx * 65536.0f);
    int64_t v = static_cast<int64_t>(s.v.at(xc, yc) * 65536.0f), dv = static_cast<int64_t>(s.v.dx * 65536.0f);
    const int wMax = t.width - 1, hMax = t.height - 1;
    const bool white = s.uniform && s.cr == 255 && s.cg == 255 && s.cb == 255;
    if (s.smooth) {
        // Only the pixels whose samples can reach a visible texel: between the picture's clear
        // middle and its clear corners. A sample reads texels up to 1.5 texels away on each axis.
        constexpr float kReach = 2.5f;
        const float cu = static_cast<float>(t.width) * 0.5f, cv = static_cast<float>(t.height) * 0.5f;
        const float pu = s.u.at(xc, yc) - cu, pv = s.v.at(xc, yc) - cv;
        const float a = s.u.dx * s.u.dx + s.v.dx * s.v.dx, b = 2.0f * (s.u.dx * pu + s.v.dx * pv), c = pu * pu + pv * pv;
        // Pixels i from x0 where the sample lies within `r` of the middle, as [lo, hi).
        auto within = [&](float r, int& lo, int& hi) {
            const float d = b * b - 4.0f * a * (c - r * r);
            if (!(a > 0.0f) || d < 0.0f) return false;
            const float q = std::sqrt(d);
            const float n = static_cast<float>(x1 - x0) + 1.0f;
            lo = static_cast<int>(std::clamp(std::ceil((-b - q) / (2.0f * a)), -1.0f, n));
            hi = static_cast<int>(std::clamp(std::floor((-b + q) / (2.0f * a)) + 1.0f, -1.0f, n));
            return lo < hi;
        };
        int first = 0, last = x1 - x0;
        if (t.outerRadius < 1e29f) {
            int lo = 0, hi = 0;
            if (!within(t.outerRadius + kReach, lo, hi)) {
                if (a > 0.0f) return;
            } else {
                first = std::max(first, lo);
                last = std::min(last, hi);
            }
        }
        auto run = [&](int i0, int i1) {
            if (i0 >= i1) return;
            if (t.alpha && s.uniform)
                alphaSpan(row, x0 + i0, x0 + i1, s, u + du * i0, du, v + dv * i0, dv, t);
            else if (t.alpha)
                texturedSpan(row, x0 + i0, x0 + i1, xc + static_cast<float>(i0), yc, s, u + du * i0, du, v + dv * i0, dv,
                             white, [&](int64_t uu, int64_t vv) { return bilinearAlpha(t, uu, vv); });
            else
                texturedSpan(row, x0 + i0, x0 + i1, xc + static_cast<float>(i0), yc, s, u + du * i0, du, v + dv * i0, dv,
                             white, [&](int64_t uu, int64_t vv) { return bilinear(t, uu, vv); });
        };
        int holeLo = 0, holeHi = 0;
        if (t.innerRadius > kReach && within(t.innerRadius - kReach, holeLo, holeHi)) {
            run(first, std::min(last, holeLo));
            run(std::max(first, holeHi), last);
        } else {
            run(first, last);
        }
        return;
    }
    if (dv == 0 && white && s.ca == 255 && t.opaque) {
        // Upright picture: one texture row per span (pitch, panels).
        const uint32_t* texRow = t.pixels + static_cast<ptrdiff_t>(std::clamp(static_cast<int>(v >> 16), 0, hMax)) * t.width;
        // Clamp only the ends where u leaves the texture; the middle indexes without checks.
        int x = x0;
        for (; x < x1 && ((u >> 16) < 0 || (u >> 16) > wMax); ++x, u += du)
            row[x] = texRow[std::clamp(static_cast<int>(u >> 16), 0, wMax)] | 0xFF000000u;
        int xEnd = x1;
        if (du != 0) {
            const int64_t limit = du > 0 ? (static_cast<int64_t>(wMax + 1) << 16) - 1 : 0;
            const int64_t inRange = (limit - u) / du + 1;  // pixels before u crosses the far edge
            xEnd = static_cast<int>(std::min<int64_t>(x1, x + std::max<int64_t>(0, inRange)));
        }
        uint32_t* out = row + x;
        const int n = std::max(0, xEnd - x);
        if (std::abs(du - 65536) <= 4 && (u >> 16) + n <= wMax + 1) {
            // Texel for pixel (pictures painted at their drawn size): a plain copy.
            std::memcpy(out, texRow + (u >> 16), static_cast<size_t>(n) * 4);
            u += du * n;
        } else {
            nearestTexels(out, texRow, xEnd - x, u, du, 0xFF000000u);
        }
        for (x = xEnd; x < x1; ++x, u += du) row[x] = texRow[std::clamp(static_cast<int>(u >> 16), 0, wMax)] | 0xFF000000u;
        return;
    }
    if (dv == 0 && white && s.ca == 255) {
        // Upright picture with clear parts (plates, icons): opaque texels are copied, clear ones skipped.
        const int ty = std::clamp(static_cast<int>(v >> 16), 0, hMax);
        const uint32_t* texRow = t.pixels + static_cast<ptrdiff_t>(ty) * t.width;
        auto blended = [&](int from, int to) {
            int x = from;
#if defined(__SSE2__)
            // blendOver's sums four pixels at a time; they give the texel itself where it is opaque
            // and what was there where it is clear, so no pixel needs a test.
            const __m128i zero = _mm_setzero_si128();
            const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
            auto texel = [&](int64_t uu) { return static_cast<int>(texRow[std::clamp(static_cast<int>(uu >> 16), 0, wMax)]); };
            for (; x + 4 <= to; x += 4, u += 4 * du) {
                const __m128i p = _mm_setr_epi32(texel(u), texel(u + du), texel(u + 2 * du), texel(u + 3 * du));
                const __m128i a32 = _mm_srli_epi32(p, 24);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, zero)) == 0xFFFF) continue;
                __m128i aLo, aHi;
                spreadAlphas(_mm_packs_epi32(a32, a32), aLo, aHi);
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                auto over = [&](__m128i s16, __m128i d16, __m128i a) {
                    return overLanes(_mm_or_si128(_mm_andnot_si128(alphaLane, s16), alphaLane), d16, a);  // alpha lane: 255
                };
                const __m128i lo = over(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(d, zero), aLo);
                const __m128i hi = over(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(d, zero), aHi);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
            }
#endif
            for (; x < to; ++x, u += du) {
                const uint32_t p = texRow[std::clamp(static_cast<int>(u >> 16), 0, wMax)];
                const uint32_t a = p >> 24;
                if (a == 255) row[x] = p;
                else if (a) row[x] = blendOver(row[x], (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, a);
            }
        };
        const int32_t runStart = t.opaqueRuns ? t.opaqueRuns[2 * ty] : 0, runEnd = t.opaqueRuns ? t.opaqueRuns[2 * ty + 1] : 0;
        if (du <= 0 || runEnd <= runStart) {
            blended(x0, x1);
            return;
        }
        // The pixels whose texel lies in the row's opaque run, found from u = u0 + du * i, are copied
        // without a test: the plates' and panels' insides.
        const int64_t n = x1 - x0;
        auto firstAtOrPast = [&](int64_t texel) {
            const int64_t d = (texel << 16) - u;
            return std::clamp(d <= 0 ? int64_t(0) : (d + du - 1) / du, int64_t(0), n);
        };
        const int a = x0 + static_cast<int>(firstAtOrPast(runStart)), b = x0 + static_cast<int>(firstAtOrPast(runEnd));
        blended(x0, a);
        nearestTexels(row + a, texRow, b - a, u, du, 0);
        blended(b, x1);
        return;
    }
    auto nearest = [&](int64_t uu, int64_t vv) {
        const int tx = std::clamp(static_cast<int>(uu >> 16), 0, wMax);
        const int ty = std::clamp(static_cast<int>(vv >> 16), 0, hMax);
        return t.pixels[static_cast<ptrdiff_t>(ty) * t.width + tx];
    };
    if (dv == 0 && s.uniform && s.ca == 255 && du > 0 && (t.opaqueRuns || t.opaque)) {
        // Upright and tinted (a button under the pointer): the texels of the row's opaque run are
        // tinted without blending, four at a time, with the same sums as texturedSpan.
        const int ty = std::clamp(static_cast<int>(v >> 16), 0, hMax);
        const uint32_t* texRow = t.pixels + static_cast<ptrdiff_t>(ty) * t.width;
        const int32_t runStart = t.opaqueRuns ? t.opaqueRuns[2 * ty] : 0, runEnd = t.opaqueRuns ? t.opaqueRuns[2 * ty + 1] : t.width;
        const int64_t n = x1 - x0;
        auto firstAtOrPast = [&](int64_t texel) {
            const int64_t d = (texel << 16) - u;
            return std::clamp(d <= 0 ? int64_t(0) : (d + du - 1) / du, int64_t(0), n);
        };
        const int a = runEnd > runStart ? x0 + static_cast<int>(firstAtOrPast(runStart)) : x1;
        const int b = runEnd > runStart ? x0 + static_cast<int>(firstAtOrPast(runEnd)) : x1;
        texturedSpan(row, x0, a, xc, yc, s, u, du, v, dv, white, nearest);
        int64_t uu = u + du * (a - x0);
        int x = a;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
        const __m128i tint = _mm_setr_epi16(static_cast<short>(s.cb), static_cast<short>(s.cg), static_cast<short>(s.cr), 255,
                                            static_cast<short>(s.cb), static_cast<short>(s.cg), static_cast<short>(s.cr), 255);
        for (; x + 4 <= b; x += 4) {
            const uint32_t p0 = texRow[uu >> 16], p1 = texRow[(uu + du) >> 16], p2 = texRow[(uu + 2 * du) >> 16],
                           p3 = texRow[(uu + 3 * du) >> 16];
            uu += 4 * du;
            const __m128i px = _mm_setr_epi32(static_cast<int>(p0), static_cast<int>(p1), static_cast<int>(p2), static_cast<int>(p3));
            const __m128i lo = round255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), tint), half));
            const __m128i hi = round255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), tint), half));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < b; ++x, uu += du) {
            const uint32_t p = texRow[uu >> 16];
            row[x] = 0xFF000000u | mul8((p >> 16) & 0xFF, s.cr) << 16 | mul8((p >> 8) & 0xFF, s.cg) << 8 | mul8(p & 0xFF, s.cb);
        }
        texturedSpan(row, b, x1, xc + static_cast<float>(b - x0), yc, s, uu, du, v, dv, white, nearest);
        return;
    }
    texturedSpan(row, x0, x1, xc, yc, s, u, du, v, dv, white, nearest);
}

struct RowRange {
    int start, end;
};
RowRange rows(const RasterTarget& t, float minY, float maxY) {
    return {std::max(t.clip.y, static_cast<int>(std::ceil(minY - 0.5f))),
            std::min(t.clip.w, static_cast<int>(std::ceil(maxY - 0.5f)))};
}

void spanRow(const RasterTarget& t, int y, float yc, float xl, float xr, const Shading& s) {
    const int x0 = std::max(t.clip.x, static_cast<int>(std::ceil(xl - 0.5f)));
    const int x1 = std::min(t.clip.z, static_cast<int>(std::ceil(xr - 0.5f)));
    if (x0 < x1) fillSpan(t.pixels + static_cast<ptrdiff_t>(y) * t.pitch, x0, x1, yc, s);
}

void triangle(const RasterTarget& t, const Vertex& v0, const Vertex& v1, const Vertex& v2, const RasterTexture* tex) {
    Shading s;
    if (!s.init(v0, v1, v2, v0.color == v1.color && v1.color == v2.color, tex) || s.invisible()) return;
    const glm::vec2 &p0 = v0.position, &p1 = v1.position, &p2 = v2.position;
    const RowRange rr = rows(t, std::min({p0.y, p1.y, p2.y}), std::max({p0.y, p1.y, p2.y}));
    if (rr.start >= rr.end) return;
    const Edge e[3] = {makeEdge(p0, p1), makeEdge(p1, p2), makeEdge(p2, p0)};
    for (int y = rr.start; y < rr.end; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        float xl = 1e30f, xr = -1e30f;
        for (const Edge& edge : e) {
            if (!edge.covers(yc)) continue;
            const float x = edge.at(yc);
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        if (xl <= xr) spanRow(t, y, yc, xl, xr, s);
    }
}

// A fan whose triangles tile one convex polygon (discs, quads) is filled as the polygon: one
// span per row instead of one per triangle, which is what makes discs cheap. Returns false
// (draw the triangles instead) when the mesh is not such a fan or its colours and texture
// coordinates do not vary linearly across it.
bool convexFan(const RasterTarget& t, const Vertex* v, int n, const int* idx, int ni, const RasterTexture* tex) {
    if (n < 4 || n > 4096 || !idx) return false;
    // Closed fan around vertex 0 (disc): (0, i, i+1) for i = 1..n-1, the last wrapping to 1.
    // Open fan from vertex 0 (quad): (0, i, i+1) for i = 1..n-2.
    const bool closed = ni == 3 * (n - 1);
    if (!closed && ni != 3 * (n - 2)) return false;
    const int tris = ni / 3;
    for (int i = 0; i < tris; ++i) {
        const int b = i + 1, c = closed && i == tris - 1 ? 1 : i + 2;
        if (idx[3 * i] != 0 || idx[3 * i + 1] != b || idx[3 * i + 2] != c) return false;
    }
    const int first = closed ? 1 : 0, m = n - first;  // polygon vertices first..n-1
    auto P = [&](int k) -> const glm::vec2& { return v[first + (k % m)].position; };

    // Strictly convex, one winding.
    float sign = 0.0f;
    for (int k = 0; k < m; ++k) {
        const float cr = area2(P(k), P(k + 1), P(k + 2));
        if (cr == 0.0f) continue;
        if (sign == 0.0f) sign = cr;
        else if ((cr > 0) != (sign > 0)) return false;
    }
    if (sign == 0.0f) return false;
    // ... and going down then up only once, which rules out outlines that wind twice.
    int turns = 0, lastDir = 0;
    for (int k = 0; k <= m; ++k) {
        const float dy = P(k + 1).y - P(k).y;
        const int dir = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        if (dir == 0) continue;
        if (lastDir != 0 && dir != lastDir) ++turns;
        lastDir = dir;
    }
    if (turns > 2) return false;  // k = m is edge 0 again, so every pair of neighbouring edges is seen once

    const Vertex &a = v[first], &b = v[first + m / 3], &c = v[first + (2 * m) / 3];
    bool sameColour = true;
    for (int i = 1; i < n && sameColour; ++i) sameColour = v[i].color == v[0].color;
    Shading s;
    if (!s.init(a, b, c, sameColour, tex)) return false;
    if (s.invisible()) return true;
    // Every vertex must lie on the planes, or the polygon would not look like its triangles.
    for (int i = 0; i < n; ++i) {
        const glm::vec2 p = v[i].position;
        if (tex && (std::abs(s.u.at(p.x, p.y) - v[i].uv.x * tex->width) > 0.25f ||
                    std::abs(s.v.at(p.x, p.y) - v[i].uv.y * tex->height) > 0.25f))
            return false;
        if (!sameColour && (std::abs(s.r.at(p.x, p.y) - v[i].color.r) > 0.002f ||
                            std::abs(s.g.at(p.x, p.y) - v[i].color.g) > 0.002f ||
                            std::abs(s.b.at(p.x, p.y) - v[i].color.b) > 0.002f ||
                            std::abs(s.a.at(p.x, p.y) - v[i].color.a) > 0.002f))
            return false;
    }

    // Walk the two chains from the top vertex down to the bottom one.
    int top = 0, bottom = 0;
    for (int k = 1; k < m; ++k) {
        if (P(k).y < P(top).y) top = k;
        if (P(k).y > P(bottom).y) bottom = k;
    }
    const RowRange rr = rows(t, P(top).y, P(bottom).y);
    if (rr.start >= rr.end) return true;
    int ia = top, ib = top;  // chain a goes forward, chain b backward
    Edge ea = makeEdge(P(ia), P(ia + 1)), eb = makeEdge(P(ib), P(ib + m - 1));
    int stepsA = 0, stepsB = 0;
    for (int y = rr.start; y < rr.end; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        while (yc >= ea.y1 && stepsA < m) {
            ia = (ia + 1) % m;
            ea = makeEdge(P(ia), P(ia + 1));
            ++stepsA;
        }
        while (yc >= eb.y1 && stepsB < m) {
            ib = (ib + m - 1) % m;
            eb = makeEdge(P(ib), P(ib + m - 1));
            ++stepsB;
        }
        if (!ea.covers(yc) || !eb.covers(yc)) continue;
        const float xa = ea.at(yc), xb = eb.at(yc);
        spanRow(t, y, yc, std::min(xa, xb), std::max(xa, xb), s);
    }
    return true;
}

}  // namespace

void rasterTriangles(const RasterTarget& target, const Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount, const RasterTexture* texture) {
    if (!target.pixels || target.clip.x >= target.clip.z || target.clip.y >= target.clip.w) return;
    if (texture && (!texture->pixels || texture->width <= 0 || texture->height <= 0)) texture = nullptr;
    if (indices && indexCount > 0) {
        if (convexFan(target, vertices, vertexCount, indices, indexCount, texture)) return;
        for (int i = 0; i + 2 < indexCount; i += 3) {
            const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
            triangle(target, vertices[a], vertices[b], vertices[c], texture);
        }
    } else {
        for (int i = 0; i + 2 < vertexCount; i += 3) triangle(target, vertices[i], vertices[i + 1], vertices[i + 2], texture);
    }
}

glm::vec2 uprightTexelsPerPixel(const Vertex* v, int n, const int* idx, int ni, glm::ivec2 size) {
    // The first triangle with area decides: a mesh showing one picture maps it affinely.
    const int triangles = idx && ni > 0 ? ni / 3 : n / 3;
    for (int i = 0; i < triangles; ++i) {
        const int a = idx ? idx[3 * i] : 3 * i, b = idx ? idx[3 * i + 1] : 3 * i + 1, c = idx ? idx[3 * i + 2] : 3 * i + 2;
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const float ar = area2(v[a].position, v[b].position, v[c].position);
        if (!(std::abs(ar) > 1e-3f)) continue;
        const float inv = 1.0f / ar;
        const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
        const Plane u = makePlane(v[a].position, v[b].position, v[c].position, v[a].uv.x * w, v[b].uv.x * w, v[c].uv.x * w, inv);
        const Plane t = makePlane(v[a].position, v[b].position, v[c].position, v[a].uv.y * h, v[b].uv.y * h, v[c].uv.y * h, inv);
        if (std::abs(u.dy) > kUprightSlack || std::abs(t.dx) > kUprightSlack) return {0.0f, 0.0f};
        return {std::abs(u.dx), std::abs(t.dy)};
    }
    return {0.0f, 0.0f};
}

namespace {
// Tent weights for one axis: for each destination index, the first source index and its weights.
struct Taps {
    std::vector<int> first, count;
    std::vector<float> weights;  // count[i] per destination index, in order
};
Taps tentTaps(int src, int dst) {
    Taps t;
    const float scale = static_cast<float>(src) / static_cast<float>(dst);
    const float radius = std::max(1.0f, scale);
    for (int i = 0; i < dst; ++i) {
        const float centre = (static_cast<float>(i) + 0.5f) * scale;
        const int j0 = static_cast<int>(std::floor(centre - radius)), j1 = static_cast<int>(std::ceil(centre + radius));
        const size_t start = t.weights.size();
        float sum = 0.0f;
        int first = 0, last = -1;
        bool any = false;
        for (int j = j0; j <= j1; ++j) {
            const float w = 1.0f - std::abs(static_cast<float>(j) + 0.5f - centre) / radius;
            if (w <= 0.0f) continue;
            // Taps past the edge fall on the edge texel (clamped where they are read).
            if (!any) first = j;
            any = true;
            last = j;
            t.weights.push_back(w);
            sum += w;
        }
        for (size_t k = start; k < t.weights.size(); ++k) t.weights[k] /= sum;
        t.first.push_back(first);
        t.count.push_back(last - first + 1);
    }
    return t;
}
}  // namespace

void resamplePicture(const uint32_t* src, glm::ivec2 srcSize, uint32_t* dst, glm::ivec2 dstSize) {
    if (srcSize.x <= 0 || srcSize.y <= 0 || dstSize.x <= 0 || dstSize.y <= 0) return;
    const Taps tx = tentTaps(srcSize.x, dstSize.x), ty = tentTaps(srcSize.y, dstSize.y);
    // Rows first into premultiplied floats, then columns. Only the source rows under the current
    // output row are kept, in a ring (a row's slot is its index modulo the widest tap), so a
    // full-window picture needs a few rows of floats rather than all of them.
    const int ring = std::max(1, *std::max_element(ty.count.begin(), ty.count.end()));
    std::vector<float> rows(static_cast<size_t>(ring) * dstSize.x * 4);
    std::vector<int> held(static_cast<size_t>(ring), -1);
    auto row = [&](int y) -> const float* {
        float* out = &rows[static_cast<size_t>(y % ring) * dstSize.x * 4];
        if (held[static_cast<size_t>(y % ring)] == y) return out;
        held[static_cast<size_t>(y % ring)] = y;
        const uint32_t* in = src + static_cast<ptrdiff_t>(y) * srcSize.x;
        size_t k = 0;
        for (int x = 0; x < dstSize.x; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < tx.count[x]; ++j, ++k) {
                const uint32_t p = in[std::clamp(tx.first[x] + j, 0, srcSize.x - 1)];
                const float w = tx.weights[k] * static_cast<float>(p >> 24);
                a += w;
                r += w * static_cast<float>((p >> 16) & 0xFF);
                g += w * static_cast<float>((p >> 8) & 0xFF);
                b += w * static_cast<float>(p & 0xFF);
            }
            out[4 * x] = a, out[4 * x + 1] = r, out[4 * x + 2] = g, out[4 * x + 3] = b;
        }
        return out;
    };
    std::vector<const float*> under(static_cast<size_t>(ring));
    size_t k = 0;
    for (int y = 0; y < dstSize.y; ++y) {
        const size_t kRow = k;
        for (int j = 0; j < ty.count[y]; ++j) under[static_cast<size_t>(j)] = row(std::clamp(ty.first[y] + j, 0, srcSize.y - 1));
        for (int x = 0; x < dstSize.x; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            k = kRow;
            for (int j = 0; j < ty.count[y]; ++j, ++k) {
                const float* p = under[static_cast<size_t>(j)] + static_cast<size_t>(x) * 4;
                const float w = ty.weights[k];
                a += w * p[0], r += w * p[1], g += w * p[2], b += w * p[3];
            }
            const float inv = a > 0.0f ? 1.0f / a : 0.0f;
            auto c8 = [](float v) { return static_cast<uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
            dst[static_cast<size_t>(y) * dstSize.x + x] = c8(a) << 24 | c8(r * inv) << 16 | c8(g * inv) << 8 | c8(b * inv);
        }
    }
}

void visibleRadii(const uint32_t* argb, glm::ivec2 size, float& inner, float& outer) {
    const float cx = static_cast<float>(size.x) * 0.5f, cy = static_cast<float>(size.y) * 0.5f;
    float nearest = 1e30f, farthest = 0.0f;  // squared
    for (int y = 0; y < size.y; ++y) {
        const uint32_t* row = argb + static_cast<ptrdiff_t>(y) * size.x;
        const float y0 = static_cast<float>(y) - cy, y1 = y0 + 1.0f;
        const float far = std::max(std::abs(y0), std::abs(y1)), near = y0 <= 0.0f && y1 >= 0.0f ? 0.0f : std::min(std::abs(y0), std::abs(y1));
        for (int x = 0; x < size.x; ++x) {
            if ((row[x] >> 24) == 0) continue;
            const float x0 = static_cast<float>(x) - cx, x1 = x0 + 1.0f;
            const float fx = std::max(std::abs(x0), std::abs(x1)), nx = x0 <= 0.0f && x1 >= 0.0f ? 0.0f : std::min(std::abs(x0), std::abs(x1));
            farthest = std::max(farthest, fx * fx + far * far);
            nearest = std::min(nearest, nx * nx + near * near);
        }
    }
    if (nearest > farthest) nearest = farthest = 0.0f;  // all clear
    inner = std::sqrt(nearest);
    outer = std::sqrt(farthest);
}

void opaqueRuns(const uint32_t* argb, glm::ivec2 size, std::vector<int32_t>& runs) {
    runs.assign(static_cast<size_t>(std::max(0, size.y)) * 2, 0);
    for (int y = 0; y < size.y; ++y) {
        const uint32_t* row = argb + static_cast<ptrdiff_t>(y) * size.x;
        int best = 0, bestEnd = 0;
        for (int x = 0; x < size.x;) {
            if ((row[x] >> 24) != 0xFF) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < size.x && (row[x] >> 24) == 0xFF) ++x;
            if (x - from > bestEnd - best) best = from, bestEnd = x;
        }
        runs[2 * static_cast<size_t>(y)] = best;
        runs[2 * static_cast<size_t>(y) + 1] = bestEnd;
    }
}

bool alphaOnly(const uint32_t* argb, size_t count, uint32_t& rgb, std::vector<uint8_t>& alpha) {
    alpha.clear();
    if (count == 0) return false;
    rgb = argb[0] & 0x00FFFFFFu;
    for (size_t i = 1; i < count; ++i)
        if ((argb[i] & 0x00FFFFFFu) != rgb) return false;
    alpha.resize(count);
    for (size_t i = 0; i < count; ++i) alpha[i] = static_cast<uint8_t>(argb[i] >> 24);
    return true;
}

bool allOpaque(const uint32_t* argb, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if ((argb[i] >> 24) != 0xFF) return false;
    return true;
}

namespace {
// One pixel as SDL's per-pixel-alpha blitter does it: the alpha lane takes 255 for its source factor.
inline uint32_t overLikeSdl(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 0xFF) return s;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= (((sc * (shift == 24 ? 0xFF : a)) >> 8) + ((dc * (0xFF - a)) >> 8)) << shift;
    }
    return out;
}
}  // namespace

void blendRowLikeSdl(uint32_t* dst, const uint32_t* src, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ff = _mm_set1_epi16(0xFF);
    const __m128i alphaLane = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a32 = _mm_srli_epi32(s, 24);
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(a32, zero));
        if (clear == 0xFFFF) continue;  // a line's margins
        const __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(0xFF));
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i a01, a23;
        spreadAlphas(_mm_packs_epi32(a32, a32), a01, a23);
        auto blend = [&](__m128i s16, __m128i d16, __m128i a) {
            const __m128i sf = _mm_or_si128(_mm_andnot_si128(alphaLane, a), alphaLane);
            const __m128i df = _mm_sub_epi16(ff, a);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, sf), 8), _mm_srli_epi16(_mm_mullo_epi16(d16, df), 8));
        };
        const __m128i lo = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), a01);
        const __m128i hi = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), a23);
        __m128i out = _mm_packus_epi16(lo, hi);
        const __m128i clearMask = _mm_cmpeq_epi32(a32, zero);
        out = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(clearMask, opaque), out),
                           _mm_or_si128(_mm_and_si128(clearMask, d), _mm_and_si128(opaque, s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < count; ++i) dst[i] = overLikeSdl(src[i], dst[i]);
}

}  // namespace fb
