#pragma once
// The game's view of an ad network: what the ad controller needs to keep one rewarded video in
// hand and show it. The desktop stand-in (DesktopAdNetwork) is the only client today; a phone
// build puts its network's client behind the same calls.
//
// Threads: Initialise's completion may come on any thread; RunOnGameLoop may be called from any thread.
// Everything else is called on the game loop, and every rewarded notification is raised on the game
// loop, in a later frame than the call that caused it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

namespace eng {

// Whether requests are to be treated as directed at children.
enum class ChildDirectedTreatment { Unspecified, Yes, No };

// Applies to every request made after it is set.
struct AdRequestSettings {
    ChildDirectedTreatment childDirected = ChildDirectedTreatment::Unspecified;
    std::vector<std::string> testDeviceIds;
};

// What one load asks for. Built new for every load.
struct AdRequest {
    std::vector<std::string> testDevices;
    std::vector<std::string> keywords;
    bool childDirected = false;
    std::vector<std::pair<std::string, std::string>> extras; // key, value, in order
};

// Handed to Initialise's completion; the game has no use for it beyond knowing the network is ready.
struct AdStartStatus {
    bool ready = true;
};

// One rewarded video of one ad unit: loaded once, shown at most once. The network keeps no
// ownership: a handle the game drops simply goes, and has no destroy of its own.
class RewardedVideo {
  public:
    virtual ~RewardedVideo() = default;

    virtual const std::string& UnitId() const = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    // The notifications. Handlers run in the order they subscribed; dropping (or resetting) a
    // subscription detaches that handler.
    Event loaded;
    Event failedToLoad;
    Event opening;
    Event failedToShow;
    Event earnedReward;
    Event closed;

    // What the last failure or reward carried, for handlers that want it.
    std::string lastError;
    std::string rewardType;
    double rewardAmount = 0;
};

class AdNetwork : public Behaviour {
  public:
    // Initialises the network once; `done` comes once when it is ready.
    virtual void Initialise(std::function<void(const AdStartStatus&)> done) = 0;
    // Runs `work` on the game loop during the next frame's update.
    virtual void RunOnGameLoop(std::function<void()> work) = 0;
    // Asks the network to stop the game while a full-screen ad covers it.
    virtual void SetPauseWhileCovered(bool pause) = 0;
    virtual void SetRequestSettings(const AdRequestSettings& settings) = 0;
    virtual std::shared_ptr<RewardedVideo> CreateRewardedVideo(const std::string& unitId) = 0;
};

} // namespace eng
