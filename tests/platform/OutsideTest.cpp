/*
 * Checks what the game hands to the world outside it, web links and shared text, and the toast
 * that shows a short notice. Links are tried at three levels: the filter alone, the facades inside
 * a Harness that records what they pass on, and the desktop opener starting real scripts. The
 * opener test swaps the process-wide PATH around each call and puts it back. The Harness tests
 * register an empty scene and load it before using a facade.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    for (const Case& c : {Case{"https://example.org/game", true}, Case{"http://example.org", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                          Case{"https://example.org/a b", false}, Case{"https://example.org/\n--x", false},
                          Case{"", false}, Case{"HTTPS://EXAMPLE.ORG", false}})
        EXPECT_EQ(isWebLink(c.url), c.web) << c.url;
}

// The ftp link must return false and also be missing from the recorded list, so a refused link
// never reaches the service.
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

// The desktop opener says whether a browser took the link, with xdg-open stand-ins on the PATH:
// none installed, one that finds no browser, one that hands the link on, one that is the browser.
TEST(OutsideLinks, TheDesktopOpenerTellsWhetherABrowserTookTheLink) {
    // The process id keeps test runs side by side out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("fb-xdg-" + std::to_string(::getpid()));
    // Copied into a string, because the pointer from getenv may not survive the setenv calls
    // below.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    struct Case {
        const char* name;
        const char* script;  // null: no xdg-open at all
        bool opened;
    };
    const Case cases[] = {
        {"no opener installed", nullptr, false},
        {"no browser found", "exit 3", false},
        {"handed to the browser", "echo \"$1\" > \"$0.asked\"; exit 0", true},
        {"runs the browser itself", "exec /bin/sleep 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case empty, so the case without an opener cannot find an earlier script.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (c.script) {
            // The temporary stream closes at the end of this statement, so the script is complete
            // before it is run.
            std::ofstream(dir / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
            std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", dir.c_str(), 1);
        // PATH now holds only the test directory, which is why the last script names /bin/sleep in
        // full.
        const auto start = std::chrono::steady_clock::now();
        const bool opened = SdlUrlOpener().open("https://example.org/store");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(opened, c.opened);
        EXPECT_LT(seconds, 1.5);  // a browser left running does not hold the game up
        if (std::string(c.name) == "handed to the browser") {
            // The script writes its argument to its own path plus .asked, so this shows that the
            // link arrived unchanged.
            std::ifstream in(dir / "xdg-open.asked");
            std::string asked;
            std::getline(in, asked);
            EXPECT_EQ(asked, "https://example.org/store");
        }
    }
    ::setenv("PATH", dir.c_str(), 1);
    EXPECT_FALSE(SdlUrlOpener().open("file:///etc/passwd"));  // refused before anything starts
    ::setenv("PATH", path.c_str(), 1);
    std::filesystem::remove_all(dir);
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
    // With game time stopped, the toast can only leave by counting real time. Its limit is 2 s: it
    // is still there after 1.5 s and gone after 2.1 s.
    Time::setTimeScale(0);
    h.stepSeconds(1.5);
    EXPECT_NE(GameObject::find("Toast"), nullptr);
    h.stepSeconds(0.6);
    EXPECT_EQ(GameObject::find("Toast"), nullptr);
}

}  // namespace
}  // namespace fb
