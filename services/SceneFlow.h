#pragma once
// Moving on to the next screen by a background load. The screens that start a match, the
// shoot-out or the bracket load it in the background; an advert between the two screens may hold
// the new scene back and lets it through when it ends, or at once when none is due.
#include <memory>
#include <string>

namespace fb {

struct AsyncOperation;

class SceneFlow {
public:
    /// The last background load PreloadScene started, while the engine still runs it.
    static inline std::weak_ptr<AsyncOperation> asyncOperation;
    /// A background load is being set up.
    static inline bool isPreloading = false;

    /// Loads `scenename` in the background and lets it replace the current scene once loaded (at
    /// the start of the next frame). Returns the load it started: null for a scene that does not
    /// exist, or when one was being set up already (that one is let through instead).
    static std::shared_ptr<AsyncOperation> PreloadScene(const std::string& scenename);
    /// Lets the last background load through if it is still held back.
    static void allowSceneActivation();
};

}  // namespace fb
