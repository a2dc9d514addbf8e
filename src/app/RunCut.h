#pragma once
// Cuts a session's runs into recordings of their own (Replay.h, version 2), each starting in the frame
// its Play was tapped in, so proving a run costs that run alone, however long the session before it.
//
// A run's start is repeatable from what its recording carries when the game held nothing else there:
// the saved values, the play counter, the run's seed and the clock are written down; the ad network
// and its controller must be at rest with a video loaded (a fresh game gets there in its first
// seconds), and no finger or key may be held into the run but the one that taps Play. A run started
// otherwise gets no cut recording; the session's recording stands for it.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/Replay.h"
#include "platform/engine/Event.h"

class RunRecorder;
namespace eng {
class Engine;
}

// Whether the scene's ad network and controller are at rest with a video loaded.
bool AdsSettled();
// Brings a fresh game, started on its menu, to the start a run's recording names: its ads at rest with
// a video loaded, the clock, the play counter and the generator as the header says, and a tap on the
// menu's Play put down for the run's first frame (which is then fed without the fingers lifted in
// it: the tap on the page the player saw). False with a one-line reason.
bool ReachRunStart(eng::Engine& engine, const RunStart& start, uint64_t seed, std::string& reason);

class RunCutter {
  public:
    // session: the session's header (its config digest and screen size).
    explicit RunCutter(ReplayHeader session) : _session(std::move(session)) {}
    // Follows the session's runs from now on (its objects started): each one that starts is cut.
    void Watch(RunRecorder& recorder, eng::Engine& engine);
    // After every frame, once the session's recording has read it.
    void AfterStep(const eng::Engine& engine);
    // A run starts (its onPlayModeEvent, in the frame of its Play) from this seed and saved values.
    void RunStarted(int run, uint64_t seed, const eng::SettingsStore& store);
    // The recording of that run, which just ended, when its start could be cut; none otherwise.
    std::optional<std::string> Take(const ReplayResult& result);

  private:
    eng::Subscription _onPlay;
    int _runNumber = 0;
    ReplayHeader _session;
    std::unique_ptr<ReplayWriter> _run;
    bool _firstFrame = false;
    // As the frame before the present one left them.
    eng::Clock _clock;
    double _remainder = 0;
    bool _calm = false;
    std::set<int> _fingers; // down, the keyboard's aside
};
