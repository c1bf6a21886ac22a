// The store selector: links for every store, the one-time clean-up, and the single instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/AdsManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "services/AppStoreConfigSelector.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

// Counts how often the banner is hidden, which is how a test sees the side effect of asking for a
// link; showing and destroying it leave no trace.
struct CountingBanner : BannerView {
    int hides = 0;
    void show() override {}
    void hide() override { ++hides; }
    void destroy() override {}
};

// The store has to be in the options before the Harness is built, because the build configuration
// is handed over at construction.
HarnessOptions withStore(const char* store) {
    HarnessOptions o;
    o.buildConfig.set("store.name", std::string(store));
    return o;
}

// Needs a running Harness with a scene loaded. Callers use the result without stepping a frame, so
// they rely on the store being chosen by the time addComponent returns.
AppStoreConfigSelector& makeSelector() {
    return GameObject::create("AppStoreConfigSelector").addComponent<AppStoreConfigSelector>();
}

TEST(StoreLinks, EveryStoreGivesItsThreeLinks) {
    // An empty scene brings no selector of its own, so the one made by the test is the only one.
    SceneRegistry::add("links", [] {});
    const std::string id = "com.flickball.game";
    struct Case {
        const char* store;
        std::string rate, share, more;
    };
    const Case cases[] = {
        {"GooglePlay", "https://play.google.com/store/apps/details?id=com.flickball.game",
         "https://play.google.com/store/apps/details?id=com.flickball.game",
         "https://play.google.com/store/apps/dev?id=flickballteam"},
        {"Amazon", "https://www.amazon.com/gp/mas/dl/android?p=" + id, "https://www.amazon.com/gp/mas/dl/android?p=" + id,
         "https://www.amazon.com/s?i=mobile-apps&rh=p_4%3AFlickball+Team"},
        // The rating page and the app page are different prefixes.
        {"Samsung", "https://galaxystore.samsung.com/rating/?appId=" + id,
         "https://galaxystore.samsung.com/detail/?appId=" + id,
         "https://galaxystore.samsung.com/sellerApps/flickballteam"},
        {"Huawei", "https://appgallery.huawei.com/app/C104817263", "https://appgallery.huawei.com/app/C104817263",
         "https://appgallery.huawei.com/developer/flickballteam"},
        // Xiaomi shares its own store app's link but rates on the shared page.
        {"Xiaomi", "https://flickball.en.uptodown.com/android",
         "mimarket://details?id=" + id + "&back=true|false&ref=refstr&startDownload=true",
         "https://global.app.mi.com/developer?id=flickballteam"},
        // Oppo rates on Google Play and shares the market link.
        {"Oppo", "https://play.google.com/store/apps/details?id=com.flickball.game", "market://details?id=" + id,
         "https://store.oppomobile.com/developer/flickballteam"},
        {"Uptodown", "https://flickball.en.uptodown.com/android", "https://flickball.en.uptodown.com/android",
         "https://flickball-team.en.uptodown.com/developer"},
    };
    for (const Case& c : cases) {
        // A new Harness for each case, since the store comes from its build configuration and the
        // selector is a single instance that must not carry over from the case before.
        Harness h(withStore(c.store));
        h.loadScene("links");
        AppStoreConfigSelector& s = makeSelector();
        // The configured name goes to the enum and back, so a store name that is not recognised
        // fails here and not just as a puzzling link below.
        EXPECT_EQ(storeName(s.storeToAppPub), c.store);
        EXPECT_EQ(s.GetRateAppUrl(), c.rate) << c.store;
        EXPECT_EQ(s.GetShareAppUrl(), c.share) << c.store;
        EXPECT_EQ(s.GetMoreGamesUrl(), c.more) << c.store;
    }
}

// The setting replaces only the prefix: the package id is still appended, as it is to the built-in
// Samsung prefix.
TEST(StoreLinks, ConfiguredLinksAreUsed) {
    SceneRegistry::add("links", [] {});
    HarnessOptions o = withStore("Samsung");
    o.buildConfig.set("links.samsung_rating_prefix", std::string("https://example.org/rate?appId="));
    Harness h(std::move(o));
    h.loadScene("links");
    EXPECT_EQ(makeSelector().GetRateAppUrl(), "https://example.org/rate?appId=com.flickball.game");
}

TEST(StoreLinks, TheRatingLinkHidesTheBannerEvenForAFixedPage) {
    SceneRegistry::add("links", [] {});
    Harness h(withStore("Huawei"));
    h.loadScene("links");
    AppStoreConfigSelector& s = makeSelector();
    EXPECT_EQ(s.GetRateAppUrl(), "https://appgallery.huawei.com/app/C104817263");  // no manager: only the link

    // From here on an AdsManager exists, so the same call that just gave only a link now also
    // reaches the banner.
    auto& ads = GameObject::create("AdsManager").addComponent<AdsManager>();
    auto banner = std::make_shared<CountingBanner>();
    ads.networks.bannerView = banner;
    s.GetRateAppUrl();
    EXPECT_EQ(banner->hides, 1);
    s.GetShareAppUrl();
    s.GetMoreGamesUrl();
    // Still 1: the share and more-games links leave the banner alone, and only the rating link
    // hides it.
    EXPECT_EQ(banner->hides, 1);
}

// currentStore() is static and can be asked before any selector exists; it then reads the build
// configuration. Once there is an instance, its field decides.
TEST(StoreLinks, StoreFallsBackToTheBuildConfigurationWithoutASelector) {
    SceneRegistry::add("links", [] {});
    Harness h(withStore("Huawei"));
    h.loadScene("links");
    EXPECT_EQ(AppStoreConfigSelector::instance, nullptr);
    EXPECT_EQ(AppStoreConfigSelector::currentStore(), StoreToAppPub::Huawei);
    AppStoreConfigSelector& s = makeSelector();
    // Set to differ from the configured Huawei, so that the answer shows which of the two sources
    // was used.
    s.storeToAppPub = StoreToAppPub::Samsung;
    EXPECT_EQ(AppStoreConfigSelector::currentStore(), StoreToAppPub::Samsung);
}

class ClearOldCrap : public GameFixture {};

TEST_F(ClearOldCrap, AFreshInstallSetsEveryMarkerAndForgetsTheLastAdvertTime) {
    SceneRegistry::add("links", [] {});
    h.loadScene("links");
    h.settings().setString(key::LastAdViewedDateTime, "2026-01-01 11:00:00");
    // Called directly, so these tests need not wait for the delay that the menu's selector
    // applies.
    makeSelector().ClearOldCrap();
    for (const char* m : {key::DataWasCleaned, key::DataWasCleaned1, key::DataWasCleaned2}) EXPECT_EQ(get(m), 1) << m;
    EXPECT_FALSE(h.settings().hasKey(key::LastAdViewedDateTime));
}

// With all three markers set the call must leave the stored time alone; otherwise each start would
// forget when the last advert was seen.
TEST_F(ClearOldCrap, WithEveryMarkerPresentNothingIsDeleted) {
    SceneRegistry::add("links", [] {});
    h.loadScene("links");
    for (const char* m : {key::DataWasCleaned, key::DataWasCleaned1, key::DataWasCleaned2}) set(m, 1);
    h.settings().setString(key::LastAdViewedDateTime, "2026-01-01 11:00:00");
    makeSelector().ClearOldCrap();
    EXPECT_EQ(h.settings().getString(key::LastAdViewedDateTime), "2026-01-01 11:00:00");
    for (const char* m : {key::DataWasCleaned, key::DataWasCleaned1, key::DataWasCleaned2}) EXPECT_EQ(get(m), 1) << m;
}

// Each marker counts by itself: with two of the three already set, the missing third is enough to
// delete the stored time, and it is then set as well.
TEST_F(ClearOldCrap, OnlyTheMissingMarkerIsCleanedAfterAnUpdate) {
    SceneRegistry::add("links", [] {});
    h.loadScene("links");
    set(key::DataWasCleaned, 1);
    set(key::DataWasCleaned1, 1);
    h.settings().setString(key::LastAdViewedDateTime, "2026-01-01 11:00:00");
    makeSelector().ClearOldCrap();
    EXPECT_EQ(get(key::DataWasCleaned2), 1);
    EXPECT_FALSE(h.settings().hasKey(key::LastAdViewedDateTime));
}

TEST_F(ClearOldCrap, RunsOnceAFifthOfASecondAfterTheMenuOpensAndTheSelectorOutlivesScenes) {
    h.settings().setString(key::LastAdViewedDateTime, "2026-01-01 11:00:00");
    h.loadScene(scene::Menu);
    h.step();
    AppStoreConfigSelector* first = AppStoreConfigSelector::instance;
    ASSERT_NE(first, nullptr);
    // One step and 0.15 s stay short of the 0.2 s delay, so nothing is cleaned yet; the further
    // 0.1 s below brings the total to at least 0.25 s, past it.
    h.stepSeconds(0.15);
    EXPECT_TRUE(h.settings().hasKey(key::LastAdViewedDateTime));
    EXPECT_FALSE(h.settings().hasKey(key::DataWasCleaned));
    h.stepSeconds(0.1);
    EXPECT_FALSE(h.settings().hasKey(key::LastAdViewedDateTime));
    EXPECT_EQ(get(key::DataWasCleaned2), 1);

    // A later advert time survives the next menu visits: the selector starts once per run.
    h.settings().setString(key::LastAdViewedDateTime, "2026-01-01 12:00:00");
    // With the markers gone, a second clean-up would delete the new time and be noticed. Left in
    // place, they would hide a second run, since it would find nothing to do.
    for (const char* m : {key::DataWasCleaned, key::DataWasCleaned1, key::DataWasCleaned2}) h.settings().deleteKey(m);
    h.engine().loadScene(scene::Config);
    h.step(2);
    h.engine().loadScene(scene::Menu);
    h.step(2);
    // Well beyond the 0.2 s delay, so a clean-up started again by this menu visit would have
    // happened by now.
    h.stepSeconds(0.5);
    EXPECT_EQ(AppStoreConfigSelector::instance, first);
    EXPECT_TRUE(h.settings().hasKey(key::LastAdViewedDateTime));
    // The instance pointer alone would not reveal a second selector object left in the scene, so
    // live objects are counted by name. Destroyed ones may still be listed and are skipped.
    int copies = 0;
    for (auto& o : h.engine().objects())
        if (!o->isDestroyed() && o->name() == "AppStoreConfigSelector") ++copies;
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace fb::test
