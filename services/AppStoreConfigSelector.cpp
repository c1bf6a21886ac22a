/*
 * Turns a store value into the link that suits it. The getters on the selector pass its
 * storeToAppPub to static functions that need no selector, and those assemble the link from
 * storeSetting entries, adding the application identifier where a store's link takes one. The
 * first selector to wake registers itself in `instance` and survives scene loads; later ones
 * destroy themselves, and only the registered one runs the delayed clean-up.
 */
#include "services/AppStoreConfigSelector.h"

#include "names/SettingsKeys.h"
#include "services/WaitFunction.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/AppInfo.h"
#include "platform/services/Log.h"
#include "platform/services/Outside.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Toast.h"
#include "services/Adverts.h"

namespace fb {
namespace {

const std::string& appId() { return appInfo().identifier; }

}  // namespace

StoreToAppPub AppStoreConfigSelector::configuredStore() {
    return storeFromName(storeSetting(storelink::StoreName)).value_or(StoreToAppPub::GooglePlay);
}

// The selector's own field wins over the build configuration, since it is public and may have been
// changed after construction.
StoreToAppPub AppStoreConfigSelector::currentStore() { return instance ? instance->storeToAppPub : configuredStore(); }

void AppStoreConfigSelector::awake() {
    if (!instance) {
        instance = this;
        GameObject::dontDestroyOnLoad(gameObject());
    } else if (instance != this) {
        GameObject::destroy(&gameObject());
    }
}

void AppStoreConfigSelector::start() {
    // A duplicate marked for destruction in awake() must not schedule a second clean-up.
    if (instance != this) return;
    WaitFunction::WaitSecs(*this, 0.2f, [this] { ClearOldCrap(); });
}

void AppStoreConfigSelector::onDestroy() {
    // A duplicate being destroyed leaves the pointer alone; clearing it would cut off the selector
    // still in use.
    if (instance == this) instance = nullptr;
}

void AppStoreConfigSelector::ClearOldCrap() {
    SettingsStore& s = Engine::current().settings();
    const char* markers[] = {key::DataWasCleaned, key::DataWasCleaned1, key::DataWasCleaned2};
    for (int i = 0; i < 3; ++i) {
        // Each marker is settled separately. With none set, one pass deletes the key three times
        // and sets all three; with only the first set, the other two still trigger a deletion.
        // Later runs skip them all, so a newer advert time is kept. The loop bound must grow with
        // the array.
        if (s.hasKey(markers[i])) continue;
        s.deleteKey(key::LastAdViewedDateTime);
        s.setInt(markers[i], 1);
        if (i == 0) Log::info("**************** DataWasCleaned ****************");
        if (i == 1) Log::info("**************** DataWasCleaned 1 ****************");
    }
}

std::string AppStoreConfigSelector::GetRateAppUrl() {
    Adverts::hideBannerIfAny();
    return rateUrlFor(storeToAppPub);
}

bool AppStoreConfigSelector::openStorePage(const std::string& url) {
    if (Links::openURL(url)) return true;
    Toast::show("Could not open the store page");
    return false;
}

std::string AppStoreConfigSelector::GetShareAppUrl() { return shareUrlFor(storeToAppPub); }
std::string AppStoreConfigSelector::GetMoreGamesUrl() { return moreGamesUrlFor(storeToAppPub); }

std::string AppStoreConfigSelector::rateUrlFor(StoreToAppPub store) {
    switch (store) {
        case StoreToAppPub::Amazon: return storeSetting(storelink::AmazonPrefix) + appId();
        case StoreToAppPub::Samsung: return storeSetting(storelink::SamsungRatingPrefix) + appId();
        case StoreToAppPub::Huawei: return storeSetting(storelink::Huawei);
        case StoreToAppPub::Xiaomi:
        case StoreToAppPub::Uptodown: return storeSetting(storelink::XiaomiUptodown);
        // Google Play and Oppo both end here.
        default: return storeSetting(storelink::GooglePlay);
    }
}

std::string AppStoreConfigSelector::shareUrlFor(StoreToAppPub store) {
    switch (store) {
        case StoreToAppPub::GooglePlay: return storeSetting(storelink::GooglePlay);
        case StoreToAppPub::Amazon: return storeSetting(storelink::AmazonPrefix) + appId();
        case StoreToAppPub::Samsung: return storeSetting(storelink::SamsungDetailPrefix) + appId();
        case StoreToAppPub::Huawei: return storeSetting(storelink::Huawei);
        case StoreToAppPub::Xiaomi: {
            std::string url = "mimarket://details?id=" + appId() + "&back=true|false&ref=refstr&startDownload=true";
            Log::info(url);
            return url;
        }
        case StoreToAppPub::Uptodown: return storeSetting(storelink::XiaomiUptodown);
        // Oppo, which has no case above, gets a market: address built from the identifier, unlike
        // rateUrlFor(), which gives it the Google Play link.
        default: return "market://details?id=" + appId();
    }
}

std::string AppStoreConfigSelector::moreGamesUrlFor(StoreToAppPub store) {
    switch (store) {
        case StoreToAppPub::Amazon: return storeSetting(storelink::MoreGamesAmazon);
        case StoreToAppPub::Samsung: return storeSetting(storelink::MoreGamesSamsung);
        case StoreToAppPub::Huawei: return storeSetting(storelink::MoreGamesHuawei);
        case StoreToAppPub::Xiaomi: return storeSetting(storelink::MoreGamesXiaomi);
        case StoreToAppPub::Oppo: return storeSetting(storelink::MoreGamesOppo);
        case StoreToAppPub::Uptodown: return storeSetting(storelink::MoreGamesUptodown);
        default: return storeSetting(storelink::MoreGamesDefault);
    }
}

}  // namespace fb
