// "Menu-c#": a night pitch behind the title and its turning ring, the four mode buttons in a
// dark panel, the shop, coins and quit buttons along the bottom, and the wins and coins
// counters in the top corners.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "ads/BtnSeeAds.h"
#include "menus/MenuController.h"
#include "menus/QuitManager.h"
#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "online/Online.h"
#include "services/SoundController.h"
#include "platform/core/Engine.h"
#include "platform/store/SettingsStore.h"
#include "pieces/HeartBeatAnimationEffect.h"
#include "pieces/Rotator.h"
#include "pieces/ScaleAnimator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/FreeGift.h"
#include "scenes/MenuScenes.h"
#include "scenes/SceneKit.h"
#include "scenes/art/Paint.h"
#include "scenes/sound/GameSounds.h"
#include "services/MusicManager.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

// Paints the main menu's pictures and lays out its widgets, each wired to one controller. The
// pictures are deferred textures in a set made once; prepareMenuScene asks for them ahead of time,
// first from the loading screen and again whenever the menu is built. buildMenuScene then creates
// the controller before the buttons, because their handlers hold a Ref to it, and calls the
// prompts last, because they look up the finished buttons by name. Stored settings are read during
// the build, for the rejoin caption and the online record.
const Color kNight = Color::rgb8(14, 22, 34);
const Color kPanel = Color::rgb8(24, 34, 50);
const Color kGold = Color::rgb8(255, 204, 64), kGoldDark = Color::rgb8(150, 96, 14);
const Color kInk = Color::rgb8(16, 22, 30);

// ---- pictures ------------------------------------------------------------------------

// A pitch at night: mown stripes, faint markings, darker towards the edges. Drawn at half the
// canvas resolution; it is soft enough to stretch.
TexturePtr drawPitchAtNight() {
    TexturePtr t = Texture::create(640, 360, "menu-pitch");
    Canvas c(*t);
    const Color light = Color::rgb8(40, 112, 58), dark = Color::rgb8(32, 96, 50);
    const vec2 mid = c.centre();
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Integer arithmetic cuts the width into 12 stripes of about 53 pixels: x = 53 gives
            // 636 / 640 = 0, a light one, and x = 54 gives 648 / 640 = 1, a dark one.
            const Color base = (x * 12 / c.width()) % 2 == 0 ? light : dark;
            // Scaled so that each edge lies at distance 1 whatever the aspect. The shade below is
            // then full in the middle, 0.5 at the midpoint of an edge and, with a dot product near
            // 2, held at the floor of 0.35 in the corners.
            const vec2 d = (vec2(x + 0.5f, y + 0.5f) - mid) / mid;
            // Floodlit centre, dark corners.
            const float shade = std::clamp(1.05f - 0.55f * glm::dot(d, d), 0.35f, 1.0f);
            // Opaque, and run for every pixel, so this picture needs no clearing fill first as the
            // others do.
            c.blend(x, y, {base.r * shade, base.g * shade, base.b * shade, 1.0f});
        }
    const Color line(1, 1, 1, 0.10f);
    // Each line painted only round where it lies.
    c.shapeIn(around(std::vector<vec2>{{mid.x, 0}, {mid.x, 360}}, 1.5f),
              [&](vec2 p) { return rect(p, {mid.x - 1.5f, 0}, {mid.x + 1.5f, 360}); }, line);
    // The area matches the ring's reach: radius 92 plus 1.5 for the line makes 93.5. A smaller
    // area would clip the circle.
    c.shapeIn(around(mid, 93.5f), [&](vec2 p) { return ring(p, mid, 92, 1.5f); }, line);
    for (float side : {-1.0f, 1.0f}) {
        const float x = side < 0 ? 0.0f : 640.0f;
        // The box reaches 84 pixels inwards from its edge: the left one spans x 0 to 84, the right
        // one 556 to 640. The min and max keep lo below hi on both sides, as the corners swap
        // order between them.
        const vec2 lo(std::min(x, x - side * 84), 84), hi(std::max(x, x - side * 84), 276);
        // The absolute value of the distance to the box, less 1.5, turns the filled rectangle into
        // an outline 1.5 wide on either side of its edge.
        c.shapeIn(around(std::vector<vec2>{lo, hi}, 1.5f), [&](vec2 p) { return std::fabs(rect(p, lo, hi)) - 1.5f; }, line);
    }
    return t;
}

// A rounded plate with a light rim, a top-to-bottom gradient, a shine and a soft drop shadow,
// drawn at the size it is shown (one texture pixel per canvas unit).
TexturePtr drawPlate(const std::string& name, int w, int h, const Color& top, const Color& bottom, const Color& rim,
                     bool shine = true) {
    TexturePtr t = Texture::create(w, h, name);
    Canvas c(*t);
    c.fill(Color(0, 0, 0, 0));
    // The centre is 2 above the middle and the half height 6 short, which leaves 4 rows free above
    // the plate and 8 below for the shadow. Changing one of these without the other can cut the
    // shadow off.
    const vec2 centre(w * 0.5f, h * 0.5f - 2.0f);
    const vec2 half(w * 0.5f - 4.0f, h * 0.5f - 6.0f);
    const float radius = std::min(half.y, 18.0f);
    c.shape([&](vec2 p) { return roundBox(p, centre + vec2(0, 4), half, radius); }, Color(0, 0, 0, 0.4f), 4.0f);
    c.shape([&](vec2 p) { return roundBox(p, centre, half, radius); }, rim);
    c.shaded([&](vec2 p) { return roundBox(p, centre, half - vec2(3), radius - 3); },
             [&](vec2 p) { return lerp(top, bottom, std::clamp((p.y - (centre.y - half.y)) / (2 * half.y), 0.0f, 1.0f)); });
    // The shine is the face shrunk by another 3, cut off 2 above the centre. At 64 high the centre
    // is row 30, so the cut is at row 28 and its soft edge still falls inside the 32 rows that are
    // painted. The big panel is the one plate that goes without it.
    if (shine)
        c.shapeIn({0, 0, w, static_cast<int>(std::ceil(centre.y)) + 2},  // the upper half only
                  [&](vec2 p) { return intersect(roundBox(p, centre, half - vec2(6), radius - 6), p.y - centre.y + 2); },
                  Color(1, 1, 1, 0.14f), 2.0f);
    return t;
}

// Dashes round a circle, so the turning is visible.
TexturePtr drawDashedRing() {
    TexturePtr t = Texture::create(256, 256, "menu-ring");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const vec2 mid = c.centre();
    const int dashes = 24;
    auto dash = [&](vec2 p) {
        const vec2 d = p - mid;
        const float a = std::atan2(d.y, d.x);
        const float step = 2.0f * 3.14159265f / dashes;
        // The remainder is the signed angle to the nearest multiple of the step, so one formula
        // serves all 24 dashes. Where atan2 jumps from pi to -pi, both are 12 whole steps away
        // from zero, and the dash there stays unbroken.
        const float phase = std::fabs(std::remainder(a, step)) * glm::length(d);  // arc distance from a dash centre
        // Taking the larger distance keeps what lies in both the ring and the dash. A step is
        // about 30.9 pixels along radius 118, and 0.3 of it to either side gives dashes of about
        // 18.5 with gaps of about 12.4.
        return std::max(ring(p, mid, 118, 6), phase - step * 118 * 0.3f);
    };
    c.shape(dash, Color::white(), 1.5f);
    c.shape([&](vec2 p) { return ring(p, mid, 102, 1.5f); }, Color(1, 1, 1, 0.6f), 1.5f);
    // Four small stars on the inner ring, at 45 degrees and each quarter turn from there. The
    // painted area of 10 leaves one pixel round their radius of 9.
    for (int i = 0; i < 4; ++i) {
        const float a = i * 3.14159265f / 2.0f + 3.14159265f / 4.0f;
        const vec2 at = mid + vec2(std::cos(a), std::sin(a)) * 102.0f;
        const std::vector<vec2> pts = starPoints(at, 9, 4);
        c.shapeIn(around(at, 10), [&](vec2 p) { return polygon(p, pts); }, Color::white());
    }
    return t;
}

TexturePtr drawTrophy() {
    TexturePtr t = Texture::create(64, 64, "menu-trophy");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const Color gold = kGold, deep = kGoldDark;
    // Describes the trophy as a distance, so one shape can serve twice: grown by 2 in the dark
    // colour for the rim, then at its true size in gold on top.
    auto cup = [](vec2 p, float grow) {
        const float bowl = intersect(circle(p, {32, 14}, 19 + grow), p.y - 14 - 19 - grow);
        // Cuts the circle flat at row 8, or row 6 for the rim, which gives the cup a level opening
        // instead of a ball's top.
        const float top = intersect(bowl, -(p.y - 8 + grow));
        const float handles = unite(ring(p, {13, 20}, 7, 2.2f + grow), ring(p, {51, 20}, 7, 2.2f + grow));
        const float stem = rect(p, {29 - grow, 30}, {35 + grow, 46});
        const float base = roundBox(p, {32, 53}, {13 + grow, 5 + grow}, 2);
        return unite(unite(top, intersect(handles, 32 - p.y)), unite(stem, base));
    };
    c.shape([&](vec2 p) { return cup(p, 2.0f); }, deep);
    c.shaded([&](vec2 p) { return cup(p, 0.0f); },
             [&](vec2 p) { return lerp(Color::rgb8(255, 236, 140), gold, std::clamp(p.x / 48.0f, 0.0f, 1.0f)); });
    const std::vector<vec2> star = starPoints({32, 20}, 7, 3);
    c.shape([&](vec2 p) { return polygon(p, star); }, deep);
    return t;
}

TexturePtr drawCoin() {
    TexturePtr t = Texture::create(64, 64, "menu-coin");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const vec2 mid(32, 32);
    c.shape([&](vec2 p) { return circle(p, mid, 29); }, kGoldDark);
    // The face stops 3 short of the dark disc, leaving the coin's rim. The light falls from the
    // top left: the blend depends on x + y, is about 0.71 at the centre and reaches full gold
    // where the sum is 90.
    c.shaded([&](vec2 p) { return circle(p, mid, 26); },
             [&](vec2 p) { return lerp(Color::rgb8(255, 240, 150), kGold, std::clamp((p.x + p.y) / 90.0f, 0.0f, 1.0f)); });
    c.shape([&](vec2 p) { return ring(p, mid, 20, 1.5f); }, kGoldDark.withAlpha(0.7f));
    const std::vector<vec2> star = starPoints(mid, 13, 5.5f);
    c.shape([&](vec2 p) { return polygon(p, star); }, kGoldDark);
    return t;
}

// Separate from the struct of the same name in MenuPrompts.cpp; both sit in unnamed namespaces, so
// each file has its own set and its own pictures().
struct Pictures {
    TexturePtr pitch, ring, trophy, coin, modePlate, sidePlate, quitPlate, panel, pill;
};

const Pictures& pictures() {
    static const Pictures p = [] {
        Pictures q;
        // Painted when first drawn.
        q.pitch = Texture::deferred(drawPitchAtNight);
        q.ring = Texture::deferred(drawDashedRing);
        q.trophy = Texture::deferred(drawTrophy);
        q.coin = Texture::deferred(drawCoin);
        q.modePlate = Texture::deferred([] {
            return drawPlate("menu-mode-plate", 420, 64, Color::rgb8(84, 186, 88), Color::rgb8(30, 122, 52),
                             Color::rgb8(214, 246, 190));
        });
        q.sidePlate = Texture::deferred([] {
            return drawPlate("menu-side-plate", 200, 62, Color::rgb8(74, 100, 140), Color::rgb8(36, 52, 82),
                             Color::rgb8(170, 194, 226));
        });
        q.quitPlate = Texture::deferred([] {
            return drawPlate("menu-quit-plate", 200, 62, Color::rgb8(204, 78, 64), Color::rgb8(132, 34, 34),
                             Color::rgb8(250, 196, 180));
        });
        q.panel = Texture::deferred([] {
            return drawPlate("menu-panel", 480, 372, kPanel.withAlpha(0.82f), kNight.withAlpha(0.88f),
                             Color(1, 1, 1, 0.16f), false);
        });
        q.pill = Texture::deferred([] {
            return drawPlate("menu-pill", 230, 64, kPanel.withAlpha(0.9f), kNight.withAlpha(0.92f),
                             kGold.withAlpha(0.7f));
        });
        return q;
    }();
    return p;
}

// ---- widgets -------------------------------------------------------------------------



GameObject& button(const std::string& name, vec2 at, vec2 size, const TexturePtr& plate, const std::string& text,
                   float fontSize, std::function<void()> onClick) {
    auto& o = GameObject::create(name);
    o.transform().setPosition({at, 0});
    auto& b = o.addComponent<Button>();
    b.size = size;
    b.texture = plate;
    b.addOnClick(std::move(onClick));
    // Lifted by 2 to sit in the middle of the plate's face, which drawPlate places slightly above
    // the middle of its texture.
    kit::label(name + " text", at + vec2(0, 2), size, text, fontSize, Color::white(), &o.transform()).outlineColor =
        kInk.withAlpha(0.45f);
    return o;
}


// A counter in a corner: a dark pill with its icon and the number.
Label& counter(const std::string& name, vec2 at, const TexturePtr& icon, bool pulseIcon) {
    // Icon and number are placed by offsets from the pill's centre: the icon covers -101 to -55
    // and the text box -49 to 101, so a long number grows within its own box and not over the
    // icon.
    auto& pill = kit::image(name + " panel", at, {230, 64}, pictures().pill);
    auto& ic = kit::image(name + " icon", at + vec2(-78, -1), {46, 46}, icon, Color::white(), &pill.transform());
    if (pulseIcon) ic.addComponent<ScaleAnimator>();
    Label& l = kit::label(name, at + vec2(26, -1), {150, 50}, "0", 34, Color::white(), &pill.transform());
    l.alignment = TextAlign::Center;
    return l;
}

}  // namespace

void prepareMenuScene() {
    const Pictures& art = pictures();
    // Names all nine members by hand. A picture added to the struct but not here would still
    // appear, but would be painted only when first drawn.
    for (const TexturePtr* t : {&art.pitch, &art.ring, &art.trophy, &art.coin, &art.modePlate, &art.sidePlate,
                                &art.quitPlate, &art.panel, &art.pill})
        (*t)->makeAhead();
    prepareMenuPrompts();
}

// Several steps depend on their order: the controller comes before the widgets that point to it,
// and the video button is made and hidden before the prompts search for it.
void buildMenuScene() {
    prepareMenuScene();  // back from another screen: pictures given back are painted again side by side
    // One world unit per canvas unit, so the free gift's collider lies under its widgets.
    kit::camera({0, 0, -10}, 360.0f, kNight);
    const Pictures& art = pictures();

    kit::image("background", {0, 0}, {1280, 720}, art.pitch);

    // Title with the turning ring behind it.
    // Small enough to stay clear of the mode panel below, so it is never cut off.
    auto& ring = kit::image("titleRing", {0, 252}, {196, 196}, art.ring, kGold.withAlpha(0.4f));
    auto& turn = ring.addComponent<Rotator>();
    turn.dir = -1;
    turn.speed = 24;
    Label& title = kit::label("title", {0, 244}, {900, 120}, "FLICKBALL", 104, kGold);
    title.outlineColor = Color::rgb8(70, 36, 0);
    title.outlineWidth = 4.0f;
    title.shadowColor = Color(0, 0, 0, 0.6f);
    title.shadowOffset = {5.0f, -6.0f};
    Label& strap = kit::label("subtitle", {0, 166}, {600, 40}, "TABLE FOOTBALL  -  FLICK TO SCORE", 22,
                         Color(1, 1, 1, 0.85f));
    strap.outlineColor = kInk.withAlpha(0.6f);

    auto& menu = GameObject::create("MenuController");
    auto& controller = menu.addComponent<MenuController>();
    menu.addComponent<AudioSource>();
    controller.tapSfx = GameSounds::click();
    GameObject::create("QuitManager").addComponent<QuitManager>();

    // The mode buttons, in a panel, each beating gently to invite a start.
    kit::image("modePanel", {0, -32}, {480, 382}, art.panel);
    // Pairs an object name and a caption with the controller function to call, so one loop can
    // build the mode buttons.
    struct Mode {
        const char* name;
        const char* text;
        void (MenuController::*operation)();
    };
    const Mode modes[] = {{object::SinglePlayerButton, "SINGLE MATCH", &MenuController::SinglePlayerMode},
                          {object::TwoPlayerButton, "TWO PLAYERS", &MenuController::TwoPlayerMode},
                          {object::OnlineButton, "ONLINE", &MenuController::OnlineMode},
                          {object::TournamentButton, "TOURNAMENT", &MenuController::TournamentMode},
                          {object::PenaltyButton, "PENALTIES", &MenuController::PenaltyKicksMode}};
    Ref<MenuController> ctl = &controller;
    // A match this game was in and did not finish: ONLINE leads back to it.
    const bool rejoin = !Engine::current().settings().getString(key::OnlineRejoin).empty();
    // The count must match the table above. Centres run from 110 down to -170 in steps of 70,
    // which leaves 6 between buttons 64 high and keeps them all within the panel.
    for (int i = 0; i < 5; ++i) {
        // A copy, so the caption can be changed while the table stays constant. Only the text
        // differs for a rejoin; the button still calls OnlineMode. The handler captures this copy
        // by value because it outlives the loop.
        Mode m = modes[i];
        if (rejoin && m.operation == &MenuController::OnlineMode) m.text = "ONLINE: REJOIN";
        auto& b = button(m.name, {0, 110 - 70.0f * i}, {420, 64}, art.modePlate, m.text, 30, [ctl, m] {
            if (ctl) (ctl.get()->*m.operation)();
        });
        auto& beat = b.addComponent<HeartBeatAnimationEffect>();
        beat.intensity = 1.05f;
    }

    struct Side {
        const char* name;
        const char* text;
        float x;
        bool quit;
        void (MenuController::*operation)();
    };
    // At 200 wide and 230 apart the three leave gaps of 30, and their row is the one where the
    // prompts later add SHARE and MORE GAMES at x -520 and 520.
    const Side sides[] = {{object::ShopButton, "SHOP", -230, false, &MenuController::OpenShop},
                          {"CoinsButton", "COINS", 0, false, &MenuController::Btn_02},
                          {"QuitButton", "QUIT", 230, true, &MenuController::Btn_03}};
    for (const Side& s : sides)
        button(s.name, {s.x, -300}, {200, 62}, s.quit ? art.quitPlate : art.sidePlate, s.text, 28,
               [ctl, op = s.operation] {
                   if (ctl) (ctl.get()->*op)();
               });

    // Across from the video offer, clear of the counters and the mode panel.
    button(object::SettingsButton, {-500, -222}, {200, 62}, art.sidePlate, "SETTINGS", 26, [ctl] {
        if (ctl) ctl->OpenSettings();
    });

    // Offered only once a rewarded video is ready: it starts hidden.
    auto& offer = GameObject::create("SeeAdsOffer").addComponent<BtnSeeAds>();
    // The offer component lives on an object of its own, not on the button, so it stays active
    // while the button it holds is hidden.
    Ref<BtnSeeAds> seeAds = &offer;
    auto& video =
        button(object::BtnSeeAds, {500, -222}, {250, 70}, art.modePlate, "WATCH A VIDEO\n+20 COINS", 22, [seeAds] {
            if (seeAds) seeAds->RewardAd();
        });
    video.setActive(false);
    offer.btnSeeAds = video;

    // The controller keeps a pointer to the label, which shows 0 until something writes the
    // number; the coins counter works the same way.
    controller.playerWins = &counter("playerWins", {-510, 314}, art.trophy, false);
    // Online matches are a line of their own under the wins.
    const SettingsStore& store = Engine::current().settings();
    // Without a finished count above 0 no line is made at all. The three numbers are stored
    // separately and read once here, so the line shows the record as it stood when the menu was
    // built.
    if (const int played = store.getInt(key::OnlineMatches, 0); played > 0) {
        Label& line = kit::label("onlineRecord", {-510, 268}, {240, 28},
                                 "ONLINE  " + std::to_string(store.getInt(key::OnlineWins, 0)) + " won  " +
                                     std::to_string(store.getInt(key::OnlineLosses, 0)) + " lost  of " +
                                     std::to_string(played),
                                 18, Color(1, 1, 1, 0.85f));
        line.outlineColor = kInk.withAlpha(0.6f);
    }
    controller.playerMoney = &counter("playerMoney", {510, 314}, art.coin, true);

    buildFreeGift({440, 150});

    // Must follow the buttons above, the hidden video one included: the prompts find them by name
    // and would otherwise keep null in their place.
    buildMenuPrompts();
}

}  // namespace fb
