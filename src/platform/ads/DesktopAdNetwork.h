#pragma once
// The desktop stand-in for the phone's ad network. It serves one kind of ad, a rewarded "video":
// a full-screen page of the game's own (a house promotion) that plays for a set length with a
// countdown and a close control. Watching to the end earns the reward; closing early earns none.
//
// Timing: initialisation completes on a worker thread after startSeconds; its completion is called
// on the game loop in the first frame at which startSeconds of unscaled time have passed (waiting
// for the worker there if it is late, so headless sessions repeat exactly). Loads take loadSeconds
// of unscaled time; a video plays for videoSeconds of unscaled time, with the game clock stopped
// under it when pause-while-covered is on. Every notification is raised on the game loop, in a later
// frame than the call that caused it. Fill, failures and early closes are drawn from the settings
// in force when a video is loaded or shown, with a generator of the network's own, so they never
// disturb the game's random draws.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ads/AdNetwork.h"
#include "platform/ads/DesktopAdSettings.h"
#include "platform/engine/Object.h"

namespace eng {

class GameObject;
class UIText;

class DesktopAdNetwork : public AdNetwork {
  public:
    DesktopAdSettings settings; // set before the first frame

    // The page that stands for a video, set by the scene: shown while one plays. The text shows the
    // whole seconds left; onVideoFrame, when set, animates the page (seconds played, length).
    Ref<GameObject> videoPage;
    Ref<UIText> videoCountdownText;
    std::function<void(float played, float length)> onVideoFrame;

    ~DesktopAdNetwork() override;

    void Initialise(std::function<void(const AdStartStatus&)> done) override;
    void RunOnGameLoop(std::function<void()> work) override;
    void SetPauseWhileCovered(bool pause) override { _pauseWhileCovered = pause; }
    void SetRequestSettings(const AdRequestSettings& s) override { _requestSettings = s; }
    std::shared_ptr<RewardedVideo> CreateRewardedVideo(const std::string& unitId) override;

    // The page's close control: the viewer leaves the video now (unrewarded unless it had ended).
    void CloseVideo();

    // For tests and tools.
    bool Initialised() const { return _initialised; }
    bool VideoShowing() const;
    bool PauseWhileCovered() const { return _pauseWhileCovered; }
    const AdRequestSettings& RequestSettings() const { return _requestSettings; }
    const AdRequest& LastRequest() const { return _lastRequest; }
    int VideosCreated() const { return _created; }
    // Started, with nothing loading, playing or about to be told, and no draw made: any two
    // networks at rest behave alike from here on, however they got there.
    bool Settled();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    class Video; // the handle type behind RewardedVideo

  private:
    struct Shared;
    enum class Note { Loaded, FailedToLoad, Opening, FailedToShow, EarnedReward, Closed };
    struct Pending {
        long frame;                 // raised in a frame after this one
        std::weak_ptr<Video> video; // empty for game-loop work
        Note note = Note::Loaded;
        std::function<void()> work;
        std::string error;
    };

    // Raised in the frame after `frame` (the current frame unless given).
    void Raise(const std::shared_ptr<Video>& video, Note note, std::string error = {}, long frame = -1);
    void Deliver();
    void FinishLoad(const std::shared_ptr<Video>& video);
    void ShowProgress();
    void AdvanceLoads(float dt);
    void AdvanceVideo(float dt);
    void StartVideo(const std::shared_ptr<Video>& video);
    void EndVideo(bool rewarded);
    bool Draw(float rate);
    void StopWorker();

    std::shared_ptr<Shared> _shared; // what handles reach the network through
    std::vector<Pending> _pending;
    std::vector<std::weak_ptr<Video>> _loading;
    std::shared_ptr<Video> _showing;
    float _played = 0;
    float _closeAt = -1; // seconds into the video at which the viewer closes it; -1 never
    float _scaleUnder = 1;
    bool _stoppedClock = false;

    std::function<void(const AdStartStatus&)> _onStarted;
    float _sinceStart = 0;
    bool _starting = false;
    bool _initialised = false;
    bool _pauseWhileCovered = false;
    AdRequestSettings _requestSettings;
    AdRequest _lastRequest;
    int _created = 0;
    std::minstd_rand _random;
    bool _seeded = false;

    std::thread _worker;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _workerDone = false;
    bool _cancel = false;
    std::thread::id _loopThread;
    std::vector<std::pair<long, std::function<void()>>> _handedOver; // guarded by _mutex
};

} // namespace eng
