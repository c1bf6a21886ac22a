/*
 * Declares the store name and link settings with their built-in defaults, and converts between
 * store names and StoreToAppPub values. The name table serves both directions of the conversion
 * and also the check on store.name, so a configured name is accepted exactly when storeFromName()
 * can convert it.
 */
#include "services/StoreLinks.h"

#include <array>

#include "platform/services/BuildConfig.h"

namespace fb {
namespace {

using Value = BuildConfig::Value;

// The order must match StoreToAppPub, since an index is cast straight to the enum and back:
// "Huawei" at index 3 is StoreToAppPub::Huawei. A new store needs an entry here, an enum value and
// a place in the message below.
constexpr std::array<std::string_view, 7> kStoreNames = {"GooglePlay", "Amazon", "Samsung", "Huawei",
                                                          "Xiaomi",     "Oppo",   "Uptodown"};

// Returns nothing when the name is accepted and the error text when it is not. The value must hold
// a string, or std::get throws.
std::optional<std::string> knownStore(const Value& v) {
    if (storeFromName(std::get<std::string>(v))) return std::nullopt;
    return std::string("'store.name' must be one of GooglePlay, Amazon, Samsung, Huawei, Xiaomi, Oppo, Uptodown");
}

// This game's pages on each store.
const BuildConfig::Declare kStoreKeys({
    {storelink::StoreName, std::string("GooglePlay"),
     "store this build is published to: GooglePlay, Amazon, Samsung, Huawei, Xiaomi, Oppo or Uptodown", false,
     knownStore},
    {storelink::GooglePlay, std::string("https://play.google.com/store/apps/details?id=com.flickball.game"),
     "the game's details page on Google Play"},
    {storelink::AmazonPrefix, std::string("https://www.amazon.com/gp/mas/dl/android?p="),
     "Amazon Appstore link prefix (the identifier follows)"},
    {storelink::SamsungDetailPrefix, std::string("https://galaxystore.samsung.com/detail/?appId="),
     "Samsung store app page prefix (the identifier follows)"},
    {storelink::SamsungRatingPrefix, std::string("https://galaxystore.samsung.com/rating/?appId="),
     "Samsung store rating page prefix (the identifier follows)"},
    {storelink::Huawei, std::string("https://appgallery.huawei.com/app/C104817263"), "the game's AppGallery page"},
    {storelink::XiaomiUptodown, std::string("https://flickball.en.uptodown.com/android"),
     "store page used to rate on Xiaomi and Uptodown"},
    {storelink::MoreGamesAmazon, std::string("https://www.amazon.com/s?i=mobile-apps&rh=p_4%3AFlickball+Team"),
     "other games page, Amazon"},
    {storelink::MoreGamesSamsung, std::string("https://galaxystore.samsung.com/sellerApps/flickballteam"),
     "other games page, Samsung"},
    {storelink::MoreGamesHuawei, std::string("https://appgallery.huawei.com/developer/flickballteam"),
     "other games page, Huawei"},
    {storelink::MoreGamesXiaomi, std::string("https://global.app.mi.com/developer?id=flickballteam"),
     "other games page, Xiaomi"},
    {storelink::MoreGamesOppo, std::string("https://store.oppomobile.com/developer/flickballteam"),
     "other games page, Oppo"},
    {storelink::MoreGamesUptodown, std::string("https://flickball-team.en.uptodown.com/developer"),
     "other games page, Uptodown"},
    {storelink::MoreGamesDefault, std::string("https://play.google.com/store/apps/dev?id=flickballteam"),
     "other games page for every other store"},
});

}  // namespace

// The match is exact and case-sensitive: "Samsung" gives the value 2, "samsung" gives nothing.
std::optional<StoreToAppPub> storeFromName(std::string_view name) {
    for (size_t i = 0; i < kStoreNames.size(); ++i)
        if (kStoreNames[i] == name) return static_cast<StoreToAppPub>(i);
    return std::nullopt;
}

std::string storeName(StoreToAppPub store) {
    const auto i = static_cast<size_t>(store);
    // A value outside the table comes back as its number in text, so 9 gives "9" instead of
    // reading past the end.
    return i < kStoreNames.size() ? std::string(kStoreNames[i]) : std::to_string(i);
}

std::string storeSetting(const char* key) { return BuildConfig::current().getString(key); }

}  // namespace fb
