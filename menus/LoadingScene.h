#pragma once
// The splash the game opens with: it turns the diagnostic log off for the run, marks a
// fresh launch and loads the main menu in the background, holding the splash at least ten seconds.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

namespace fb {

class Image;
class Label;

class LoadingScene : public Component {
public:
    FB_CLONEABLE(LoadingScene)

    /// The background load of the main menu; null until the first pause is over.
    std::shared_ptr<AsyncOperation> async;
    /// The progress bar and its caption, filled over the loading sequence.
    Ref<Image> progressBar;
    Ref<Label> progressText;

    /// Seconds the splash lasts when the menu loads at once: 4 + 3 + 3.
    static constexpr double kSplashSeconds = 10.0;

    /// The loading sequence, started when the scene starts.
    Sequence loadMenu();

protected:
    void awake() override;
    void start() override;
    void update() override;
};

}  // namespace fb
