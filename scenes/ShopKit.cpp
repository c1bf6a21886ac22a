/*
 * Builds the backdrop, header, plates, labels and tappable objects that the shop screens are put
 * together from. Nearly everything goes through node, which creates and places an object; image,
 * label, textButton and tapObject add a component to it, and the balance pill, price row and
 * ribbon combine those. Painted textures stay in static variables inside their functions, and
 * Texture::reuse is asked before anything is painted again. A screen calls frame first, because it
 * sets up the camera and the canvas root, and then adds its own pieces.
 */
#include "scenes/ShopKit.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "ads/BannerRoom.h"
#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/SceneKit.h"
#include "scenes/art/Paint.h"
#include "scenes/art/Flags.h"
#include "scenes/art/Pictures.h"

namespace fb::shopkit {
namespace {
using glm::vec2;
using namespace paint;

// A dark room with a spotlight on the counter and faint diagonal stripes.
TexturePtr backdropTexture() {
    static TexturePtr tex;
    if (Texture::reuse(tex)) return tex;
    // The painter captures by copy, so it does not depend on this call's local variables still
    // existing when it runs.
    tex = Texture::painted(320, 180, "shop backdrop", [=](Texture& out) {
        Canvas c(out);
        const Color a = Color::rgb8(28, 38, 56), b = Color::rgb8(24, 32, 48);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                // Integer division makes diagonal bands 14 pixels wide: x + y from 0 to 13 takes
                // b, 14 to 27 takes a, and so on.
                Color g = ((x + y) / 14) % 2 ? a : b;
                // Distance from the spotlight's middle, scaled to an ellipse. At (160, 70) it is 0
                // and the stripes show fully; at (70, 70) it is 0.5, half way to kBackdrop; from 1
                // outwards the clamp leaves plain kBackdrop.
                const vec2 d = (vec2(x, y) - vec2(160, 70)) / vec2(180, 120);
                g = lerp(g, kBackdrop, std::clamp(glm::length(d), 0.0f, 1.0f));
                c.blend(x, y, g);
            }
    });
    return tex;
}

}  // namespace

TexturePtr plate(glm::ivec2 size, float radius, const Color& top, const Color& bottom, const Color& border,
                 float borderWidth) {
    // Everything that affects the painting must be part of this key, or two different looks would
    // share one texture. Entries are not removed here, so sizes or colours that change
    // continuously would keep adding textures.
    static std::map<std::tuple<int, int, float, uint32_t, uint32_t, uint32_t, float>, TexturePtr> cache;
    TexturePtr& tex = cache[{size.x, size.y, radius, top.argb(), bottom.argb(), border.argb(), borderWidth}];
    if (Texture::reuse(tex)) return tex;
    tex = Texture::painted(size.x, size.y, "shop plate", [=](Texture& out) {
        Canvas c(out);
        c.fill(Color::clear());
        const vec2 centre = c.centre(), half = centre - vec2(0.5f);
        auto body = [&](vec2 p) { return roundBox(p, centre, half, radius); };
        c.shaded(body, [&](vec2 p) { return lerp(top, bottom, p.y / static_cast<float>(size.y)); });
        // Adding the width to the signed distance moves the outline inwards, and subtracting that
        // smaller shape leaves a band inside the edge. With a width of 3, a point 2 pixels in is
        // border and one 4 pixels in is not.
        if (borderWidth > 0.0f) c.shape([&](vec2 p) { return subtract(body(p), body(p) + borderWidth); }, border);
    });
    return tex;
}

TexturePtr coinIcon() {
    static TexturePtr tex;
    if (Texture::reuse(tex)) return tex;
    tex = Texture::painted(64, 64, "shop coin", [=](Texture& out) {
        Canvas c(out);
        c.fill(Color::clear());
        const vec2 mid(32, 32);
        // The dark disc reaches 3 pixels beyond the lighter one painted over it, which leaves the
        // coin's rim.
        c.shape([&](vec2 p) { return circle(p, mid, 29); }, kGoldDark);
        // The shading runs diagonally: x + y is 64 at the middle, about 0.71 of the way to kGold,
        // and from 90 on the colour is plain kGold.
        c.shaded([&](vec2 p) { return circle(p, mid, 26); },
                 [&](vec2 p) { return lerp(Color::rgb8(255, 240, 150), kGold, std::clamp((p.x + p.y) / 90.0f, 0.0f, 1.0f)); });
        c.shape([&](vec2 p) { return ring(p, mid, 20, 1.5f); }, kGoldDark.withAlpha(0.7f));
        const std::vector<vec2> star = starPoints(mid, 13, 5.5f);
        c.shape([&](vec2 p) { return polygon(p, star); }, kGoldDark);
    });
    return tex;
}

TexturePtr roundFlag(int teamId) {
    static std::map<int, TexturePtr> cache;
    TexturePtr& tex = cache[teamId];
    if (Texture::reuse(tex)) return tex;
    const TexturePtr square = flagOrNeutral(teamId);
    // The width serves as both sides and as the row stride, so the flag must be square.
    const int n = square->width();
    tex = Texture::painted(n, n, "round flag", [=](Texture& out) {
        std::vector<uint32_t>& px = out.editPixels();
        // Works on a copy of the pixels; the square flag is used elsewhere and must keep its
        // corners.
        px = square->pixels();
        const vec2 mid(n * 0.5f);
        // For n = 128, pixels up to 62.5 from the middle keep their alpha, those at 63 keep half
        // and those from 63.5 on lose it.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Soft one-pixel edge on the inscribed circle.
                const float inside = std::clamp(n * 0.5f - 1.0f - glm::length(vec2(x + 0.5f, y + 0.5f) - mid) + 0.5f, 0.0f, 1.0f);
                Color c = unpack(px[static_cast<size_t>(y) * n + x]);
                // Scales the alpha instead of replacing it, so transparent parts of the flag stay
                // transparent.
                c.a *= inside;
                px[static_cast<size_t>(y) * n + x] = c.argb();
            }
    });
    return tex;
}

// With a parent, `at` is measured from the parent's origin; with null the object stays at the top
// level of the scene.
GameObject& node(const std::string& name, glm::vec2 at, GameObject* parent) {
    auto& o = GameObject::create(name);
    if (parent) o.transform().setParent(&parent->transform(), false);
    o.transform().setLocalPosition({at, 0.0f});
    return o;
}

Image& image(const std::string& name, glm::vec2 at, glm::vec2 size, const TexturePtr& tex, GameObject* parent,
             const Color& tint) {
    auto& img = node(name, at, parent).addComponent<Image>();
    img.size = size;
    img.texture = tex;
    img.color = tint;
    // Pictures lie over the button or collider that should get the tap, so they must not catch the
    // pointer themselves.
    img.raycastTarget = false;
    return img;
}

// Bold text and a dark shadow are the defaults; callers change them through the returned label, as
// frame does when it resets the subtitle's shadow.
Label& label(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
             const Color& color, GameObject* parent) {
    auto& l = node(name, at, parent).addComponent<Label>();
    l.size = size;
    l.text = text;
    l.fontSize = fontSize;
    l.color = color;
    l.bold = true;
    l.shadowColor = Color(0, 0, 0, 0.55f);
    return l;
}

Button& textButton(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
                   const Color& top, const Color& bottom, std::function<void()> onClick, GameObject* parent) {
    auto& b = node(name, at, parent).addComponent<Button>();
    b.size = size;
    // The corner radius follows the height up to 18: a button 50 high gets 15, one 62 high would
    // get 18.6 and is held at 18.
    b.texture = plate(glm::ivec2(size), std::min(size.y * 0.3f, 18.0f), top, bottom, kGold, 3.0f);
    b.highlightedColor = Color(1.0f, 0.97f, 0.9f, 1.0f);
    b.pressedColor = Color(0.72f, 0.7f, 0.66f, 1.0f);
    b.addOnClick(std::move(onClick));
    // The caption has to remain a child of the button: the tournament screen looks it up there as
    // its start text.
    label(name + " text", {0, 0}, size, text, fontSize, kText, &b.gameObject()).shadowColor = Color(0, 0, 0, 0.45f);
    return b;
}

GameObject& tapObject(const std::string& name, glm::vec2 at, glm::vec2 size, GameObject* parent) {
    auto& o = node(name, at, parent);
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.depth = 0.2f;
    return o;
}

void frame(const std::string& title, const std::string& subtitle, const std::string& subtitleBesideBanner) {
    // One world unit per canvas unit: colliders and the widgets drawn over them line up.
    kit::camera({0, 0, -10}, 360.0f, kBackdrop);
    // The tournament screen finds this root by its name right after calling frame, so the name and
    // that order matter.
    auto& root = node(object::Canvas, {0, 0}, nullptr);
    image("Backdrop", {0, 0}, {1280, 720}, backdropTexture(), &root);
    // Spans y 268 to 360, the top edge of the view; the gold rule at 267 closes it off below.
    image("Header", {0, 314}, {1280, 92}, plate({1280, 92}, 0, kPanelDeep.withAlpha(0.95f), kPanel.withAlpha(0.9f),
          Color::clear(), 0), &root);
    image("Header rule", {0, 267}, {1280, 3}, plate({1280, 3}, 0, kGold, kGold, Color::clear(), 0), &root,
          Color(1, 1, 1, 0.6f));
    // Left-aligned text starts at the left edge of its box.
    Label& t = label("Title", {-600 + 250, 322}, {500, 56}, title, 44, kGold, &root);
    t.alignment = TextAlign::Left;
    t.outlineColor = Color::rgb8(60, 40, 10);
    // A box 600 wide centred at -300 starts at -600, the same left edge as the title's 500-wide
    // box centred at -350.
    Label& s = label("Subtitle", {-600 + 300, 286}, {600, 26}, subtitle, 19, kDim, &root);
    s.alignment = TextAlign::Left;
    s.shadowColor.reset();

    // The advert banner takes the middle of the header: title and subtitle close up into the
    // 260 units left of it (the balance pill on the right stays clear of it as built).
    auto& room = root.addComponent<BannerRoom>();
    room.restyle(t, title, 36);
    room.shift(t.gameObject(), {0, 12});
    room.restyle(s, subtitleBesideBanner.empty() ? subtitle : subtitleBesideBanner, 16);
    room.shift(s.gameObject(), {0, 8});
}

// Builds the pill with a starting "0". The shop screens hand the returned label to their
// controller or manager as playerMoney.
Label& balancePill(GameObject* parent) {
    auto& pill = node("BalancePill", {500, 314}, parent);
    image("BalancePill plate", {0, 0}, {240, 62}, plate({240, 62}, 26, kPanel, kPanelDeep, kGold.withAlpha(0.8f), 3),
          &pill);
    image("BalancePill coin", {-84, 0}, {44, 44}, coinIcon(), &pill);
    // Named after the key it shows.
    Label& l = label(key::PlayerMoney, {22, 0}, {160, 50}, "0", 34, kText, &pill);
    return l;
}

// A collider object like the cards, with no click handler attached here, unlike the buttons made
// by textButton.
GameObject& backPlate() {
    auto& back = tapObject(object::BtnBack, {0, -308}, {200, 62});
    image("Btn-Back plate", {0, 0}, {200, 62}, plate({200, 62}, 18, Color::rgb8(90, 102, 124), Color::rgb8(52, 60, 78),
          kGold, 3), &back);
    label("Btn-Back text", {0, 0}, {200, 56}, "BACK", 28, kText, &back);
    return back;
}

Label& price(const std::string& name, glm::vec2 at, int coins, float fontSize, const Color& color, GameObject* parent) {
    auto& row = node(name, at, parent);
    const std::string text = std::to_string(coins);
    // Centre coin and number together: a bold digit is a little over half the font size wide.
    const float textWidth = fontSize * 0.62f * static_cast<float>(text.size());
    const float coin = fontSize * 1.1f;
    // For 250 at size 30 the number is taken as 55.8 wide and the coin as 33, so with the gap of 8
    // the row runs from -48.4 to 48.4. The coin's centre falls at -31.9 and the number's at 20.5.
    // Changing the label's text later does not centre the row again.
    const float left = -(coin + 8.0f + textWidth) * 0.5f;
    image(name + " coin", {left + coin * 0.5f, 0}, {coin, coin}, coinIcon(), &row);
    // The extra 20 units give room for digits wider than the estimate without moving the centre.
    Label& l = label(name + " number", {left + coin + 8.0f + textWidth * 0.5f, 0}, {textWidth + 20, fontSize * 1.4f},
                     text, fontSize, color, &row);
    return l;
}

GameObject& ownedRibbon(const std::string& name, glm::vec2 at, float width, GameObject* parent) {
    auto& r = node(name, at, parent);
    image(name + " plate", {0, 0}, {width, 40}, plate({static_cast<int>(width), 40}, 12, kOwned,
          Color::rgb8(34, 120, 60), Color(1, 1, 1, 0.5f), 2), &r);
    image(name + " tick", {-width * 0.5f + 24, 0}, {30, 30}, tickMark(), &r);
    // Moved 12 to the right and narrowed to balance the tick at the left end.
    label(name + " text", {12, 0}, {width - 40, 34}, "OWNED", 22, kText, &r);
    // Starts switched off; the cards keep the returned object as their item's ownedMark so that it
    // can be shown later.
    r.setActive(false);
    return r;
}

}  // namespace fb::shopkit
