#pragma once
// The team shop "ShopTeam-c#" and the formation shop "ShopFormation-c#": the balance, the items
// for sale (bought ones cannot be tapped) and the way back to the hub.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class Label;

class ShopController : public Component {
public:
    FB_CLONEABLE(ShopController)

    /// Working copy of "PlayerMoney", read at setup (a bad stored balance reads as 0).
    int availableMoney = 0;
    Ref<Label> playerMoney;
    /// The items of the screen (objects with ShopItemProperties).
    std::vector<ObjectRef> totalItemsForSale;
    std::shared_ptr<AudioClip> coinsCheckout;
    /// False while a press pulse runs: no tap is taken then.
    bool canTap = true;
    float buttonAnimationSpeed = 9.0f;
    /// Key of the last item bought.
    std::string saveName;
    std::shared_ptr<AudioClip> tapSfx;  // kept for the scene; the screen does not use it

    /// The item being bought, set by ShopItemProperties::ItemSelected.
    static inline int currentItemIndex = 0;
    static inline int currentItemPrice = 0;
    static inline std::string currentItemName;

    /// Buys the current item if the balance covers its price: the new balance and the item's key
    /// are stored together, the checkout plays, the balance shows, and the item stops taking taps.
    void BuyItem();
    /// Back to the hub.
    void BackBtn();

    void playSfx(const std::shared_ptr<AudioClip>& clip);
    /// The press pulse on a tapped object (speed `buttonAnimationSpeed`, gates `canTap`).
    Sequence animateButton(ObjectRef target);

protected:
    void awake() override;
    void update() override;

private:
    Sequence after(double seconds, std::string scene);

    int purchases_ = 0;  // purchases stored by this screen
};

}  // namespace fb
