#pragma once
// One item for sale in the team or formation shop. Its scene object is named after the key it
// sets when bought ("shopTeam-" or "shopFormation-" followed by `itemIndex`) and carries a box
// collider: the item's button, tapped through the camera ray. A bought item's collider is off.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class Collider;
class Label;

class ShopItemProperties : public Component {
public:
    FB_CLONEABLE(ShopItemProperties)

    /// Team or formation number whose lock the item opens.
    int itemIndex = 0;
    /// Price in coins.
    int itemPrice = 0;
    /// The item's button: its own collider, found at setup.
    Ref<Collider> thisButton;
    Ref<Label> thisTextPrice;  // kept for the scene; the price is written into the first label instead
    /// Shown while the item cannot be tapped (bought); optional.
    ObjectRef ownedMark;

    /// Makes this item the one being bought and asks the scene's ShopController to buy it.
    void ItemSelected();

    bool clickable() const;
    void setClickable(bool on);

protected:
    void awake() override;
    void start() override;
};

}  // namespace fb
