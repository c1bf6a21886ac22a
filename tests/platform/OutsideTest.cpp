/*
 * Checks what passes between the game and the world outside it: which addresses count as web
 * links, that the link and share facades hand what they accept to the harness's recorders, and
 * that a toast keeps real time. Tests that need a running scene register an empty one and load it
 * first.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/harness/Harness.h"
#include "platform/services/Outside.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toast.h"

namespace fb {
namespace {

TEST(OutsideLinks, OnlyWebLinksLeaveTheGame) {
    struct Case {
        const char* url;
        bool web;
    };
    // A good prefix is not enough: a space or line end further on refuses the address, and so does
    // an upper-case scheme.
    for (const Case& c : {Case{"https://example.org/game", true}, Case{"http://example.org", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                          Case{"https://example.org/a b", false}, Case{"https://example.org/\n--x", false},
                          Case{"", false}, Case{"HTTPS://EXAMPLE.ORG", false}})
        EXPECT_EQ(isWebLink(c.url), c.web) << c.url;
}

TEST(OutsideLinks, FacadesReachTheEnginesServices) {
    Harness h;
    SceneRegistry::add("outside-empty", [] {});
    h.loadScene("outside-empty");
    EXPECT_TRUE(Links::openURL("https://example.org/store"));
    EXPECT_FALSE(Links::openURL("ftp://example.org"));
    NativeShare::share("Play Flickball with me");
    EXPECT_EQ(h.links().opened, std::vector<std::string>{"https://example.org/store"});
    EXPECT_EQ(h.shares().shared, std::vector<std::string>{"Play Flickball with me"});
}

TEST(OutsideToast, ShowsItsTextAndLeavesAfterItsTimeEvenWhilePaused) {
    Harness h;
    SceneRegistry::add("outside-toast", [] {});
    h.loadScene("outside-toast");
    Toast::show("Copied to the clipboard", 2.0f);
    h.step();
    GameObject* text = GameObject::find("Toast text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getComponent<Label>()->text, "Copied to the clipboard");
    // With game time stopped, the toast's 2 s must run on unscaled time: still there after 1.5 s,
    // gone after 1.5 + 0.6 = 2.1 s.
    Time::setTimeScale(0);
    h.stepSeconds(1.5);
    EXPECT_NE(GameObject::find("Toast"), nullptr);
    h.stepSeconds(0.6);
    EXPECT_EQ(GameObject::find("Toast"), nullptr);
}

}  // namespace
}  // namespace fb
