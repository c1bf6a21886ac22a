/*
 * Gives each test its own harness with the game's scenes registered, plus short helpers to write
 * and read the store and to look up objects by name.
 */
#pragma once
// The real game scenes on the headless harness.
#include <gtest/gtest.h>

#include <string>

#include "names/SceneNames.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/render/TextMesh.h"
#include "scenes/SceneList.h"

namespace fb::test {

class GameFixture : public ::testing::Test {
protected:
    // Runs after the harness member is built and before the test body loads a scene.
    GameFixture() { registerGameScenes(); }

    Harness h;

    /// Writes the keys the configuration screen would, then opens the scene.
    void open(const std::string& scene = scene::Game) { h.loadScene(scene); }
    void set(const std::string& key, int value) { h.settings().setInt(key, value); }
    // The odd default makes a missing key stand out from a stored 0.
    int get(const std::string& key, int def = -999) { return h.settings().getInt(key, def); }

    static GameObject* named(const std::string& name) { return GameObject::findIncludingInactive(name); }
    static std::string textOf(const std::string& name) {
        GameObject* o = named(name);
        auto* t = o ? o->getComponent<TextMesh>() : nullptr;
        return t ? t->text : std::string("<missing>");
    }
    // False for a hidden object and for a missing one alike.
    static bool shown(const std::string& name) {
        GameObject* o = named(name);
        return o && o->activeInHierarchy();
    }
};

}  // namespace fb::test
