// The advert manager with the game's own three networks, on the headless harness: consent,
// banner, interstitial spacing and order, mediation retries, rewarded videos and payments, the
// menu's video button, a won match left for the menu, and what an advert keeps from the screen
// behind it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdScreens.h"
#include "ads/AdsManager.h"
#include "match/GlobalGameManager.h"
#include "match/PauseManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/harness/Harness.h"
#include "platform/ui/Label.h"
#include "scenes/SceneKit.h"
#include "scenes/SceneList.h"

namespace fb::test {
namespace {

using Configure = std::function<void(BuildConfig&)>;

class HouseAds : public ::testing::Test {
protected:
    HouseAds() {
        registerGameScenes();
        SceneRegistry::add("ads-home", [] { kit::singleInstances(); });
    }

    void launch(const Configure& configure = {}, const std::string& scene = "ads-home") {
        HarnessOptions o;
        // Set before `configure` runs, so a test's own settings have the last word.
        o.buildConfig.set("ads.enabled", true);
        if (configure) configure(o.buildConfig);
        h = std::make_unique<Harness>(std::move(o));
        h->loadScene(scene);
    }
    AdsManager& ads() { return *AdsManager::instance; }
    AdScreens& screens() { return *ads().getComponent<AdScreens>(); }
    // The unusual default tells a key that was never written from one that holds 0.
    int get(const std::string& key, int def = -999) { return h->settings().getInt(key, def); }

    void answerConsent(bool allow) {
        ASSERT_TRUE(h->stepUntil([&] { return screens().consentFormShowing(); }, 60));
        h->tap(h->screenOfCanvas({allow ? 170.0f : -170.0f, -130.0f}));
        EXPECT_FALSE(screens().consentFormShowing());
    }
    // Launch, answer the form and let every network load.
    void ready(bool allow = true, const Configure& configure = {}) {
        launch(configure);
        answerConsent(allow);
        h->stepSeconds(8.0);
    }
    bool advertUp() { return screens().fullScreenShowing(); }
    std::string advertBy() { return advertUp() ? screens().currentAd().network : "none"; }
    void tapClose() { h->tap(h->screenOfCanvas({380.0f, 255.0f})); }
    void watchToEnd() {
        ASSERT_TRUE(advertUp());
        ASSERT_TRUE(h->stepUntil([&] { return screens().secondsLeft() <= 0.0; }, 60 * 30));
        tapClose();
        EXPECT_FALSE(advertUp());
    }
    void lastAdSecondsAgo(double seconds) {
        h->settings().setString(key::LastAdViewedDateTime, Clock::localNow().addSeconds(-seconds).toString());
    }

    std::unique_ptr<Harness> h;
};

TEST_F(HouseAds, ConsentDecidesTheBannerNetworkOnly) {
    struct Case {
        const char* name;
        bool required, updateFails;
        int answer;  // 1 allow, 0 refuse, -1 no form expected
        bool bannerNetwork;
    };
    const Case cases[] = {
        {"allowed", true, false, 1, true},
        {"refused: no banner ever", true, false, 0, false},
        {"not required: no form", false, false, -1, true},
        {"consent service unreachable", true, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch([&](BuildConfig& b) {
            b.set("ads.banner.consent_required", c.required);
            b.set("ads.banner.consent_update_fails", c.updateFails);
        });
        if (c.answer >= 0) answerConsent(c.answer == 1);
        h->stepSeconds(8.0);
        EXPECT_FALSE(screens().consentFormShowing());
        EXPECT_EQ(screens().bannerVisible(), c.bannerNetwork);
        EXPECT_EQ(ads().networks.bannerView != nullptr, c.bannerNetwork);
        EXPECT_EQ(ads().isRewardedLoaded(), c.bannerNetwork);
        if (c.answer >= 0) {
            EXPECT_EQ(get(kAdsConsentKey), c.answer);
        }
        // The banner shows and hides on request, and only if there is one.
        ads().HideBanner();
        EXPECT_FALSE(screens().bannerVisible());
        ads().ShowBanner();
        EXPECT_EQ(screens().bannerVisible(), c.bannerNetwork);
        // The other two networks serve in every case.
        EXPECT_TRUE(ads().networks.isMediationInitialized);
        EXPECT_TRUE(ads().networks.isVendorInterstitialLoaded);
        ads().VerifyShowIntersticialAds();
        h->stepSeconds(2.1);
        EXPECT_EQ(advertBy(), "mediation network");
        watchToEnd();
        ads().ShowRewardAd();
        EXPECT_TRUE(advertUp());
        h.reset();
    }
}

TEST_F(HouseAds, AnsweredConsentIsNotAskedAgain) {
    auto store = std::make_unique<SettingsStore>(SettingsStore::kInMemory);
    store->setInt(kAdsConsentKey, 1);
    HarnessOptions o;
    o.buildConfig.set("ads.enabled", true);
    o.settings = std::move(store);
    h = std::make_unique<Harness>(std::move(o));
    h->loadScene("ads-home");
    h->stepSeconds(8.0);
    EXPECT_FALSE(screens().consentFormShowing());
    EXPECT_TRUE(screens().bannerVisible());
    EXPECT_EQ(get(key::TimesPlayedCount), 100);  // the first launch counted
}

TEST_F(HouseAds, InterstitialsAreSpacedAndTheGameStandsStillWhileOneIsUp) {
    ready();
    lastAdSecondsAgo(30);
    ads().VerifyShowIntersticialAds();
    h->stepSeconds(3.0);
    EXPECT_FALSE(advertUp());

    lastAdSecondsAgo(80);
    ads().VerifyShowIntersticialAds();
    EXPECT_TRUE(ads().pacing.AdCanvas->activeSelf());  // the overlay for the 2 s before it
    h->stepSeconds(2.1);
    ASSERT_TRUE(advertUp());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    const double gameTime = Time::time();
    tapClose();  // too early: an interstitial closes only when its countdown is over
    EXPECT_TRUE(advertUp());
    watchToEnd();
    EXPECT_DOUBLE_EQ(Time::time(), gameTime);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(ads().pacing.AdCanvas->activeSelf());

    // Just closed: the next request is dropped; a rewarded video also restarts the spacing.
    lastAdSecondsAgo(81);
    ads().ShowRewardAd();
    watchToEnd();
    ads().VerifyShowIntersticialAds();
    h->stepSeconds(3.0);
    EXPECT_FALSE(advertUp());
}

TEST_F(HouseAds, VendorGoesFirstOnHuaweiOnly) {
    struct Case {
        const char* store;
        const char* interstitialBy;
        const char* videoBy;
        bool bannerShown;
    };
    const Case cases[] = {
        {"GooglePlay", "mediation network", "mediation network", true},
        {"Amazon", "mediation network", "mediation network", true},
        {"Huawei", "vendor network", "vendor network", false},  // its banner waits for ShowBanner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        ready(true, [&](BuildConfig& b) { b.set("store.name", std::string(c.store)); });
        // Checked before any ShowBanner() call, so it shows what each store does by itself.
        EXPECT_EQ(screens().bannerVisible(), c.bannerShown);
        ads().VerifyShowIntersticialAds();
        h->stepSeconds(2.1);
        EXPECT_EQ(advertBy(), c.interstitialBy);
        watchToEnd();
        // The store's first choice covers videos too: on Huawei the vendor network serves both
        // kinds, elsewhere the mediation network does.
        ads().ShowRewardAd();
        EXPECT_EQ(advertBy(), c.videoBy);
        watchToEnd();
        h.reset();
    }
}

TEST_F(HouseAds, FailedMediationLoadsRetryWithADoublingDelayAndNothingPilesUp) {
    launch([](BuildConfig& b) {
        b.set("ads.mediation.fill", std::string("never"));
        b.set("ads.mediation.load_delay_seconds", 0.0);
        b.set("ads.banner.consent_required", false);
    });
    // Game time of each failed load of the interstitial.
    std::vector<double> failures;
    int seen = 0;
    while (failures.size() < 8 && Time::time() < 400) {
        h->step();
        if (ads().networks.retryAttemptMediationInter != seen) {
            seen = ads().networks.retryAttemptMediationInter;
            failures.push_back(Time::time());
        }
    }
    ASSERT_EQ(failures.size(), 8u);
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(failures[i + 1] - failures[i], expected[i], 0.05) << "retry " << i + 1;
    EXPECT_EQ(ads().networks.retryAttemptMediationRew, 8);
    // Waiting: one retry per kind and nothing else queued.
    EXPECT_LE(h->engine().runningSequenceCount(), 4u);
    EXPECT_LE(ads().networks.services->dispatcher.pending(), 2u);
    EXPECT_FALSE(ads().networks.services->mediation->isInterstitialReady(ads().networks.units.mediationInterUnitId));
}

TEST_F(HouseAds, RewardedVideosTakeTurnsAndEachPaysOnceThenReloadsTheScene) {
    ready();
    h->settings().setInt(key::PlayerMoney, 7);
    const std::vector<const char*> order = {"mediation network", "vendor network", "mediation network"};
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        ads().ShowRewardAd();
        EXPECT_EQ(advertBy(), order[i]);
        const uint64_t loads = h->engine().sceneLoadCount();
        watchToEnd();
        EXPECT_EQ(get(key::PlayerMoney), 7 + 20 * static_cast<int>(i + 1));
        EXPECT_EQ(get(key::TimesRewarded), static_cast<int>(i + 1));
        h->stepSeconds(0.9);
        EXPECT_EQ(h->engine().sceneLoadCount(), loads);
        h->stepSeconds(0.2);
        EXPECT_EQ(h->engine().sceneLoadCount(), loads + 1);
        h->stepSeconds(3.0);  // the networks load the next video
    }
}

TEST_F(HouseAds, ARewardReportedTwiceIsPaidOnce) {
    ready();
    ads().ShowRewardAd();
    ASSERT_EQ(advertBy(), "mediation network");
    ASSERT_TRUE(h->stepUntil([&] { return screens().secondsLeft() <= 0.0; }, 60 * 30));
    MediationAdEvents& events = ads().networks.services->mediation->rewardedEvents;
    events.onRewardReceived(ads().networks.units.mediationRewardedUnitId, AdReward{"coins", 20});
    events.onRewardReceived(ads().networks.units.mediationRewardedUnitId, AdReward{"coins", 20});
    tapClose();  // and the network's own report on closing
    EXPECT_EQ(get(key::PlayerMoney), 20);
    EXPECT_EQ(get(key::TimesRewarded), 1);
}

TEST_F(HouseAds, AVideoWatchedWithADebtStoredPaysFromNothingAsTheShopCountsIt) {
    ready();
    h->settings().setInt(key::PlayerMoney, -50);
    ads().ShowRewardAd();
    watchToEnd();
    EXPECT_EQ(get(key::PlayerMoney), 20);
}

TEST_F(HouseAds, ASkippedVendorVideoPaysNothingAndItsPlacementLoadsAgain) {
    ready(true, [](BuildConfig& b) { b.set("store.name", std::string("Huawei")); });
    ads().ShowRewardAd();
    ASSERT_EQ(advertBy(), "vendor network");
    h->stepSeconds(2.0);
    tapClose();  // SKIP while the countdown runs
    EXPECT_FALSE(advertUp());
    EXPECT_EQ(get(key::PlayerMoney, 0), 0);
    EXPECT_EQ(get(key::TimesRewarded), -999);
    EXPECT_FALSE(ads().networks.isVendorRewardedLoaded);
    h->stepSeconds(2.5);
    EXPECT_TRUE(ads().networks.isVendorRewardedLoaded);
}

TEST_F(HouseAds, MilestonesOfPaidVideosGoToAnalytics) {
    ready();
    h->settings().setInt(key::TimesRewarded, 4);
    ads().ShowRewardAd();
    watchToEnd();
    EXPECT_EQ(h->analytics().count("KORVEL_TimesRewarded_5_Times"), 1u);
    h->stepSeconds(4.0);
    ads().ShowRewardAd();
    watchToEnd();
    EXPECT_EQ(get(key::TimesRewarded), 6);
    EXPECT_EQ(h->analytics().count("KORVEL_TimesRewarded_5_Times"), 1u);
    EXPECT_EQ(h->analytics().count("KORVEL_TimesRewarded_6_Times"), 0u);
}

TEST_F(HouseAds, FailingShowsAndLoadsLeaveTheOtherNetworksServing) {
    ready(true, [](BuildConfig& b) {
        // Only the first show fails; the second attempt below has to succeed.
        b.set("ads.mediation.show_failures", int64_t{1});
        b.set("ads.banner.load_failures", int64_t{5});
    });
    EXPECT_FALSE(ads().isRewardedLoaded());  // the banner network does not retry
    ads().VerifyShowIntersticialAds();
    h->stepSeconds(2.1);
    EXPECT_FALSE(advertUp());  // the mediation show failed; it loads again at once
    h->stepSeconds(2.0);
    // Asked again after about 4 s and accepted, so a failed show does not count as an advert seen
    // for the 80 s spacing.
    ads().VerifyShowIntersticialAds();
    h->stepSeconds(2.1);
    EXPECT_EQ(advertBy(), "mediation network");
}

// ---- the real screens ----------------------------------------------------------------

TEST_F(HouseAds, MenuOffersAVideoOnlyWhenTheBannerOrVendorNetworkHasOne) {
    for (bool vendorFills : {false, true}) {
        SCOPED_TRACE(vendorFills ? "vendor fills" : "only the mediation network fills");
        launch([&](BuildConfig& b) { b.set("ads.vendor.fill", std::string(vendorFills ? "always" : "never")); },
               scene::Menu);
        answerConsent(false);
        h->stepSeconds(10.0);
        GameObject* button = GameObject::findIncludingInactive(object::BtnSeeAds);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(ads().networks.services->mediation->isRewardedAdReady(ads().networks.units.mediationRewardedUnitId));
        EXPECT_EQ(button->activeSelf(), vendorFills);
        if (vendorFills) {
            h->tap(h->screenOfCanvas({500.0f, -222.0f}));
            EXPECT_EQ(advertBy(), "mediation network");
            watchToEnd();
            h->stepSeconds(1.2);
            EXPECT_EQ(GameObject::find("playerMoney")->getComponent<Label>()->text, "20");
        }
        h.reset();
    }
}

TEST_F(HouseAds, WonMatchLeftForTheMenuShowsAnInterstitialAndPaysTheWin) {
    using G = GlobalGameManager;
    launch({}, scene::Menu);
    answerConsent(true);
    h->stepSeconds(8.0);
    h->settings().setInt(key::PlayerMoney, 40);
    h->loadScene(scene::Config);
    h->step();
    EXPECT_TRUE(screens().bannerVisible());
    h->loadScene(scene::Game);
    h->stepSeconds(2.0);
    EXPECT_FALSE(screens().bannerVisible());  // hidden when the match starts
    G::playerGoals = 3;
    G::opponentGoals = 1;
    GameObject::findWithTag(tag::GameController)->getComponent<G>()->manageGameFinishState();
    EXPECT_TRUE(screens().bannerVisible());
    GameObject* menuBtn = GameObject::find(object::MenuBtn);
    ASSERT_NE(menuBtn, nullptr);
    h->tap(h->screenOf(menuBtn->transform().position()));
    ASSERT_TRUE(h->stepUntil([&] { return h->engine().activeSceneName() == scene::Menu; }, 10));
    EXPECT_TRUE(ads().pacing.AdCanvas->activeSelf());
    ASSERT_TRUE(h->stepUntil([&] { return advertUp(); }, 60 * 3));
    watchToEnd();
    h->stepSeconds(0.5);
    EXPECT_EQ(h->engine().activeSceneName(), scene::Menu);
    EXPECT_EQ(GameObject::find("playerMoney")->getComponent<Label>()->text, "60");
    EXPECT_EQ(get(key::PlayerMoney), 60);
}

// An advert over a screen takes every tap: the scene objects behind it, which pick their own
// taps, see none, whichever advert it is. Closed, the same tap works.
TEST_F(HouseAds, TapsOnAnAdvertNeverReachTheGiftThePacksOrTheShopBehindIt) {
    struct Case {
        const char* scene;
        std::string object;
        int balance, after;  // coins before and after the tap that reaches it
        bool video;          // a rewarded video, or an interstitial
    };
    const Case cases[] = {
        {scene::Menu, object::FreeCoinsButton, 100, 110, true},
        {scene::BuyCoinPack, object::coinPack(1), 0, 200, false},
        {scene::ShopTeam, key::shopTeam(2), 150, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        launch({}, c.scene);
        answerConsent(true);
        h->stepSeconds(8.0);
        // Screens read the balance as they open; the gift is offered on a first start.
        h->settings().setInt(key::PlayerMoney, c.balance);
        h->settings().deleteKey(key::LastPlayTime);
        h->loadScene(c.scene);
        h->stepSeconds(1.5);
        if (c.video) {
            ads().ShowRewardAd();
        } else {
            ads().VerifyShowIntersticialAds();
            h->stepSeconds(2.1);
        }
        ASSERT_TRUE(advertUp());
        GameObject* target = GameObject::find(c.object);
        ASSERT_NE(target, nullptr);
        const glm::vec2 at = h->screenOf(target->transform().position());
        h->tap(at);
        h->pointerDown(at);  // a press before the countdown ends, let go as it does
        h->step();
        EXPECT_EQ(get(key::PlayerMoney), c.balance) << "paid behind the advert";
        ASSERT_TRUE(h->stepUntil([&] { return screens().secondsLeft() <= 0.0; }, 60 * 30));
        h->pointerUp(at);
        h->step();
        EXPECT_EQ(get(key::PlayerMoney), c.balance) << "paid behind the advert";
        tapClose();
        ASSERT_FALSE(advertUp());
        const int closing = get(key::PlayerMoney);  // a watched video has paid its own 20
        h->tap(at);
        EXPECT_EQ(get(key::PlayerMoney), closing + c.after - c.balance) << "the tap once the advert has gone";
        h.reset();
    }
}

// A tap on PAUSE or the P key while an interstitial covers the match does nothing: the match
// behind stands still under the advert and runs on after it, unpaused.
TEST_F(HouseAds, NeitherATapNorAKeyPausesTheMatchBehindAnInterstitial) {
    launch({}, scene::Menu);
    answerConsent(true);
    h->stepSeconds(8.0);
    h->loadScene(scene::Game);
    h->stepSeconds(2.0);
    auto* pause = GameObject::findIncludingInactive("PauseManager")->getComponent<PauseManager>();
    GameObject* pauseButton = GameObject::find(object::PauseBtn);
    ASSERT_NE(pauseButton, nullptr);
    const glm::vec2 at = h->screenOf(pauseButton->transform().position());
    ads().VerifyShowIntersticialAds();
    h->stepSeconds(2.1);
    ASSERT_TRUE(advertUp());
    h->tap(at);
    h->pressKey(Key::P);
    h->pressKey(Key::Escape);
    EXPECT_FALSE(pause->isPaused);
    EXPECT_FALSE(GameObject::findIncludingInactive("pausePlane")->activeInHierarchy());
    watchToEnd();
    const double clock = Time::time();
    h->stepSeconds(1.0);
    EXPECT_FALSE(pause->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_GT(Time::time(), clock + 0.9) << "the match runs on";

    h->tap(at);  // with the advert gone the button pauses, and RESUME resumes, as ever
    EXPECT_TRUE(pause->isPaused);
    GameObject* resume = nullptr;
    for (Transform* t : GameObject::findIncludingInactive("pausePlane")->transform().children())
        if (t->gameObject().name() == object::ResumeBtn) resume = &t->gameObject();
    ASSERT_NE(resume, nullptr);
    h->tap(h->screenOf(resume->transform().position()));
    EXPECT_FALSE(pause->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

// The banner arrives a few seconds after the consent answer: when a match has started in
// between, it comes hidden, and shows on the pause panel as any banner does.
TEST_F(HouseAds, ABannerThatArrivesDuringAMatchStaysHidden) {
    launch({}, scene::Menu);
    answerConsent(true);
    h->loadScene(scene::Game);
    h->step();
    ASSERT_EQ(ads().networks.bannerView, nullptr) << "the banner must come after the match started";
    h->stepSeconds(8.0);
    ASSERT_NE(ads().networks.bannerView, nullptr);
    EXPECT_FALSE(screens().bannerVisible());
    h->pressKey(Key::P);
    EXPECT_TRUE(screens().bannerVisible());
    h->pressKey(Key::P);
    EXPECT_FALSE(screens().bannerVisible());
}

}  // namespace
}  // namespace fb::test
