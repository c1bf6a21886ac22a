// The share and more-games buttons on the menu, and the launch milestones and retention days
// recorded each time the menu opens.
#include <gtest/gtest.h>

#include <string>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/services/Log.h"
#include "platform/ui/Widget.h"
#include "services/ShareManager.h"
#include "services/TimesManager.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

// Checks what the menu shares, opens and records, using analytics events, shared texts, opened
// links and stored settings as evidence. Opening the menu is itself the trigger for the launch
// milestones and retention days, so those tests simply open it again after changing a counter or
// the clock. The helpers take the Harness as a parameter because the store name, start time and
// time zone are fixed when one is built, and several tests need their own.
class Engagement : public GameFixture {
protected:
    void openMenu(Harness& run) {
        run.engine().loadScene(scene::Menu);
        run.step();
    }
    void tapWidget(Harness& run, const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        run.tap(run.screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
    }
};

TEST_F(Engagement, ShareSendsItsEventAtOnceAndTheTextWithTheStoreLinkASecondLater) {
    struct Case {
        const char* store;
        std::string link;
    };
    const Case cases[] = {{"GooglePlay", "https://play.google.com/store/apps/details?id=com.flickball.game"},
                          {"Oppo", "market://details?id=com.flickball.game"}};
    for (const Case& c : cases) {
        HarnessOptions o;
        o.buildConfig.set("store.name", std::string(c.store));
        Harness run(std::move(o));
        run.settings().setInt(key::IsAppRated, 1);
        openMenu(run);
        // Sounds may have played already while the menu opened, so the click is counted from here.
        const int clicks = run.audio().playCount();
        tapWidget(run, "ShareButton");
        EXPECT_EQ(run.audio().playCount(), clicks + 1);
        EXPECT_EQ(run.analytics().count("KQ_ShareGame_Pressed"), 1u);
        EXPECT_TRUE(run.shares().shared.empty());  // the event comes first
        // The two waits bracket the one-second delay: nothing after 0.9 s, exactly one share after
        // 1.1 s.
        run.stepSeconds(0.9);
        EXPECT_TRUE(run.shares().shared.empty());
        run.stepSeconds(0.2);
        ASSERT_EQ(run.shares().shared.size(), 1u) << c.store;
        EXPECT_EQ(run.shares().shared[0], "I love this game!\nDownload for free:\n" + c.link + "\n");
        EXPECT_TRUE(run.links().opened.empty());  // shared, never opened
    }
}

// A second press neither cancels nor replaces the first: both shares and both events arrive. The
// texts are compared with each other and not with "changed", because what matters is that the two
// agree.
TEST_F(Engagement, TwoQuickPressesShareTwiceWithTheLatestText) {
    openMenu(h);
    auto* share = named("ShareManager")->getComponent<ShareManager>();
    share->ShareGame();
    share->ShareMessage = "changed";  // as if composed again
    share->ShareGame();
    // Long enough for the one-second delay of both presses to run out.
    h.stepSeconds(1.2);
    ASSERT_EQ(h.shares().shared.size(), 2u);
    EXPECT_EQ(h.shares().shared[0], h.shares().shared[1]);
    EXPECT_EQ(h.analytics().count("KQ_ShareGame_Pressed"), 2u);
}

TEST_F(Engagement, MoreGamesOpensTheMakersPageForTheStore) {
    struct Case {
        const char* store;
        const char* page;
    };
    for (const Case& c : {Case{"GooglePlay", "https://play.google.com/store/apps/dev?id=flickballteam"},
                          Case{"Huawei", "https://appgallery.huawei.com/developer/flickballteam"}}) {
        HarnessOptions o;
        o.buildConfig.set("store.name", std::string(c.store));
        Harness run(std::move(o));
        openMenu(run);
        tapWidget(run, "MoreGamesButton");
        // Comparing the whole list also rules out a second page being opened by the same tap.
        EXPECT_EQ(run.links().opened, (std::vector<std::string>{c.page})) << c.store;
    }
}

TEST_F(Engagement, LaunchMilestonesAreSentForTheCountBeforeTheIncrement) {
    openMenu(h);
    EXPECT_EQ(get(key::LogTimesPlayed), 1);
    EXPECT_TRUE(h.analytics().events.empty());
    // Openings 2 to 5 read counts 1 to 4 and store 2 to 5, so the milestone for 5 is still unsent
    // although the stored count already says 5.
    for (int open = 2; open <= 5; ++open) openMenu(h);
    EXPECT_EQ(get(key::LogTimesPlayed), 5);
    EXPECT_EQ(h.analytics().count("KORVEL_UserOpen_5_Times"), 0u);
    openMenu(h);  // the sixth check reads 5
    EXPECT_EQ(get(key::LogTimesPlayed), 6);
    EXPECT_EQ(h.analytics().count("KORVEL_UserOpen_5_Times"), 1u);
    // The seventh opening reads 6, which is no milestone, and must not send the one for 5 again.
    openMenu(h);
    EXPECT_EQ(h.analytics().count("KORVEL_UserOpen_5_Times"), 1u);
    EXPECT_EQ(h.analytics().count("KORVEL_UserOpen_6_Times"), 0u);

    struct Case {
        int stored;
        bool sent;
    };
    // The stored value is the one the next opening reads: 10 sends the event for 10 and leaves 11
    // behind. Each value appears once, so its event count can be compared with 0 or 1 although the
    // events are not cleared.
    for (const Case& c : {Case{10, true}, Case{11, false}, Case{30, true}, Case{499, false}, Case{1000, true}}) {
        set(key::LogTimesPlayed, c.stored);
        openMenu(h);
        EXPECT_EQ(h.analytics().count("KORVEL_UserOpen_" + std::to_string(c.stored) + "_Times"), c.sent ? 1u : 0u)
            << c.stored;
    }
}

TEST_F(Engagement, RetentionDayIsSentOncePerWholeDayCount) {
    HarnessOptions o;
    o.startUtc = DateTime{2026, 3, 10, 22, 0, 0, 0};
    o.localOffsetMinutes = 120;  // local midnight has passed: a new calendar day, not a whole day
    Harness run(std::move(o));
    openMenu(run);
    const std::string first = run.settings().getString(key::FirstOpenDate);
    EXPECT_EQ(first, "2026-03-11T00:00:00.017+02:00");  // one frame after the start
    EXPECT_TRUE(run.analytics().events.empty());

    struct Visit {
        double hoursLater;  // since the previous visit
        const char* event;  // or null
    };
    // The hours add up from the first opening: 23 and 24.5 give 0 and 1 whole days, 27.5 still
    // gives 1, and 75.5 gives 3, so day 2 is skipped and not made up for. The last step lands at
    // -24.5, before the first opening.
    const Visit visits[] = {{23.0, nullptr},  // a new calendar day but less than a whole day
                            {1.5, "KORVEL_UserRetention_Day_1"},
                            {3.0, nullptr},  // the same day count again
                            {48.0, "KORVEL_UserRetention_Day_3"},
                            {-100.0, nullptr}};  // a clock set back: nothing
    for (const Visit& v : visits) {
        // The clock moves before the menu opens, since the day count is worked out at the opening.
        run.clock().advance(v.hoursLater * 3600.0);
        run.analytics().events.clear();
        openMenu(run);
        std::vector<std::string> retention;
        // Other events can arrive on the same visit and are filtered out by prefix: the last visit
        // is the sixth opening of this run, which also sends the milestone for 5.
        for (const auto& e : run.analytics().events)
            if (e.name.rfind("KORVEL_UserRetention_Day_", 0) == 0) retention.push_back(e.name);
        EXPECT_EQ(retention, v.event ? std::vector<std::string>{v.event} : std::vector<std::string>{}) << v.hoursLater;
    }
    // Setting the clock back leaves the highest day sent in place, and the first opening date is
    // not rewritten by later visits.
    EXPECT_EQ(run.settings().getInt(key::RetentionDay, 0), 3);
    EXPECT_EQ(run.settings().getString(key::FirstOpenDate), first);
}

TEST(FirstOpenDate, TheTextFormParsesBackOnAMachineInAnotherZone) {
    struct Case {
        const char* text;
        DateTime utc;
    };
    // The offset is subtracted to reach UTC: midnight at +02:00 is 22:00 the day before, and
    // midnight at -05:30 is 05:30 the same day. The fraction may be left out, and Z counts as a
    // zero offset.
    const Case cases[] = {{"2026-03-11T00:00:00.016+02:00", {2026, 3, 10, 22, 0, 0, 16}},
                          {"2026-03-11T00:00:00-05:30", {2026, 3, 11, 5, 30, 0, 0}},
                          {"2026-03-11T10:00:00Z", {2026, 3, 11, 10, 0, 0, 0}}};
    for (const Case& c : cases) {
        auto got = TimesManager::parseIsoAsUtc(c.text);
        // Has to stop the test on failure, because the result is dereferenced on the next line.
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.utc) << c.text;
    }
    // Each text breaks a different rule: nothing at all, a space for the T with no offset, a day
    // February does not have, a shortened offset, and no date. A parse failure gives an empty
    // result, not a default date.
    for (const char* bad : {"", "2026-03-11 00:00:00", "2026-02-30T00:00:00+00:00", "2026-03-11T00:00:00+2", "junk"})
        EXPECT_FALSE(TimesManager::parseIsoAsUtc(bad)) << bad;
}

}  // namespace
}  // namespace fb::test
