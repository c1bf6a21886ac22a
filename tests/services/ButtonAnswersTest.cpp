// Every button of the menu's engagement parts answers the player: a store page that does not
// open says so, SEND is off whenever the form says feedback cannot be sent, and a toast hides
// no button of the menu. Also the README's recipes for seeing the two rating prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UISystem.h"
#include "services/RateGame.h"
#include "tests/support/GameFixture.h"
#include "tests/support/Program.h"

namespace fb::test {
namespace {

const char* const kStoreFailure = "Could not open the store page";

struct Rect {
    glm::vec2 lo, hi;
};
Rect rectOf(const Widget& w) {
    const glm::vec2 half = w.canvasSize() * 0.5f;
    return {w.canvasCenter() - half, w.canvasCenter() + half};
}
bool overlap(const Rect& a, const Rect& b) {
    return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y;
}

class Answers : public GameFixture {
protected:
    // The single instances start in the first screen; the menu then opens as the second.
    void openMenu(Harness& run) {
        run.loadScene(scene::Config);
        run.step(2);
        run.loadScene(scene::Menu);
        run.step(2);
    }
    void tapWidget(Harness& run, const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        run.tap(run.screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
    }
    static std::string toastText() {
        GameObject* t = GameObject::find("Toast text");
        return t ? t->getComponent<Label>()->text : std::string();
    }
    static Button* button(const std::string& name) {
        GameObject* o = named(name);
        return o ? o->getComponent<Button>() : nullptr;
    }
    // SEND takes taps and looks ready (its word solid), or neither.
    static void expectSendable(bool on) {
        Button* send = button("SendFeedbackButton");
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->interactable, on);
        const Label* word = named("SendFeedbackButton text")->getComponent<Label>();
        EXPECT_FLOAT_EQ(word->color.a, on ? 1.0f : 0.4f);
    }
};

TEST_F(Answers, AStorePageThatDoesNotOpenSaysSo) {
    struct Case {
        const char* name;
        int timesPlayed, gameOpens;  // which prompt the menu opens with
        std::vector<const char*> taps;
    };
    const Case cases[] = {
        {"MORE GAMES", 0, 0, {"MoreGamesButton"}},
        {"RATE NOW on the launch popup", 102, 0, {"RateYesButton"}},
        {"RATE IN THE STORE after five stars", 0, 4, {"Star5", "AcceptButton", "RateMarketButton"}},
    };
    for (bool browser : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (browser ? ", with a browser" : ", without one"));
            Harness run;
            run.links().noBrowser = !browser;
            run.settings().setInt(key::IsAppRated, c.gameOpens ? 0 : 1);
            if (c.timesPlayed) run.settings().setInt(key::TimesPlayedCount, c.timesPlayed);
            if (c.gameOpens) run.settings().setInt(key::GameOpenCounter, c.gameOpens);
            openMenu(run);
            for (const char* name : c.taps) tapWidget(run, name);
            EXPECT_EQ(run.links().opened.size(), browser ? 1u : 0u);
            EXPECT_EQ(toastText(), browser ? "" : kStoreFailure);
        }
    }
}

TEST_F(Answers, ToastsOnTheMenuHideNoButton) {
    openMenu(h);
    for (const char* text : {"Copied to the clipboard - paste it to share", "Sharing is not available", kStoreFailure}) {
        SCOPED_TRACE(text);
        GameObject& toast = Toast::show(text);
        h.step();
        const Rect plate = rectOf(*toast.getComponent<Image>());
        int buttons = 0;
        for (Widget* w : h.engine().ui().drawOrder())
            if (auto* b = dynamic_cast<Button*>(w)) {
                ++buttons;
                EXPECT_FALSE(overlap(plate, rectOf(*b))) << b->gameObject().name();
            }
        EXPECT_GE(buttons, 8);  // SHARE, SHOP, COINS, QUIT, MORE GAMES and the four modes at least
        h.stepSeconds(3.0);
        EXPECT_EQ(GameObject::find("Toast"), nullptr);
    }
}

TEST_F(Answers, SendIsOffWheneverTheFormSaysFeedbackCannotBeSent) {
    const auto password = std::filesystem::temp_directory_path() / ("fb-answers-pw-" + std::to_string(::getpid()));
    std::ofstream(password) << "s3cret\n";
    struct Case {
        const char* name;
        bool server, passwordReadable;
        bool sendableOnOpening, sendableAfterTap;
    };
    const Case cases[] = {
        {"no mail server in the build", false, false, false, false},
        {"a server but no password", true, false, true, false},
        {"a server and a password", true, true, true, false},  // off while the mail goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HarnessOptions o;
        if (c.server) {
            o.buildConfig.set("mail.server", std::string("mail.example.org"));
            o.buildConfig.set("mail.from", std::string("game@example.org"));
            o.buildConfig.set("mail.to", std::string("team@example.org"));
            o.buildConfig.set("mail.password_env", std::string("FLICKBALL_TEST_NO_SUCH_VARIABLE"));
            o.buildConfig.set("mail.password_file",
                              c.passwordReadable ? password.string() : std::string("/nonexistent/flickball-password"));
        }
        Harness run(std::move(o));
        run.mail().hold = true;
        run.settings().setInt(key::GameOpenCounter, 4);
        openMenu(run);
        tapWidget(run, "Star2");
        tapWidget(run, "AcceptButton");
        ASSERT_TRUE(shown("FeedbackPanel"));
        expectSendable(c.sendableOnOpening);
        tapWidget(run, "SendFeedbackButton");
        expectSendable(c.sendableAfterTap);
        const std::string status = named("FeedbackStatus")->getComponent<Label>()->text;
        EXPECT_EQ(status == "Feedback cannot be sent from this build.", !c.passwordReadable);
        if (c.passwordReadable) {
            ASSERT_EQ(run.mail().sent.size(), 1u);
            run.mail().sent[0].send->finish(false, "timed out");
            run.step();
            expectSendable(true);  // another try
        }
    }
    std::filesystem::remove(password);
}

// The README shows how to see each prompt at once; a run as it says brings that prompt.
class ReadmeRecipes : public ProgramFixture {};

TEST_F(ReadmeRecipes, EachRatingPromptRecipeBringsItsPrompt) {
    // A relative source path (a compiler cache rewrites them) is relative to the build folder.
    std::filesystem::path source(__FILE__);
    if (source.is_relative()) source = std::filesystem::path(FLICKBALL_BINARY).parent_path() / source;
    const auto readme = source.parent_path().parent_path().parent_path() / "README.md";
    const std::string text = slurp(readme);
    ASSERT_FALSE(text.empty()) << readme;
    const std::regex recipe(R"(--set (\w+)=(\d+) +# the (popup|star dialog))");
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), recipe); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        SCOPED_TRACE(m.str());
        ++found;
        const auto data = dir_ / std::to_string(found);
        std::filesystem::create_directories(data);
        // The splash hands over to the menu after ten seconds.
        const ProgramRun r = runProgram("--headless --frames 720 --data-dir " + data.string() + " --set " +
                                        m[1].str() + "=" + m[2].str());
        ASSERT_EQ(r.code, 0) << r.out;
        if (m[3] == "popup") {
            SettingsStore store((data / "settings.db").string());
            EXPECT_EQ(store.getInt(key::TimesPlayedCount, -1), 100) << "the popup shows and sets the counter back";
        } else {
            EXPECT_NE(slurp(data / "analytics.log").find("KORVEL_RateGame_Requested"), std::string::npos);
        }
    }
    EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace fb::test
