#include <gtest/gtest.h>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "pieces/FormationManager.h"
#include "platform/harness/Harness.h"
#include "scenes/SceneList.h"
#include "scenes/art/FormationDiagram.h"
#include "scenes/art/Pictures.h"
#include "scenes/sound/GameSounds.h"

namespace fb {
namespace {

// A match with sound off makes none of its sounds, though it plays them; with nothing drawn it
// paints none of its pictures (result badges, goal banner, formation drawings, aiming arrow).
TEST(HeadlessCost, MatchMakesNoSoundItNeverHearsAndNoPictureBeforeItIsShown) {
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
    for (int i = 0; i < resultPictureCount; ++i) EXPECT_FALSE(resultPicture(i)->made()) << i;
    EXPECT_FALSE(goalBanner()->made());
    EXPECT_FALSE(arrowTexture()->made());  // nor its flipped copy, made from it
    for (int i = 0; i < FormationManager::formations; ++i) {
        EXPECT_FALSE(formationDiagram(i)->made()) << i;
        EXPECT_FALSE(mirroredFormationDiagram(i)->made()) << i;
    }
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
