// "BuyCoinPack-c#": three coin packs on tall cards (a small, a large and a huge pile), each
// taken at a tap, and BACK. The packs and BACK are scene objects tapped through the camera ray.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "names/ObjectNames.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/ShopKit.h"
#include "scenes/ShopScenes.h"
#include "scenes/art/Paint.h"
#include "scenes/sound/GameSounds.h"
#include "shop/MoneyController.h"

namespace fb {
namespace {
using namespace shopkit;
using namespace paint;
using glm::vec2;

constexpr vec2 kCard{330, 420};

// A pile of coins seen from the front: `stacks` columns of flat coins, taller in the middle,
// with a few loose coins lying in front.
TexturePtr coinPile(int stacks, int height) {
    // Each pair of stacks and height has its own slot, and `t` refers to that slot, so a texture
    // painted below lands in the cache and a later call with the same pair can return it.
    static std::map<std::pair<int, int>, TexturePtr> cache;
    TexturePtr& t = cache[{stacks, height}];
    if (Texture::reuse(t)) return t;
    constexpr int W = 280, H = 200;
    t = Texture::painted(W, H, "coin pile " + std::to_string(stacks), [=](Texture& out) {
        Canvas c(out);
        c.fill(Color::clear());
        const float rx = 30.0f, ry = 10.5f, step = 8.5f;
        auto coin = [&](vec2 at) {
            // Roughly the distance to the coin's oval edge: negative inside, zero on the edge,
            // positive outside. It is scaled by ry, so it is right up and down but too small
            // sideways: 3 pixels past the right end gives (33 / 30 - 1) * 10.5 = 1.05.
            auto rim = [&](vec2 p) {
                const vec2 d = (p - at) / vec2(rx, ry);
                return (glm::length(d) - 1.0f) * ry;
            };
            auto side = [&](vec2 p) { return unite(rim(p), intersect(std::fabs(p.x - at.x) - rx, std::fabs(p.y - at.y - 3) - 3)); };
            // The box must hold the coin's lower edge too, which is the same oval 6 pixels further
            // down and reaches at.y + 16.5. The larger bottom margin is there for that.
            const Area area{static_cast<int>(at.x - rx) - 3, static_cast<int>(at.y - ry) - 3, static_cast<int>(at.x + rx) + 4,
                            static_cast<int>(at.y + ry) + 10};
            c.shapeIn(area, [&](vec2 p) { return rim(p - vec2(0, 6)); }, kGoldDark);
            c.shapeIn(area, side, Color::rgb8(196, 132, 30));
            c.shadedIn(area, rim, [&](vec2 p) {
                return lerp(Color::rgb8(255, 236, 150), kGold, std::clamp((p.x - at.x + rx) / (2 * rx), 0.0f, 1.0f));
            });
            c.shapeIn(area, [&](vec2 p) { return std::fabs(rim(p) + 3.0f) - 0.8f; }, kGoldDark.withAlpha(0.6f));
        };
        const float span = 2 * rx + 6;
        const float x0 = W * 0.5f - span * (stacks - 1) * 0.5f;
        for (int s = 0; s < stacks; ++s) {
            // `middle` is 1 at the centre and falls towards the sides. With 3 stacks of height 8
            // the outer columns get 1/3, so 8 * 0.70 = 5.6 rounds to 6 coins, while the centre
            // gets all 8.
            const float middle = 1.0f - std::fabs(s - (stacks - 1) * 0.5f) / std::max(1.0f, stacks * 0.5f);
            const int n = std::max(2, static_cast<int>(std::lround(height * (0.55f + 0.45f * middle))));
            // Coins go on from the bottom up, so each face is painted over the coin below it.
            // Counting k downwards would bury the faces.
            for (int k = 0; k < n; ++k) coin({x0 + span * s, H - 34 - step * k});
        }
        for (int k = 0; k < std::min(stacks, 3); ++k) coin({W * 0.5f - 50 + 50 * k, H - 16.0f});
    });
    return t;
}

GameObject& pack(int number, float x, const TexturePtr& pile, const std::string& tag) {
    const int coins = MoneyController::packCoins(number);
    auto& card = tapObject(object::coinPack(number), {x, 4}, kCard);
    const std::string n = card.name();
    image(n + " plate", {0, 0}, kCard, plate(glm::ivec2(kCard), 22, Color::rgb8(48, 60, 84), kPanelDeep, kGold, 3), &card);
    image(n + " glow", {0, 70}, {290, 200}, plate({290, 200}, 18, Color::rgb8(30, 70, 46), Color::rgb8(20, 46, 32),
          Color(1, 1, 1, 0.1f), 2), &card);
    image(n + " pile", {0, 66}, {280, 200}, pile, &card);
    Label& amount = label(n + " amount", {0, -82}, {300, 70}, std::to_string(coins), 64, kGold, &card);
    amount.outlineColor = Color::rgb8(70, 40, 0);
    amount.outlineWidth = 3.0f;
    label(n + " coins", {0, -130}, {300, 30}, "COINS", 24, kText, &card);
    image(n + " tag plate", {0, -178}, {150, 40}, plate({150, 40}, 14, kOwned, Color::rgb8(34, 120, 60),
          Color(1, 1, 1, 0.5f), 2), &card);
    label(n + " tag", {0, -178}, {150, 34}, tag, 22, kText, &card);
    return card;
}

}  // namespace

void buildBuyCoinPackScene() {
    frame("COINS", "tap a pack: it is yours, free");

    auto& controllerObj = GameObject::create("MoneyController");
    auto& money = controllerObj.addComponent<MoneyController>();
    controllerObj.addComponent<AudioSource>();
    money.coinsCheckout = GameSounds::coins();
    money.tapSfx = GameSounds::click();
    money.playerMoney = balancePill().gameObject();

    // Centres 370 apart leave a gap of 40 between cards 330 wide.
    pack(1, -370, coinPile(2, 4), "FREE");
    pack(2, 0, coinPile(3, 8), "FREE");
    pack(3, 370, coinPile(4, 15), "FREE");
    backPlate();
}

}  // namespace fb
