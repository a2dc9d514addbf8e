#include "app/RunCut.h"

#include "app/RunRecorder.h"
#include "flow/GamePlayManager.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/loop/Engine.h"
#include "services/GoogleAdMobController.h"

bool AdsSettled() {
    GoogleAdMobController* ads = GoogleAdMobController::inst;
    if (!ads || !ads->Settled()) return false;
    auto* network = dynamic_cast<eng::DesktopAdNetwork*>(ads->adNetwork.Get());
    return network && network->Settled();
}

namespace {

bool AnyKeyHeld() {
    for (int k = 0; k < int(eng::Key::Count); ++k)
        if (eng::Input::GetKey(eng::Key(k))) return true;
    return false;
}

} // namespace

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
