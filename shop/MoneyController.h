#pragma once
// "BuyCoinPack-c#": three coin packs taken at a tap, and the way back to the menu. The packs and
// the back plate are scene objects with colliders, tapped through the camera ray.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class MoneyController : public Component {
public:
    FB_CLONEABLE(MoneyController)

    /// Working copy of "PlayerMoney", read at setup (a bad stored balance reads as 0).
    int availableMoney = 0;
    /// Object whose text (a 3D text or a label, on it or a child) shows the balance; set at setup only.
    ObjectRef playerMoney;
    /// Played when a pack is taken.
    std::shared_ptr<AudioClip> coinsCheckout;
    /// False while a press pulse runs: no tap is taken then.
    bool canTap = true;
    float buttonAnimationSpeed = 9.0f;
    std::shared_ptr<AudioClip> tapSfx;  // kept for the scene; the screen does not use it

    /// Coins in each pack, by object name "coinPack_1".."coinPack_3".
    static int packCoins(int pack);

    /// Plays `clip` on the screen's own audio source unless it is already playing.
    void playSfx(const std::shared_ptr<AudioClip>& clip);
    /// The press pulse on a tapped object (speed `buttonAnimationSpeed`, gates `canTap`).
    Sequence animateButton(ObjectRef target);

protected:
    void awake() override;
    void update() override;

private:
    Sequence reloadAfter(double seconds);
    Sequence menuAfter(double seconds);
};

}  // namespace fb
