#pragma once
// "Shop-c#", the shop hub: the balance, the way to the team and formation shops, and back.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class Label;

class ShopManager : public Component {
public:
    FB_CLONEABLE(ShopManager)

    /// "PlayerMoney" at setup (a bad stored balance reads as 0).
    int availableMoney = 0;
    Ref<Label> playerMoney;
    // Kept for the scene; the hub's operations do not use them.
    float buttonAnimationSpeed = 9.0f;
    bool canTap = true;
    std::shared_ptr<AudioClip> tapSfx;

    /// The team shop (sends "KORVEL_OpenShop_TEAM").
    void BuyTeams();
    /// The formation shop (sends "KORVEL_OpenShop_FORMATION").
    void BuyFormations();
    /// Back to the main menu.
    void BtnBack();
    void playSfx(const std::shared_ptr<AudioClip>& clip);

protected:
    void awake() override;
    void update() override;
};

}  // namespace fb
