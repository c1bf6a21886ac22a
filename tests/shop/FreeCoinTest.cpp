#include <climits>
#include <cstdint>
#include <string>

#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "shop/FreeCoinController.h"
#include "tests/shop/ShopFixture.h"

namespace fb::test {
namespace {

// The harness clock starts at 2026-01-01 12:00:00 UTC.
constexpr int64_t kStartUnix = 1767268800;
constexpr int32_t kStartStamp = static_cast<int32_t>(kStartUnix - 28800);

class FreeCoins : public ShopFixture {
protected:
    void openMenu() { openScene(scene::Menu); }
    static bool giftShown() { return shown(object::FreeCoinsButton); }
    FreeCoinController& gift() { return *named(object::FreeCoinsButton)->getComponent<FreeCoinController>(); }
};

TEST_F(FreeCoins, TheFirstMenuOffersTheGiftAndStoresTheTimeStamp) {
    ASSERT_FALSE(h.settings().hasKey(key::LastPlayTime));
    openMenu();
    EXPECT_TRUE(giftShown());
    EXPECT_EQ(get(key::LastPlayTime), kStartStamp);
    EXPECT_EQ(gift().timestamp, kStartStamp);
    EXPECT_EQ(labelText("FreeCoinsButton offer"), "10 free coin every 6 hours!");
}

TEST_F(FreeCoins, TheGiftComesBackOnceTheIntervalHasPassed) {
    struct Case {
        const char* what;
        int64_t storedAgo;  // seconds before now of the stored stamp
        bool shown;
    };
    const Case cases[] = {
        {"exactly six hours", 21600, true},
        {"one second short", 21599, false},
        {"just offered", 0, false},
        {"days ago", 5 * 86400, true},
        {"clock set back an hour", -3600, false},
        {"clock set back years", -3000LL * 86400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t stored = static_cast<int32_t>(kStartStamp - c.storedAgo);
        set(key::LastPlayTime, stored);
        openMenu();
        EXPECT_EQ(giftShown(), c.shown);
        EXPECT_EQ(get(key::LastPlayTime), c.shown ? kStartStamp : stored);
    }
}

TEST_F(FreeCoins, TappingTheGiftPaysItOnceAndTheReloadHidesIt) {
    set(key::PlayerMoney, 35);
    openMenu();
    ASSERT_TRUE(giftShown());
    // The first second after the menu opens, the gift cannot be tapped.
    tapObject(object::FreeCoinsButton);
    EXPECT_EQ(get(key::PlayerMoney), 35);
    h.stepSeconds(1.0);
    const int sounds = h.audio().playCount();
    tapObject(object::FreeCoinsButton);
    EXPECT_EQ(get(key::PlayerMoney), 45);
    EXPECT_EQ(h.audio().playCount(), sounds + 1) << "the click";
    tapObject(object::FreeCoinsButton);  // no second payment before the reload
    EXPECT_EQ(get(key::PlayerMoney), 45);
    ASSERT_TRUE(waitForScene(scene::Menu, 1.2));
    EXPECT_FALSE(giftShown());
    EXPECT_EQ(labelText("playerMoney"), "45");
}

TEST_F(FreeCoins, AGiftNotTakenIsLostWhenTheMenuIsLeft) {
    openMenu();
    ASSERT_TRUE(giftShown());
    h.stepSeconds(2.0);
    openScene(scene::Shop);
    openMenu();
    EXPECT_FALSE(giftShown());
    // The next one comes a full interval after the opening that offered it.
    h.clock().advance(21600 - 2.0 - 1.0);
    openMenu();
    EXPECT_FALSE(giftShown());
    h.clock().advance(1.0);
    openMenu();
    EXPECT_TRUE(giftShown());
}

// The stamp keeps its 32-bit form; the difference is taken wider, so its ends cannot wrap it.
TEST_F(FreeCoins, StampsNearTheEndsOfTheirRangeNeitherWrapNorCrash) {
    FreeCoinController probe;
    EXPECT_EQ(probe.secondsSinceBase(DateTime{2040, 1, 1, 0, 0, 0, 0}), int64_t{2208988800} - 28800);
    EXPECT_EQ(probe.secondsSinceBase(DateTime{1970, 1, 1, 7, 59, 59, 500}), 0) << "truncated toward zero";

    // 2040: past the 32-bit range. The stamp stores the top of it; a stored old stamp still offers.
    h.clock().set(DateTime{2040, 1, 1, 0, 0, 0, 0});
    set(key::LastPlayTime, INT_MIN);
    openMenu();
    EXPECT_TRUE(giftShown());
    EXPECT_EQ(get(key::LastPlayTime), INT_MAX);

    // A clock set far back, under a stamp at the top of the range: nothing, and nothing stored.
    h.clock().set(DateTime{1905, 6, 1, 0, 0, 0, 0});
    openMenu();
    EXPECT_FALSE(giftShown());
    EXPECT_EQ(get(key::LastPlayTime), INT_MAX);
}

}  // namespace
}  // namespace fb::test
