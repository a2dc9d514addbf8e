#include "services/GoogleAdMobController.h"

#include <algorithm>

#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "ui/GamePlayUI.h"

GoogleAdMobController* GoogleAdMobController::inst = nullptr;
std::string GoogleAdMobController::rewardId;

namespace {
// The emulator's marker among the test devices.
constexpr const char* kSimulator = "SIMULATOR";

// True when n is a multiple of count, so 3 accepts 3 and 6 but not 7; n = 0 passes too. The test
// on count also keeps the modulo from dividing by zero.
bool Divides(int count, int n) { return count > 0 && n % count == 0; }
} // namespace

void GoogleAdMobController::Awake() {
    inst = this;
    if (IsTestMode) rewardId = kSampleRewardedId;
}

void GoogleAdMobController::Start() {
    _started = true;
    SubscribeOnContinue();
    eng::AdNetwork* network = adNetwork.Get();
    if (!network) return;
    network->SetPauseWhileCovered(true);
    eng::AdRequestSettings settings;
    settings.childDirected = eng::ChildDirectedTreatment::Unspecified;
    settings.testDeviceIds = {kSimulator, requestSettingsTestDevice};
    network->SetRequestSettings(settings);
    // By reference to the controller, not by pointer: it may be gone by the time the network is.
    network->Initialise([self = eng::Ref<GoogleAdMobController>(this)](const eng::AdStartStatus& status) {
        if (GoogleAdMobController* c = self.Get()) c->HandleInitCompleteAction(status);
    });
}

void GoogleAdMobController::Update() {
    const double now = eng::Time::UnscaledTime();
    if (_closedUnrewarded && now >= _closedEndsAt) {
        // No reward came after the close: the viewer left early.
        const eng::RewardedVideo* closed = _closedUnrewarded;
        _closedUnrewarded = nullptr;
        if (!isWatched) {
            if (auto* gpm = GamePlayManager::instance) gpm->InstantGameOver();
            // By address: the video lives on only while its handlers are attached.
            std::erase_if(_attached, [closed](const Attached& at) { return at.ad.get() == closed; });
            RequestAndLoadRewardedAd();
        }
    }
    if (_retryAt >= 0 && now >= _retryAt) {
        _retryAt = -1;
        RequestAndLoadRewardedAd();
    }
    // The wait ends with the loss it was for.
    const auto* gpm = GamePlayManager::instance;
    if (_waiting && (!gpm || !gpm->isGameOver || !gpm->canBeRewarded)) _waiting = false;
}

void GoogleAdMobController::ScheduleRetry() {
    _retryDelay =
        _waiting ? kWaitingRetrySeconds
                 : (_retryDelay <= 0 ? kFirstRetrySeconds : std::min(_retryDelay * 2, kLastRetrySeconds));
    _retryAt = eng::Time::UnscaledTime() + _retryDelay;
}

bool GoogleAdMobController::RewardedReady() const {
    const auto* gpm = GamePlayManager::instance;
    return gpm && gpm->canBeRewarded && rewardedAd && rewardedAd->IsLoaded() && HasCallBacks(*rewardedAd);
}

bool GoogleAdMobController::Settled() const {
    return rewardedAd && rewardedAd->IsLoaded() && _attached.size() == 1 && HasCallBacks(*rewardedAd) &&
           _retryAt < 0 && _retryDelay == 0 && !_closedUnrewarded && !_waiting;
}

void GoogleAdMobController::WaitForRewarded() {
    _waiting = true;
    // Loading with its handlers on: it will be heard. Otherwise ask now rather than at the retry.
    if (rewardedAd && HasCallBacks(*rewardedAd)) return;
    _retryAt = -1;
    RequestAndLoadRewardedAd();
}

void GoogleAdMobController::OnEnable() {
    // Shown again after being hidden: continues are heard again.
    if (_started) SubscribeOnContinue();
}

void GoogleAdMobController::OnDisable() { _onContinue.Reset(); }

void GoogleAdMobController::OnDestroy() {
    _onContinue.Reset();
    _attached.clear();
    // Another controller may have taken inst since; its claim must stay.
    if (inst == this) inst = nullptr;
}

void GoogleAdMobController::SubscribeOnContinue() {
    // Lets Start and OnEnable both call this without replacing a live subscription.
    if (_onContinue.Active()) return;
    _onContinue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { OnContinue(); });
}

void GoogleAdMobController::HandleInitCompleteAction(const eng::AdStartStatus&) {
    eng::AdNetwork* network = adNetwork.Get();
    if (!network) return;
    // The request is passed to the game loop instead of being made inside the network's callback.
    // The reference is looked up again there, as the controller may be gone by then.
    network->RunOnGameLoop([self = eng::Ref<GoogleAdMobController>(this)] {
        GoogleAdMobController* c = self.Get();
        if (!c) return;
        eng::Log::Info("Initialization complete");
        c->RequestAndLoadRewardedAd();
    });
}

eng::AdRequest GoogleAdMobController::CreateAdRequest() const {
    eng::AdRequest request;
    request.testDevices = {kSimulator, adRequestTestDevice};
    request.keywords = {keyword};
    request.childDirected = false;
    request.extras = {{"color_bg", "9B30FF"}};
    return request;
}

void GoogleAdMobController::RequestAndLoadRewardedAd() {
    eng::Log::Info("Requesting Rewarded Ad.");
    eng::AdNetwork* network = adNetwork.Get();
    if (!network) return;
    // The video it replaces is dropped as it is, keeping whatever handlers it still has.
    _retryAt = -1; // this request is the retry
    rewardedAd = network->CreateRewardedVideo(rewardId);
    Attach(rewardedAd);
    rewardedAd->Load(CreateAdRequest());
}

// Each handler carries the address of its own video, so an event can be matched to its entry even
// after rewardedAd has moved on. The entry also holds the video, keeping that address valid while
// the entry exists.
void GoogleAdMobController::Attach(const std::shared_ptr<eng::RewardedVideo>& ad) {
    Attached a;
    a.ad = ad;
    const eng::RewardedVideo* sender = ad.get();
    a.handlers[0] = ad->loaded.Subscribe([this, sender] { OnRewardAdLoaded(*sender); });
    a.handlers[1] = ad->failedToLoad.Subscribe([this, sender] { OnRewardAdFailedToLoad(*sender); });
    a.handlers[2] = ad->opening.Subscribe([this, sender] { OnRewardAdOpening(*sender); });
    a.handlers[3] = ad->failedToShow.Subscribe([this, sender] { OnRewardAdFailedToShow(*sender); });
    a.handlers[4] = ad->earnedReward.Subscribe([this, sender] { OnRewarded(*sender); });
    a.handlers[5] = ad->closed.Subscribe([this, sender] { OnRewardedCancel(*sender); });
    _attached.push_back(std::move(a));
}

void GoogleAdMobController::RemoveCallBack(const eng::RewardedVideo& ad) {
    std::erase_if(_attached, [&](const Attached& a) { return a.ad.get() == &ad; });
}

bool GoogleAdMobController::HasCallBacks(const eng::RewardedVideo& ad) const {
    return std::any_of(_attached.begin(), _attached.end(),
                       [&](const Attached& a) { return a.ad.get() == &ad; });
}

void GoogleAdMobController::ShowInterstitialAd() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    // The offer needs an unspent reward, a video object and a matching run count: with a setting
    // of 3, runs 3 and 6 qualify. Whether the video has loaded is checked later, in
    // ShowRewardedAd.
    if (gpm->canBeRewarded && rewardedAd &&
        Divides(showRewardedAdAfterGamePlayCount, GamePlayManager::gamePlayCount) && GamePlayUI::instance) {
        GamePlayUI::instance->ShowRewardedAdPopUp();
        return;
    }
    gpm->canBeRewarded = false;
    gpm->InstantGameOver();
}

void GoogleAdMobController::ShowRewardedAd() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    // Cleared for each showing: a flag left from an earlier reward would make OnRewardedCancel
    // return without ending the run.
    isWatched = false;
    // A video whose handlers were removed is turned away, since its reward or closing would reach
    // nobody here.
    if (gpm->canBeRewarded && rewardedAd && rewardedAd->IsLoaded() && HasCallBacks(*rewardedAd)) {
        rewardedAd->Show();
        gpm->canBeRewarded = false;
        return;
    }
    gpm->InstantGameOver();
    eng::Log::Info("Rewarded ad is not ready yet.");
    RequestAndLoadRewardedAd();
    gpm->canBeRewarded = false;
}

void GoogleAdMobController::OnRewarded(const eng::RewardedVideo& sender) {
    isWatched = true;
    if (_closedUnrewarded == &sender) _closedUnrewarded = nullptr; // the reward came after the close
    // Continuing may already put a fresh video in rewardedAd (OnContinue); the one detached here is
    // the one that earned the reward.
    GiveReward();
    RemoveCallBack(sender);
    RequestAndLoadRewardedAd();
}

void GoogleAdMobController::GiveReward() {
    eng::Log::Info("Reward video Ad success give reward.");
    if (auto* gpm = GamePlayManager::instance) gpm->CallContinueGame();
}

void GoogleAdMobController::OnRewardedCancel(const eng::RewardedVideo& sender) {
    eng::Log::Info("Reward video Ad Close.");
    if (isWatched) return; // the continue was granted for this showing
    // Some networks report the close before the reward: the run ends only if none follows soon.
    _closedUnrewarded = &sender;
    _closedEndsAt = eng::Time::UnscaledTime() + kRewardGraceSeconds;
}

void GoogleAdMobController::OnRewardAdLoaded(const eng::RewardedVideo& sender) {
    eng::Log::Info("Reward video Ad Load success.");
    if (rewardedAd.get() == &sender) _retryDelay = 0;
    // A video replaced while it loaded can never be shown, so nothing more can come from it.
    if (rewardedAd.get() != &sender) RemoveCallBack(sender);
}

void GoogleAdMobController::OnRewardAdFailedToLoad(const eng::RewardedVideo& sender) {
    eng::Log::Info("Reward video Ad Load Fail.");
    RemoveCallBack(sender);
    // Without a fresh request every later offer would fail the same way.
    if (rewardedAd.get() == &sender) ScheduleRetry();
}

void GoogleAdMobController::OnRewardAdOpening(const eng::RewardedVideo&) {
    eng::Log::Info("Reward video Ad Open.");
}

void GoogleAdMobController::OnRewardAdFailedToShow(const eng::RewardedVideo& sender) {
    eng::Log::Info("Reward video Ad Fail to show.");
    RemoveCallBack(sender);
    // The next offer gets a fresh video; this one ends with a word to the player.
    if (rewardedAd.get() == &sender) RequestAndLoadRewardedAd();
    if (GamePlayUI::instance)
        GamePlayUI::instance->ShowNoVideo();
    else if (auto* gpm = GamePlayManager::instance)
        gpm->InstantGameOver();
}

void GoogleAdMobController::OnContinue() {
    // The lost run's count: the continue has already added one.
    const int lost = GamePlayManager::gamePlayCount - 1;
    // With a setting of 3, losing run 3 and continuing makes the count 4; 4 - 1 = 3 matches, so a
    // video is requested.
    if (Divides(showRewardedAdAfterGamePlayCount, lost)) RequestAndLoadRewardedAd();
}
