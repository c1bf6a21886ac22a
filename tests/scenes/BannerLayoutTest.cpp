// The advert banner on every screen that shows it, on the headless harness with the game's own
// advert networks: the strip hides no title, label or button, at 1280x720 and in letterboxed
// windows, and once it goes the screen stands exactly as it was built. Rectangles are window
// pixels: text by its ink (the letters as the game's type draws them, placed as the renderer
// places the line), buttons by the area that takes their taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ads/AdScreens.h"
#include "ads/AdsManager.h"
#include "ads/BannerRoom.h"
#include "match/GlobalGameManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TextRaster.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UISystem.h"
#include "scenes/SceneList.h"

namespace fb::test {
namespace {

using Placed = NullRenderBackend::PlacedText;

struct Box {
    glm::vec2 lo{0.0f}, hi{0.0f};  // window pixels, top-left origin
    std::string what;
};

bool overlap(const Box& a, const Box& b) {
    return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y;
}

std::string describe(const Box& b) {
    std::ostringstream s;
    s << "'" << b.what << "' (" << b.lo.x << ", " << b.lo.y << ")-(" << b.hi.x << ", " << b.hi.y << ")";
    return s.str();
}

Box around(const std::vector<glm::vec2>& corners, std::string what) {
    Box b{corners[0], corners[0], std::move(what)};
    for (const glm::vec2& c : corners) {
        b.lo = glm::min(b.lo, c);
        b.hi = glm::max(b.hi, c);
    }
    return b;
}

// The ink of a placed line. The renderers draw a line from a picture one line-height tall
// (`pixelHeight` is DejaVu's line height, about 1.17 times its point size), its `align` edge or
// centre on the anchor and vertically centred there, turned about the anchor.
std::optional<Box> ink(const Placed& t) {
    static const float heightPerPoint = static_cast<float>(measureTextLine("Ag", 100, false).y) / 100.0f;
    const int points = std::max(1, static_cast<int>(std::lround(t.pixelHeight / heightPerPoint)));
    static std::map<std::tuple<std::string, int, bool>, std::optional<std::pair<glm::ivec2, glm::ivec4>>> cache;
    auto [it, fresh] = cache.try_emplace({t.text, points, t.bold});
    if (fresh) {
        const TextCoverage c = rasterizeText(t.text, points, t.bold);
        glm::ivec4 r{c.size.x, c.size.y, -1, -1};
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x)
                if (c.at(x, y) >= 64) r = {std::min(r.x, x), std::min(r.y, y), std::max(r.z, x + 1), std::max(r.w, y + 1)};
        if (r.z > r.x) it->second = std::make_pair(c.size, r);
    }
    if (!it->second) return std::nullopt;
    const auto& [size, r] = *it->second;
    const float k = t.pixelHeight / static_cast<float>(size.y);
    const float w = static_cast<float>(size.x) * k, h = t.pixelHeight;
    const float ox = t.align == TextAlign::Left ? 0.0f : t.align == TextAlign::Center ? w * 0.5f : w;
    const float a = t.rotationDegrees * 0.0174532925f, c = std::cos(a), s = std::sin(a);
    std::vector<glm::vec2> corners;
    for (int cx : {r.x, r.z})
        for (int cy : {r.y, r.w}) {
            const glm::vec2 d{static_cast<float>(cx) * k - ox, static_cast<float>(cy) * k - h * 0.5f};
            corners.push_back(t.anchor + glm::vec2{d.x * c + d.y * s, -d.x * s + d.y * c});
        }
    return around(corners, t.text);
}

bool carriesText(GameObject& o) {
    if (o.getComponent<TextMesh>() || o.getComponent<Label>()) return true;
    for (Transform* child : o.transform().children())
        if (carriesText(child->gameObject())) return true;
    return false;
}

bool under(const GameObject& o, const GameObject* root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

class BannerLayout : public ::testing::Test {
protected:
    BannerLayout() { registerGameScenes(); }

    // A run whose banner network has consent and no full-screen advert is due for a while.
    void launch(glm::ivec2 window) {
        HarnessOptions o;
        o.screen = window;
        o.buildConfig.set("ads.enabled", true);
        h = std::make_unique<Harness>(std::move(o));
        SettingsStore& s = h->settings();
        s.setInt(kAdsConsentKey, 1);
        for (const char* marker : {key::DataWasCleaned, key::DataWasCleaned1, key::DataWasCleaned2})
            s.setInt(marker, 1);
        s.setString(key::LastAdViewedDateTime, Clock::localNow().toString());
        h->loadScene(scene::Loading);
        ASSERT_TRUE(h->stepUntil([] { return BannerRoom::bannerShowing(); }, 60 * 8)) << "the banner never came";
    }
    AdScreens& screens() { return *AdsManager::instance->getComponent<AdScreens>(); }
    const Camera* camera() { return Camera::main(); }

    Box canvasBox(const Widget& w) {
        const UISystem& ui = h->engine().ui();
        const float height = static_cast<float>(h->renderer().outputSize().y);
        const glm::vec2 c = w.canvasCenter(), half = w.canvasSize() * 0.5f;
        std::vector<glm::vec2> corners;
        for (glm::vec2 d : {glm::vec2(-1, -1), glm::vec2(1, 1)}) {
            const glm::vec2 p = ui.canvasToScreen(c + d * half);
            corners.push_back({p.x, height - p.y});
        }
        return around(corners, w.gameObject().name());
    }

    // Every button on screen: widgets, and scene objects whose collider carries a label or a
    // card's words (the table's walls and the panels' tap catchers carry none).
    std::vector<Box> buttons() {
        std::vector<Box> out;
        const GameObject* banner = GameObject::find("BannerStrip");
        for (Widget* w : h->engine().ui().drawOrder())
            if (auto* b = dynamic_cast<Button*>(w); b && !under(b->gameObject(), banner)) out.push_back(canvasBox(*b));
        const Camera* cam = camera();
        const float height = static_cast<float>(h->renderer().outputSize().y);
        for (const auto& o : h->engine().objects()) {
            auto* box = o->getComponent<BoxCollider>();
            if (!cam || !box || !box->isActiveAndEnabled() || !carriesText(*o)) continue;
            const glm::vec3 p = o->transform().position();
            const glm::vec2 half = box->size * glm::vec2(o->transform().lossyScale()) * 0.5f;
            std::vector<glm::vec2> corners;
            for (glm::vec2 d : {glm::vec2(-1, -1), glm::vec2(1, 1)}) {
                const glm::vec3 s = cam->worldToScreenPoint(p + glm::vec3(d * half, 0.0f));
                corners.push_back({s.x, height - s.y});
            }
            out.push_back(around(corners, o->name()));
        }
        return out;
    }

    // The lines of the last frame, the banner's own left out.
    std::vector<Box> texts(const std::optional<Box>& bannerBox) {
        std::vector<std::string> own;
        if (GameObject* banner = GameObject::find("BannerStrip"))
            for (Widget* w : h->engine().ui().drawOrder())
                if (auto* l = dynamic_cast<Label*>(w); l && under(l->gameObject(), banner)) own.push_back(l->text);
        std::vector<Box> out;
        for (const Placed& t : h->renderer().placedTextsLastFrame()) {
            const bool bannerLine = bannerBox && std::find(own.begin(), own.end(), t.text) != own.end() &&
                                    overlap(*bannerBox, Box{t.anchor, t.anchor + glm::vec2(0.01f), ""});
            if (bannerLine) continue;
            if (std::optional<Box> b = ink(t)) out.push_back(*b);
        }
        return out;
    }

    std::optional<Box> bannerBox() {
        GameObject* strip = GameObject::find("BannerStrip");
        Widget* w = strip ? strip->getComponent<Widget>() : nullptr;
        return w ? std::optional<Box>(canvasBox(*w)) : std::nullopt;
    }

    // Pairs of different lines whose ink meets.
    static std::set<std::pair<std::string, std::string>> crossings(const std::vector<Box>& lines) {
        std::set<std::pair<std::string, std::string>> out;
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = i + 1; j < lines.size(); ++j)
                if (lines[i].what != lines[j].what && overlap(lines[i], lines[j]))
                    out.insert(std::minmax(lines[i].what, lines[j].what));
        return out;
    }

    // The banner is up over `screen` and nothing of the screen lies under it; and no part moved
    // out of its way lands on a neighbour (lines that meet with the banner gone may meet with it
    // too). With `stacked` panels, one hides the other's lines behind it wherever it stands.
    void expectRoomForBanner(const std::string& screen, bool stacked = false) {
        SCOPED_TRACE(screen);
        h->step();
        ASSERT_TRUE(BannerRoom::bannerShowing());
        ASSERT_FALSE(screens().fullScreenShowing());
        const std::optional<Box> banner = bannerBox();
        ASSERT_TRUE(banner);
        const std::vector<Box> lines = texts(banner);
        ASSERT_FALSE(lines.empty());
        for (const Box& b : lines)
            EXPECT_FALSE(overlap(*banner, b)) << describe(b) << " lies under the banner " << describe(*banner);
        for (const Box& b : buttons())
            EXPECT_FALSE(overlap(*banner, b)) << "button " << describe(b) << " lies under the banner";

        if (stacked) return;
        const auto withBanner = crossings(lines);
        AdsManager::instance->HideBanner();
        h->step();
        const auto without = crossings(texts(std::nullopt));
        for (const auto& [a, b] : withBanner)
            EXPECT_TRUE(without.count({a, b})) << "'" << a << "' runs into '" << b << "' with the banner up";
        AdsManager::instance->ShowBanner();
        h->step();
    }

    // Where every part of the screen stands (its local place; a label's size too), the advert
    // manager's own and the pieces the physics moves left out.
    std::map<uint64_t, std::string> stance() {
        std::map<uint64_t, std::string> out;
        const GameObject* ads = &AdsManager::instance->gameObject();
        for (const auto& o : h->engine().objects()) {
            if (under(*o, ads) || o->getComponent<RigidBody>()) continue;
            std::ostringstream s;
            const glm::vec3 p = o->transform().localPosition();
            s << o->name() << ' ' << p.x << ',' << p.y << ',' << p.z;
            if (const Label* l = o->getComponent<Label>()) s << " size " << l->fontSize;
            out[o->id()] = s.str();
        }
        return out;
    }
    // The entries of `a` for the objects that `b` has too.
    static std::vector<std::string> common(const std::map<uint64_t, std::string>& a,
                                           const std::map<uint64_t, std::string>& b) {
        std::vector<std::string> out;
        for (const auto& [id, what] : a)
            if (b.count(id)) out.push_back(what);
        return out;
    }

    // What the player sees of the screen: its lines and buttons where they stand.
    std::string layout() {
        std::ostringstream s;
        for (const Placed& t : h->renderer().placedTextsLastFrame())
            s << t.text << '@' << t.anchor.x << ',' << t.anchor.y << '/' << t.pixelHeight << '\n';
        for (const Box& b : buttons()) s << describe(b) << '\n';
        return s.str();
    }

    // Opens `scene` under the banner and checks it; then hides the banner: every part stands
    // where it was built. A screen that leaves the banner as it finds it (the shops, the bracket)
    // then looks exactly as when opened afresh without it.
    void expectScreen(const std::string& scene, const std::string& name, bool showsBannerItself) {
        SCOPED_TRACE(name);
        // The same random numbers for both openings: the bracket draws its teams, names and all.
        Random::reseed(17);
        h->loadScene(scene);
        const auto built = stance();
        h->step(2);
        expectRoomForBanner(name);
        AdsManager::instance->HideBanner();
        h->step(2);
        ASSERT_FALSE(BannerRoom::bannerShowing());
        const auto left = stance();
        EXPECT_EQ(common(built, left), common(left, built));
        if (!showsBannerItself) {
            const std::string seen = layout();
            Random::reseed(17);
            h->loadScene(scene);
            h->step(2);
            ASSERT_FALSE(BannerRoom::bannerShowing());
            EXPECT_EQ(seen, layout());
        }
        AdsManager::instance->ShowBanner();
        h->step();
    }

    GameObject* objectNamed(const std::string& name) { return GameObject::findIncludingInactive(name); }
    void tapWorld(const std::string& name) {
        GameObject* o = objectNamed(name);
        ASSERT_NE(o, nullptr) << name;
        h->tap(h->screenOf(o->transform().position()));
    }
    void finishMatch() {
        GlobalGameManager::playerGoals = 2;
        GlobalGameManager::opponentGoals = 1;
        GameObject::findWithTag(tag::GameController)->getComponent<GlobalGameManager>()->manageGameFinishState();
    }

    std::unique_ptr<Harness> h;
};

// Letterboxed: a 4:3 window (bars above and below the 16:9 view) and a tall phone held upright.
const glm::ivec2 kWindows[] = {{1280, 720}, {1024, 768}, {720, 1280}};

TEST_F(BannerLayout, MenusAndShopsMakeRoomForTheBanner) {
    for (glm::ivec2 window : kWindows) {
        SCOPED_TRACE(std::to_string(window.x) + "x" + std::to_string(window.y));
        launch(window);
        expectRoomForBanner("splash");
        h->loadScene(scene::Menu);
        h->step(3);
        expectRoomForBanner("menu");
        // The star dialog and its feedback form keep the banner (the launch popup hides it).
        h->settings().setInt(key::GameOpenCounter, 4);
        h->loadScene(scene::Menu);
        h->step(3);
        ASSERT_TRUE(objectNamed("RateMainPanel")->activeInHierarchy());
        expectRoomForBanner("menu with the star dialog");
        objectNamed("Star2")->getComponent<Button>()->click();
        objectNamed("AcceptButton")->getComponent<Button>()->click();
        h->step();
        ASSERT_TRUE(objectNamed("FeedbackPanel")->activeInHierarchy());
        expectRoomForBanner("menu with the feedback form");
        struct SetUp {
            const char* name;
            int mode, tournament;
        };
        for (const SetUp& s : {SetUp{"set-up, against the computer", 0, 0}, SetUp{"set-up, two players", 1, 0},
                               SetUp{"set-up, tournament", 0, 1}}) {
            h->settings().setInt(key::GameMode, s.mode);
            h->settings().setInt(key::IsTournament, s.tournament);
            expectScreen(scene::Config, s.name, true);
        }
        for (const char* scene :
             {scene::Tournament, scene::Shop, scene::ShopTeam, scene::ShopFormation, scene::BuyCoinPack, scene::Online,
              scene::Settings})
            expectScreen(scene, scene, false);
        h.reset();
    }
}

TEST_F(BannerLayout, MatchPanelsMakeRoomForTheBannerAndPutTheDisplayBack) {
    for (glm::ivec2 window : kWindows) {
        SCOPED_TRACE(std::to_string(window.x) + "x" + std::to_string(window.y));
        launch(window);
        for (const char* scene : {scene::Game, scene::Penalty}) {
            SCOPED_TRACE(scene);
            h->settings().setInt(key::IsTournament, 0);
            h->loadScene(scene);
            h->stepSeconds(1.5);
            ASSERT_FALSE(BannerRoom::bannerShowing());  // hidden while the match is played
            const auto playing = stance();

            h->pressKey(Key::P);
            expectRoomForBanner("pause panel");
            h->pressKey(Key::P);
            EXPECT_FALSE(BannerRoom::bannerShowing());
            const auto resumed = stance();
            EXPECT_EQ(common(playing, resumed), common(resumed, playing)) << "the match display is back where it was built";

            if (std::string(scene) == scene::Game) {
                tapWorld(object::P1NewFormationButton);
                h->pressKey(Key::P);
                expectRoomForBanner("pause panel over the formation panel", true);
                h->pressKey(Key::P);
            }
            finishMatch();
            expectRoomForBanner("end of match");
        }
        // A tournament match ends on CONTINUE instead of MENU and RESTART.
        h->settings().setInt(key::IsTournament, 1);
        h->loadScene(scene::Game);
        h->stepSeconds(1.0);
        finishMatch();
        ASSERT_TRUE(objectNamed(object::ContinueTournamentBtn)->activeInHierarchy());
        expectRoomForBanner("end of a tournament match");
        h.reset();
    }
}

// The house banner advertises this very game, so it has no page to open: it draws no button
// (a PLAY that did nothing was one) and says where its cup is played instead.
TEST_F(BannerLayout, TheHouseBannerDrawsNoButtonThatDoesNothing) {
    launch({1280, 720});
    h->loadScene(scene::Menu);
    h->step(3);
    const GameObject* strip = GameObject::find("BannerStrip");
    ASSERT_NE(strip, nullptr);
    std::vector<std::string> words;
    int buttons = 0;
    for (Widget* w : h->engine().ui().drawOrder()) {
        if (!under(w->gameObject(), strip)) continue;
        if (dynamic_cast<Button*>(w)) ++buttons;
        if (auto* l = dynamic_cast<Label*>(w)) words.push_back(l->text);
    }
    EXPECT_EQ(buttons, 0);
    for (const std::string& w : words) EXPECT_EQ(w.find("PLAY"), std::string::npos) << w;
    EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                            [](const std::string& w) { return w.find("TOURNAMENT") != std::string::npos; }));
}

}  // namespace
}  // namespace fb::test
