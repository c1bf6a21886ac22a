#pragma once
// The coin balance "PlayerMoney", as every screen of the shop reads and pays it.
#include <string>

namespace fb {

class SettingsStore;

namespace Wallet {

/// The stored balance as it may be spent: a negative value, or one that is not a number, counts
/// as 0, so nothing is ever bought on credit.
int spendable(const SettingsStore& store);
/// Adds `coins` to the stored balance (counting a bad balance as 0), stopping at the largest int
/// instead of wrapping; returns the new balance. Committed before it returns.
int pay(SettingsStore& store, int coins);
/// Takes `price` from the working copy `balance` and marks `itemKey` bought, both in one store
/// transaction, so a crash keeps both writes or neither. False (nothing written) when the
/// balance is short. On success `balance` holds the new balance.
bool buy(SettingsStore& store, int& balance, int price, const std::string& itemKey);

}  // namespace Wallet
}  // namespace fb
