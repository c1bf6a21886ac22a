#pragma once
// The one store this build is published to, and the three links that follow from it: where the
// user rates the game, the link put in the share text, and the maker's other games. It also
// clears old advert state once per installation, shortly after the game starts.
#include <string>

#include "platform/core/Component.h"
#include "services/StoreLinks.h"

namespace fb {

class AppStoreConfigSelector : public Component {
public:
    FB_CLONEABLE(AppStoreConfigSelector)

    static inline AppStoreConfigSelector* instance = nullptr;

    /// The build configuration's store.name (GooglePlay when it names no store).
    static StoreToAppPub configuredStore();
    /// The store of the running selector, or the build configuration's when none exists yet.
    static StoreToAppPub currentStore();

    /// This build's store; a new selector takes it from the build configuration.
    StoreToAppPub storeToAppPub = configuredStore();

    /// Rating page; hides the advert banner first.
    std::string GetRateAppUrl();
    /// Link for the share text (may be a store app's own scheme, which is never opened).
    std::string GetShareAppUrl();
    std::string GetMoreGamesUrl();
    /// The same links for any store, without a selector (GetRateAppUrl also hides the banner).
    static std::string rateUrlFor(StoreToAppPub store);
    static std::string shareUrlFor(StoreToAppPub store);
    static std::string moreGamesUrlFor(StoreToAppPub store);
    /// Opens a store page the player asked for in the browser; when none opens (no browser, or a
    /// link that is not a web address) a toast says so. Returns whether it opened.
    static bool openStorePage(const std::string& url);
    /// Deletes "LastAdViewedDateTime" once for each clean-up marker not yet set.
    void ClearOldCrap();

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;
};

}  // namespace fb
