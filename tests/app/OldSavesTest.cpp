// What players' disks already hold, read by this build: a settings file written key by key as
// the game has always stored them, and a recording made by an earlier build. The keys, scene
// names and settings are typed here as they are stored, on purpose: they are what is checked.
// name-sweep: keep-file
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ai/CpuLevel.h"
#include "match/GlobalGameManager.h"
#include "menus/TournamentManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/render/TextMesh.h"
#include "platform/services/RunReport.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/SceneList.h"
#include "tests/support/Program.h"

namespace fs = std::filesystem;

namespace fb::test {
namespace {

using Value = std::variant<int, std::string>;

// Every key of the store, by the name the code uses and the text a settings file holds. The
// values make one consistent save: a tournament in its semi-finals, won so far.
struct StoredKey {
    std::string name;    // as the code names it
    const char* stored;  // as the file holds it
    Value value;
};
const std::vector<StoredKey>& storedKeys() {
    static const std::vector<StoredKey> keys = {
        {key::GameMode, "GameMode", 0},
        {key::IsTournament, "IsTournament", 1},
        {key::IsPenalty, "IsPenalty", 0},
        {key::PlayerFlag, "PlayerFlag", 3},
        {key::Player2Flag, "Player2Flag", 5},
        {key::OpponentFlag, "OpponentFlag", 7},
        {key::PlayerFormation, "PlayerFormation", 2},
        {key::Player2Formation, "Player2Formation", 1},
        {key::OpponentFormation, "OpponentFormation", 4},
        {key::GameTime, "GameTime", 1},
        {key::CpuLevel, "CpuLevel", std::string("EASY")},
        {key::PlayerWins, "PlayerWins", 17},
        {key::MustReward, "MustReward", 0},
        {key::PlayerMoney, "PlayerMoney", 740},
        {key::shopTeam(14), "shopTeam-14", 1},
        {key::shopFormation(3), "shopFormation-3", 1},
        {key::TournamentLevel, "TorunamentLevel", 2},
        {key::TournamentMatchResult, "TorunamentMatchResult", 1},
        // The draw: slots 0 to 7.
        {key::tournamentTeams(0), "TournamentTeams0", 3},
        {key::tournamentTeams(1), "TournamentTeams1", 0},
        {key::tournamentTeams(2), "TournamentTeams2", 1},
        {key::tournamentTeams(3), "TournamentTeams3", 2},
        {key::tournamentTeams(4), "TournamentTeams4", 4},
        {key::tournamentTeams(5), "TournamentTeams5", 5},
        {key::tournamentTeams(6), "TournamentTeams6", 6},
        {key::tournamentTeams(7), "TournamentTeams7", 8},
        // Quarter-finals: the upper team of pairs 0 and 2 won.
        {key::matchResultsLevelA(0), "MatchResultsLevelA0", 1},
        {key::matchResultsLevelA(1), "MatchResultsLevelA1", 0},
        {key::matchResultsLevelA(2), "MatchResultsLevelA2", 1},
        {key::matchResultsLevelA(3), "MatchResultsLevelA3", 0},
        {key::winnersLevelA(0), "WinnersLevelA0", 3},
        {key::winnersLevelA(1), "WinnersLevelA1", 2},
        {key::winnersLevelA(2), "WinnersLevelA2", 4},
        {key::winnersLevelA(3), "WinnersLevelA3", 8},
        // Semi-finals: the player's pair won, the other went to its lower team.
        {key::matchResultsLevelB(0), "MatchResultsLevelB0", 1},
        {key::matchResultsLevelB(1), "MatchResultsLevelB1", 0},
        {key::winnersLevelB(0), "WinnersLevelB0", 3},
        {key::winnersLevelB(1), "WinnersLevelB1", 8},
        {key::MustShowInterAd, "MustShowInterAd", 0},
        {key::GameNewLoad, "GameNewLoad", 0},
        {key::LastAdViewedDateTime, "LastAdViewedDateTime", std::string("2025-12-31 23:00:00")},
        {key::TimesRewarded, "TimesRewarded", 4},
        {key::TimesPlayedCount, "TimesPlayedCount", 120},
        {key::LastPlayTime, "lastPlayTime", 1167000000},
        {key::LogTimesPlayed, "LogTimesPlayed", 12},
        {key::FirstOpenDate, "First_Open_Date", std::string("2025-12-30T10:00:00+00:00")},
        {key::RetentionDay, "retentionDay", 2},
        {key::GameOpenCounter, "gameOpenCounter", 30},
        {key::RemindRating, "remindRating", 35},
        {key::IsAppRated, "isAppRated", 1},
        {key::DataWasCleaned, "DataWasCleaned", 1},
        {key::DataWasCleaned1, "DataWasCleaned1", 1},
        {key::DataWasCleaned2, "DataWasCleaned2", 1},
        {kAdsConsentKey, "AdsConsent", 1},
    };
    return keys;
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << " in " << sql;
}

// The file as the store has always written it: one table of keys and typed values, format 1.
void writeOldSettingsFile(const fs::path& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID");
    exec(db, "PRAGMA user_version=1");
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO settings(key, value) VALUES(?1, ?2)", -1, &put, nullptr), SQLITE_OK);
    for (const StoredKey& k : storedKeys()) {
        sqlite3_bind_text(put, 1, k.stored, -1, SQLITE_STATIC);
        if (const int* n = std::get_if<int>(&k.value))
            sqlite3_bind_int(put, 2, *n);
        else
            sqlite3_bind_text(put, 2, std::get<std::string>(k.value).c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(put), SQLITE_DONE) << k.stored;
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
}

// Every row of a settings file as "key" -> "integer 3" / "text 'x'", read without the store.
std::map<std::string, std::string> rowsOf(const fs::path& path) {
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, typeof(value), value FROM settings", -1, &select, nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            const std::string value = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            rows[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] =
                type + " " + (type == "text" ? "'" + value + "'" : value);
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

class OldSettingsFile : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        registerGameScenes();
        ASSERT_NO_FATAL_FAILURE(writeOldSettingsFile(file()));
    }
    fs::path file() const { return dir_ / "settings.db"; }

    // The game on the old file, opening `scene` as a player arriving there would.
    std::unique_ptr<Harness> open(const char* scene) {
        HarnessOptions o;
        o.settings = std::make_unique<SettingsStore>(file().string());
        auto h = std::make_unique<Harness>(std::move(o));
        h->loadScene(scene);
        h->step();
        return h;
    }
    static std::string labelText(const char* name) {
        GameObject* o = GameObject::findIncludingInactive(name);
        auto* l = o ? o->getComponent<Label>() : nullptr;
        return l ? l->text : std::string("<missing>");
    }
};

TEST_F(OldSettingsFile, EveryStoredValueReadsThroughTheNameTheCodeUses) {
    const SettingsStore store(file().string());
    for (const StoredKey& k : storedKeys()) {
        SCOPED_TRACE(k.stored);
        EXPECT_EQ(k.name, k.stored);
        ASSERT_TRUE(store.hasKey(k.name));
        if (const int* n = std::get_if<int>(&k.value))
            EXPECT_EQ(store.getInt(k.name, -999), *n);
        else
            EXPECT_EQ(store.getString(k.name), std::get<std::string>(k.value));
    }
}

TEST_F(OldSettingsFile, TheScreensShowWhatItHolds) {
    {
        auto h = open(scene::Menu);
        EXPECT_EQ(labelText("playerWins"), "17");
        EXPECT_EQ(labelText("playerMoney"), "740");
        EXPECT_EQ(storedCpuLevel(h->settings()), CpuLevel::Easy);
        EXPECT_EQ(matchCpuLevel(h->settings()), CpuLevel::Hard) << "EASY, two rounds on";
    }
    {
        // The semi-finals were won: the bracket shows both finalists and leads on to the final.
        auto h = open(scene::Tournament);
        EXPECT_EQ(RunReport::get(), "tournamentLevel=2 lastResult=1 caption=Continue");
        auto* tm = GameObject::find("TournamentManager")->getComponent<TournamentManager>();
        auto flagOf = [](const char* slot) { return GameObject::find(slot)->getComponent<Image>()->texture; };
        EXPECT_EQ(flagOf("LevelC-0"), tm->availableFlags[3]);
        EXPECT_EQ(flagOf("LevelC-1"), tm->availableFlags[8]);
        EXPECT_EQ(flagOf("LevelB-3"), tm->availableFlags[8]);
    }
    {
        // Five minutes, the stored teams' shot clocks (team 3: 7 s over the base, team 5: 10 s).
        auto h = open(scene::Game);
        auto* clock = GameObject::find("timeText")->getComponent<TextMesh>();
        EXPECT_EQ(clock->text, "05 : 00");
        auto* ggm = GameObject::findWithTag(tag::GameController)->getComponent<GlobalGameManager>();
        EXPECT_FLOAT_EQ(ggm->p1ShootTime, 22.0f);
        EXPECT_FLOAT_EQ(ggm->p2ShootTime, 25.0f);
        EXPECT_EQ(GlobalGameManager::gameMode, 0);
    }
    // What the screens wrote went under the keys the file already had: nothing new, nothing respelt.
    for (const auto& [stored, value] : rowsOf(file())) {
        bool known = false;
        for (const StoredKey& k : storedKeys()) known = known || stored == k.stored;
        EXPECT_TRUE(known) << stored << " = " << value;
    }
}

// Recorded by an earlier build (`--scene Tournament-c# --set IsTournament=1 --set GameTime=3
// --set PlayerFlag=3 --set CpuLevel=HARD --autoplay --seed 8 --record`): the bracket, a drawn
// quarter-final, its shoot-out lost, and the bracket again. The shoot-out now opens after two
// seconds of "PENALTIES!": the recording has 120 frames without input where that build opened it
// (after frame 3663), so its kicks come where they came then.
class OldRecording : public ProgramFixture {};

TEST_F(OldRecording, ReplaysToTheClosingLineAndTheSettingsItEndedWith) {
    const fs::path data = dir_ / "data";
    const ProgramRun r = runProgram("--data-dir " + data.string() + " --headless --replay " FLICKBALL_TEST_DATA
                                    "/tournament-shootout.rec",
                                    "", dir_ / "stderr.txt");
    ASSERT_EQ(r.code, 0) << slurp(dir_ / "stderr.txt");
    EXPECT_EQ(lastLine(r.out), "scene=Tournament-c# tournamentLevel=1 lastResult=0 caption=Exit");
    // Row for row what that build left in its data folder.
    const std::map<std::string, std::string> expected = {
        {"CpuLevel", "text 'HARD'"},           {"DataWasCleaned", "integer 1"},
        {"DataWasCleaned1", "integer 1"},      {"DataWasCleaned2", "integer 1"},
        {"GameMode", "integer 0"},             {"GameTime", "integer 3"},
        {"IsTournament", "integer 1"},         {"MatchResultsLevelA0", "integer 0"},
        {"MatchResultsLevelA1", "integer 0"},  {"MatchResultsLevelA2", "integer 0"},
        {"MatchResultsLevelA3", "integer 0"},  {"MustReward", "integer 0"},
        {"OpponentFlag", "integer 2"},         {"PlayerFlag", "integer 3"},
        {"TimesPlayedCount", "integer 100"},   {"TorunamentLevel", "integer 1"},
        {"TorunamentMatchResult", "integer 0"}, {"TournamentTeams0", "integer 3"},
        {"TournamentTeams1", "integer 2"},     {"TournamentTeams2", "integer 6"},
        {"TournamentTeams3", "integer 5"},     {"TournamentTeams4", "integer 0"},
        {"TournamentTeams5", "integer 1"},     {"TournamentTeams6", "integer 7"},
        {"TournamentTeams7", "integer 4"},     {"WinnersLevelA0", "integer 2"},
        {"WinnersLevelA1", "integer 5"},       {"WinnersLevelA2", "integer 1"},
        {"WinnersLevelA3", "integer 4"},
    };
    EXPECT_EQ(rowsOf(data / "settings.db"), expected);
}

}  // namespace
}  // namespace fb::test
