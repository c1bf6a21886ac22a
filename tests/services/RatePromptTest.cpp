// The rating prompts on the real main menu: the launch-count popup and the star dialog with
// its store panel and feedback form, driven by taps as a player would.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ads/AdsManager.h"
#include "menus/QuitManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/services/AnalyticsQueue.h"
#include "platform/services/Log.h"
#include "platform/services/Mail.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "services/RateGame.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

// Drives the menu's rating prompts end to end: a test seeds the stored counters, opens the menu,
// taps widgets by name, then reads back the settings, analytics events, opened links and mail.
// Stored counts decide which prompt appears, and the chosen stars decide whether accepting leads
// to the store panel or the feedback form. The first screen has to run before a counter is seeded,
// because the launch is counted there; the overflow test seeds earlier on purpose. Tests that need
// their own store or mail settings build a separate Harness, since those options go in at
// construction.
const char* const kSix[] = {object::ShopButton, object::SinglePlayerButton, object::TwoPlayerButton,
                            object::TournamentButton, object::PenaltyButton};

// The single instances start (and count the launch) in the first screen, as in a real run;
// the counters a test sets afterwards are the ones the menu reads.
void startTheRun(Harness& run) {
    run.loadScene(scene::Config);
    run.step(2);
}

class Prompts : public GameFixture {
protected:
    Prompts() { startTheRun(h); }
    // The menu's first frame, and the next, where a popup shown at the start has started too.
    void openMenu() {
        h.engine().loadScene(scene::Menu);
        h.step(2);
    }
    // The tap is sent as a screen position worked out from the widget's centre on the canvas, so
    // the input path is exercised and not just the button's handler. A failed ASSERT leaves only
    // this helper; the calling test carries on with its next line.
    void tapWidget(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        h.tap(h.screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
    }
    // Null when the object is absent. Callers that dereference the result directly rely on the
    // menu being open.
    static Button* button(const std::string& name) {
        GameObject* o = named(name);
        return o ? o->getComponent<Button>() : nullptr;
    }
    // Every one of the menu buttons a prompt dims is inert and faint, or all are live and solid.
    static void expectMenuDimmed(bool dimmed, const std::string& when) {
        // Both signs of dimming are checked together: a dimmed button has interactable off and
        // alpha 0.3, a live one has it on and alpha 1. A button with only one of the two changed
        // fails.
        for (const char* name : kSix) {
            Button* b = button(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->interactable, !dimmed) << name << " " << when;
            EXPECT_FLOAT_EQ(b->color.a, dimmed ? 0.3f : 1.0f) << name << " " << when;
        }
    }
    // Gives the parameters of the first event with this name, so a repeat later in the run is not
    // seen. An event that was not sent gives empty parameters, which fails against the non-empty
    // ones the tests expect.
    AnalyticsParams paramsOf(const std::string& event) {
        for (const auto& e : h.analytics().events)
            if (e.name == event) return e.params;
        return {};
    }
    // What a collector receives for the event.
    std::string uploadOf(const std::string& event) {
        // Builds a batch of just this one event with the queue's own serializer. The empty string
        // for an unsent event contains no match, so the search in the test fails as it should.
        for (const auto& e : h.analytics().events)
            if (e.name == event) return QueuedAnalyticsSink::batchJson("install", {{0, e}});
        return {};
    }
    // Returns the star numbers in ascending order instead of a count, so a gap shows up: stars 1
    // and 3 lit give {"1", "3"}, which differs from {"1", "2"}.
    std::vector<std::string> litStars() {
        std::vector<std::string> lit;
        for (int i = 1; i <= 5; ++i)
            if (shown("Star" + std::to_string(i) + " lit")) lit.push_back(std::to_string(i));
        return lit;
    }
};

// ---- the launch-count popup ------------------------------------------------------------

TEST_F(Prompts, PopupShowsWhenTheLaunchCountReachesItsSettingAndEachAnswerSetsTheCounter) {
    // counterAfter decides how soon the popup returns. With the popup due at 103 and one count per
    // launch, yes (76) leaves 27 launches, no (85) leaves 18 and later (98) leaves 5.
    struct Case {
        const char* answer;
        int counterAfter;
        const char* event;
        bool opensStore;
    };
    const Case cases[] = {{"RateYesButton", 76, "BUTTON_RateApp_YES", true},
                          {"RateNoButton", 85, "BUTTON_RateApp_NO", false},
                          {"RateLaterButton", 98, "BUTTON_RateApp_LATER", false}};
    set(key::IsAppRated, 1);  // keeps the star dialog away
    // The three answers share one run, so the count is seeded afresh for each, and whatever the
    // previous answer stored has no effect on the next case.
    for (const Case& c : cases) {
        set(key::TimesPlayedCount, 102);  // one short: nothing
        openMenu();
        EXPECT_FALSE(shown("RateGamePopUp"));
        expectMenuDimmed(false, "without the popup");

        set(key::TimesPlayedCount, 103);
        openMenu();
        ASSERT_TRUE(shown("RateGamePopUp")) << c.answer;
        // Showing the popup already moves the count back to 100, before any answer. A player who
        // leaves without answering would meet it again three launches later, at 103.
        EXPECT_EQ(get(key::TimesPlayedCount), 100);
        expectMenuDimmed(true, "while the popup is open");
        // Opened links pile up across the cases, unlike the events, which are cleared at the end
        // of each. Comparing with the size before the tap keeps the link from the yes case out of
        // the later ones.
        const size_t links = h.links().opened.size();

        tapWidget(c.answer);
        EXPECT_EQ(get(key::TimesPlayedCount), c.counterAfter) << c.answer;
        EXPECT_EQ(h.analytics().count(c.event), 1u) << c.answer;
        EXPECT_EQ(h.links().opened.size(), links + (c.opensStore ? 1 : 0)) << c.answer;
        if (c.opensStore) {
            EXPECT_EQ(h.links().opened.back(), "https://play.google.com/store/apps/details?id=com.flickball.game");
        }
        tapWidget(c.answer);  // a second tap before it closes changes nothing
        EXPECT_EQ(h.analytics().count(c.event), 1u) << c.answer;

        // The two waits bracket the closing delay: still open after 0.4 s, gone after 0.55 s. The
        // menu has to stay dimmed for that whole time, or a tap could reach a button behind the
        // closing popup.
        h.stepSeconds(0.4);
        EXPECT_TRUE(shown("RateGamePopUp"));
        expectMenuDimmed(true, "just after the answer");
        h.stepSeconds(0.15);
        EXPECT_FALSE(shown("RateGamePopUp")) << c.answer;
        expectMenuDimmed(false, "after the popup");
        h.analytics().events.clear();
    }
}

// A plain TEST, because each case needs its own Harness built with the Samsung store name. Without
// the fixture it registers the scenes itself, and does so before the first Harness loads one.
TEST(SamsungRating, LaunchCounts101And107OpenTheRatingPageOncePerRunAndNeverThePopup) {
    registerGameScenes();
    // False both for an object that does not exist and for one that exists but is hidden, so the
    // popup may be either.
    auto shown = [](const char* name) {
        GameObject* o = GameObject::findIncludingInactive(name);
        return o && o->activeInHierarchy();
    };
    struct Case {
        std::vector<int> counts;  // the stored count at each menu visit of one run
        size_t opened;
    };
    // The third case visits the menu at 101, 101 and 107, three times a count that opens the page,
    // yet expects one link. The last includes 103, which brings up the popup in the test above,
    // and expects neither link nor popup.
    const Case cases[] = {{{101}, 1}, {{107}, 1}, {{101, 101, 107}, 1}, {{102, 103, 106}, 0}};
    for (const Case& c : cases) {
        // A fresh Harness per case starts a new run, so the once-per-run limit reached in one case
        // does not silence the next.
        HarnessOptions o;
        o.buildConfig.set("store.name", std::string("Samsung"));
        Harness run(std::move(o));
        startTheRun(run);
        for (int count : c.counts) {
            run.settings().setInt(key::TimesPlayedCount, count);
            run.engine().loadScene(scene::Menu);
            run.step(2);
            EXPECT_FALSE(shown("RateGamePopUp")) << count;
        }
        // Must be an ASSERT: the link is indexed just below, and a missing one would be read out
        // of bounds.
        ASSERT_EQ(run.links().opened.size(), c.opened) << c.counts.front();
        if (c.opened) {
            EXPECT_EQ(run.links().opened[0], "https://galaxystore.samsung.com/rating/?appId=com.flickball.game");
        }
        // The flag on the ads manager has to agree with what happened in this run: set when the
        // rating page was opened, clear when it was not.
        EXPECT_EQ(AdsManager::instance->isRateShownThisTime, c.opened == 1);
    }
}

// The launch and opening counters of the prompts and of the launch statistics stop at their
// largest value, like every other counter, over a launch and two openings of the menu.
TEST(PromptCounters, StopAtTheLargestValueInsteadOfWrapping) {
    registerGameScenes();
    const char* const keys[] = {key::TimesPlayedCount, key::GameOpenCounter, key::LogTimesPlayed};
    // From INT_MAX - 1 a counter takes one last step to INT_MAX and must then hold; from INT_MAX
    // it must hold from the first increment. A plain signed increment there would overflow, which
    // C++ leaves undefined.
    for (int start : {INT_MAX - 1, INT_MAX}) {
        Harness run;
        // Seeded before the first screen, unlike in the other tests, so that the increment made at
        // launch is covered as well as those made by the menu.
        for (const char* key : keys) run.settings().setInt(key, start);
        startTheRun(run);
        // Two openings are needed for the counters the menu raises: from INT_MAX - 1 the first
        // reaches the limit and the second tries to pass it.
        for (int open = 0; open < 2; ++open) {
            run.engine().loadScene(scene::Menu);
            run.step(2);
        }
        for (const char* key : keys) EXPECT_EQ(run.settings().getInt(key, 0), INT_MAX) << key << " from " << start;
    }
}

// ---- the star dialog -------------------------------------------------------------------

TEST_F(Prompts, StarDialogShowsOnTheFifthStartNotTheFourth) {
    // The fixture has run only the first screen, so the first menu opening brings the counter to
    // 1. The 40 extra frames give a dialog that appears late the chance to show up and fail the
    // test.
    for (int n = 1; n <= 4; ++n) {
        openMenu();
        h.step(40);
        EXPECT_EQ(get(key::GameOpenCounter), n);
        EXPECT_FALSE(shown("RateMainPanel")) << n;
        expectMenuDimmed(false, "before the fifth start");
    }
    EXPECT_EQ(h.analytics().count("KORVEL_RateGame_Requested"), 0u);
    openMenu();
    EXPECT_EQ(get(key::GameOpenCounter), 5);
    EXPECT_TRUE(shown("RateMainPanel"));
    EXPECT_FALSE(shown("RateMarketPanel"));
    EXPECT_FALSE(shown("FeedbackPanel"));
    EXPECT_TRUE(litStars().empty());
    // Accept stays off until a star is chosen, so the dialog cannot be accepted without a rating.
    EXPECT_FALSE(button("AcceptButton")->interactable);
    EXPECT_EQ(h.analytics().count("KORVEL_RateGame_Requested"), 1u);
    h.step(60);
    expectMenuDimmed(true, "while the dialog is open");
}

TEST_F(Prompts, StarsLightUpToTheOneChosenAndNoStarsLeavesAcceptAsItWas) {
    set(key::GameOpenCounter, 4);
    // The opening itself adds one, so the stored 4 becomes 5, the threshold, and the dialog is up
    // when this returns.
    openMenu();
    auto* dialog = named("RateGame")->getComponent<RateGame>();
    tapWidget("Star4");
    EXPECT_EQ(litStars(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(button("AcceptButton")->interactable);
    // Choosing a lower star has to put out the ones above it: from four lit stars, 3 and 4 go
    // dark.
    tapWidget("Star2");
    EXPECT_EQ(litStars(), (std::vector<std::string>{"1", "2"}));
    // Zero stars cannot be reached by tapping, as the lowest star is 1, so the method is called
    // directly.
    dialog->RateApplication(0);
    EXPECT_TRUE(litStars().empty());
    EXPECT_EQ(dialog->ratedApp, 0);
    EXPECT_TRUE(button("AcceptButton")->interactable);  // left as it was
}

TEST_F(Prompts, ThreeStarsAcceptedGoToTheFeedbackFormNotTheStore) {
    set(key::GameOpenCounter, 4);
    openMenu();
    tapWidget("Star3");
    tapWidget("AcceptButton");
    EXPECT_FALSE(shown("RateMainPanel"));
    EXPECT_FALSE(shown("RateMarketPanel"));
    EXPECT_TRUE(shown("FeedbackPanel"));
    // Accepting is what marks the app as rated, whichever panel follows. The reopening at the end
    // of this test depends on it.
    EXPECT_EQ(get(key::IsAppRated), 1);
    EXPECT_EQ(h.analytics().count("KORVEL_Player_Rated_3_stars"), 1u);
    // The stars are a number, not a text, all the way to the collector.
    EXPECT_EQ(paramsOf("rate_app"), (AnalyticsParams{{"rate_app", 3}}));
    // The 3 stands without quotes in the searched text, so a rating sent as a string would not
    // match.
    EXPECT_NE(uploadOf("rate_app").find("\"params\": {\"rate_app\": 3}"), std::string::npos) << uploadOf("rate_app");
    // Without a mail server in this build the form says so.
    EXPECT_EQ(named("FeedbackStatus")->getComponent<Label>()->text, "Feedback cannot be sent from this build.");
    h.stepSeconds(1.0);
    expectMenuDimmed(true, "while the feedback form is open");

    tapWidget("SendFeedbackButton");  // off in this build: the tap does nothing
    EXPECT_TRUE(h.mail().sent.empty());
    EXPECT_TRUE(shown("FeedbackPanel"));
    // The close button works even though sending is off, so the player is not stuck in the form.
    // This path reports "Rated and close".
    tapWidget("FeedbackCloseButton");
    EXPECT_FALSE(shown("FeedbackPanel"));
    EXPECT_EQ(paramsOf("rate_type"), (AnalyticsParams{{"rate_type", "Rated and close"}}));
    h.stepSeconds(0.55);
    expectMenuDimmed(false, "after the form closed");

    openMenu();  // answered once: never again
    EXPECT_FALSE(shown("RateMainPanel"));
}

TEST_F(Prompts, FiveStarsOpenTheStorePanelAndItsButtonTheRatingPage) {
    set(key::GameOpenCounter, 4);
    openMenu();
    tapWidget("Star5");
    tapWidget("AcceptButton");
    EXPECT_TRUE(shown("RateMarketPanel"));
    EXPECT_FALSE(shown("FeedbackPanel"));
    tapWidget("RateMarketButton");
    EXPECT_EQ(h.links().opened, (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.flickball.game"}));
    // The whole list since the start of the run is compared, so an extra, missing or reordered
    // event fails here, not just a wrong name.
    EXPECT_EQ(h.analytics().names(),
              (std::vector<std::string>{"KORVEL_RateGame_Requested", "rate_app", "KORVEL_Player_Rated_5_stars", "rate_type",
                                        "KORVEL_Player_Rated_4_or_5_stars"}));
    EXPECT_EQ(paramsOf("rate_type"), (AnalyticsParams{{"rate_type", "Rated and open Google Play"}}));
    EXPECT_FALSE(shown("RateMarketPanel"));
    h.stepSeconds(0.55);
    expectMenuDimmed(false, "after the store");
}

// The opening counter is not reset by a later answer; only the threshold moves, by 5 each time.
// The dialog thus shows at opening 5, where later stores 10, and again at opening 10, where it
// stores 15.
TEST_F(Prompts, TwoLaterAnswersMoveTheThresholdFrom5To10To15) {
    int opens = 0;
    for (int expected : {10, 15}) {
        while (!shown("RateMainPanel")) {
            openMenu();
            ++opens;
            // Ends the loop if the dialog does not come back; without this limit such a failure
            // would hang the test.
            ASSERT_LE(opens, 20);
        }
        tapWidget("RateGameLaterButton");
        EXPECT_EQ(get(key::RemindRating), expected);
        EXPECT_FALSE(shown("RateMainPanel"));
        // A later answer must not mark the app as rated, or the second dialog would not appear.
        // The fallback 0 covers a key that was not written.
        EXPECT_EQ(get(key::IsAppRated, 0), 0);
        h.stepSeconds(0.55);
        expectMenuDimmed(false, "after later");
        // The stored value is the next threshold, so the dialog just answered appeared 5 openings
        // earlier: 10 - 5 = 5, then 15 - 5 = 10.
        EXPECT_EQ(opens, expected - 5);
    }
    EXPECT_EQ(h.analytics().count("rate_type"), 2u);
}

// ---- the feedback form -------------------------------------------------------------------

class Feedback : public GameFixture {
protected:
    Feedback() {
        // The process id in the name keeps test processes running side by side from overwriting or
        // removing each other's file.
        password_ = std::filesystem::temp_directory_path() / ("fb-mail-pw-" + std::to_string(::getpid()));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test reads it. The newline is there on purpose: the password checked later is "s3cret"
        // without it.
        std::ofstream(password_) << "s3cret\n";
    }
    ~Feedback() override { std::filesystem::remove(password_); }
    // Neither a port nor a user name is set here. The send test therefore also checks what is used
    // instead: port 587 and the sender's address as the user name.
    static HarnessOptions mailBuild(const std::filesystem::path& password) {
        HarnessOptions o;
        o.buildConfig.set("mail.server", std::string("mail.example.org"));
        o.buildConfig.set("mail.from", std::string("game@example.org"));
        o.buildConfig.set("mail.to", std::string("team@example.org"));
        o.buildConfig.set("mail.password_file", password.string());
        return o;
    }
    // Goes straight to the form through direct calls, since the taps are tested above. The rating
    // has to be a low one, as with the 1 and 2 passed here; five stars would open the store panel
    // and fail the last check.
    void reachTheForm(Harness& run, int stars) {
        startTheRun(run);
        run.settings().setInt(key::GameOpenCounter, 4);
        run.loadScene(scene::Menu);
        run.step();
        named("RateGame")->getComponent<RateGame>()->RateApplication(stars);
        named("AcceptButton")->getComponent<Button>()->click();
        ASSERT_TRUE(shown("FeedbackPanel"));
    }
    // The tap comes first because it gives the field the focus; the text then goes to whichever
    // field has it.
    void type(Harness& run, const std::string& field, const std::string& text) {
        run.tap(run.screenOfCanvas(named(field)->getComponent<Widget>()->canvasCenter()));
        run.typeText(text);
        run.step();
    }
    static std::string status() { return named("FeedbackStatus")->getComponent<Label>()->text; }
    std::filesystem::path password_;
};

TEST_F(Feedback, SendShowsProgressKeepsDrawingAndClosesOnceTheMailHasGone) {
    Harness run(mailBuild(password_));
    reachTheForm(run, 2);
    type(run, "UserMailField", "ann@example.com");
    type(run, "UserMessageField", "More teams, please.");
    // Has to be set before the tap: it leaves the send pending, so the state in between can be
    // looked at until the test finishes it by hand.
    run.mail().hold = true;
    LogCapture log;
    run.tap(run.screenOfCanvas(named("SendFeedbackButton")->getComponent<Widget>()->canvasCenter()));
    ASSERT_EQ(run.mail().sent.size(), 1u);
    const auto& sent = run.mail().sent[0];
    EXPECT_EQ(sent.message.subject, "Feedback Mail (ann@example.com)");
    EXPECT_EQ(sent.message.from, "game@example.org");
    EXPECT_EQ(sent.message.to, "team@example.org");
    EXPECT_EQ(sent.server.host, "mail.example.org");
    EXPECT_EQ(sent.server.port, 587);
    EXPECT_EQ(sent.server.username, "game@example.org");
    EXPECT_EQ(sent.server.password, "s3cret");
    EXPECT_NE(sent.message.body.find("\nUser Rate: 2\n"), std::string::npos);
    EXPECT_NE(sent.message.body.find("User mail: ann@example.com\n"), std::string::npos);

    // Thirty steps must give exactly thirty frames while the mail is pending, which shows that the
    // send does not hold up the main loop.
    const uint64_t frame = run.engine().time().frameCount();
    run.step(30);
    EXPECT_EQ(run.engine().time().frameCount(), frame + 30);
    EXPECT_EQ(status(), "Sending...");
    // Off while a send is pending, so an impatient second tap cannot send the same mail twice.
    EXPECT_FALSE(named("SendFeedbackButton")->getComponent<Button>()->interactable);
    EXPECT_TRUE(shown("FeedbackPanel"));

    // Completes the held send as a success. The form is checked after one more step, which gives
    // the menu a frame to notice the result.
    sent.send->finish(true, "");
    run.step();
    EXPECT_FALSE(shown("FeedbackPanel"));
    EXPECT_FALSE(log.contains("s3cret"));  // the password never reaches the log
    EXPECT_EQ(run.analytics().count("rate_type"), 1u);  // "Rated and close" only when asked
    run.stepSeconds(0.55);
    for (const char* name : kSix) EXPECT_TRUE(named(name)->getComponent<Button>()->interactable) << name;
}

// Keys typed into the form are the form's: spaces in a message never count as the menu's back
// key, and Escape puts the keyboard away before it means anything to the menu.
TEST_F(Feedback, TypingNeverReachesTheMenusBackKey) {
    reachTheForm(h, 2);
    auto* quit = named("QuitManager")->getComponent<QuitManager>();
    auto* field = named("UserMessageField")->getComponent<TextInputField>();
    h.tap(h.screenOfCanvas(field->canvasCenter()));
    ASSERT_TRUE(field->isFocused());
    // Two of these half a second apart would look like a double press of the back key if the menu
    // saw them, and the checks below would find the game quitting.
    auto space = [&] {  // as a keyboard sends it: the key and the typed character
        h.keyDown(Key::Space);
        h.typeText(" ");
        h.step();
        h.keyUp(Key::Space);
        h.step();
    };
    h.typeText("Good");
    h.step();
    space();
    h.stepSeconds(0.5);
    space();
    EXPECT_FALSE(h.engine().quitRequested());
    EXPECT_FALSE(quit->isQuiting);
    EXPECT_EQ(field->text, "Good  ");

    // The first Escape only ends the edit: focus goes, while the text and the form stay.
    h.pressKey(Key::Escape);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(quit->isQuiting);
    EXPECT_TRUE(shown("FeedbackPanel"));
    EXPECT_EQ(field->text, "Good  ");
    // With the field no longer focused, two presses in a row request the quit.
    h.pressKey(Key::Escape);  // the edit over, the menu has its key again
    h.pressKey(Key::Escape);
    EXPECT_TRUE(h.engine().quitRequested());
}

TEST_F(Feedback, AFailedSendSaysSoAndKeepsTheTextForAnotherTry) {
    Harness run(mailBuild(password_));
    reachTheForm(run, 1);
    type(run, "UserMailField", "bob@example.com");
    type(run, "UserMessageField", "It crashed twice.");
    // Makes the mail service report a failure; the message is still recorded, so the first attempt
    // counts among the two sent at the end.
    run.mail().succeed = false;
    named("SendFeedbackButton")->getComponent<Button>()->click();
    run.step();
    EXPECT_EQ(status(), "Could not send the feedback. Check the connection and try again.");
    EXPECT_TRUE(shown("FeedbackPanel"));
    EXPECT_EQ(named("UserMailField")->getComponent<TextInputField>()->text, "bob@example.com");
    EXPECT_EQ(named("UserMessageField")->getComponent<TextInputField>()->text, "It crashed twice.");
    // The button has to come back on after a failure, otherwise the second try below would be
    // impossible.
    EXPECT_TRUE(named("SendFeedbackButton")->getComponent<Button>()->interactable);

    run.mail().succeed = true;
    named("SendFeedbackButton")->getComponent<Button>()->click();
    run.step();
    EXPECT_EQ(run.mail().sent.size(), 2u);
    // Equal bodies show that neither the typed text nor the star rating was lost between the two
    // attempts.
    EXPECT_EQ(run.mail().sent[1].message.body, run.mail().sent[0].message.body);
    EXPECT_FALSE(shown("FeedbackPanel"));
}

TEST_F(Feedback, WithoutAPasswordNothingIsSent) {
    HarnessOptions o = mailBuild(password_);
    // Both sources of the password are made to fail, the file by a missing path and the
    // environment by an unset variable, so a fallback from one to the other cannot supply it.
    o.buildConfig.set("mail.password_file", std::string("/nonexistent/flickball-password"));
    o.buildConfig.set("mail.password_env", std::string("FLICKBALL_TEST_NO_SUCH_VARIABLE"));
    Harness run(std::move(o));
    reachTheForm(run, 2);
    named("SendFeedbackButton")->getComponent<Button>()->click();
    // The mail server is configured here, yet the missing password alone stops the send, with the
    // same message as a build without a server.
    EXPECT_TRUE(run.mail().sent.empty());
    EXPECT_EQ(status(), "Feedback cannot be sent from this build.");
    EXPECT_TRUE(shown("FeedbackPanel"));
}

}  // namespace
}  // namespace fb::test
