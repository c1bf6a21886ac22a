// What a player sees of a match, checked on the pixels of the software renderer: an
// offscreen 1280 x 720 frame of the real "Game-c#" scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "match/PauseManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/store/SettingsStore.h"
#include "scenes/SceneList.h"
#include "scenes/TableLayout.h"

namespace fb {
namespace {

// Luma of a packed pixel, 0..255, as a grey picture would show it.
float grey(uint32_t p) {
    return 0.299f * static_cast<float>((p >> 16) & 0xFF) + 0.587f * static_cast<float>((p >> 8) & 0xFF) +
           0.114f * static_cast<float>(p & 0xFF);
}

class MatchLookTest : public ::testing::Test {
protected:
    static constexpr glm::ivec2 kSize{1280, 720};

    void SetUp() override {
        registerGameScenes();
        auto b = std::make_unique<SdlRenderBackend>(kSize);
        backend = b.get();
        ASSERT_TRUE(backend->ok());
        EngineConfig config;
        config.render = std::move(b);
        engine = std::make_unique<Engine>(std::move(config));
    }

    // A match against the computer in which both sides wear team `team`, once the units stand
    // on their spots.
    void mirrorMatch(int team) {
        SettingsStore& s = engine->settings();
        s.setInt(key::GameMode, 0);
        s.setInt(key::PlayerFlag, team);
        s.setInt(key::OpponentFlag, team);
        engine->loadSceneNow(scene::Game);
        for (int i = 0; i < 90; ++i) engine->frame(1.0 / 60.0);
        ASSERT_TRUE(backend->readPixels(frame, size));
    }

    glm::vec2 pixelOf(const GameObject& o) const {
        const glm::vec3 s = Camera::main()->worldToScreenPoint(o.transform().position());
        return {s.x, static_cast<float>(size.y) - s.y};
    }
    float greyAt(glm::vec2 p) const {
        const glm::ivec2 q = glm::clamp(glm::ivec2(p), glm::ivec2(0), size - 1);
        return grey(frame[static_cast<size_t>(q.y) * size.x + q.x]);
    }
    // Grey values round a unit at `fraction` of its radius, `n` samples.
    std::vector<float> around(const GameObject& unit, float fraction, int n = 96) const {
        const float r = table::disc.radius * (static_cast<float>(size.y) / (2.0f * table::cameraSize)) * fraction;
        const glm::vec2 c = pixelOf(unit);
        std::vector<float> g;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            g.push_back(greyAt(c + r * glm::vec2(std::cos(a), std::sin(a))));
        }
        return g;
    }

    SdlRenderBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
    std::vector<uint32_t> frame;
    glm::ivec2 size{0, 0};
};

float mean(const std::vector<float>& v) {
    float s = 0;
    for (float x : v) s += x;
    return v.empty() ? 0.0f : s / static_cast<float>(v.size());
}
// Light and dark runs round a circle: how often the values cross their own middle.
int crossings(const std::vector<float>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const float mid = (*lo + *hi) * 0.5f;
    if (*hi - *lo < 40.0f) return 0;  // one even tone
    int n = 0;
    for (size_t i = 0; i < v.size(); ++i) n += (v[i] > mid) != (v[(i + 1) % v.size()] > mid);
    return n;
}

// Both sides in the same flag (the first match of a new player) still differ in grey: the
// first side's band is lighter and plain, the other's darker and notched, on every unit.
TEST_F(MatchLookTest, SidesDifferInGreyWhateverFlagTheyWear) {
    for (int team : {1, 4, 16}) {  // a cross, a saltire, stripes of black and white
        SCOPED_TRACE("team " + std::to_string(team));
        mirrorMatch(team);
        const std::vector<GameObject*> first = GameObject::findGameObjectsWithTag(tag::Player);
        const std::vector<GameObject*> other = GameObject::findGameObjectsWithTag(tag::Opponent);
        ASSERT_EQ(first.size(), 5u);
        ASSERT_EQ(other.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const std::vector<float> a = around(*first[i], 0.82f), b = around(*other[i], 0.82f);
            EXPECT_GT(mean(a) - mean(b), 30.0f) << i;
            EXPECT_LE(crossings(a), 2) << i;   // plain
            EXPECT_GE(crossings(b), 10) << i;  // six notches: twelve edges
        }
    }
}

// The match's buttons wear the menus' plates: lighter at the top than at the bottom and rounded
// at the corners, the in-match ones and those of the pause panel alike.
TEST_F(MatchLookTest, MatchButtonsAreShadedAndRoundedAsTheMenusAre) {
    mirrorMatch(1);
    const float perUnit = static_cast<float>(size.y) / (2.0f * table::cameraSize);
    auto check = [&](const char* name, glm::vec2 sizeUnits) {
        SCOPED_TRACE(name);
        const GameObject* b = GameObject::find(name);
        ASSERT_NE(b, nullptr);
        const glm::vec2 c = pixelOf(*b), half = sizeUnits * perUnit * 0.5f;
        // Beside the label, a quarter of the way in from the top and from the bottom (y down).
        const float x = c.x + half.x * 0.85f;
        EXPECT_GT(greyAt({x, c.y - half.y * 0.4f}) - greyAt({x, c.y + half.y * 0.4f}), 12.0f) << "shaded top to bottom";
        // The top corner shows what lies behind the button, as just beside it does.
        EXPECT_NEAR(greyAt(c + glm::vec2(half.x - 1.5f, -half.y + 1.5f)), greyAt(c + glm::vec2(half.x + 3.0f, -half.y + 1.5f)),
                    8.0f)
            << "rounded";
    };
    check(object::PauseBtn, {3.6f, 1.2f});
    check(object::P1NewFormationButton, {5.4f, 1.2f});
    GameObject::find("PauseManager")->getComponent<PauseManager>()->PauseGame();
    engine->frame(1.0 / 60.0);
    ASSERT_TRUE(backend->readPixels(frame, size));
    check(object::ResumeBtn, {9.0f, 1.9f});
    check(object::RestartBtn, {9.0f, 1.9f});
}

}  // namespace
}  // namespace fb
