#pragma once
// The single advert manager. It owns the banner; screens show and hide it through the
// single instance. Until the advert networks are started there is no banner, and the
// banner calls do nothing.
#include <memory>

#include "platform/core/Component.h"

namespace fb {

/// A banner advert as the advert network offers it.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
};

class AdsManager : public Component {
public:
    static inline AdsManager* instance = nullptr;
    std::shared_ptr<BannerView> bannerView;

    void ShowBanner();
    void HideBanner();
    void DestroyBanner();

    /// The banner calls other screens make: nothing happens without a manager or a banner.
    static void showBannerIfAny();
    static void hideBannerIfAny();

protected:
    void awake() override;
    void onDestroy() override;
};

}  // namespace fb
