#include <gtest/gtest.h>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include <chrono>
#include <thread>
#include "pieces/FormationManager.h"
#include "platform/harness/Harness.h"
#include "platform/render/Texture.h"
#include "scenes/SceneList.h"
#include "scenes/art/FormationDiagram.h"
#include "scenes/art/Pictures.h"
#include "scenes/sound/GameSounds.h"

namespace fb {
namespace {

// A match with sound off makes none of its sounds, though it plays them; with nothing drawn it
// paints none of its pictures (result badges, goal banner, formation drawings, aiming arrow).
TEST(HeadlessCost, MatchMakesNoSoundItNeverHearsAndNoPictureBeforeItIsShown) {
    // The pictures outlive every scene, so a test before this one may have painted them: they give
    // their pixels back first, as at a scene change, and what counts is that this match paints none.
    Texture::beginShowing();
    for (int tries = 0; Texture::releaseUnshown() < 0; ++tries) {  // a picture still made ahead
        ASSERT_LT(tries, 500);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The arrow stands for its flipped copy too, which is made from it.
    std::vector<TexturePtr> pictures = {goalBanner(), arrowTexture()};
    for (int i = 0; i < resultPictureCount; ++i) pictures.push_back(resultPicture(i));
    for (int i = 0; i < FormationManager::formations; ++i) {
        pictures.push_back(formationDiagram(i));
        pictures.push_back(mirroredFormationDiagram(i));
    }
    std::vector<uint32_t> madeBefore;
    for (const TexturePtr& p : pictures) madeBefore.push_back(p->timesMade());

    registerGameScenes();
    Harness h;
    h.settings().setInt(key::GameTime, 3);  // 60 s
    h.loadScene(scene::Game);
    h.stepSeconds(20);
    EXPECT_GT(h.audio().playCount(), 0);  // the kick-off whistle at least
    std::vector<GameSounds::ClipPtr> clips = {GameSounds::startWhistle(), GameSounds::finishWhistle(),
                                              GameSounds::discHit(),      GameSounds::ballHit(),
                                              GameSounds::postHit(),      GameSounds::music(),
                                              GameSounds::click(),        GameSounds::coins()};
    for (const auto& group : {GameSounds::goalSounds(), GameSounds::goalCheers(), GameSounds::crowdChants()})
        clips.insert(clips.end(), group.begin(), group.end());
    for (const auto& c : clips) {
        EXPECT_FALSE(c->made()) << c->name();
        EXPECT_GT(c->length(), 0.0f) << c->name();  // still timed as it would sound
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i]->timesMade(), madeBefore[i]) << "picture " << i << " " << pictures[i]->name();
}

// Made when first needed, a sound is the same as made at once.
TEST(HeadlessCost, DeferredSoundHasItsLengthAndSamples) {
    const auto clip = GameSounds::startWhistle();
    const size_t frames = clip->frameCount();
    EXPECT_FALSE(clip->made());
    EXPECT_EQ(clip->samples().size(), frames);
    EXPECT_TRUE(clip->made());
    EXPECT_GT(clip->peak(), 0.5f);
}

}  // namespace
}  // namespace fb
