#pragma once
// Coins for adverts: which network shows the next rewarded video (the mediation and vendor
// networks take turns), the payment for a watched video, once per video, and the payment itself
// through the wallet, which the win reward uses too. The payment is a sequence of the advert
// manager, which survives scene loads, so it completes though it reloads the scene it began in.
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Sequence.h"

namespace fb {

class AdNetworks;
class Component;

class AdRewards {
public:
    /// Coins a watched video pays, as the networks are told to report it.
    static constexpr int kPrizeAmount = 20;

    /// `host` runs the payment and plays its sound (an AudioSource on its object); `networks` show the videos.
    AdRewards(Component& host, AdNetworks& networks);

    /// Coins paid per reward. Usually kPrizeAmount.
    int prizeAmount = kPrizeAmount;
    /// Played when coins are paid (set where the manager object is built).
    std::shared_ptr<AudioClip> coinsCheckout;
    /// 1: the next rewarded video tries the vendor network first; 0: the mediation network.
    int vendorRewardedFirst = 0;

    /// Shows a rewarded video on the first network that has one ready; networks take turns.
    void ShowRewardAd();
    /// Whether a vendor or banner-network rewarded video is ready (the menu's video button; the
    /// mediation network is not asked).
    bool readyForButton() const;
    /// A network says the video on screen was watched: pays it, once per video shown, with
    /// "PlayerMoney" and "TimesRewarded" written together. `how` names the network in the log.
    void payWatchedVideo(const std::string& how);
    /// The video on screen is over: a late report of it pays nothing.
    void videoOver() { rewardDue_ = false; }
    /// Pays the win reward (see RewardWithCoins).
    void RewardPlayer();
    /// Pays prizeAmount into "PlayerMoney" as the shop does (a debt counts as 0), waits 1 s of game
    /// time, reloads the scene then active.
    Sequence RewardWithCoins();
    /// Sends the analytics milestone for the count in "TimesRewarded".
    void VerifyTimesRewarded();
    void playSfx(const std::shared_ptr<AudioClip>& clip);

private:
    /// Asks one network to show its video; a video going up is due its reward.
    bool showVideo(bool (AdNetworks::*show)());

    Component& host_;
    AdNetworks& networks_;
    /// A rewarded video is on screen and has not paid yet.
    bool rewardDue_ = false;
};

}  // namespace fb
