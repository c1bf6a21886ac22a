#pragma once
// A fresh headless engine per test, and scenes built from lambdas.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"

namespace fb::test {

class EngineFixture : public ::testing::Test {
protected:
    Engine engine;

    /// Registers a throwaway scene and switches to it at once.
    void loadScene(const std::function<void()>& build) {
        const std::string name = "test-scene-" + std::to_string(++counter_);
        SceneRegistry::add(name, build);
        engine.loadSceneNow(name);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60.0);
    }
    ScriptedInputSource& input() { return static_cast<ScriptedInputSource&>(engine.input().source()); }
    void push(InputEvent::Type type, glm::vec2 pos = {0, 0}, int id = 0) { input().push({type, id, pos, {}}); }

private:
    static inline int counter_ = 0;
};

}  // namespace fb::test
