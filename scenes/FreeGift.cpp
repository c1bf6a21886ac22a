/*
 * Builds the free coins button at a place the caller chooses. A tappable object carries a plate, a
 * painted present and two labels as children, so they all move with it. The offer label starts
 * empty, and FreeCoinController, added to the same object, supplies its text, which is why the
 * order of the labels matters. The present is painted once and kept in a static for later calls.
 */
#include "scenes/FreeGift.h"

#include <algorithm>
#include <string>

#include "names/ObjectNames.h"
#include "pieces/HeartBeatAnimationEffect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/ShopKit.h"
#include "scenes/art/Paint.h"
#include "shop/FreeCoinController.h"

namespace fb {
namespace {
using namespace shopkit;
using namespace paint;
using glm::vec2;

// A red present with a gold ribbon and a bow.
TexturePtr present() {
    static TexturePtr tex;
    if (Texture::reuse(tex)) return tex;
    tex = Texture::painted(96, 96, "present", [=](Texture& out) {
        Canvas c(out);
        c.fill(Color::clear());
        const Color red = Color::rgb8(214, 58, 58), deep = Color::rgb8(150, 30, 40);
        const Color ribbon = kGold, ribbonDeep = kGoldDark;
        c.shape([&](vec2 p) { return roundBox(p, {48, 64}, {34, 26}, 4); }, Color(0, 0, 0, 0.35f), 3.0f);
        c.shaded([&](vec2 p) { return roundBox(p, {48, 62}, {32, 26}, 4); },
                 [&](vec2 p) { return lerp(red, deep, std::clamp((p.y - 36) / 52, 0.0f, 1.0f)); });
        c.shaded([&](vec2 p) { return roundBox(p, {48, 36}, {38, 9}, 3); },
                 [&](vec2 p) { return lerp(Color::rgb8(236, 80, 76), red, std::clamp((p.y - 27) / 18, 0.0f, 1.0f)); });
        // One strip from the lid's top at 27 to the box's foot at 88, painted after both so that
        // it crosses them. The next strip darkens its right-hand 2 pixels.
        c.shape([&](vec2 p) { return rect(p, {42, 27}, {54, 88}); }, ribbon);
        c.shape([&](vec2 p) { return rect(p, {52, 27}, {54, 88}); }, ribbonDeep.withAlpha(0.6f));
        // The bow: two loops and a knot.
        c.shape([&](vec2 p) { return ring(p, {36, 20}, 9, 3.2f); }, ribbon);
        c.shape([&](vec2 p) { return ring(p, {60, 20}, 9, 3.2f); }, ribbon);
        // The loops end at 45 and 51 on their inner sides; the knot spans 43 to 53 and closes the
        // gap.
        c.shape([&](vec2 p) { return circle(p, {48, 25}, 5); }, ribbonDeep);
    });
    return tex;
}

}  // namespace

void buildFreeGift(vec2 at) {
    const vec2 size{350, 112};
    auto& gift = tapObject(object::FreeCoinsButton, at, size);
    image("FreeCoinsButton plate", {0, 0}, size, plate(glm::ivec2(size), 20, Color::rgb8(60, 46, 92),
          Color::rgb8(34, 26, 58), kGold, 3), &gift);
    image("FreeCoinsButton present", {-122, 4}, {88, 88}, present(), &gift);
    // The offer comes first among the labels: the gift writes it into the first one it finds.
    Label& offer = label("FreeCoinsButton offer", {44, -20}, {250, 30}, "", 17, kText, &gift);
    offer.shadowColor.reset();
    Label& heading = label("FreeCoinsButton heading", {44, 18}, {250, 40}, "FREE COINS", 32, kGold, &gift);
    heading.outlineColor = Color::rgb8(60, 40, 10);
    // Goes on after the labels, so the one it writes to already exists.
    gift.addComponent<FreeCoinController>();
    gift.addComponent<HeartBeatAnimationEffect>().intensity = 1.04f;
}

}  // namespace fb
