/*
 * Builds the bracket from the stored level and last result, and moves the tournament on from its
 * main button. Opening the screen picks one of four set-ups by level; each redraws the earlier
 * rounds, works out the winners of the round just played, stores them and greys the losers. Slots
 * 2j and 2j+1 of a round form pair j, whose winner goes to slot j of the next round. The player's
 * team is drawn into slot 0, so its match is pair 0 in each round. A stored result of 1 means that
 * the first team of a pair won. The main button then starts a match, pays the prize or clears the
 * tournament.
 */
#include "menus/TournamentManager.h"

#include <utility>

#include "menus/CupCelebration.h"
#include "services/SceneFlow.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "pieces/TeamsManager.h"
#include "services/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/services/RunReport.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "services/Wallet.h"

namespace fb {
namespace {

SettingsStore& store() { return Engine::current().settings(); }

}  // namespace

void TournamentManager::awake() {
    Time::setTimeScale(1.0f);
    Time::setFixedDeltaTime(0.02f);
    // Kept in a static, so that the static decided() can use it. It is a copy from the moment of
    // opening: code that raises the stored level must reload the scene for the bracket to follow.
    torunamentLevel = store().getInt(key::TournamentLevel, 0);
    switch (torunamentLevel) {
        case 0:
            // Old keys must go before the draw. The later rounds take a stored winner as the sign
            // that their coin tosses are done, so winners left from an earlier tournament would
            // block the new ones. As this runs at each opening at level 0, leaving before the
            // first match leads to a fresh draw.
            resetTournamentSettings(store());
            setLevelASettings();
            break;
        case 1: setLevelBSettings(); break;
        case 2: setLevelCSettings(); break;
        case 3: setLevelDSettings(); break;
        default:
            // A level the game never writes (below 0, above 3: an old save) cannot be played on;
            // the bracket stays empty and the main button closes it, so the next one starts afresh.
            Log::warning("Tournament level " + std::to_string(torunamentLevel) + " is not one the bracket knows.");
            for (int i = 0; i < 8; ++i) showSlot(LevelATeams, i, -1);
            setButtons("Exit", false);
    }
    canTap = true;
    // The callback holds a bare pointer to this object, which is why onDestroy must clear it.
    RunReport::set(this, [this] { return runReport(); });
}

void TournamentManager::onDestroy() { RunReport::clear(this); }

// The level comes from the last bracket opened, the result from the store passed in. With nothing
// played there is nothing to lose; at levels 1 and 2 any result but 1 ends the tournament; every
// other level counts as over, whatever the result.
bool TournamentManager::decided(const SettingsStore& s) {
    if (torunamentLevel == 0) return false;
    if (torunamentLevel == 1 || torunamentLevel == 2) return s.getInt(key::TournamentMatchResult, 0) != 1;
    return true;
}

std::string TournamentManager::runReport() const {
    std::string caption = btnStartText ? btnStartText->text : std::string();
    // Spaces become underscores so that the caption stays one word in the space-separated line:
    // "Oh No!!" is reported as "Oh_No!!".
    for (char& c : caption)
        if (c == ' ') c = '_';
    return "tournamentLevel=" + std::to_string(torunamentLevel) +
           " lastResult=" + std::to_string(store().getInt(key::TournamentMatchResult, 0)) + " caption=" + caption;
}

// The loop bounds match the bracket: eight teams, four quarter-final pairs and two semi-final
// pairs. A key added for a new round must be deleted here too, or it would outlive its tournament.
// The player's chosen team is not touched, so the next draw starts with it again.
void TournamentManager::resetTournamentSettings(SettingsStore& s) {
    s.transaction([&] {
        s.deleteKey(key::TournamentLevel);
        s.deleteKey(key::TournamentMatchResult);
        for (int i = 0; i < 8; ++i) s.deleteKey(key::tournamentTeams(i));
        for (int j = 0; j < 4; ++j) s.deleteKey(key::matchResultsLevelA(j));
        for (int j = 0; j < 4; ++j) s.deleteKey(key::winnersLevelA(j));
        for (int j = 0; j < 2; ++j) s.deleteKey(key::matchResultsLevelB(j));
        for (int j = 0; j < 2; ++j) s.deleteKey(key::winnersLevelB(j));
    });
}

// Works from the end: each step swaps the last open place with a drawn one, then closes it. A list
// of none or one entry is left as it is.
void TournamentManager::shuffleList(std::vector<int>& list) {
    size_t n = list.size();
    while (n > 1) {
        --n;
        const int k = Random::range(0, static_cast<int>(n));
        std::swap(list[n], list[static_cast<size_t>(k)]);
    }
}

// Draws a team into a slot and undoes any greying, since image and name get their normal colours
// again. Losers must therefore be dimmed after the slots are drawn. A team of -1 empties the slot.
void TournamentManager::showSlot(const std::vector<ObjectRef>& level, int slot, int team) {
    if (slot < 0 || static_cast<size_t>(slot) >= level.size()) return;
    GameObject* o = level[static_cast<size_t>(slot)].get();
    Image* image = o ? o->getComponent<Image>() : nullptr;
    if (!image) return;
    image->color = Color::white();
    // Only the configuration screen's teams can be stored; anything else shows as an empty slot.
    const bool known = team >= 0 && static_cast<size_t>(team) < availableFlags.size();
    image->texture = known ? availableFlags[static_cast<size_t>(team)] : emptySlot;
    // Also switches on the slots of the later rounds, which start switched off, once they have a
    // picture to show.
    image->setEnabled(image->texture != nullptr);
    if (Label* name = o->getComponentInChildren<Label>()) {
        name->text = known ? TeamsManager::teamName(team) : std::string();
        name->color = nameColour;
    }
}

void TournamentManager::dimLosers(const std::vector<ObjectRef>& level, KeyOf results, int pairs) {
    // Only pairs whose result is stored: a pair not yet decided has no loser to grey.
    const SettingsStore& s = store();
    for (int j = 0; j < pairs; ++j) {
        if (!s.hasKey(results(j))) continue;
        // The loser is the other half of the pair from the winner. For pair 1, a result of 1 greys
        // slot 3 and a result of 0 greys slot 2.
        const size_t loser = static_cast<size_t>(s.getInt(results(j), 0) == 1 ? 2 * j + 1 : 2 * j);
        GameObject* o = loser < level.size() ? level[loser].get() : nullptr;
        if (Image* image = o ? o->getComponent<Image>() : nullptr) image->color = outTint;
        if (Label* name = o ? o->getComponentInChildren<Label>() : nullptr) name->color = outTint;
    }
}

// Makes the main button pressable, so a caller that wants it held must disable it afterwards. The
// exit button can be hidden here but not shown again; passing true leaves it as it is.
void TournamentManager::setButtons(const std::string& caption, bool exitShown) {
    if (btnStartText) btnStartText->text = caption;
    if (GameObject* b = btnStart.get())
        if (auto* button = b->getComponent<Button>()) button->interactable = true;
    if (!exitShown)
        if (GameObject* e = btnExit.get()) e->setActive(false);
}

void TournamentManager::setLevelASettings() {
    SettingsStore& s = store();
    const int p = s.getInt(key::PlayerFlag, 0);
    std::vector<int> candidates;
    for (int team = 0; team < 8; ++team)
        if (team != p) candidates.push_back(team);
    // Seven opponents are needed. With the player on team 3 the list is 0, 1, 2, 4, 5, 6, 7 and is
    // already right; with a player's team outside 0 to 7 nothing was left out, so one entry has to
    // go.
    if (candidates.size() == 8) candidates.pop_back();  // the player's team is not among 0..7: no team 7
    shuffleList(candidates);
    s.transaction([&] {
        for (int i = 0; i < 8; ++i) {
            // Slot 0 is the player's and slot 1 is the first opponent; processStart and
            // decidePairs both count on this.
            const int team = i == 0 ? p : candidates[static_cast<size_t>(i - 1)];
            showSlot(LevelATeams, i, team);
            s.setInt(key::tournamentTeams(i), team);
        }
    });
    setButtons("Start", true);
}

void TournamentManager::showLevelA() {
    for (int i = 0; i < 8; ++i) showSlot(LevelATeams, i, store().getInt(key::tournamentTeams(i), 0));
}

void TournamentManager::showLevelB() {
    for (int j = 0; j < 4; ++j) showSlot(LevelBTeams, j, store().getInt(key::winnersLevelA(j), 0));
}

void TournamentManager::showLevelC() {
    for (int j = 0; j < 2; ++j) showSlot(LevelCTeams, j, store().getInt(key::winnersLevelB(j), 0));
}

// Results are kept as 1 for the first team of the pair and 0 for the second. The player's result
// fits pair 0 unchanged because the player is the first team there.
void TournamentManager::decidePairs(KeyOf results, int pairs, int playerResult) {
    // The player's pair is the match just played; the others are a coin toss each.
    SettingsStore& s = store();
    s.setInt(results(0), playerResult);
    for (int j = 1; j < pairs; ++j) s.setInt(results(j), Random::value() >= 0.5f ? 1 : 0);
}

void TournamentManager::setLevelBSettings() {
    SettingsStore& s = store();
    showLevelA();
    const int result = s.getInt(key::TournamentMatchResult, 0);
    s.transaction([&] {
        // The tosses are made when no winner is stored yet. Opening the bracket again finds the
        // key and keeps the results, so the other matches do not change their outcome.
        if (!s.hasKey(key::winnersLevelA(0))) decidePairs(key::matchResultsLevelA, 4, result);
        for (int j = 0; j < 4; ++j) {
            // For pair 1, a result of 1 takes the team in slot 2 and a result of 0 the one in slot
            // 3. The winner is worked out from stored values alone, so writing it again on a later
            // opening changes nothing.
            const int slot = s.getInt(key::matchResultsLevelA(j), 0) == 1 ? 2 * j : 2 * j + 1;
            const int winner = s.getInt(key::tournamentTeams(slot), 0);
            s.setInt(key::winnersLevelA(j), winner);
            showSlot(LevelBTeams, j, winner);
        }
    });
    dimLosers(LevelATeams, key::matchResultsLevelA, 4);
    setButtons(result == 1 ? "Continue" : "Exit", result == 1);
}

// The same steps as for the quarter-finals, one round on: the entrants are the four stored
// winners, and two pairs give the two finalists. The last result is now that of the semi-final.
void TournamentManager::setLevelCSettings() {
    SettingsStore& s = store();
    showLevelA();
    showLevelB();
    const int result = s.getInt(key::TournamentMatchResult, 0);
    s.transaction([&] {
        if (!s.hasKey(key::winnersLevelB(0))) decidePairs(key::matchResultsLevelB, 2, result);
        for (int j = 0; j < 2; ++j) {
            const int slot = s.getInt(key::matchResultsLevelB(j), 0) == 1 ? 2 * j : 2 * j + 1;
            // The slot is a place among the quarter-final winners, not in the draw. If pair 1 has
            // result 0, slot 3 is read, which holds the winner of quarter-final pair 3.
            const int winner = s.getInt(key::winnersLevelA(slot), 0);
            s.setInt(key::winnersLevelB(j), winner);
            showSlot(LevelCTeams, j, winner);
        }
    });
    dimLosers(LevelATeams, key::matchResultsLevelA, 4);
    dimLosers(LevelBTeams, key::matchResultsLevelB, 2);
    setButtons(result == 1 ? "Continue" : "Exit", result == 1);
}

void TournamentManager::setLevelDSettings() {
    SettingsStore& s = store();
    showLevelA();
    showLevelB();
    showLevelC();
    const bool won = s.getInt(key::TournamentMatchResult, 0) == 1;
    // Finalist 0 is the player's side, so a won final makes it champion and a lost one makes
    // finalist 1 champion. The greying further down takes the opposite slot.
    showSlot(LevelDTeams, 0, s.getInt(won ? key::winnersLevelB(0) : key::winnersLevelB(1), 0));
    dimLosers(LevelATeams, key::matchResultsLevelA, 4);
    dimLosers(LevelBTeams, key::matchResultsLevelB, 2);
    // The final's result is not stored; the player's last result is the final's.
    if (GameObject* o = LevelCTeams.size() == 2 ? LevelCTeams[won ? 1 : 0].get() : nullptr) {
        if (Image* image = o->getComponent<Image>()) image->color = outTint;
        if (Label* name = o->getComponentInChildren<Label>()) name->color = outTint;
    }
    setButtons(won ? "Finish" : "Oh No!!", false);
    // Must follow setButtons, which would make the button pressable again. As the level stays at 3
    // until "Finish" clears it, the celebration plays again if the bracket is reopened before
    // that.
    if (won) celebrate(s.getInt(key::winnersLevelB(0), 0));
}

void TournamentManager::celebrate(int team) {
    GameObject* o = celebration.get();
    auto* cup = o ? o->getComponent<CupCelebration>() : nullptr;
    // Without a celebration the button is left pressable, so the prize can still be collected.
    if (!cup) return;
    // "Finish" pays the prize: it waits for the cup to be lifted.
    Button* button = btnStart ? btnStart->getComponent<Button>() : nullptr;
    if (button) button->interactable = false;
    const Ref<Button> finish = button;
    cup->play(TeamsManager::teamName(team), [finish] {
        if (Button* b = finish.get()) b->interactable = true;
    });
}

bool TournamentManager::celebrating() const {
    GameObject* o = celebration.get();
    auto* cup = o ? o->getComponent<CupCelebration>() : nullptr;
    return cup && cup->playing();
}

// Copies the two teams from the bracket keys into the keys for the next match. Mode 0 is the one
// the menu stores for single player and tournament. The bracket's own level and result are left as
// they are.
void TournamentManager::startMatch(const std::string& playerKey, const std::string& opponentKey) {
    SettingsStore& s = store();
    s.transaction([&] {
        s.setInt(key::PlayerFlag, s.getInt(playerKey, 0));
        s.setInt(key::OpponentFlag, s.getInt(opponentKey, 0));
        s.setInt(key::GameMode, 0);
    });
    SceneFlow::PreloadScene(scene::Game);
}

void TournamentManager::processStart() {
    SettingsStore& s = store();
    // At level 0 this value is not looked at, as there is no match behind it yet. From level 1 on,
    // anything but 1 leads to the last branch, which clears the tournament.
    const bool won = s.getInt(key::TournamentMatchResult, 0) == 1;
    if (torunamentLevel == 0) {
        startMatch(key::tournamentTeams(0), key::tournamentTeams(1));
    } else if (torunamentLevel == 1 && won) {
        startMatch(key::winnersLevelA(0), key::winnersLevelA(1));
    } else if (torunamentLevel == 2 && won) {
        startMatch(key::winnersLevelB(0), key::winnersLevelB(1));
    } else if (torunamentLevel == 3 && won) {
        // Paid and closed together: a crash in between can neither pay twice nor lose the prize.
        s.transaction([&] {
            Wallet::pay(s, prize);
            resetTournamentSettings(s);
        });
        SceneManager::loadScene(scene::Menu);
    } else {
        // Lost, or a level the bracket does not know: the tournament is over.
        resetTournamentSettings(s);
        SceneManager::loadScene(scene::Menu);
    }
}

void TournamentManager::BtnStart() {
    SoundController::click();
    processStart();
}

void TournamentManager::BtnExit() {
    SoundController::click();
    SceneManager::loadScene(scene::Menu);
}

// Stands in for a played match: W at level 0 stores result 1 and level 1, and the reloaded screen
// then builds the semi-final line-up with the player in slot 0. If both keys go down in one frame,
// the win counts. From level 3 on the keys do nothing, as no match is left.
void TournamentManager::AdvanceInTournament() {
    if (torunamentLevel > 2) return;
    const bool win = Input::getKeyDown(Key::W), loss = Input::getKeyDown(Key::L);
    if (!win && !loss) return;
    SettingsStore& s = store();
    s.transaction([&] {
        s.setInt(key::TournamentMatchResult, win ? 1 : 0);
        s.addInt(key::TournamentLevel, 1);
    });
    SceneManager::loadScene(SceneManager::activeSceneName());
}

void TournamentManager::update() {
    AdvanceInTournament();
    if (Input::getKeyDown(Key::R)) SceneManager::loadScene(SceneManager::activeSceneName());
    if (Input::getKeyDown(Key::Escape)) SceneManager::loadScene(scene::Menu);
    if (Input::getKeyDown(Key::P)) printTeams();
}

// A key that is not stored is logged as 0, which looks the same as team 0; before the
// quarter-finals are decided, all the winners read that way.
void TournamentManager::printTeams() {
    const SettingsStore& s = store();
    for (int i = 0; i < 8; ++i)
        Log::info("Team " + std::to_string(i) + " Flag Index = " + std::to_string(s.getInt(key::tournamentTeams(i), 0)));
    for (int j = 0; j < 4; ++j)
        Log::info("Winners A " + std::to_string(j) + " Flag Index = " + std::to_string(s.getInt(key::winnersLevelA(j), 0)));
    for (int j = 0; j < 2; ++j)
        Log::info("Winners B " + std::to_string(j) + " Flag Index = " + std::to_string(s.getInt(key::winnersLevelB(j), 0)));
}

void TournamentManager::playSfx(const std::shared_ptr<AudioClip>& clip) {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    source->clip = clip;
    // The clip is assigned even when the source is busy, but play is not called then, so a quick
    // second call does not start its sound.
    if (!source->isPlaying()) source->play();
}

}  // namespace fb
