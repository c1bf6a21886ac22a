// The same seed and the same input give the same game, frame for frame.
#include <cstdint>
#include <cstring>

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
    h.loadScene("Sandbox");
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

}  // namespace
}  // namespace fb::test
