/*
 * Drives the shop, coin-pack, menu, tournament and configuration screens with taps and keys, then
 * checks the stored balance, the ownership keys, the labels, the analytics events and the scene
 * loads. Each test gets a new harness from its fixture, but within one test the store lives on
 * across scene loads, so loops that need a clean start wipe it themselves. The usual path is to
 * write keys, open a scene, tap, read the store, then wait for the reload and read the labels. A
 * wait counts loads from the moment it is called, so it has to begin before the reload it is meant
 * to see.
 */
#include <string>
#include <vector>

#include <algorithm>

#include "match/GlobalGameManager.h"
#include "menus/ConfigController.h"
#include "menus/TournamentManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/TeamsManager.h"
#include "platform/input/Input.h"
#include "scenes/ShopCatalogue.h"
#include "shop/MoneyController.h"
#include "shop/ShopController.h"
#include "shop/ShopItemProperties.h"
#include "tests/shop/ShopFixture.h"

namespace fb::test {
namespace {

// Adds nothing to the fixture; it only gives the suite its name.
class Shop : public ShopFixture {};

// Builds the key of each catalogue entry and compares it with the one asked for, teams first. A
// key that is not on sale gives -1, which no real price equals.
int priceOf(const std::string& key) {
    for (const auto& o : shop::teams)
        if (key == key::shopTeam(o.index)) return o.price;
    for (const auto& o : shop::formations)
        if (key == key::shopFormation(o.index)) return o.price;
    return -1;
}

TEST_F(Shop, AnExactBalanceBuysAndOneCoinShortDoesNothing) {
    // The balances in the table below are written for a price of 150. If the catalogue changes,
    // the test stops here instead of failing later with misleading balances.
    ASSERT_EQ(priceOf(key::shopTeam(2)), 150);
    ASSERT_EQ(priceOf(key::shopFormation(2)), 150);
    struct Case {
        const char* scene;
        std::string item;
        int balance;
        bool buys;
    };
    const Case cases[] = {
        {scene::ShopTeam, key::shopTeam(2), 150, true},
        {scene::ShopTeam, key::shopTeam(2), 149, false},
        {scene::ShopFormation, key::shopFormation(2), 150, true},
        {scene::ShopFormation, key::shopFormation(2), 149, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " with " + std::to_string(c.balance));
        // The first case of each pair buys the item that the second one must find unowned, so the
        // store is wiped between cases.
        h.settings().deleteAll();
        set(key::PlayerMoney, c.balance);
        openScene(c.scene);
        // The label object is named with the same string as the store key, so one constant finds
        // both the stored number and its display. The items work the same way.
        EXPECT_EQ(labelText(key::PlayerMoney), std::to_string(c.balance));
        const uint64_t before = loads();
        // Load count and scale are taken before the tap, as the baselines for the reload and the
        // pulse.
        const float scale = named(c.item)->transform().localScale().x;
        tapObject(c.item);
        if (c.buys) {
            EXPECT_EQ(get(key::PlayerMoney), 0);
            // A missing key would read as -999 here, so this passes only if the purchase wrote the
            // 1.
            EXPECT_EQ(get(c.item), 1);
            EXPECT_TRUE(checkoutSounding());
            EXPECT_EQ(labelText(key::PlayerMoney), "0") << "the balance shows at once";
            EXPECT_GT(named(c.item)->transform().localScale().x, scale) << "the press pulse runs";
            // The item stops taking taps before the reload, so it cannot be paid for twice in that
            // second.
            EXPECT_FALSE(tappable(c.item));
            // The screen reloads one second after the tap.
            h.stepSeconds(0.9);
            EXPECT_EQ(loads(), before);
            // The limit is 0.3 * 60 + 1 = 19 frames. Together with the unchanged count after 0.9
            // seconds, this holds the reload to a narrow window around one second.
            ASSERT_TRUE(waitForScene(c.scene, 0.3));
            EXPECT_EQ(labelText(key::PlayerMoney), "0");
            EXPECT_TRUE(shown(std::string(c.item) + " owned"));
        } else {
            EXPECT_EQ(get(key::PlayerMoney), 149);
            // The default of 0 makes an absent key count as not bought; the helper's own default
            // is -999.
            EXPECT_EQ(get(c.item, 0), 0);
            EXPECT_FALSE(checkoutSounding());
            EXPECT_FLOAT_EQ(named(c.item)->transform().localScale().x, scale) << "no pulse for a refused tap";
            EXPECT_TRUE(tappable(c.item)) << "an item too dear stays tappable";
            // Longer than the one-second delay of a real purchase, so a reload wrongly set off by
            // the refused tap would have happened by now.
            h.stepSeconds(1.5);
            EXPECT_EQ(loads(), before) << "nothing reloads";
        }
    }
}

TEST_F(Shop, ABoughtTeamStaysOwnedAndIsUnlockedOnTheConfigurationScreen) {
    // Team 0 is locked in the tables and sits one step left of the screen's first team.
    set(key::PlayerMoney, 1000);
    openScene(scene::ShopTeam);
    // Looked up and not written out, so the test follows the catalogue. At a price of 300, the
    // balance goes from 1000 to 700 and has to stay there after the second tap.
    const int price = priceOf(key::shopTeam(0));
    tapObject(key::shopTeam(0));
    EXPECT_EQ(get(key::shopTeam(0)), 1);
    EXPECT_EQ(get(key::PlayerMoney), 1000 - price);
    ASSERT_TRUE(waitForScene(scene::ShopTeam));

    // A new visit: the item shows as owned, and a tap on it takes nothing.
    openScene(scene::Shop);
    openScene(scene::ShopTeam);
    EXPECT_FALSE(tappable(key::shopTeam(0)));
    EXPECT_TRUE(shown("shopTeam-0 owned"));
    // Team 2 was not bought, which shows that the owned mark belongs to one item and not to the
    // whole shelf.
    EXPECT_FALSE(shown("shopTeam-2 owned"));
    // The tap goes to the item's position whether or not its collider is on, so it tests the
    // refusal itself.
    tapObject(key::shopTeam(0));
    h.stepSeconds(1.2);
    EXPECT_EQ(get(key::PlayerMoney), 1000 - price);

    set(key::GameMode, 0);
    openScene(scene::Config);
    tapWidget("P1TeamLeft");
    // One step left from the first team lands on team 0. Its lock is gone and the start button is
    // there because the purchase is read back from the store.
    EXPECT_EQ(named("ConfigController")->getComponent<ConfigController>()->p1TeamCounter, 0);
    EXPECT_FALSE(named("P1TeamLock")->activeSelf());
    EXPECT_TRUE(shown("StartBtn"));
}

TEST_F(Shop, CoinsPaidWhileAShopIsOpenAreKeptByTheNextPurchase) {
    // 100 coins on opening: team 2 (150) is too dear until a payment lands while the shop is up.
    for (const char* scene : {scene::ShopTeam, scene::ShopFormation}) {
        // The loop variable does not hide the scene names: a name before :: is looked up among
        // namespaces and types only, so scene::ShopTeam still resolves.
        SCOPED_TRACE(scene);
        h.settings().deleteAll();
        set(key::PlayerMoney, 100);
        openScene(scene);
        // Wrapping the name in a string compares the characters; two plain char pointers would be
        // compared by address.
        const std::string item = std::string(scene) == scene::ShopTeam ? key::shopTeam(2) : key::shopFormation(2);
        set(key::PlayerMoney, 100 + 120);  // e.g. a rewarded video paid over the shop
        tapObject(item);
        EXPECT_EQ(get(item, 0), 1);
        // 100 + 120 - 150 leaves 70. A controller that kept the 100 it saw on opening would refuse
        // the purchase or write back a balance without the 120.
        EXPECT_EQ(get(key::PlayerMoney), 220 - priceOf(item)) << "the payment is not lost";
    }
}

TEST_F(Shop, FormationTwoSendsItsOwnEventThenAnyItem) {
    set(key::PlayerMoney, 500);
    openScene(scene::ShopFormation);
    // Drops what opening the screen sent, because the check below compares the whole list, order
    // included.
    h.analytics().events.clear();
    tapObject(key::shopFormation(2));
    EXPECT_EQ(h.analytics().names(), (std::vector<std::string>{"KORVEL_BOUGHT_shopFormation2", "KORVEL_BOUGHT_AnyItem"}));
    // These are static members, so they are read through the class and not through the controller
    // in the scene.
    EXPECT_EQ(ShopController::currentItemName, key::shopFormation(2));
    EXPECT_EQ(ShopController::currentItemIndex, 2);
    EXPECT_EQ(ShopController::currentItemPrice, 150);
}

TEST_F(Shop, TheTeamShopSendsItsOpeningEventFromTheHubOnly) {
    openScene(scene::Shop);
    tapWidget("BtnTeams");
    ASSERT_TRUE(waitForScene(scene::ShopTeam));
    // The event is expected on the way through the hub's button; the last part of this test
    // reaches the same screen without it.
    EXPECT_EQ(h.analytics().count("KORVEL_OpenShop_TEAM"), 1u);
    openScene(scene::Shop);
    tapWidget("BtnFormations");
    ASSERT_TRUE(waitForScene(scene::ShopFormation));
    EXPECT_EQ(h.analytics().count("KORVEL_OpenShop_FORMATION"), 1u);

    // Team 0's lock on the configuration screen has a BUY button that opens the shop directly.
    h.analytics().events.clear();
    openScene(scene::Config);
    tapWidget("P1TeamLeft");
    // Nothing has been bought in this test, so team 0 is still locked and its lock shows the
    // button.
    ASSERT_TRUE(shown("P1TeamLock buy"));
    tapWidget("P1TeamLock buy");
    ASSERT_TRUE(waitForScene(scene::ShopTeam));
    // The list was cleared before this route began, so a count of 0 speaks for this route alone.
    EXPECT_EQ(h.analytics().count("KORVEL_OpenShop_TEAM"), 0u);
}

TEST_F(Shop, EachCoinPackPaysItsAmountAndShowsItAfterTheReload) {
    for (int pack = 1; pack <= 3; ++pack) {
        SCOPED_TRACE(pack);
        set(key::PlayerMoney, 0);
        openScene(scene::BuyCoinPack);
        EXPECT_EQ(labelText(key::PlayerMoney), "0");
        const std::string name = object::coinPack(pack);
        tapObject(name);
        // The expected amount comes from the same function the game can use, so the checks after
        // the loop pin the three amounts as plain numbers.
        const int coins = MoneyController::packCoins(pack);
        EXPECT_EQ(get(key::PlayerMoney), coins) << "stored at the tap";
        // Unlike a purchase, which updates the label at once, a pack changes the store first and
        // the label only with the reload.
        EXPECT_EQ(labelText(key::PlayerMoney), "0") << "the balance shows after the reload";
        h.stepSeconds(1.3);
        EXPECT_EQ(scene(), scene::BuyCoinPack);
        // The wait counts from here, so a reload that had come within the first 1.3 seconds would
        // make it time out. The scene name alone could not show that, since the reload leads back
        // to the same scene.
        ASSERT_TRUE(waitForScene(scene::BuyCoinPack, 0.4));
        EXPECT_EQ(labelText(key::PlayerMoney), std::to_string(coins));
    }
    EXPECT_EQ(MoneyController::packCoins(1), 200);
    EXPECT_EQ(MoneyController::packCoins(2), 500);
    EXPECT_EQ(MoneyController::packCoins(3), 2500);
}

TEST_F(Shop, ACoinPackTappedAgainAfterItsPulsePaysAgainButNotDuringIt) {
    set(key::PlayerMoney, 0);
    openScene(scene::BuyCoinPack);
    // Used only up to the reload, which builds the screen again.
    auto* money = named("MoneyController")->getComponent<MoneyController>();
    tapObject(object::coinPack(1));
    // This flag is what holds back a second payment: the next tap arrives while it is false and
    // the balance stays at 200.
    EXPECT_FALSE(money->canTap);
    tapObject(object::coinPack(1));  // still swelling
    EXPECT_EQ(get(key::PlayerMoney), 200);
    // At most 60 frames, so the pulse has to end while the first tap's reload is still to come.
    ASSERT_TRUE(h.stepUntil([&] { return money->canTap; }, 60));
    EXPECT_FLOAT_EQ(named(object::coinPack(1))->transform().localScale().x, 1.0f);
    // Taken between the pulse and the first reload, so the count can show that only one of the two
    // pending reloads has run when the label is read.
    const uint64_t before = loads();
    tapObject(object::coinPack(1));
    EXPECT_EQ(get(key::PlayerMoney), 400);
    // The first tap's reload comes first and shows both packs.
    ASSERT_TRUE(waitForScene(scene::BuyCoinPack, 1.5));
    EXPECT_EQ(loads(), before + 1);
    // The reload reads the store, which already holds 200 + 200, so the first reload shows the
    // second payment too.
    EXPECT_EQ(labelText(key::PlayerMoney), "400");
}

TEST_F(Shop, BackKeysAndBackButtons) {
    struct Case {
        const char* from;
        bool byKey;  // else the screen's back button
        const char* to;
    };
    const Case cases[] = {
        {scene::Shop, true, scene::Menu},
        {scene::Shop, false, scene::Menu},
        {scene::ShopTeam, true, scene::Shop},
        {scene::ShopTeam, false, scene::Shop},
        {scene::ShopFormation, true, scene::Shop},
        {scene::ShopFormation, false, scene::Shop},
        {scene::BuyCoinPack, false, scene::Menu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.byKey ? " key" : " button"));
        openScene(c.from);
        // Read after the screen is opened, so that load is not counted as the way out.
        const uint64_t before = loads();
        if (c.byKey)
            h.pressKey(Key::Escape);
        else if (std::string(c.from) == scene::Shop)
            tapWidget("BtnBack");
        else
            tapObject(object::BtnBack);
        // The shops' back plates pulse for a second before leaving.
        if (!c.byKey && std::string(c.from) != scene::Shop) {
            // Checks that the plate has not left early; the wait below then allows 60 more frames.
            h.stepSeconds(0.8);
            EXPECT_EQ(scene(), c.from);
        }
        EXPECT_TRUE(h.stepUntil([&] { return loads() > before && scene() == c.to; }, 60)) << scene();
        // Exactly one load: a key or button handled twice would leave twice.
        EXPECT_EQ(loads(), before + 1);
    }
    // The coin-pack screen does not take the back key.
    openScene(scene::BuyCoinPack);
    const uint64_t before = loads();
    h.pressKey(Key::Escape);
    // Longer than the pulse of the back plates, so a delayed exit would show up too.
    h.stepSeconds(1.5);
    EXPECT_EQ(loads(), before);
}

TEST_F(Shop, ABadStoredBalanceCountsAsNothing) {
    // One value far below zero and one right next to it, so a check for one special number would
    // not pass.
    for (int bad : {-500, -1}) {
        SCOPED_TRACE(bad);
        h.settings().deleteAll();
        set(key::PlayerMoney, bad);
        openScene(scene::ShopTeam);
        EXPECT_EQ(labelText(key::PlayerMoney), "0");
        tapObject(key::shopTeam(31));  // the cheapest
        EXPECT_EQ(get(key::shopTeam(31), 0), 0);
        // The refused tap leaves the stored value as it was; showing 0 does not repair the store.
        EXPECT_EQ(get(key::PlayerMoney), bad);
        openScene(scene::BuyCoinPack);
        tapObject(object::coinPack(1));
        // The pack starts from 0 and not from the debt: with -500 stored, plain addition would
        // give -300.
        EXPECT_EQ(get(key::PlayerMoney), 200);
    }
    // Text under a key that is read as a number also has to show as 0.
    h.settings().setString(key::PlayerMoney, "lots");
    openScene(scene::Shop);
    EXPECT_EQ(labelText(key::PlayerMoney), "0");
}

// A debt in the store (an edited or old save) is 0 for every payment and every display, not only
// the shop's: the menu, the tournament prize and the win reward (paid as a watched video is).
TEST_F(Shop, ADebtCountsAsNothingOnTheMenuAndForTheTournamentPrizeAndTheWinReward) {
    set(key::PlayerMoney, -50);
    // The menu's label has a name of its own, unlike the shop screens, where the label is named
    // after the store key.
    openScene(scene::Menu);
    EXPECT_EQ(labelText("playerMoney"), "0");

    set(key::IsTournament, 1);
    set(key::TournamentLevel, 3);
    set(key::TournamentMatchResult, 1);
    openScene(scene::Tournament);
    auto* bracket = GameObject::find("TournamentManager")->getComponent<TournamentManager>();
    // Up to 300 frames are allowed for the celebration, and the button is tapped only after it.
    ASSERT_TRUE(h.stepUntil([&] { return !bracket->celebrating(); }, 60 * 5));  // the cup first
    tapWidget(object::BtnStart);  // Finish
    h.step();
    ASSERT_EQ(scene(), scene::Menu);
    // The full prize, with the 50 of debt not taken off.
    EXPECT_EQ(get(key::PlayerMoney), TournamentManager::prize);
    EXPECT_EQ(labelText("playerMoney"), std::to_string(TournamentManager::prize));

    set(key::PlayerMoney, -50);
    set(key::IsTournament, 0);
    h.loadScene(scene::Game);
    h.stepSeconds(1.0);
    // The goals are written straight into the static score and the end of the match is called by
    // hand, so no match has to be played. The win then leaves a reward waiting, which the menu
    // button collects.
    GlobalGameManager::playerGoals = 2;
    GameObject::findWithTag(tag::GameController)->getComponent<GlobalGameManager>()->manageGameFinishState();
    ASSERT_EQ(get(key::MustReward), 1);
    h.tap(h.screenOf(GameObject::find(object::MenuBtn)->transform().position()));
    h.stepSeconds(1.2);  // the menu reloads with the new balance
    EXPECT_EQ(scene(), scene::Menu);
    // Counted from 0; adding 20 to the debt of -50 would give -30.
    EXPECT_EQ(get(key::PlayerMoney), 20);
    EXPECT_EQ(labelText("playerMoney"), "20");
}

TEST_F(Shop, ThePacksStopAtTheLargestBalanceInsteadOfWrapping) {
    set(key::PlayerMoney, 2147483647 - 100);
    // Pack 3 pays 2500 but only 100 fits below the largest 32-bit int, so the sum has to be held
    // at 2147483647; wrapped, it would turn negative.
    openScene(scene::BuyCoinPack);
    tapObject(object::coinPack(3));
    EXPECT_EQ(get(key::PlayerMoney), 2147483647);
}

TEST_F(Shop, MenuButtonsOpenTheHubAndTheCoinPacks) {
    set(key::PlayerMoney, 321);
    // The same 321 has to appear on both screens, which shows that opening them leaves the balance
    // alone.
    openScene(scene::Menu);
    tapWidget(object::ShopButton);
    ASSERT_TRUE(waitForScene(scene::Shop));
    EXPECT_EQ(h.analytics().count("KORVEL_OpenSHOP"), 1u);
    EXPECT_EQ(labelText(key::PlayerMoney), "321");
    openScene(scene::Menu);
    tapWidget("CoinsButton");
    ASSERT_TRUE(waitForScene(scene::BuyCoinPack));
    EXPECT_EQ(labelText(key::PlayerMoney), "321");
}

// Every locked team and formation is on sale, under its own key, and nothing free is.
TEST_F(Shop, TheShopsSellExactlyTheLockedEntries) {
    openScene(scene::ShopTeam);
    // A reference into the controller of the loaded scene, so it is used up before the formation
    // shop is opened below.
    const auto& teamItems = named("ShopController")->getComponent<ShopController>()->totalItemsForSale;
    std::vector<int> onSale;
    for (ObjectRef r : teamItems) {
        auto* item = r->getComponent<ShopItemProperties>();
        // Ties the object's name, which the other tests tap and look up, to the index the item
        // carries.
        EXPECT_EQ(r->name(), key::shopTeam(item->itemIndex));
        EXPECT_GT(item->itemPrice, 0);
        onSale.push_back(item->itemIndex);
    }
    std::vector<int> locked;
    // A w other than 1 marks a team as locked in the tables. The ids are walked in rising order,
    // so this list is already sorted.
    for (int id = 0; id < 33; ++id)
        if (TeamsManager::getTeamSettings(id).w != 1.0f) locked.push_back(id);
    // The shelf order may differ from the id order, so only the contents are compared. A team on
    // sale twice would still fail, because the lists would differ in length.
    std::sort(onSale.begin(), onSale.end());
    EXPECT_EQ(onSale, locked);

    openScene(scene::ShopFormation);
    std::vector<int> formations;
    for (ObjectRef r : named("ShopController")->getComponent<ShopController>()->totalItemsForSale)
        formations.push_back(r->getComponent<ShopItemProperties>()->itemIndex);
    // Not sorted first, so the shelf order counts here too. Formation 0 is free and must be
    // absent.
    EXPECT_EQ(formations, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace fb::test

namespace fb::test {
namespace {

// A new player's first visit: the gift, a pack, a team and a formation, then a match set up with both.
TEST_F(Shop, ANewPlayerTakesCoinsBuysATeamAndAFormationAndStartsWithThem) {
    // The balance runs through the whole test: 10 from the gift, 510 after pack 2, 210 after team
    // 0 at 300, and 10 after formation 3 at 200.
    openScene(scene::Menu);
    h.stepSeconds(1.0);
    tapObject(object::FreeCoinsButton);
    ASSERT_TRUE(waitForScene(scene::Menu));
    EXPECT_EQ(get(key::PlayerMoney), 10);
    EXPECT_FALSE(shown(object::FreeCoinsButton));

    tapWidget("CoinsButton");
    ASSERT_TRUE(waitForScene(scene::BuyCoinPack));
    tapObject(object::coinPack(2));
    ASSERT_TRUE(waitForScene(scene::BuyCoinPack));
    EXPECT_EQ(labelText(key::PlayerMoney), "510");
    tapObject(object::BtnBack);
    ASSERT_TRUE(waitForScene(scene::Menu));
    EXPECT_FALSE(shown(object::FreeCoinsButton)) << "one gift per interval";

    tapWidget(object::ShopButton);
    ASSERT_TRUE(waitForScene(scene::Shop));
    tapWidget("BtnTeams");
    ASSERT_TRUE(waitForScene(scene::ShopTeam));
    tapObject(key::shopTeam(0));
    ASSERT_TRUE(waitForScene(scene::ShopTeam));
    EXPECT_EQ(labelText(key::PlayerMoney), "210");
    tapObject(object::BtnBack);
    ASSERT_TRUE(waitForScene(scene::Shop));
    tapWidget("BtnFormations");
    ASSERT_TRUE(waitForScene(scene::ShopFormation));
    tapObject(key::shopFormation(4));  // 300: too dear now
    // Tapped right after the refused one: a refusal must not block the next purchase.
    tapObject(key::shopFormation(3));
    ASSERT_TRUE(waitForScene(scene::ShopFormation));
    EXPECT_EQ(labelText(key::PlayerMoney), "10");
    EXPECT_EQ(get(key::shopFormation(4), 0), 0);
    // The back key leaves within the two frames of the press.
    h.pressKey(Key::Escape);
    // Read without a wait, unlike the back plates, which pulse first.
    ASSERT_EQ(scene(), scene::Shop);
    h.pressKey(Key::Escape);
    ASSERT_EQ(scene(), scene::Menu);
    EXPECT_EQ(labelText("playerMoney"), "10");

    tapWidget(object::SinglePlayerButton);
    ASSERT_TRUE(waitForScene(scene::Config));
    tapWidget("P1TeamLeft");  // team 0
    tapWidget("P1FormationLeft");
    tapWidget("P1FormationLeft");  // formation 3
    auto* cc = named("ConfigController")->getComponent<ConfigController>();
    // Both choices are the bought ones, so both locks are off and the match can start.
    EXPECT_EQ(cc->p1TeamCounter, 0);
    EXPECT_EQ(cc->p1FormationCounter, 3);
    EXPECT_FALSE(named("P1TeamLock")->activeSelf());
    EXPECT_FALSE(named("P1FormationLock")->activeSelf());
    h.step();
    EXPECT_TRUE(shown("StartBtn"));
    tapWidget("P1FormationLeft");  // formation 2: not bought
    h.step();
    // A single locked choice is enough to take the start button away, though the team is still
    // owned.
    EXPECT_FALSE(shown("StartBtn"));
}

}  // namespace
}  // namespace fb::test

namespace fb::test {
namespace {

// On a window of another shape the screens are letterboxed, and taps still land on what they show.
TEST(ShopLetterboxed, TapsReachThePacksAndItemsOnASquareWindow) {
    // The window size has to be given when the harness is built, so this test makes its own
    // instead of using the fixture, and registers the scenes itself.
    registerGameScenes();
    HarnessOptions opt;
    opt.screen = {1000, 1000};
    Harness h(std::move(opt));
    h.loadScene(scene::BuyCoinPack);
    h.step();
    GameObject* pack = GameObject::find(object::coinPack(3));
    ASSERT_NE(pack, nullptr);
    const glm::vec2 at = h.screenOf(pack->transform().position());
    // The layout's 1280 units of width fit into 1000 pixels, 0.78125 pixels a unit. The pack lies
    // 370 units right of the centre, so its x is 500 + 289.06 = 789.06.
    EXPECT_NEAR(at.x, 500.0f + 370.0f * 1000.0f / 1280.0f, 1.0f);
    h.tap(at);
    // This payment also funds the purchase below, as the store is kept when the next scene loads.
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney, 0), 2500);

    h.loadScene(scene::ShopTeam);
    h.step();
    // Near the lower right corner of the last card.
    GameObject* card = GameObject::find(key::shopTeam(3));
    ASSERT_NE(card, nullptr);
    // The tap lands 4 units inside this corner, 86 right of and 116 below the card's centre. An
    // error in scale or offset that a tap in the middle would forgive misses the card here.
    const glm::vec3 corner = card->transform().position() + glm::vec3(90, -120, 0);
    h.tap(h.screenOf(corner + glm::vec3(-4, 4, 0)));
    EXPECT_EQ(h.settings().getInt(key::shopTeam(3), 0), 1);
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney, 0), 2500 - 750);
}

}  // namespace
}  // namespace fb::test
