#pragma once
// Pictures of the game's own adverts: the house advert's match scene, the banner's ball, the
// card behind the advert and the consent form, and the two button plates. Painted when first drawn.
#include "platform/render/Texture.h"

namespace fb {

/// 720x300: a floodlit pitch with two sides' discs, the ball on its way into the goal, a trophy.
TexturePtr houseAdPicture();
/// 70x70: a ball on a gold disc.
TexturePtr bannerPicture();
/// 960x600 rounded dark card with a light rim.
TexturePtr adCardPlate();
/// 300x70 rounded button plates.
TexturePtr adGreenPlate();
TexturePtr adGreyPlate();

}  // namespace fb
