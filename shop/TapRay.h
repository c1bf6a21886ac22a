#pragma once
// The tap of the coin-pack screen, the item shops and the free gift: a touch that ended this
// frame (or, failing that, the left mouse button released), cast from the main camera. Input
// reports no tap that lands on a screen widget (an advert over the screen takes it).
namespace fb {

class GameObject;

/// The object whose enabled collider the ray through this frame's tap hits first, or null when
/// there was no tap, no main camera or nothing was hit.
GameObject* tappedObject();

}  // namespace fb
