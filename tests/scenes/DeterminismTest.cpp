// The same seed and the same input give the same game, frame for frame.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "app/AutoPlayer.h"
#include "match/GlobalGameManager.h"

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

// FNV-1a over the exact bits of every moving piece's position.
uint64_t hashPieces() {
    uint64_t h = 1469598103934665603ull;
    for (const auto& o : Engine::current().objects()) {
        if (!o->getComponent<RigidBody>()) continue;
        const glm::vec3 p = o->transform().position();
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof bits);
        for (uint32_t b : bits)
            for (int i = 0; i < 4; ++i) {
                h ^= (b >> (8 * i)) & 0xffu;
                h *= 1099511628211ull;
            }
    }
    return h;
}

uint64_t scriptedSandboxRun() {
    registerGameScenes();
    Harness h;
    h.loadScene(scene::Sandbox);
    h.step();
    // Three flicks from different discs, then let everything roll out and collide.
    for (const char* name : {"red 1", "blue 1", "red 3"}) {
        const glm::vec3 at = GameObject::find(name)->transform().position();
        h.drag(h.screenOf(at), h.screenOf(at + glm::vec3(name[0] == 'r' ? -3.0f : 3.0f, 0.7f, 0)), 8);
        h.stepSeconds(0.5);
    }
    h.step(300);
    return hashPieces();
}

TEST(Determinism, ScriptedSandboxRunRepeatsBitForBit) {
    const uint64_t first = scriptedSandboxRun();
    EXPECT_EQ(scriptedSandboxRun(), first);
}

// A match between HARD on both sides (the computer, and the bot playing as HARD): the searches
// run beside the frames, and what they find does not depend on how long they take.
uint64_t hardMatch(bool slowFrames) {
    registerGameScenes();
    HarnessOptions o;
    o.seed = 9;
    o.wrapInput = [](std::unique_ptr<InputSource> scripted) {
        return std::make_unique<AutoPlayer>(9, std::move(scripted), CpuLevel::Hard);
    };
    Harness h(std::move(o));
    h.renderer().setRecording(false);
    h.settings().setInt(key::CpuLevel, 2);
    h.loadScene(scene::Game);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    if (slowFrames)
        for (int i = 0; i < 3; ++i)
            busy.emplace_back([&] {
                volatile double x = 1;
                while (!stop) x = x * 1.0000001 + 1e-9;
            });
    for (int i = 0; i < 60 * 25; ++i) {
        h.step();
        // Real frames leave the searches time to finish before their shots are due.
        if (slowFrames) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread& t : busy) t.join();
    using G = GlobalGameManager;
    EXPECT_GE(G::playerShoots + G::playerPasses + G::opponentShoots + G::opponentPasses, 4);
    return hashPieces() ^ (uint64_t(GlobalGameManager::playerGoals) << 56) ^ (uint64_t(GlobalGameManager::opponentGoals) << 48);
}

TEST(Determinism, HardMatchRepeatsWhateverTheSearchesTake) {
    const uint64_t fast = hardMatch(false);
    EXPECT_EQ(hardMatch(true), fast);
}

}  // namespace
}  // namespace fb::test
