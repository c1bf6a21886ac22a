#include "services/AppStoreConfigSelector.h"

#include <array>

#include "names/SettingsKeys.h"
#include "services/WaitFunction.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/AppInfo.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Log.h"
#include "platform/services/Outside.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Toast.h"
#include "services/Adverts.h"

namespace fb {
namespace {

constexpr std::array<std::string_view, 7> kStoreNames = {"GooglePlay", "Amazon", "Samsung", "Huawei",
                                                          "Xiaomi",     "Oppo",   "Uptodown"};

std::string link(const char* key) { return BuildConfig::current().getString(key); }
const std::string& appId() { return appInfo().identifier; }

}  // namespace

std::optional<StoreToAppPub> storeFromName(std::string_view name) {
    for (size_t i = 0; i < kStoreNames.size(); ++i)
        if (kStoreNames[i] == name) return static_cast<StoreToAppPub>(i);
    return std::nullopt;
}

std::string storeName(StoreToAppPub store) {
    const auto i = static_cast<size_t>(store);
    return i < kStoreNames.size() ? std::string(kStoreNames[i]) : std::to_string(i);
}

StoreToAppPub AppStoreConfigSelector::configuredStore() {
    return storeFromName(BuildConfig::current().getString("store.name")).value_or(StoreToAppPub::GooglePlay);
}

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
    if (instance != this) return;
    WaitFunction::WaitSecs(*this, 0.2f, [this] { ClearOldCrap(); });
}

void AppStoreConfigSelector::onDestroy() {
    if (instance == this) instance = nullptr;
}

void AppStoreConfigSelector::ClearOldCrap() {
    SettingsStore& s = Engine::current().settings();
    const char* markers[] = {key::DataWasCleaned, key::DataWasCleaned1, key::DataWasCleaned2};
    for (int i = 0; i < 3; ++i) {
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
        case StoreToAppPub::Amazon: return link("links.amazon_prefix") + appId();
        case StoreToAppPub::Samsung: return link("links.samsung_rating_prefix") + appId();
        case StoreToAppPub::Huawei: return link("links.huawei");
        case StoreToAppPub::Xiaomi:
        case StoreToAppPub::Uptodown: return link("links.xiaomi_uptodown");
        default: return link("links.google_play");
    }
}

std::string AppStoreConfigSelector::shareUrlFor(StoreToAppPub store) {
    switch (store) {
        case StoreToAppPub::GooglePlay: return link("links.google_play");
        case StoreToAppPub::Amazon: return link("links.amazon_prefix") + appId();
        case StoreToAppPub::Samsung: return link("links.samsung_detail_prefix") + appId();
        case StoreToAppPub::Huawei: return link("links.huawei");
        case StoreToAppPub::Xiaomi: {
            std::string url = "mimarket://details?id=" + appId() + "&back=true|false&ref=refstr&startDownload=true";
            Log::info(url);
            return url;
        }
        case StoreToAppPub::Uptodown: return link("links.xiaomi_uptodown");
        default: return "market://details?id=" + appId();
    }
}

std::string AppStoreConfigSelector::moreGamesUrlFor(StoreToAppPub store) {
    switch (store) {
        case StoreToAppPub::Amazon: return link("links.more_games_amazon");
        case StoreToAppPub::Samsung: return link("links.more_games_samsung");
        case StoreToAppPub::Huawei: return link("links.more_games_huawei");
        case StoreToAppPub::Xiaomi: return link("links.more_games_xiaomi");
        case StoreToAppPub::Oppo: return link("links.more_games_oppo");
        case StoreToAppPub::Uptodown: return link("links.more_games_uptodown");
        default: return link("links.more_games_default");
    }
}

}  // namespace fb
