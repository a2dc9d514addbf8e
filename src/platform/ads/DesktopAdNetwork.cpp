/*
 * Plays an ad network on the game's own clock: a handle's requests change its state at once, while
 * what the game hears of them is queued and raised in a later frame. Update works in a fixed order
 * (start, loads, playing video, delivery), so an outcome reached in one update is stamped with
 * that frame and waits for the next. The start's worker and work handed over by other threads
 * share one mutex; the rest belongs to the game loop. Handles hold the network through a weak
 * link, and queued notifications hold handles weakly in turn.
 */
#include "platform/ads/DesktopAdNetwork.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIText.h"

namespace eng {

// What a handle reaches its network through; cleared when the network goes, so a handle the game
// still holds then does nothing.
struct DesktopAdNetwork::Shared {
    DesktopAdNetwork* network = nullptr;
};

// A handle never returns to Fresh, so each further ad needs a new handle.
class DesktopAdNetwork::Video : public RewardedVideo {
  public:
    enum class State { Fresh, Loading, Loaded, Failed, Showing, Done };

    Video(std::string unit, std::weak_ptr<Shared> shared)
        : _unit(std::move(unit)), _shared(std::move(shared)) {}

    const std::string& UnitId() const override { return _unit; }
    // Turns true when the load finishes, a frame before the loaded event is raised.
    bool IsLoaded() const override { return state == State::Loaded; }

    void Load(const AdRequest& request) override {
        DesktopAdNetwork* network = Network();
        if (!network) return;
        // A second Load reports a failure but leaves the state alone, so a video already Loaded
        // can still be shown.
        if (state != State::Fresh) {
            network->Raise(self.lock(), Note::FailedToLoad, "this video was loaded already");
            return;
        }
        network->_lastRequest = request;
        // Must be set before FinishLoad, which ignores a video in any other state. Fill is drawn
        // only when no failure was: with a failure rate of 0.2 and a fill rate of 0.5, 0.8 x 0.5 =
        // 0.4 of loads get an ad.
        state = State::Loading;
        // Decided now, from the settings in force when it was asked for.
        if (network->Draw(network->settings.loadFailureRate))
            outcome = "network error";
        else if (!network->Draw(network->settings.fillRate))
            outcome = "no fill";
        loadLeft = network->settings.loadSeconds;
        if (loadLeft <= 0)
            network->FinishLoad(self.lock());
        else
            network->_loading.push_back(self);
    }

    void Show() override {
        DesktopAdNetwork* network = Network();
        if (!network) return;
        if (state != State::Loaded) {
            network->Raise(self.lock(), Note::FailedToShow, "no video is loaded");
            return;
        }
        // Refused here, the video stays Loaded and can be shown once the other has ended; a drawn
        // show failure below uses it up instead.
        if (network->_showing) {
            network->Raise(self.lock(), Note::FailedToShow, "another video is playing");
            return;
        }
        if (network->Draw(network->settings.showFailureRate)) {
            state = State::Done;
            network->Raise(self.lock(), Note::FailedToShow, "the video could not be shown");
            return;
        }
        network->StartVideo(self.lock());
    }

    State state = State::Fresh;
    float loadLeft = 0;
    std::string outcome; // of the load: empty for an ad, else why there is none
    // Filled in by CreateRewardedVideo, as a constructor has no shared_ptr to itself yet. Weak,
    // because a strong one would keep the handle alive forever.
    std::weak_ptr<Video> self;

  private:
    DesktopAdNetwork* Network() const {
        auto shared = _shared.lock();
        return shared ? shared->network : nullptr;
    }
    std::string _unit;
    std::weak_ptr<Shared> _shared;
};

// Covers a network that goes without OnDestroy: a std::thread destroyed while still joinable would
// end the program.
DesktopAdNetwork::~DesktopAdNetwork() {
    StopWorker();
    if (_shared) _shared->network = nullptr;
}

void DesktopAdNetwork::OnDestroy() {
    StopWorker();
    // A video cut short by the scene going must not leave the game clock stopped.
    if (_stoppedClock) Time::SetTimeScale(_scaleUnder);
    _stoppedClock = false;
    if (_shared) _shared->network = nullptr;
}

void DesktopAdNetwork::Initialise(std::function<void(const AdStartStatus&)> done) {
    if (_starting || _initialised) {
        // Ready already (or about to be): the completion still comes, in a later frame.
        RunOnGameLoop([done = std::move(done)] {
            if (done) done(AdStartStatus{});
        });
        return;
    }
    _onStarted = std::move(done);
    _starting = true;
    _sinceStart = 0;
#ifndef __EMSCRIPTEN__
    const auto wait = std::chrono::duration<double>(
        settings.startWaitsWallTime ? std::max(0.0f, settings.startSeconds) : 0.0f);
    // The wait gives up the mutex while it sleeps, so RunOnGameLoop is not held up. Whether it
    // times out or is cancelled, _workerDone is set, which Update waits for.
    _worker = std::thread([this, wait] {
        std::unique_lock<std::mutex> lock(_mutex);
        _wake.wait_for(lock, wait, [this] { return _cancel; });
        _workerDone = true;
        _wake.notify_all();
    });
#else
    _workerDone = true; // no threads in the browser: the loop's clock alone times it
#endif
}

// Cuts the worker's sleep short and joins it. The mutex is released before the join because the
// worker must retake it to leave its wait; a second call finds nothing to join.
void DesktopAdNetwork::StopWorker() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _cancel = true;
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
}

// Work queued on the loop in frame 100 runs in frame 101; work from another thread is stamped -1
// and so runs at the next Deliver. Until Awake has recorded the loop's thread, every caller counts
// as another thread.
void DesktopAdNetwork::RunOnGameLoop(std::function<void()> work) {
    if (!work) return;
    // Work handed over on the loop waits for the next frame; from another thread, the loop's next
    // update is the next frame's.
    const long frame = std::this_thread::get_id() == _loopThread ? Time::FrameCount() : -1;
    std::lock_guard<std::mutex> lock(_mutex);
    _handedOver.push_back({frame, std::move(work)});
}

void DesktopAdNetwork::Awake() { _loopThread = std::this_thread::get_id(); }

std::shared_ptr<RewardedVideo> DesktopAdNetwork::CreateRewardedVideo(const std::string& unitId) {
    if (!_shared) {
        _shared = std::make_shared<Shared>();
        _shared->network = this;
    }
    auto video = std::make_shared<Video>(unitId, _shared);
    video->self = video;
    ++_created;
    return video;
}

bool DesktopAdNetwork::VideoShowing() const { return _showing != nullptr; }

// Dropped handles still listed in _loading do not count. _seeded is never cleared, so after one
// real draw the network no longer reports itself settled.
bool DesktopAdNetwork::Settled() {
    if (!_initialised || _starting || _showing || _seeded || !_pending.empty()) return false;
    for (const auto& weak : _loading)
        if (!weak.expired()) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    return _handedOver.empty();
}

// Rates at or beyond 0 and 1 are answered without the generator, so the default settings never
// seed it. Otherwise the seed is read at the first draw and later changes to it have no effect.
bool DesktopAdNetwork::Draw(float rate) {
    if (rate <= 0) return false;
    if (rate >= 1) return true;
    if (!_seeded) {
        _random.seed(settings.seed);
        _seeded = true;
    }
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(_random) < rate;
}

void DesktopAdNetwork::Raise(const std::shared_ptr<Video>& video, Note note, std::string error, long frame) {
    Pending p;
    p.frame = frame >= 0 ? frame : Time::FrameCount();
    p.video = video;
    p.note = note;
    p.error = std::move(error);
    _pending.push_back(std::move(p));
}

void DesktopAdNetwork::FinishLoad(const std::shared_ptr<Video>& video) {
    if (!video || video->state != Video::State::Loading) return;
    if (!video->outcome.empty()) {
        video->state = Video::State::Failed;
        Raise(video, Note::FailedToLoad, video->outcome);
    } else {
        video->state = Video::State::Loaded;
        Raise(video, Note::Loaded);
    }
}

void DesktopAdNetwork::AdvanceLoads(float dt) {
    // Collected first: an outcome may start other loads, which must not join a list being walked.
    std::vector<std::shared_ptr<Video>> done;
    std::erase_if(_loading, [&](const std::weak_ptr<Video>& weak) {
        auto video = weak.lock();
        if (!video) return true; // dropped by the game while loading
        video->loadLeft -= dt;
        // The tolerance stops a tiny remainder from the summed frame times costing the load one
        // more frame.
        if (video->loadLeft > 1e-4f) return false;
        done.push_back(std::move(video));
        return true;
    });
    for (auto& video : done) FinishLoad(video);
}

void DesktopAdNetwork::StartVideo(const std::shared_ptr<Video>& video) {
    video->state = Video::State::Showing;
    // Owns the video while it plays, so it runs to its end even if the game drops the handle.
    _showing = video;
    _played = 0;
    // A drawn early close falls halfway, at 2.5 for a 5 second video. For a length of 0 it gives
    // 0, which still counts as a close and ends the video unrewarded below.
    _closeAt = Draw(settings.closeBeforeRewardRate) ? settings.videoSeconds * 0.5f : -1.0f;
    Raise(video, Note::Opening);
    if (settings.videoSeconds <= 0) {
        EndVideo(_closeAt < 0);
        return;
    }
    if (_pauseWhileCovered) {
        // Saved before zeroing so that EndVideo or OnDestroy can restore the game's speed. The
        // video advances on unscaled time, so it is not stopped with the clock.
        _scaleUnder = Time::TimeScale();
        Time::SetTimeScale(0);
        _stoppedClock = true;
    }
    if (GameObject* page = videoPage.Get()) page->SetActive(true);
    ShowProgress();
}

// Seconds left are rounded up: a 5 second video shows 5 at the start and 4 once one second has
// played. The small subtraction keeps 4.00001 left from showing as 5.
void DesktopAdNetwork::ShowProgress() {
    const float length = settings.videoSeconds;
    if (UIText* text = videoCountdownText.Get())
        text->text = std::to_string(int(std::ceil(std::max(0.0f, length - _played) - 1e-4f)));
    if (onVideoFrame) onVideoFrame(_played, length);
}

void DesktopAdNetwork::AdvanceVideo(float dt) {
    if (!_showing) return;
    _played += dt;
    // Tested before the natural end, so one long frame that passes both points still ends
    // unrewarded.
    if (_closeAt >= 0 && _played + 1e-4f >= _closeAt)
        EndVideo(false);
    else if (_played + 1e-4f >= settings.videoSeconds)
        EndVideo(true);
    else
        ShowProgress();
}

void DesktopAdNetwork::EndVideo(bool rewarded) {
    std::shared_ptr<Video> video = std::move(_showing);
    _showing.reset();
    if (GameObject* page = videoPage.Get()) page->SetActive(false);
    if (_stoppedClock) Time::SetTimeScale(_scaleUnder);
    _stoppedClock = false;
    if (!video) return;
    video->state = Video::State::Done;
    if (settings.closedBeforeReward) {
        Raise(video, Note::Closed);
        // For a video ending in frame 100, Closed is raised in 101 and the reward in 103. The game
        // must still hold the handle then, as the queue does not keep it alive.
        if (rewarded) Raise(video, Note::EarnedReward, {}, Time::FrameCount() + 2);
        return;
    }
    if (rewarded) Raise(video, Note::EarnedReward);
    Raise(video, Note::Closed);
}

void DesktopAdNetwork::CloseVideo() {
    if (_showing) EndVideo(false);
}

void DesktopAdNetwork::Deliver() {
    {
        // Held only while the work is moved across, because work run below may call RunOnGameLoop,
        // which takes the same mutex.
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto& [frame, work] : _handedOver) {
            Pending p;
            p.frame = frame;
            p.work = std::move(work);
            _pending.push_back(std::move(p));
        }
        _handedOver.clear();
    }
    // A snapshot: handlers load, show and create videos, which queue for a later frame.
    const long now = Time::FrameCount();
    std::vector<Pending> due;
    std::erase_if(_pending, [&](Pending& p) {
        if (p.frame >= now) return false;
        due.push_back(std::move(p));
        return true;
    });
    for (Pending& p : due) {
        if (p.work) {
            p.work();
            continue;
        }
        // The strong pointer keeps the video alive through its handlers, even if one of them drops
        // the game's handle.
        std::shared_ptr<Video> video = p.video.lock();
        if (!video) continue;
        switch (p.note) {
        case Note::Loaded: video->loaded.Raise(); break;
        case Note::FailedToLoad:
            video->lastError = p.error;
            video->failedToLoad.Raise();
            break;
        case Note::Opening: video->opening.Raise(); break;
        case Note::FailedToShow:
            video->lastError = p.error;
            video->failedToShow.Raise();
            break;
        case Note::EarnedReward:
            video->rewardType = "continue";
            video->rewardAmount = 1;
            video->earnedReward.Raise();
            break;
        case Note::Closed: video->closed.Raise(); break;
        }
    }
}

void DesktopAdNetwork::Update() {
    const float dt = Time::UnscaledDeltaTime();
    if (_starting) {
        _sinceStart += dt;
        if (_sinceStart + 1e-4f >= settings.startSeconds) { // frame times add up with rounding
            // The worker has slept about as long in wall time; wait for it so the frame at which the
            // network is ready depends on the game's clock alone.
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _wake.wait(lock, [this] { return _workerDone; });
            }
            if (_worker.joinable()) _worker.join();
            _starting = false;
            _initialised = true;
            // Called after _initialised is set, so the completion can see the network as ready. A
            // load begun inside it already has this frame's time taken off by AdvanceLoads below.
            auto done = std::move(_onStarted);
            _onStarted = nullptr;
            if (done) done(AdStartStatus{});
        }
    }
    AdvanceLoads(dt);
    AdvanceVideo(dt);
    Deliver();
}

} // namespace eng
