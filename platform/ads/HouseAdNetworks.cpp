/*
 * Plays the three advert networks inside the game itself: fills, failures and delays are simulated
 * from the build configuration, and the AdPresenter draws the adverts. A load waits in the
 * AdDispatcher's queue and settles on a later frame as ready or failed; a ready full-screen advert
 * can be shown once, then another has to be loaded. Answers to a request travel through the
 * dispatcher, while the end of a full-screen advert is told straight from the presenter's
 * callback. Every network has its own failure counters, but they share the dispatcher and
 * presenter by reference, so both must stay alive while the networks are in use.
 */
#include "platform/ads/HouseAdNetworks.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/store/SettingsStore.h"

namespace fb {

// All four conversions end in a default branch, so even a value outside the enum yields a text and
// never null. A newly added enumerator needs its own case, or here it would be reported as an
// internal error.
const char* toString(VendorInitError e) {
    switch (e) {
        case VendorInitError::InvalidArgument: return "INVALID_ARGUMENT";
        default: return "INTERNAL_ERROR";
    }
}
const char* toString(VendorLoadError e) {
    switch (e) {
        case VendorLoadError::Initialize: return "INITIALIZE_FAILED";
        case VendorLoadError::NoFill: return "NO_FILL";
        case VendorLoadError::Internal: return "INTERNAL_ERROR";
        case VendorLoadError::InvalidArgument: return "INVALID_ARGUMENT";
        case VendorLoadError::Timeout: return "TIMEOUT";
        default: return "UNKNOWN";
    }
}
const char* toString(VendorShowError e) {
    switch (e) {
        case VendorShowError::NotInitialized: return "NOT_INITIALIZED";
        case VendorShowError::NotReady: return "NOT_READY";
        case VendorShowError::VideoPlayerError: return "VIDEO_PLAYER_ERROR";
        case VendorShowError::AlreadyShowing: return "ALREADY_SHOWING";
        default: return "INTERNAL_ERROR";
    }
}
const char* toString(VendorShowState s) {
    switch (s) {
        case VendorShowState::Completed: return "COMPLETED";
        case VendorShowState::Skipped: return "SKIPPED";
        default: return "UNKNOWN";
    }
}

// ---- dispatcher ----------------------------------------------------------------------

void AdDispatcher::after(double seconds, std::function<void()> action) {
    // A negative delay counts as zero. The item is stamped with the current frame, which holds it
    // back until a later one: at time 10.0 in frame 5, after(0.3) is due at 10.3 and after(0) at
    // 10.0, but neither runs while the frame is still 5.
    queue_.push_back({now_ + std::max(0.0, seconds), frame_, order_++, std::move(action)});
}

// An action runs once its time has come and it was queued in an earlier frame. The frame number
// therefore has to grow between calls; repeating the same one leaves everything queued in that
// frame waiting, whatever the time.
void AdDispatcher::advanceTo(double now, uint64_t frame) {
    // The clock moves before any action runs, so what an action schedules counts its delay from
    // this moment and carries this frame's number.
    now_ = now;
    frame_ = frame;
    // Take out what is due first: actions may schedule more, which waits for a later frame.
    auto waiting = std::stable_partition(queue_.begin(), queue_.end(),
                                         [&](const Item& i) { return !(i.due <= now && i.frame < frame); });
    if (waiting == queue_.end()) return;
    std::vector<Item> due(std::make_move_iterator(waiting), std::make_move_iterator(queue_.end()));
    // Due items leave the queue before the first of them runs, because an action may call after()
    // and append to queue_ while the loop below is still going.
    queue_.erase(waiting, queue_.end());
    // Earliest due time first. std::sort does not keep equal elements in place, so ties are
    // settled by the order number: two after(0) calls at the same moment run in the order they
    // were made.
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& i : due) i.action();
}

// ---- behaviour -----------------------------------------------------------------------

HouseNetworkBehaviour HouseNetworkBehaviour::fromConfig(const BuildConfig& c, const std::string& n) {
    HouseNetworkBehaviour b;
    const std::string fill = c.getString("ads." + n + ".fill");
    // Any text other than "never" and "rate" means that loads fill, a misspelt one included. The
    // fill rate is read regardless but matters only for "rate".
    b.fill = fill == "never" ? Fill::Never : fill == "rate" ? Fill::Rate : Fill::Always;
    b.fillRate = c.getDouble("ads." + n + ".fill_rate");
    b.loadDelaySeconds = c.getDouble("ads." + n + ".load_delay_seconds");
    b.loadFailures = c.getInt("ads." + n + ".load_failures");
    b.showFailures = c.getInt("ads." + n + ".show_failures");
    return b;
}

namespace {

bool digits(const std::string& s, size_t from, size_t count) {
    // The length test has to come first, since the iterators below would otherwise run past the
    // end of a short string.
    if (s.size() < from + count) return false;
    // The character is taken as unsigned because std::isdigit is undefined for negative values,
    // which a plain char outside ASCII may have.
    return std::all_of(s.begin() + from, s.begin() + from + count, [](unsigned char ch) { return std::isdigit(ch); });
}

// "fb-app-pub-" + 16 digits + "/" + 10 digits.
bool bannerUnitValid(const std::string& u) {
    const std::string head = "fb-app-pub-";
    // The offsets follow from the parts: 11 characters of head, digits at 11 to 26, the slash at
    // 27 and digits at 28 to 37, 38 in all. The size is tested first so that u[27] exists.
    return u.size() == 38 && u.compare(0, head.size(), head) == 0 && digits(u, 11, 16) && u[27] == '/' && digits(u, 28, 10);
}
// The network's published sample units belong to the all-zero publisher.
bool bannerUnitIsSample(const std::string& u) { return u.compare(0, 27, "fb-app-pub-0000000000000000") == 0; }

// Exactly 16 characters, each a digit or a lower-case a to f; capital letters are refused.
bool mediationUnitValid(const std::string& u) {
    return u.size() == 16 && std::all_of(u.begin(), u.end(), [](unsigned char ch) {
               return std::isdigit(ch) || (ch >= 'a' && ch <= 'f');
           });
}

// Shared by the three networks: the configured fill and the counted failures.
class HouseNetwork {
public:
    // The reference members make this class copyable but not assignable. Adverts keep a reference
    // to the HouseNetwork stored in their network, so that network must outlive them.
    HouseNetwork(AdDispatcher& d, AdPresenter& p, HouseNetworkBehaviour b, std::string name, double adSeconds,
                 double videoSeconds, AdReward reward)
        : dispatcher(d), presenter(p), behaviour(b), name(std::move(name)), adSeconds(adSeconds), videoSeconds(videoSeconds),
          reward(std::move(reward)) {}

    /// Why the next load fails, or nothing when it fills.
    std::optional<std::string> nextLoadFailure() {
        // Counted failures come before the fill rule. With loadFailures at 2, successive calls
        // compare 0, 1 and 2: the first two return "network error" and the third goes on to the
        // switch. Each call uses up a count, so ask just once per load.
        if (loads_++ < behaviour.loadFailures) return "network error";
        switch (behaviour.fill) {
            case HouseNetworkBehaviour::Fill::Never: return "no fill";
            case HouseNetworkBehaviour::Fill::Rate:
                // A rate of 1 or more fills without drawing a random number. At 0.25, a draw of
                // 0.1 fills and a draw of 0.7 gives "no fill".
                if (behaviour.fillRate >= 1.0 || Random::current().value() < behaviour.fillRate) return std::nullopt;
                return "no fill";
            default: return std::nullopt;
        }
    }
    // Counts like the loads do: with showFailures at 1 the first attempt fails and the second
    // plays. Asking is what advances the counter, so call it once per attempt.
    bool nextShowFails() { return shows_++ < behaviour.showFailures; }

    FullScreenAd ad(FullScreenAd::Kind kind, bool test) const {
        FullScreenAd a;
        a.kind = kind;
        a.network = name;
        a.seconds = kind == FullScreenAd::Kind::Rewarded ? videoSeconds : adSeconds;
        a.test = test;
        return a;
    }

    /// A full-screen advert's failure is told on the next turn of the dispatcher, as a network would.
    template <class Ad>
    void failLater(std::shared_ptr<Ad> ad, std::string why) {
        // The captured pointer keeps the advert alive until the failure is told, even if the
        // caller has dropped it. The handler is read only then, so one set after show() is still
        // found, and it is copied first so that it may replace the field while it runs.
        dispatcher.after(0, [ad, why = std::move(why)] {
            if (auto failed = ad->onAdFullScreenContentFailed) failed(why);
        });
    }

    AdDispatcher& dispatcher;
    AdPresenter& presenter;
    HouseNetworkBehaviour behaviour;
    std::string name;
    double adSeconds, videoSeconds;
    /// Reported for a video watched to the end.
    AdReward reward;

private:
    int64_t loads_ = 0, shows_ = 0;
};

// ---- banner network ------------------------------------------------------------------

class HouseBannerView : public BannerView, public std::enable_shared_from_this<HouseBannerView> {
public:
    // Create it through a shared_ptr, as createBanner() does; load() depends on weak_from_this().
    HouseBannerView(HouseNetwork& net, std::string unit) : net_(net), unit_(std::move(unit)) {}

    void load() override {
        if (destroyed_) return;
        // Only a weak pointer waits in the queue, so a pending load does not keep a dropped banner
        // alive; the callback then finds nothing to lock and stops.
        std::weak_ptr<HouseBannerView> self = weak_from_this();
        net_.dispatcher.after(net_.behaviour.loadDelaySeconds, [self] {
            auto me = self.lock();
            if (!me || me->destroyed_) return;
            // The id is checked before nextLoadFailure() is asked, so a malformed id does not use
            // up one of the counted failures.
            std::optional<std::string> failure =
                bannerUnitValid(me->unit_) ? me->net_.nextLoadFailure() : std::optional<std::string>("invalid ad unit id");
            if (failure) {
                Log::error("Banner failed to load: " + *failure);
                return;
            }
            me->loaded_ = true;
            me->refresh();
        });
    }
    void show() override {
        visible_ = true;
        refresh();
    }
    void hide() override {
        visible_ = false;
        refresh();
    }
    void destroy() override {
        // The presenter has a single strip that does not know its banner. Without this return, a
        // second destroy() could switch off the strip while another banner is using it.
        if (destroyed_) return;
        destroyed_ = true;
        net_.presenter.setBannerVisible(false);
    }

private:
    void refresh() {
        // The strip shows only when the banner is both filled and wanted. A hide() during the load
        // delay is thus remembered: the fill sets loaded_, but nothing appears until show() is
        // called.
        if (!destroyed_) net_.presenter.setBannerVisible(loaded_ && visible_);
    }
    HouseNetwork& net_;
    std::string unit_;
    bool loaded_ = false, visible_ = true, destroyed_ = false;
};

class HouseInterstitial : public InterstitialAd, public std::enable_shared_from_this<HouseInterstitial> {
public:
    HouseInterstitial(HouseNetwork& net, bool sample) : net_(net), sample_(sample) {}
    bool canShowAd() const override { return !used_ && !destroyed_; }
    void show() override {
        if (!canShowAd()) return fail("the advert was already shown");
        // Set before anything can go wrong, so an attempt that fails to play, or finds another
        // advert on screen, also spends this advert.
        used_ = true;
        if (net_.nextShowFails()) return fail("the advert could not be played");
        // The presenter's callback holds this pointer, which keeps the advert and its handlers
        // alive until the player closes it.
        auto self = shared_from_this();
        const bool up = net_.presenter.showFullScreen(net_.ad(FullScreenAd::Kind::Interstitial, sample_), [self](FullScreenEnd) {
            if (auto closed = self->onAdFullScreenContentClosed) closed();
        });
        if (!up) fail("another advert is on screen");
    }
    void destroy() override { destroyed_ = true; }

private:
    void fail(std::string why) { net_.failLater(shared_from_this(), std::move(why)); }
    HouseNetwork& net_;
    bool sample_;
    bool used_ = false, destroyed_ = false;
};

class HouseRewarded : public RewardedAd, public std::enable_shared_from_this<HouseRewarded> {
public:
    HouseRewarded(HouseNetwork& net, std::string unit, bool sample) : net_(net), unit_(std::move(unit)), sample_(sample) {}
    bool canShowAd() const override { return !used_ && !destroyed_; }
    void show(std::function<void(const AdReward&)> rewarded) override {
        if (!canShowAd()) return fail("the advert was already shown");
        used_ = true;
        if (net_.nextShowFails()) return fail("the advert could not be played");
        auto self = shared_from_this();
        const bool up = net_.presenter.showFullScreen(
            net_.ad(FullScreenAd::Kind::Rewarded, sample_), [self, rewarded](FullScreenEnd end) {
                // A video watched to the end reports payment, then the reward, then the closing; a
                // skipped one reports only the closing. The reward therefore always arrives before
                // the closed handler runs.
                if (end == FullScreenEnd::Completed) {
                    // The value is in millionths of the currency unit: 12000 / 1,000,000 = 0.012
                    // USD, the same figure the mediation network reports as revenue.
                    if (auto paid = self->onAdPaid) paid(12000, "USD");
                    if (rewarded) rewarded(self->net_.reward);
                }
                if (auto closed = self->onAdFullScreenContentClosed) closed();
            });
        if (!up) return fail("another advert is on screen");
        // Opening and impression are told on a later frame, so the caller's show() has returned
        // before either handler runs.
        net_.dispatcher.after(0, [self] {
            if (auto opened = self->onAdFullScreenContentOpened) opened();
            if (auto seen = self->onAdImpressionRecorded) seen();
        });
    }
    void destroy() override { destroyed_ = true; }
    std::string responseInfo() const override { return net_.name + " house advert, unit " + unit_; }

private:
    void fail(std::string why) { net_.failLater(shared_from_this(), std::move(why)); }
    HouseNetwork& net_;
    std::string unit_;
    bool sample_;
    bool used_ = false, destroyed_ = false;
};

class HouseBannerNetwork : public BannerNetwork {
public:
    explicit HouseBannerNetwork(HouseNetwork net) : net_(std::move(net)) {}

    void initialize(std::function<void()> done) override { net_.dispatcher.after(0.3, std::move(done)); }

    std::shared_ptr<BannerView> createBanner(const std::string& unitId, BannerSize, BannerPosition) override {
        return std::make_shared<HouseBannerView>(net_, unitId);
    }

    void loadInterstitial(const std::string& unitId, const AdRequest&,
                          std::function<void(std::shared_ptr<InterstitialAd>, std::optional<std::string>)> done) override {
        // The queued action uses this network directly, without holding it alive, so the network
        // must still exist when the dispatcher runs it.
        net_.dispatcher.after(net_.behaviour.loadDelaySeconds, [this, unitId, done] {
            if (auto failure = check(unitId)) return done(nullptr, failure);
            done(std::make_shared<HouseInterstitial>(net_, bannerUnitIsSample(unitId)), std::nullopt);
        });
    }

    void loadRewarded(const std::string& unitId, const AdRequest&,
                      std::function<void(std::shared_ptr<RewardedAd>, std::optional<std::string>)> done) override {
        net_.dispatcher.after(net_.behaviour.loadDelaySeconds, [this, unitId, done] {
            if (auto failure = check(unitId)) return done(nullptr, failure);
            done(std::make_shared<HouseRewarded>(net_, unitId, bannerUnitIsSample(unitId)), std::nullopt);
        });
    }

private:
    std::optional<std::string> check(const std::string& unitId) {
        if (!bannerUnitValid(unitId)) return "invalid ad unit id";
        return net_.nextLoadFailure();
    }
    HouseNetwork net_;
};

// Keeps the player's answer in the settings under kAdsConsentKey, 1 for allowed and 0 for refused.
// Call update() first and wait for its success; until then asking for the form only returns an
// error text.
class HouseConsent : public ConsentService {
public:
    HouseConsent(AdDispatcher& d, AdPresenter& p, bool required, bool updateFails)
        : dispatcher_(d), presenter_(p), required_(required), updateFails_(updateFails) {}

    void update(const ConsentRequestParameters&, std::function<void(std::optional<std::string>)> done) override {
        dispatcher_.after(0.2, [this, done] {
            if (updateFails_) return done(std::optional<std::string>("consent information could not be updated"));
            updated_ = true;
            done(std::nullopt);
        });
    }

    void loadAndShowConsentFormIfRequired(std::function<void(std::optional<std::string>)> dismissed) override {
        if (!updated_) {
            dispatcher_.after(0, [dismissed] { dismissed(std::optional<std::string>("consent information not updated")); });
            return;
        }
        // The test is whether an answer exists, not what it was, so a player who refused is not
        // asked again.
        if (!required_ || Engine::current().settings().hasKey(kAdsConsentKey)) {
            dispatcher_.after(0, [dismissed] { dismissed(std::nullopt); });
            return;
        }
        presenter_.showConsentForm([this, dismissed](bool allowed) {
            // The answer is stored before `dismissed` is queued, so canRequestAds() already
            // reflects it when that callback runs.
            Engine::current().settings().setInt(kAdsConsentKey, allowed ? 1 : 0);
            dispatcher_.after(0, [dismissed] { dismissed(std::nullopt); });
        });
    }

    bool canRequestAds() const override {
        // A missing answer reads as 0 and counts as a refusal. The stored answer is used even
        // before update() has run.
        return !required_ || Engine::current().settings().getInt(kAdsConsentKey, 0) == 1;
    }

private:
    AdDispatcher& dispatcher_;
    AdPresenter& presenter_;
    bool required_, updateFails_;
    bool updated_ = false;
};

// ---- mediation network ---------------------------------------------------------------

class HouseMediation : public MediationNetwork {
public:
    explicit HouseMediation(HouseNetwork net) : net_(std::move(net)) {}

    void setSdkKey(const std::string& key) override { hasKey_ = !key.empty(); }
    void setUserId(const std::string& id) override { userId_ = id; }
    void initialize() override {
        // Without a key nothing is queued: onInitialized never runs, and later loads are answered
        // with "network not initialised".
        if (!hasKey_) {
            Log::error("Mediation network: no SDK key, not started");
            return;
        }
        net_.dispatcher.after(0.4, [this] {
            // Set before the handler runs, so the handler can start loading adverts at once.
            initialized_ = true;
            if (auto f = onInitialized) f();
        });
    }

    void loadInterstitial(const std::string& unit) override { load(inter_, interstitialEvents, unit); }
    bool isInterstitialReady(const std::string& unit) const override { return ready(inter_, unit); }
    void showInterstitial(const std::string& unit) override { show(inter_, interstitialEvents, unit, false); }
    void loadRewardedAd(const std::string& unit) override { load(rewarded_, rewardedEvents, unit); }
    bool isRewardedAdReady(const std::string& unit) const override { return ready(rewarded_, unit); }
    void showRewardedAd(const std::string& unit) override { show(rewarded_, rewardedEvents, unit, true); }

private:
    enum class State { Empty, Loading, Ready, Showing };
    using Units = std::map<std::string, State>;

    static bool ready(const Units& units, const std::string& unit) {
        auto it = units.find(unit);
        return it != units.end() && it->second == State::Ready;
    }

    // A load for a unit that is loading, ready or on screen is ignored, as the real service does:
    // repeated requests never pile up.
    void load(Units& units, MediationAdEvents& events, const std::string& unit) {
        // An unknown unit gets an Empty entry here. A refused load leaves it Empty, so the unit
        // can be requested again.
        State& s = units[unit];
        if (s != State::Empty) return;
        if (!initialized_ || !mediationUnitValid(unit)) {
            const std::string why = initialized_ ? "invalid ad unit id" : "network not initialised";
            net_.dispatcher.after(0, [&events, unit, why] {
                if (auto f = events.onLoadFailed) f(unit, why);
            });
            return;
        }
        s = State::Loading;
        net_.dispatcher.after(net_.behaviour.loadDelaySeconds, [this, &units, &events, unit] {
            if (auto failure = net_.nextLoadFailure()) {
                // The state goes back to Empty before the handler runs; otherwise a retry made
                // from onLoadFailed would be ignored as still loading. Likewise Ready is set
                // before onLoaded, so that handler may show the advert immediately.
                units[unit] = State::Empty;
                if (auto f = events.onLoadFailed) f(unit, *failure);
                return;
            }
            units[unit] = State::Ready;
            if (auto f = events.onLoaded) f(unit);
        });
    }

    void show(Units& units, MediationAdEvents& events, const std::string& unit, bool rewarded) {
        auto displayFailed = [this, &events, unit](std::string why) {
            net_.dispatcher.after(0, [&events, unit, why] {
                if (auto f = events.onDisplayFailed) f(unit, why);
            });
        };
        if (!ready(units, unit)) return displayFailed("no advert ready");
        // The loaded advert is spent from here on, even if playing it fails, and the unit needs a
        // new load before the next show.
        units[unit] = State::Empty;
        if (net_.nextShowFails()) return displayFailed("the advert could not be played");
        const auto kind = rewarded ? FullScreenAd::Kind::Rewarded : FullScreenAd::Kind::Interstitial;
        const bool up = net_.presenter.showFullScreen(net_.ad(kind, false), [this, &units, &events, unit, rewarded](FullScreenEnd end) {
            // Cleared first so that the handlers below, onHidden above all, can request the next
            // advert for this unit.
            units[unit] = State::Empty;
            if (rewarded && end == FullScreenEnd::Completed) {
                if (auto f = events.onRevenuePaid) f(unit, 0.012);
                if (auto f = events.onRewardReceived) f(unit, net_.reward);
            }
            if (auto f = events.onHidden) f(unit);
        });
        if (!up) return displayFailed("another advert is on screen");
        // Marked only once the presenter has accepted the advert; while it is on screen, loads for
        // this unit are ignored.
        units[unit] = State::Showing;
        net_.dispatcher.after(0, [&events, unit] {
            if (auto f = events.onDisplayed) f(unit);
        });
    }

    HouseNetwork net_;
    bool hasKey_ = false;
    bool initialized_ = false;
    std::string userId_;
    Units inter_, rewarded_;
};

// ---- vendor network ------------------------------------------------------------------

class HouseVendor : public VendorNetwork {
public:
    HouseVendor(HouseNetwork net, std::string rewardedPlacement) : net_(std::move(net)), rewardedPlacement_(std::move(rewardedPlacement)) {}

    void initialize(const std::string& gameId, bool testMode, VendorInitializationListener* listener) override {
        // Kept even when the game id is refused below; show() passes it on so that the advert is
        // marked as a test.
        testMode_ = testMode;
        if (gameId.size() != 7 || !digits(gameId, 0, 7)) {
            net_.dispatcher.after(0, [listener] {
                listener->OnInitializationFailed(VendorInitError::InvalidArgument, "the game id must be 7 digits");
            });
            return;
        }
        net_.dispatcher.after(0.3, [this, listener] {
            initialized_ = true;
            listener->OnInitializationComplete();
        });
    }

    void load(const std::string& placement, VendorLoadListener* listener) override {
        if (!initialized_) {
            net_.dispatcher.after(0, [listener, placement] {
                listener->OnVendorAdFailedToLoad(placement, VendorLoadError::Initialize, "not initialised");
            });
            return;
        }
        State& s = placements_[placement];
        // The listener gets no call for this request; the load already under way reports to the
        // listener it was started with.
        if (s == State::Loading || s == State::Showing) return;
        // Unlike the mediation network, a placement that is already ready is confirmed again to
        // whoever asks.
        if (s == State::Ready) {
            net_.dispatcher.after(0, [listener, placement] { listener->OnVendorAdLoaded(placement); });
            return;
        }
        s = State::Loading;
        net_.dispatcher.after(net_.behaviour.loadDelaySeconds, [this, listener, placement] {
            if (auto failure = net_.nextLoadFailure()) {
                placements_[placement] = State::Empty;
                // The error code is NoFill for counted network failures too; only the message text
                // tells them apart.
                listener->OnVendorAdFailedToLoad(placement, VendorLoadError::NoFill, *failure);
                return;
            }
            placements_[placement] = State::Ready;
            listener->OnVendorAdLoaded(placement);
        });
    }

    void show(const std::string& placement, VendorShowListener* listener) override {
        auto failed = [this, listener, placement](VendorShowError e, std::string why) {
            net_.dispatcher.after(0, [listener, placement, e, why] { listener->OnVendorShowFailure(placement, e, why); });
        };
        if (!initialized_) return failed(VendorShowError::NotInitialized, "not initialised");
        // References into a std::map survive the insertion of other keys, so `s` can still be
        // written after the presenter call.
        State& s = placements_[placement];
        if (s != State::Ready) return failed(VendorShowError::NotReady, "placement not ready");
        s = State::Empty;
        if (net_.nextShowFails()) return failed(VendorShowError::VideoPlayerError, "the advert could not be played");
        // The placement's name alone decides the kind: the one configured as rewarded gets the
        // video length, any other the interstitial length.
        const auto kind = placement == rewardedPlacement_ ? FullScreenAd::Kind::Rewarded : FullScreenAd::Kind::Interstitial;
        const bool up = net_.presenter.showFullScreen(net_.ad(kind, testMode_), [this, listener, placement](FullScreenEnd end) {
            // Emptied before the listener is told, so it can load the same placement again from
            // inside OnVendorShowComplete().
            placements_[placement] = State::Empty;
            listener->OnVendorShowComplete(placement,
                                           end == FullScreenEnd::Completed ? VendorShowState::Completed : VendorShowState::Skipped);
        });
        if (!up) return failed(VendorShowError::AlreadyShowing, "another advert is on screen");
        s = State::Showing;
        net_.dispatcher.after(0, [listener, placement] { listener->OnVendorShowStart(placement); });
    }

private:
    enum class State { Empty, Loading, Ready, Showing };
    HouseNetwork net_;
    std::string rewardedPlacement_;
    bool initialized_ = false, testMode_ = false;
    std::map<std::string, State> placements_;
};

}  // namespace

std::unique_ptr<AdServices> AdServices::house(const BuildConfig& config, AdPresenter& presenter, HouseAdsProduct product) {
    // The networks keep references to the dispatcher inside this heap object, whose address stays
    // the same when the unique_ptr is returned.
    auto s = std::make_unique<AdServices>();
    const double adSeconds = config.getDouble("ads.interstitial_seconds");
    const double videoSeconds = config.getDouble("ads.rewarded_seconds");
    auto network = [&](const std::string& key, const std::string& name) {
        // Each call builds a separate HouseNetwork with its own counters and its own copy of the
        // reward, so a failed banner load does not use up a failure configured for the vendor.
        return HouseNetwork(s->dispatcher, presenter, HouseNetworkBehaviour::fromConfig(config, key), name, adSeconds,
                            videoSeconds, product.reward);
    };
    s->consent = std::make_unique<HouseConsent>(s->dispatcher, presenter, config.getBool("ads.banner.consent_required"),
                                                config.getBool("ads.banner.consent_update_fails"));
    s->banner = std::make_unique<HouseBannerNetwork>(network("banner", "banner network"));
    s->mediation = std::make_unique<HouseMediation>(network("mediation", "mediation network"));
    s->vendor = std::make_unique<HouseVendor>(network("vendor", "vendor network"), std::move(product.rewardedPlacement));
    return s;
}

}  // namespace fb
