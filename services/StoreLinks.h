#pragma once
// The stores a build may be published to and this game's pages on them: the build
// configuration's store.name and links.* settings, with this game's own values built in.
#include <optional>
#include <string>
#include <string_view>

namespace fb {

enum class StoreToAppPub { GooglePlay = 0, Amazon = 1, Samsung = 2, Huawei = 3, Xiaomi = 4, Oppo = 5, Uptodown = 6 };

/// "GooglePlay", "Amazon", ... as written in the build configuration's store.name.
std::optional<StoreToAppPub> storeFromName(std::string_view name);
std::string storeName(StoreToAppPub store);

/// The build configuration's keys of the store and its links.
namespace storelink {
inline constexpr const char* StoreName = "store.name";
inline constexpr const char* GooglePlay = "links.google_play";
inline constexpr const char* AmazonPrefix = "links.amazon_prefix";
inline constexpr const char* SamsungDetailPrefix = "links.samsung_detail_prefix";
inline constexpr const char* SamsungRatingPrefix = "links.samsung_rating_prefix";
inline constexpr const char* Huawei = "links.huawei";
inline constexpr const char* XiaomiUptodown = "links.xiaomi_uptodown";
inline constexpr const char* MoreGamesAmazon = "links.more_games_amazon";
inline constexpr const char* MoreGamesSamsung = "links.more_games_samsung";
inline constexpr const char* MoreGamesHuawei = "links.more_games_huawei";
inline constexpr const char* MoreGamesXiaomi = "links.more_games_xiaomi";
inline constexpr const char* MoreGamesOppo = "links.more_games_oppo";
inline constexpr const char* MoreGamesUptodown = "links.more_games_uptodown";
inline constexpr const char* MoreGamesDefault = "links.more_games_default";
}  // namespace storelink

/// One of the settings above in the running build.
std::string storeSetting(const char* key);

}  // namespace fb
