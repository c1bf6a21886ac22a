#pragma once
// Pause and resume of the match, and the taps on the match screen's own buttons: pause,
// resume, restart, back to the menu, on with the tournament, and the formation panel.
// Buttons are scene objects with colliders, told apart by their object names.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class PauseManager : public Component {
public:
    enum Page { PLAY = 0, PAUSE = 1 };

    bool isPaused = false;
    /// Time scale before the last pause; 0 until the first pause.
    float savedTimeScale = 0.0f;
    ObjectRef pausePlane;      // may be absent
    ObjectRef grayBorders;
    ObjectRef formationPlane;  // may be absent
    int currentPage = PLAY;

    void PauseGame();
    void UnPauseGame();
    void touchManager();

protected:
    void awake() override;
    void update() override;
    /// The restart key, once the frame's updates and sequences have run.
    void lateUpdate() override;

private:
    void togglePause();
    static void show(const ObjectRef& r, bool on);
};

}  // namespace fb
