#pragma once
// The shop screens on the headless harness, tapped as a player would.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/ui/Label.h"
#include "platform/ui/Widget.h"
#include "scenes/sound/GameSounds.h"
#include "tests/support/GameFixture.h"

namespace fb::test {

class ShopFixture : public GameFixture {
protected:
    void openScene(const std::string& scene) {
        h.loadScene(scene);
        h.step();
    }
    std::string scene() { return h.engine().activeSceneName(); }
    uint64_t loads() { return h.engine().sceneLoadCount(); }

    /// Taps the middle of a scene object (down, a frame, up, a frame).
    void tapObject(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        h.tap(h.screenOf(o->transform().position()));
    }
    /// Taps a widget in its middle.
    void tapWidget(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        h.tap(h.screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
    }
    static std::string labelText(const std::string& name) {
        GameObject* o = named(name);
        auto* l = o ? o->getComponent<Label>() : nullptr;
        return l ? l->text : std::string("<missing>");
    }
    /// Whether a tap could reach the object: shown with its collider on.
    static bool tappable(const std::string& name) {
        GameObject* o = named(name);
        auto* c = o ? o->getComponent<Collider>() : nullptr;
        return o && o->activeInHierarchy() && c && c->enabled();
    }
    bool checkoutSounding() {
        const auto names = h.audio().playingClipNames();
        return std::find(names.begin(), names.end(), GameSounds::checkout()->name()) != names.end();
    }
    /// Steps until the active scene is `name` and has run a frame; false if not within `seconds`.
    bool waitForScene(const std::string& name, double seconds = 3.0) {
        const uint64_t before = loads();
        const bool ok = h.stepUntil([&] { return loads() > before && scene() == name; },
                                    static_cast<int>(seconds * 60.0) + 1);
        h.step();
        return ok;
    }
};

}  // namespace fb::test
