#include "app/RunCut.h"

#include "app/PlayControl.h"
#include "app/RunRecorder.h"
#include "flow/GamePlayManager.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/loop/Engine.h"
#include "platform/render/Screen.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"
#include "services/GoogleAdMobController.h"

bool AdsSettled() {
    GoogleAdMobController* ads = GoogleAdMobController::inst;
    if (!ads || !ads->Settled()) return false;
    auto* network = dynamic_cast<eng::DesktopAdNetwork*>(ads->adNetwork.Get());
    return network && network->Settled();
}

namespace {

// The frames a fresh game plays on its menu, without input, at most, for its ad network to start
// and load its first video.
constexpr int kWarmUpFrames = 60 * 30;

bool AnyKeyHeld() {
    for (int k = 0; k < int(eng::Key::Count); ++k)
        if (eng::Input::GetKey(eng::Key(k))) return true;
    return false;
}

} // namespace

// From a fresh game on its menu to the state a run's recording starts from: the ads at rest with a
// video loaded, the clock, the play counter and the seed as the header says, and a tap on Play put
// down for the first frame (the recorded tap on the page the player saw is left out).
bool ReachRunStart(eng::Engine& engine, const RunStart& start, uint64_t seed, std::string& reason) {
    if (!start.adsReady) {
        reason = "damaged recording (a run's start with the ads not at rest)";
        return false;
    }
    for (int i = 0; i < kWarmUpFrames && !AdsSettled(); ++i) engine.Step(1.0f / 60.0f);
    if (!AdsSettled()) {
        reason = "cannot replay: the ad network did not start";
        return false;
    }
    eng::UIButton* play = PlayControl::NextTarget();
    if (!play || play->gameObject->name != "PlayButton") {
        reason = "cannot replay: no Play on the menu";
        return false;
    }
    const eng::Vec2 at = eng::UIRect::FrameOf(*play->gameObject).Center();
    eng::Time::Restore(start.clock);
    engine.SetStepRemainder(start.stepRemainder);
    GamePlayManager::gamePlayCount = start.plays;
    eng::Random::InitState(seed);
    eng::Input::SetFinger(PlayControl::kFinger, true, at);
    eng::Input::SetFinger(PlayControl::kFinger, false, at);
    return true;
}

void RunCutter::AfterStep(const eng::Engine& engine) {
    if (_run) {
        _run->Frame();
        if (_firstFrame) {
            _firstFrame = false;
            // Every finger down before the run's first frame must be lifted in it (the tap on Play):
            // one held on into the run would be new to a replay that starts here.
            for (int i = 0; i < eng::Input::TouchCount(); ++i) {
                const eng::Touch t = eng::Input::GetTouch(i);
                if (_fingers.count(t.fingerId) && t.phase != eng::TouchPhase::Ended) _run.reset();
            }
        }
    }
    _clock = eng::Time::Save();
    _remainder = engine.StepRemainder();
    _fingers.clear();
    for (int i = 0; i < eng::Input::TouchCount(); ++i) {
        const eng::Touch t = eng::Input::GetTouch(i);
        if (t.fingerId != eng::Input::KeyboardFingerId() && t.phase != eng::TouchPhase::Ended)
            _fingers.insert(t.fingerId);
    }
    _calm = AdsSettled() && !AnyKeyHeld();
}

void RunCutter::Watch(RunRecorder& recorder, eng::Engine& engine) {
    // Subscribed after every object of the scene and the recorder: the run's start is all done.
    _onPlay = GamePlayManager::onPlayModeEvent.Subscribe([this, &recorder, &engine] {
        RunStarted(int(recorder.records.size()) + 1, recorder.seedOfRun, engine.Store());
    });
}

void RunCutter::RunStarted(int run, uint64_t seed, const eng::SettingsStore& store) {
    _run.reset();
    _runNumber = run;
    if (!_calm) return;
    ReplayHeader header = _session;
    header.seed = seed;
    // Touches are measured against the screen as it is now: a page may have changed its size (its
    // pixel ratio) since the session began.
    if (eng::Screen::OutputWidth() > 0 && eng::Screen::OutputHeight() > 0) {
        header.width = eng::Screen::OutputWidth();
        header.height = eng::Screen::OutputHeight();
    }
    header.prefs = store.Entries();
    RunStart start;
    start.plays = GamePlayManager::gamePlayCount - 1;
    start.clock = _clock;
    start.stepRemainder = _remainder;
    start.adsReady = true;
    header.start = start;
    _run = std::make_unique<ReplayWriter>();
    _run->OpenInMemory(header);
    _firstFrame = true;
}

std::optional<std::string> RunCutter::Take(const ReplayResult& result) {
    if (!_run || result.run != _runNumber) return std::nullopt;
    std::string text = _run->Snapshot({result});
    _run.reset();
    return text;
}
