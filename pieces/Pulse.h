#pragma once
// The shared heart of ScaleAnimator and HeartBeatAnimationEffect: an object swells from its
// rest size to rest × intensity and back, smoothly, then pauses and goes again. A pulse that
// finds the size changed by someone else stops for good.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

/// Smooth ease 3c² − 2c³ with c clamped to [0, 1]; h(0) = 0 and h(1) = 1 exactly.
float pulseEase(float c);

class Pulse : public Component {
public:
    /// Seconds (game time) and rates (phases per second) of one pulse.
    struct Tuning {
        float openingPause;
        float growRate;
        float shrinkRate;
        float closingPause;
    };

    /// Set when the next pulse may start; the next update starts it.
    bool animationFlag = false;
    /// Rest size (local x, y) and swollen size, recorded when the scene starts.
    float startScaleX = 0.0f, startScaleY = 0.0f;
    float endScaleX = 0.0f, endScaleY = 0.0f;

    float getIntensity() const { return intensity; }
    float getAnimSpeed() const { return animSpeed; }
    const Tuning& tuning() const { return tuning_; }

    /// One pulse on `target`: pause, swell, shrink back, pause, then set animationFlag.
    Sequence animatePulse(ObjectRef target);

protected:
    explicit Pulse(Tuning tuning) : tuning_(tuning) {}

    /// Swollen size over rest size. Usually 1.05 to 1.2.
    float intensity = 1.2f;
    /// Multiplies both phase rates. Usually 1.
    float animSpeed = 1.0f;

    void start() override;
    void update() override;

private:
    Tuning tuning_;
};

}  // namespace fb
