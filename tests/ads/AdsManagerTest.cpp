// The advert manager's advert spacing and win reward, on small scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ads/AdsManager.h"
#include "names/SettingsKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "scenes/sound/GameSounds.h"
#include "services/SceneFlow.h"

namespace fb::test {
namespace {

HarnessOptions localTwoHoursAhead() {
    HarnessOptions o;
    o.localOffsetMinutes = 120;  // stored times are local: a UTC reading would be two hours off
    return o;
}

// Each test gets a new harness with three empty scenes and starts in "ads-a". No manager exists
// until a test calls manager().
class Ads : public ::testing::Test {
protected:
    Ads() : h(localTwoHoursAhead()) {
        for (const char* name : {"ads-a", "ads-b", "ads-c"}) SceneRegistry::add(name, [] {});
        h.loadScene("ads-a");
    }
    AdsManager& manager() {
        auto& o = GameObject::create("AdsManager");
        o.addComponent<AudioSource>();
        auto& m = o.addComponent<AdsManager>();
        m.rewards.coinsCheckout = GameSounds::coins();
        return m;
    }
    const std::string& scene() { return h.engine().activeSceneName(); }
    uint64_t loads() { return h.engine().sceneLoadCount(); }
    // Written in local time, like the stamps the manager reads. A negative argument puts the stamp
    // in the future.
    void lastAdSecondsAgo(double seconds) {
        h.settings().setString(key::LastAdViewedDateTime, Clock::localNow().addSeconds(-seconds).toString());
    }

    Harness h;
};

TEST_F(Ads, AdvertsAreSpacedByEightySeconds) {
    AdsManager& m = manager();
    EXPECT_TRUE(m.CanShowAdsNow()) << "none seen yet";
    struct Case {
        double ago;
        bool can;
    };
    // The limit is inclusive: 79 seconds is too soon, 80 is enough. A stamp 30 seconds ahead of
    // the clock also refuses.
    for (Case c : {Case{79, false}, Case{80, true}, Case{0, false}, Case{-30, false}, Case{3600, true}}) {
        lastAdSecondsAgo(c.ago);
        EXPECT_EQ(m.CanShowAdsNow(), c.can) << c.ago << " s ago";
    }
    // 79 seconds plus one stepped second reaches the 80.
    lastAdSecondsAgo(79);
    h.stepSeconds(1.0);  // the wall clock moves on with the frames
    EXPECT_TRUE(m.CanShowAdsNow());

    // A stamp that cannot be read counts as no advert seen, so damaged settings do not block
    // adverts for good.
    for (const char* damaged : {"", "yesterday", "2026-13-40 99:00:00"}) {
        h.settings().setString(key::LastAdViewedDateTime, damaged);
        EXPECT_TRUE(m.CanShowAdsNow()) << "'" << damaged << "'";
    }
}

TEST_F(Ads, DueAdvertComesTwoGameSecondsLaterUnderACoverThatLeavesByRealTime) {
    AdsManager& m = manager();
    auto& cover = GameObject::create("AdCanvas");
    GameObject::dontDestroyOnLoad(cover);
    m.pacing.AdCanvas = cover;
    h.step();  // the manager's set-up hides the cover
    ASSERT_FALSE(cover.activeSelf());
    // Raised first so that the check below can see the call clear it.
    SceneFlow::isPreloading = true;

    m.VerifyShowIntersticialAds();
    EXPECT_FALSE(SceneFlow::isPreloading);
    EXPECT_TRUE(cover.activeSelf());
    // The steps straddle each limit: no request at 1.9 seconds, one at 2.1; the cover is still up
    // at 3.9 and gone at 4.1.
    h.stepSeconds(1.9);
    EXPECT_EQ(m.interstitialRequests(), 0);
    h.stepSeconds(0.2);
    EXPECT_EQ(m.interstitialRequests(), 1);
    h.stepSeconds(1.8);
    EXPECT_TRUE(cover.activeSelf());
    h.stepSeconds(0.2);
    EXPECT_FALSE(cover.activeSelf());

    // With the game standing still the cover still leaves on time; the advert waits for game time.
    Time::setTimeScale(0.0f);
    // The test stores no advert time, so this second call is not refused by the spacing.
    m.VerifyShowIntersticialAds();
    EXPECT_TRUE(cover.activeSelf());
    h.stepSeconds(4.1);
    EXPECT_FALSE(cover.activeSelf());
    EXPECT_EQ(m.interstitialRequests(), 1);
    Time::setTimeScale(1.0f);
    // The advert's two seconds start counting only now that game time runs again.
    h.stepSeconds(2.1);
    EXPECT_EQ(m.interstitialRequests(), 2);
}

TEST_F(Ads, TooSoonForAnAdvertLetsAWaitingSceneThrough) {
    AdsManager& m = manager();
    lastAdSecondsAgo(10);
    // A load held back from activating stays pending; the two steps prove it does not go through
    // by itself before the manager is called.
    auto held = SceneManager::loadSceneAsync("ads-b");
    held->allowSceneActivation = false;
    SceneFlow::asyncOperation = held;
    h.step(2);
    ASSERT_EQ(scene(), "ads-a");
    m.VerifyShowIntersticialAds();
    h.step();
    EXPECT_EQ(scene(), "ads-b");
    // Longer than the two-second delay, so a request queued by mistake would show up here.
    h.stepSeconds(3.0);
    EXPECT_EQ(m.interstitialRequests(), 0);
}

TEST_F(Ads, TheEndOfAnAdvertLetsAWaitingSceneThroughAndRestartsTheSpacing) {
    AdsManager& m = manager();
    auto held = SceneManager::loadSceneAsync("ads-b");
    held->allowSceneActivation = false;
    SceneFlow::asyncOperation = held;
    h.step(2);
    ASSERT_EQ(scene(), "ads-a");
    // One call does both jobs: it stores the time, which makes the next advert too soon, and
    // releases the held scene.
    m.pacing.SetLastAdViewedDateTime();
    EXPECT_FALSE(m.CanShowAdsNow());
    h.step();
    EXPECT_EQ(scene(), "ads-b");
}

TEST_F(Ads, RewardPaysTwentyThenReloadsTheSceneActiveASecondLater) {
    AdsManager& m = manager();
    h.settings().setInt(key::PlayerMoney, 7);
    // The reload keeps the scene's name, so only the load count can show it: one for the move to
    // "ads-b", one more for the reload between 0.9 and 1.1 seconds.
    const uint64_t before = loads();
    m.RewardPlayer();
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney), 27);
    // The player leaves for another screen before the second is up: that one is reloaded.
    h.engine().loadScene("ads-b");
    h.stepSeconds(0.9);
    EXPECT_EQ(scene(), "ads-b");
    EXPECT_EQ(loads(), before + 1);
    h.stepSeconds(0.2);
    EXPECT_EQ(scene(), "ads-b");
    EXPECT_EQ(loads(), before + 2);
    const auto names = h.audio().playingClipNames();
    EXPECT_NE(std::find(names.begin(), names.end(), GameSounds::coins()->name()), names.end());
    // The extra time shows that neither the reload nor the payment happens twice.
    h.stepSeconds(3.0);
    EXPECT_EQ(loads(), before + 2);
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney), 27);
}

TEST_F(Ads, RewardWaitsForGameTime) {
    AdsManager& m = manager();
    const uint64_t before = loads();
    // At time scale 0 three stepped seconds bring no reload; once the scale is back at 1, the
    // one-second wait runs out within 1.1.
    Time::setTimeScale(0.0f);
    m.RewardPlayer();
    h.stepSeconds(3.0);
    EXPECT_EQ(loads(), before);
    Time::setTimeScale(1.0f);
    h.stepSeconds(1.1);
    EXPECT_EQ(loads(), before + 1);
}

TEST_F(Ads, WithoutAManagerTheStaticCallsDoNothing) {
    // The calls below must meet a null instance, so a manager left over from another test would
    // spoil the case.
    ASSERT_EQ(AdsManager::instance, nullptr);
    h.settings().setInt(key::PlayerMoney, 4);
    AdsManager::rewardPlayerIfAny();
    AdsManager::verifyShowIntersticialAdsIfAny();
    // Outlasts both the one-second reload wait and the two-second advert delay.
    h.stepSeconds(2.5);
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney), 4);
    EXPECT_EQ(scene(), "ads-a");
}

}  // namespace
}  // namespace fb::test
