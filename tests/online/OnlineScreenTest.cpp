// The online screens as a player meets them, on the headless harness: ONLINE from the menu, HOST
// or JOIN through the set-up screen, the waiting host, a scripted peer (on loopback, in this
// process) that joins, and the match screen's reactions, leave confirm and rematch.
#include <gtest/gtest.h>

#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "online/Online.h"
#include "online/OnlineMatch.h"
#include "pieces/AimGuide.h"
#include "pieces/AimGuideSetting.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "platform/ui/Widget.h"
#include "tests/online/RawPeer.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using online::test::RawPeer;

class OnlineScreens : public GameFixture {
protected:
    ~OnlineScreens() override {
        online::Online::stop();
        h.settings().clearRunValues();
    }

    void tapWidget(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        h.tap(h.screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
    }
    // A match screen button: a scene object tapped through the camera.
    void tapObject(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        h.tap(h.screenOf(o->transform().position()));
    }
    static std::string labelText(const std::string& name) {
        GameObject* o = named(name);
        if (!o) return "<missing>";
        if (auto* l = o->getComponent<Label>()) return l->text;
        if (auto* t = o->getComponent<TextMesh>()) return t->text;
        return "<no text>";
    }
    std::string scene() { return h.engine().activeSceneName(); }
    // Steps frames, polling the peer between them, until `done` (at most `frames` frames).
    bool stepWith(RawPeer& peer, const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            h.step();
            for (int k = 0; k < 3 && !done(); ++k) {
                peer.poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (done()) return true;
        }
        return false;
    }
    template <typename T> size_t countOf(const RawPeer& peer) {
        size_t n = 0;
        for (const online::Message& m : peer.received) n += std::holds_alternative<T>(m);
        return n;
    }

    // From the menu: ONLINE, HOST, the set-up screen's START; the host waits, and a scripted peer
    // joins with its own team and formation.
    std::unique_ptr<RawPeer> hostAndLetAPeerJoin() {
        h.loadScene(scene::Menu);
        h.step();
        tapWidget(object::OnlineButton);
        h.step(2);
        EXPECT_EQ(scene(), scene::Online);
        h.step();
        tapWidget("BtnHost");
        h.step(2);
        EXPECT_EQ(scene(), scene::Config);
        h.step();
        // Only this player's side, and the match length the host picks.
        EXPECT_FALSE(shown("P2TeamSel"));
        EXPECT_FALSE(shown("LevelSel"));
        EXPECT_TRUE(shown("TimeSel"));
        h.step();
        EXPECT_EQ(labelText("BracketNote text"), "THE OTHER PLAYER\nPICKS THEIR SIDE");
        tapWidget("StartBtn");
        h.step(3);
        EXPECT_EQ(scene(), scene::Online);
        EXPECT_EQ(labelText("OnlineStatus"), "Waiting for the other player...");
        online::OnlineSession* s = online::Online::session();
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        EXPECT_EQ(labelText("OnlineCode"), "Code: " + s->options().code);
        EXPECT_NE(labelText("OnlineAddress").find(":" + s->listenAddress().substr(s->listenAddress().rfind(':') + 1)),
                  std::string::npos)
            << labelText("OnlineAddress");
        auto peer = std::make_unique<RawPeer>("127.0.0.1" + s->listenAddress().substr(s->listenAddress().rfind(':')));
        EXPECT_TRUE(stepWith(*peer, [&] { return peer->connected(); }));
        token_ = online::newSessionToken();
        online::Hello hello = online::test::helloFor(s->options().code, token_, "Raw");
        hello.choice = online::SideChoice{2, 3};
        peer->send(hello);
        EXPECT_TRUE(
            stepWith(*peer, [&] { return scene() == scene::Game && peer->find<online::Welcome>() != nullptr; }));
        h.step(2);
        return peer;
    }

    online::SessionToken token_{};
};

TEST_F(OnlineScreens, AHostFromTheMenuWaitsForAPlayerAndTheMatchIsBothSidesOwnChoices) {
    auto peer = hostAndLetAPeerJoin();
    ASSERT_TRUE(peer);
    ASSERT_NE(peer->find<online::Welcome>(), nullptr);
    const online::Welcome& w = *peer->find<online::Welcome>();
    EXPECT_EQ(w.side, 1);
    // The host's own side from its set-up screen, the joiner's from its HELLO.
    EXPECT_EQ(w.settings.team[1], 2);
    EXPECT_EQ(w.settings.formation[1], 3);
    EXPECT_EQ(get(key::Player2Flag), 2);
    EXPECT_EQ(get(key::GameMode), 1);
    EXPECT_EQ(textOf("playerTwoName"), "Raw");
    // The player's own stored choices stay theirs once the match is left.
    h.settings().clearRunValues();
    EXPECT_NE(get(key::Player2Flag, -1), 2);
}

// Each machine calls its own player's turn theirs and the other's by the name they chose; the
// kick-off under way is part of the table both sides agree on and of what a rejoin starts from.
TEST_F(OnlineScreens, TheTurnIsCalledForThisMachinesPlayerAndTheKickOffTravelsWithTheTable) {
    auto peer = hostAndLetAPeerJoin();
    ASSERT_TRUE(peer);
    auto* caption = named("MatchCaption")->getComponent<MatchCaption>();
    ASSERT_TRUE(h.stepUntil([&] { return caption->shown(); }, 120));
    EXPECT_EQ(caption->titleText(), "YOUR TURN");
    EXPECT_EQ(caption->subtitleText(), "Kick-off: no goal before a team-mate's touch");
    auto* ggm = GameObject::findWithTag(tag::GameController)->getComponent<GlobalGameManager>();
    GlobalGameManager::round = 2;
    EXPECT_EQ(ggm->turnCaption(), "RAW'S TURN");
    GlobalGameManager::round = 1;

    auto* match = GameObject::findWithTag(tag::GameController)->getComponent<online::OnlineMatch>();
    ASSERT_NE(match, nullptr);
    const KickOff atStart = GlobalGameManager::kickOff;
    ASSERT_TRUE(atStart.live);
    const uint64_t startHash = match->stateHash();
    const online::Snapshot startTable = match->snapshot();
    // Mid kick-off: the first side kicked off and its third disc touched the ball.
    GameObject* third = GameObject::findWithTag(tag::Player);
    ASSERT_NE(third, nullptr);
    GlobalGameManager::kickOff.shot(1);
    GlobalGameManager::kickOff.touch(1, third->id());
    EXPECT_NE(match->stateHash(), startHash) << "two machines apart on the kick-off must not agree";
    const online::Snapshot midTable = match->snapshot();
    EXPECT_NE(midTable.counters, startTable.counters);
    GlobalGameManager::kickOff = atStart;
    EXPECT_EQ(match->stateHash(), startHash);
    EXPECT_EQ(match->snapshot().counters, startTable.counters);
}

// While the other player is away the turn stands still; once they are back it goes on, and every
// frame it counts takes its share off the shot clock, the first one too (the other machine's
// clock counts that frame alike: a frame short here and the two tables disagree at the turn's end).
TEST_F(OnlineScreens, ATurnThatStoodWhileThePlayerWasAwayDrainsItsShotClockByEveryFrameItCounts) {
    auto peer = hostAndLetAPeerJoin();
    ASSERT_TRUE(peer);
    auto* match = GameObject::findWithTag(tag::GameController)->getComponent<online::OnlineMatch>();
    auto* ggm = GameObject::findWithTag(tag::GameController)->getComponent<GlobalGameManager>();
    ASSERT_TRUE(stepWith(*peer, [&] { return match->turn() == 1 && ggm->p1TimeBarCurrentScale < 1.0f; }));
    const int64_t frames0 = ggm->linkedFrames();
    const float bar0 = ggm->p1TimeBarCurrentScale;
    const float perFrame = (1.0f / 60.0f) / ggm->p1ShootTime;

    const std::string code = online::Online::session()->options().code;
    const std::string at = "127.0.0.1" + online::Online::session()->listenAddress().substr(
                                             online::Online::session()->listenAddress().rfind(':'));
    peer.reset();  // the other player's game goes
    ASSERT_TRUE(h.stepUntil([&] { return shown("OnlineAwayPanel"); }, 600));
    const int64_t standing = ggm->linkedFrames();
    h.step(30);
    EXPECT_EQ(ggm->linkedFrames(), standing) << "the turn stands while they are away";

    auto back = std::make_unique<online::test::RawPeer>(at);
    ASSERT_TRUE(stepWith(*back, [&] { return back->connected(); }));
    online::Hello hello = online::test::helloFor(code, token_, "Raw");
    hello.lastTurnSeen = 1;
    back->send(hello);
    ASSERT_TRUE(stepWith(*back, [&] { return !shown("OnlineAwayPanel"); }));
    stepWith(*back, [] { return false; }, 20);
    const int64_t counted = ggm->linkedFrames() - frames0;
    ASSERT_GT(counted, 20);
    EXPECT_NEAR(ggm->p1TimeBarCurrentScale, bar0 - static_cast<float>(counted) * perFrame, perFrame / 4)
        << counted << " frames counted";
}

// This player chose the aim guide for every match; the one who joined did not: neither has it.
TEST_F(OnlineScreens, TheAimGuideStaysOffWhenTheOtherPlayerDidNotChooseIt) {
    h.settings().setInt(key::AimGuide, static_cast<int>(AimGuideChoice::Always));
    auto peer = hostAndLetAPeerJoin();
    ASSERT_TRUE(peer);
    ASSERT_NE(peer->find<online::Welcome>(), nullptr);
    EXPECT_FALSE(peer->find<online::Welcome>()->settings.aimGuide);
    EXPECT_FALSE(named(object::BallPathGuide)->getComponent<AimGuide>()->shown);
}

TEST_F(OnlineScreens, ReactionsGoAtMostEveryThreeSecondsAndAMutedPlayersAreNotShown) {
    auto peer = hostAndLetAPeerJoin();
    ASSERT_TRUE(peer);
    tapWidget("BtnReaction0");
    tapWidget("BtnReaction1");  // too soon: not sent
    ASSERT_TRUE(stepWith(*peer, [&] { return countOf<online::Reaction>(*peer) == 1; }));
    EXPECT_EQ(peer->find<online::Reaction>()->reaction, 0);
    h.stepSeconds(3.1);
    tapWidget("BtnReaction2");
    ASSERT_TRUE(stepWith(*peer, [&] { return countOf<online::Reaction>(*peer) == 2; }));

    peer->send(online::Reaction{2});
    ASSERT_TRUE(stepWith(*peer, [&] { return shown("OnlineReactionText"); }));
    EXPECT_EQ(labelText("OnlineReactionText"), "Raw: Well played");
    h.stepSeconds(3.2);
    EXPECT_FALSE(shown("OnlineReactionText"));
    tapWidget("BtnMuteReactions");
    peer->send(online::Reaction{0});
    stepWith(*peer, [] { return false; }, 30);
    EXPECT_FALSE(shown("OnlineReactionText"));
    // A reaction the game does not have is refused, and nothing shows.
    peer->send(online::Reaction{9});
    stepWith(*peer, [] { return false; }, 30);
    EXPECT_EQ(scene(), scene::Game);
}

TEST_F(OnlineScreens, LeavingAMatchAsksFirstCountsAsAForfeitAndARematchBothWantSwapsTheSides) {
    auto peer = hostAndLetAPeerJoin();
    ASSERT_TRUE(peer);
    // No pause online: the key asks whether to leave; STAY goes on.
    h.pressKey(Key::P);
    EXPECT_TRUE(shown("OnlineLeavePanel"));
    EXPECT_EQ(h.engine().time().timeScale(), 1.0f);
    tapWidget("OnlineStayBtn");
    EXPECT_FALSE(shown("OnlineLeavePanel"));
    EXPECT_FALSE(GlobalGameManager::gameIsFinished);
    h.pressKey(Key::P);
    tapWidget("OnlineLeaveBtn");
    ASSERT_TRUE(stepWith(*peer, [&] { return peer->find<online::Forfeit>() != nullptr; }));
    EXPECT_TRUE(GlobalGameManager::gameIsFinished);
    EXPECT_EQ(labelText("OnlineEndNote"), "Lost by forfeit");
    const std::string report = GameObject::findWithTag(tag::GameController)->getComponent<GlobalGameManager>()->runReport();
    EXPECT_NE(report.find("winner=Player_2"), std::string::npos) << report;
    EXPECT_NE(report.find("online=host peer=Raw resyncs=0 ended=forfeit"), std::string::npos) << report;
    EXPECT_EQ(get(key::OnlineMatches), 1);
    EXPECT_EQ(get(key::OnlineLosses), 1);

    // The other player asks for a rematch; REMATCH accepts it and the host deals it, sides swapped.
    peer->send(online::RematchOffer{});
    ASSERT_TRUE(stepWith(*peer, [&] { return labelText("OnlineEndNote").find("wants a rematch") != std::string::npos; }));
    const size_t welcomes = countOf<online::Welcome>(*peer);
    tapObject(object::RestartBtn);
    ASSERT_TRUE(stepWith(*peer, [&] { return countOf<online::Welcome>(*peer) == welcomes + 1; }));
    EXPECT_NE(peer->find<online::RematchAccept>(), nullptr);
    const online::Welcome* again = nullptr;
    for (const online::Message& m : peer->received)
        if (const auto* w = std::get_if<online::Welcome>(&m)) again = w;
    EXPECT_EQ(again->side, 0);  // the joiner plays the first side now
    EXPECT_EQ(again->settings.team[0], 2);
    h.step(3);
    EXPECT_EQ(scene(), scene::Game);
    EXPECT_FALSE(GlobalGameManager::gameIsFinished);
    EXPECT_EQ(textOf("playerOneName"), "Raw");
    EXPECT_TRUE(GlobalGameManager::link && GlobalGameManager::link->playsHere(1));
}

TEST_F(OnlineScreens, JoinByAddressSaysWhatIsWrongWithWhatWasTyped) {
    h.loadScene(scene::Online);
    h.step();
    tapWidget("BtnJoin");
    h.step(2);
    ASSERT_EQ(scene(), scene::Config);
    h.step();
    EXPECT_FALSE(shown("TimeSel"));  // the host picks the length
    tapWidget("StartBtn");
    h.step(3);
    ASSERT_EQ(scene(), scene::Online);
    EXPECT_TRUE(shown("OnlineJoin"));
    auto type = [&](const std::string& field, const std::string& text) {
        GameObject* o = named(field);
        ASSERT_NE(o, nullptr);
        o->getComponent<TextInputField>()->text = text;
    };
    type("OnlineAddressField", "300.1.2.3");
    type("OnlineCodeField", "K7M2PQ");
    tapWidget("BtnConnect");
    EXPECT_NE(labelText("OnlineJoinError").find("Address"), std::string::npos) << labelText("OnlineJoinError");
    type("OnlineAddressField", "127.0.0.1");
    type("OnlineCodeField", "K7M-2P");
    tapWidget("BtnConnect");
    EXPECT_NE(labelText("OnlineJoinError").find("Code"), std::string::npos) << labelText("OnlineJoinError");
    // A typed code counts as the player meant it; an address alone is the usual port.
    type("OnlineCodeField", "k7m-2pq");
    tapWidget("BtnConnect");
    ASSERT_NE(online::Online::session(), nullptr);
    EXPECT_EQ(online::Online::session()->options().address, "127.0.0.1:47800");
    EXPECT_EQ(online::Online::session()->options().code, "K7M2PQ");
    EXPECT_TRUE(online::Online::session()->options().choice.has_value());
    EXPECT_TRUE(shown("OnlineSession"));
}

TEST_F(OnlineScreens, AMatchThisGameWasInIsOfferedAgainWithItsTokenFromTheMenu) {
    const online::SessionToken token = online::newSessionToken();
    h.settings().setString(key::OnlineRejoin, "127.0.0.1:47999 K7M2PQ " + online::tokenText(token) + " Hana Li");
    h.settings().setInt(key::OnlineRejoinTurn, 7);
    h.loadScene(scene::Menu);
    h.step();
    EXPECT_EQ(labelText("OnlineButton text"), "ONLINE: REJOIN");
    tapWidget(object::OnlineButton);
    h.step(3);
    ASSERT_EQ(scene(), scene::Online);
    ASSERT_TRUE(shown("BtnRejoin"));
    EXPECT_EQ(labelText("BtnRejoin text"), "REJOIN THE MATCH WITH Hana Li");
    tapWidget("BtnRejoin");
    const online::OnlineSession* s = online::Online::session();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->options().address, "127.0.0.1:47999");
    EXPECT_EQ(s->options().token, token);
    EXPECT_EQ(s->options().rejoinTurn, 7u);
    EXPECT_FALSE(s->options().choice.has_value());  // the match keeps its teams
    EXPECT_TRUE(shown("OnlineSession"));
}

}  // namespace
}  // namespace fb::test
