#include "services/Wallet.h"

#include <algorithm>
#include <cstdint>

#include "names/SettingsKeys.h"
#include "platform/store/SettingsStore.h"

namespace fb::Wallet {

int spendable(const SettingsStore& store) { return std::max(store.getInt(key::PlayerMoney, 0), 0); }

int pay(SettingsStore& store, int coins) {
    // A debt is not carried over: the payment starts from 0, still in one write.
    if (store.getInt(key::PlayerMoney, 0) < 0) {
        const int balance = std::max(coins, 0);
        store.setInt(key::PlayerMoney, balance);
        return balance;
    }
    return store.addInt(key::PlayerMoney, coins, 0);
}

bool buy(SettingsStore& store, int& balance, int price, const std::string& itemKey) {
    // An exact balance is enough; a negative price would be a gift, so it buys nothing.
    if (price < 0 || static_cast<int64_t>(balance) - price < 0) return false;
    const int left = balance - price;
    store.transaction([&] {
        store.setInt(key::PlayerMoney, left);
        store.setInt(itemKey, 1);
    });
    balance = left;
    return true;
}

}  // namespace fb::Wallet
