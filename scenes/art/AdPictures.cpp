/*
 * Paints the advert pictures in code: a pitch scene, a ball on a gold disc and three rounded
 * plates. Each drawing function creates a texture and lays shapes on it through a Canvas, later
 * shapes covering earlier ones, so the order of calls is the order of layers. Positions are pixels
 * with y growing downwards. The public functions each keep one static deferred texture, so all
 * callers share the same picture and its drawing function is not run by the call itself.
 */
#include "scenes/art/AdPictures.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scenes/art/Paint.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

TexturePtr drawScene() {
    TexturePtr t = Texture::create(720, 300, "house-ad-picture");
    Canvas c(*t);
    const Color light = Color::rgb8(44, 126, 64), dark = Color::rgb8(34, 104, 54);
    const vec2 mid = c.centre();
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Mowing stripes 60 pixels wide: x 0..59 is light, 60..119 dark, and so on, twelve
            // across the 720.
            const Color base = (x / 60) % 2 == 0 ? light : dark;
            // The half pixel samples the pixel's centre. Dividing by the middle scales both axes
            // to -1..1, so the shading follows the picture's wide shape instead of a circle.
            const vec2 d = (vec2(x + 0.5f, y + 0.5f) - mid) / mid;
            // Full brightness holds near the centre until the squared distance passes 0.2. The
            // middle of an edge gets about 0.6, and a corner would come to 0.1 but is held at 0.4.
            const float shade = std::clamp(1.1f - 0.5f * glm::dot(d, d), 0.4f, 1.0f);
            c.blend(x, y, {base.r * shade, base.g * shade, base.b * shade, 1.0f});
        }
    const Color line(1, 1, 1, 0.35f);
    // The distance is negative inside the rectangle and positive outside, so its absolute value
    // minus 2 leaves a 4-pixel outline straddling the edge.
    c.shape([&](vec2 p) { return std::fabs(rect(p, {14, 14}, {706, 286})) - 2.0f; }, line);
    c.shape([&](vec2 p) { return rect(p, {358, 14}, {362, 286}); }, line);
    c.shape([&](vec2 p) { return ring(p, mid, 54, 2); }, line);
    // The goal on the right, with its net.
    c.shape([&](vec2 p) { return rect(p, {690, 100}, {716, 200}); }, Color(1, 1, 1, 0.25f));
    c.shape([&](vec2 p) { return std::fabs(rect(p, {690, 100}, {716, 200})) - 2.5f; }, Color::white());
    // One piece, from the shadow up: a white circle of radius 24, then a body of radius 20 that
    // leaves a 4-pixel rim. The body darkens from its full colour at the top to 60% at the bottom.
    auto disc = [&](vec2 at, const Color& body) {
        c.shape([&](vec2 p) { return circle(p, at + vec2(3, 5), 24); }, Color(0, 0, 0, 0.35f), 4.0f);
        c.shape([&](vec2 p) { return circle(p, at, 24); }, Color::white());
        c.shaded([&](vec2 p) { return circle(p, at, 20); },
                 [&](vec2 p) { return lerp(body, Color(body.r * 0.6f, body.g * 0.6f, body.b * 0.6f, 1.0f), std::clamp((p.y - at.y + 20) / 40.0f, 0.0f, 1.0f)); });
    };
    const Color red = Color::rgb8(214, 52, 48), blue = Color::rgb8(40, 96, 214);
    // Centres need to stay more than 48 pixels apart, or a later disc covers part of an earlier
    // one. The closest pair, (450, 110) and (400, 60), is about 71 apart.
    for (vec2 at : {vec2(120, 150), vec2(230, 80), vec2(230, 220), vec2(330, 150), vec2(450, 110)}) disc(at, red);
    for (vec2 at : {vec2(660, 150), vec2(560, 90), vec2(560, 210), vec2(480, 220), vec2(400, 60)}) disc(at, blue);
    // The ball, and the streak it leaves on its way to the goal.
    c.shape([&](vec2 p) { return segment(p, {470, 140}, {610, 146}, 5); }, Color(1, 1, 1, 0.35f), 6.0f);
    // Drawn after the streak so that it hides the streak's end at x = 610.
    c.shape([&](vec2 p) { return circle(p, {622, 147}, 13); }, Color::rgb8(30, 34, 40));
    c.shape([&](vec2 p) { return circle(p, {622, 147}, 11); }, Color::white());
    c.shape([&](vec2 p) { return circle(p, {622, 147}, 4); }, Color::rgb8(30, 34, 40));
    return t;
}

TexturePtr drawBannerBall() {
    TexturePtr t = Texture::create(70, 70, "banner-ball");
    Canvas c(*t);
    // Cleared first so the corners outside the gold disc stay transparent.
    c.fill(Color(0, 0, 0, 0));
    c.shape([](vec2 p) { return circle(p, {35, 35}, 33); }, Color::rgb8(255, 204, 64));
    c.shape([](vec2 p) { return circle(p, {35, 35}, 22); }, Color::rgb8(30, 34, 40));
    c.shape([](vec2 p) { return circle(p, {35, 35}, 20); }, Color::white());
    const std::vector<vec2> patch = starPoints({35, 35}, 8, 6.5f, 5);
    c.shape([&](vec2 p) { return polygon(p, patch); }, Color::rgb8(30, 34, 40));
    return t;
}

// Shared by the three plates: a rim shape with a gradient body laid over it. The radius has to be
// larger than 3, because the body's corners use the radius less 3.
TexturePtr drawPlate(const std::string& name, int w, int h, const Color& top, const Color& bottom, const Color& rim,
                     float radius) {
    TexturePtr t = Texture::create(w, h, name);
    Canvas c(*t);
    c.fill(Color(0, 0, 0, 0));
    const vec2 centre(w * 0.5f, h * 0.5f);
    const vec2 half(w * 0.5f - 3.0f, h * 0.5f - 3.0f);
    c.shape([&](vec2 p) { return roundBox(p, centre, half, radius); }, rim);
    // Shrinking size and radius by the same 3 pixels keeps the rim even round the corners. A
    // 300x70 plate has half sizes 147x32 for the rim and 144x29 for the body.
    c.shaded([&](vec2 p) { return roundBox(p, centre, half - vec2(3), radius - 3); },
             [&](vec2 p) { return lerp(top, bottom, std::clamp((p.y - 3.0f) / (h - 6.0f), 0.0f, 1.0f)); });
    return t;
}

}  // namespace

// Painted when first drawn: most screens show no advert.
TexturePtr houseAdPicture() {
    static const TexturePtr t = Texture::deferred(drawScene);
    return t;
}
TexturePtr bannerPicture() {
    static const TexturePtr t = Texture::deferred(drawBannerBall);
    return t;
}
TexturePtr adCardPlate() {
    static const TexturePtr t = Texture::deferred([] {
        return drawPlate("ad-card", 960, 600, Color::rgb8(30, 44, 66), Color::rgb8(16, 24, 36), Color(1, 1, 1, 0.25f), 28);
    });
    return t;
}
TexturePtr adGreenPlate() {
    static const TexturePtr t = Texture::deferred([] {
        return drawPlate("ad-green", 300, 70, Color::rgb8(84, 186, 88), Color::rgb8(30, 122, 52),
                         Color::rgb8(214, 246, 190), 18);
    });
    return t;
}
TexturePtr adGreyPlate() {
    static const TexturePtr t = Texture::deferred([] {
        return drawPlate("ad-grey", 300, 70, Color::rgb8(96, 110, 134), Color::rgb8(52, 62, 82),
                         Color::rgb8(190, 200, 220), 18);
    });
    return t;
}

}  // namespace fb
