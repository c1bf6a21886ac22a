// What the screens a player leaves keep: on the software renderer, offscreen, with pictures made
// ahead as in a window, the real menu, set-up and match scenes one after another.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "names/SceneNames.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Texture.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/ui/Image.h"
#include "scenes/SceneList.h"

namespace fb {
namespace {

class ScreensLeftTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerGameScenes();
        aheadBefore = Texture::makeAheadEnabled();
        Texture::setMakeAhead(true);
        auto b = std::make_unique<SdlRenderBackend>(glm::ivec2{1280, 720});
        ASSERT_TRUE(b->ok());
        EngineConfig config;
        config.render = std::move(b);
        engine = std::make_unique<Engine>(std::move(config));
    }
    void TearDown() override {
        engine.reset();
        Texture::setMakeAhead(aheadBefore);
    }

    // A few frames of `scene`, and more until the pictures its build started on workers are made
    // (what the scene left gives back waits for them), with two after that.
    void visit(const std::string& scene, int frames = 6) {
        engine->loadSceneNow(scene);
        for (int i = 0; i < frames; ++i) engine->frame(1.0 / 60.0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Texture::makingAhead() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            engine->frame(1.0 / 60.0);
        }
        for (int i = 0; i < 2; ++i) engine->frame(1.0 / 60.0);
    }
    TexturePtr pictureOf(const std::string& object) {
        GameObject* o = GameObject::find(object);
        Image* img = o ? o->getComponent<Image>() : nullptr;
        return img ? img->texture : nullptr;
    }

    bool aheadBefore = false;
    std::unique_ptr<Engine> engine;
};

// The set-up screen's painted plates, backdrop and frames are given back once the menu has
// drawn, and are the same, pixel for pixel, when the set-up screen is shown again.
TEST_F(ScreensLeftTest, SetUpPicturesGoBackWithTheScreenAndReturnTheSame) {
    const std::vector<std::string> names = {"Backdrop", "Time plate", "P1Panel plate", "P1Team frame"};
    visit(scene::Config);
    std::vector<TexturePtr> pictures;
    std::vector<std::vector<uint32_t>> first;
    for (const std::string& n : names) {
        TexturePtr t = pictureOf(n);
        ASSERT_TRUE(t) << n;
        EXPECT_TRUE(t->holdsPixels()) << n << " is shown";
        pictures.push_back(t);
        first.push_back(t->pixels());
    }

    visit(scene::Menu);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(pictures[i]->holdsPixels()) << names[i] << " kept behind the menu";

    visit(scene::Config);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(pictureOf(names[i]), pictures[i]) << names[i] << " is the kept picture, painted again";
        EXPECT_EQ(pictures[i]->pixels(), first[i]) << names[i];
    }
}

// Menu, set-up, a match and back to the menu twice: the menu then holds no more pictures than
// when it was first shown, so nothing piles up from one round to the next.
TEST_F(ScreensLeftTest, ARoundTripLeavesNoMorePicturesHeld) {
    visit(scene::Menu);
    const int firstMenu = Texture::picturesHeld();
    for (int round = 0; round < 2; ++round) {
        visit(scene::Config);
        visit(scene::Game, 20);
        visit(scene::Menu);
        EXPECT_LE(Texture::picturesHeld(), firstMenu) << "after round " << round + 1;
    }
}

}  // namespace
}  // namespace fb
