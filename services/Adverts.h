#pragma once
// The advert manager as the services see it. It stands above them (it asks them for the store),
// so while it is the one manager it hands itself to them here.
namespace fb {

class Adverts {
public:
    /// The running advert manager, or null.
    static inline Adverts* current = nullptr;
    /// Hides the banner; nothing happens without a manager or a banner.
    static void hideBannerIfAny() {
        if (current) current->HideBanner();
    }

    virtual void HideBanner() = 0;
    /// The Samsung store's rating page was opened in this run.
    bool isRateShownThisTime = false;

protected:
    ~Adverts() = default;
};

}  // namespace fb
