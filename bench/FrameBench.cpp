// Cost of one frame of game logic and physics, headless (no drawing, no audio device):
//
//   build/quillaby_bench --benchmark_filter='DenseField|Autopilot'
//
// DenseField: the shipped scene with the snake put in safe mode for good and sent up fast until the
// generator is past screen 20, so every row of the screen is laid and blocks, balls and power-ups
// keep coming; then each iteration is one frame at a late-game speed. Its cost creeps slowly with
// the number of iterations: every liquid power-up picked up starts another blink routine that
// tints the snake every frame until safe mode ends, and here safe mode never ends, so they pile up
// (about 20 after 60,000 frames). In play safe mode ends 5 s after the last pickup and they go.
//
// Autopilot: the autopilot plays (runs, game overs and menus, the way --autoplay does), and each
// iteration is one frame with its steering.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameScene.h"
#include "app/PlayControl.h"
#include "app/SceneConfig.h"
#include "field/Spawner.h"
#include "flow/GamePlayManager.h"
#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"

namespace {

struct DenseGame {
    std::unique_ptr<eng::Engine> engine;
    bool ok = false;

    explicit DenseGame(int screen) {
        eng::Log::SetStderrEnabled(false);
        eng::Random::InitState(2026);
        SceneConfig cfg;
        std::vector<std::string> errors;
        if (!LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", cfg, errors)) return;
        eng::EngineConfig ec;
        ec.headless = true;
        ec.render = false;
        engine = std::make_unique<eng::Engine>(ec);
        std::string error;
        if (!engine->Init(error)) return;
        BuildGameScene(engine->GetScene(), cfg);
        engine->Step(0);
        auto* gpm = GamePlayManager::instance;
        gpm->InstantGameOver();
        gpm->isGameOver = false;
        gpm->StartPlayModeEvent();
        engine->Step(1.0f / 60);
        // Fast and untouchable: blocks are destroyed on contact, the game killer is harmless.
        gpm->speed = 24;
        gpm->runningRoutines.push_back(gpm->StartRoutine(gpm->AfterContinueSafeMode(0, 1e9f)));
        for (int i = 0; i < 200000 && Spawner::instance->currengtMovingScreen < screen; ++i)
            engine->Step(1.0f / 60);
        // From here on, climb at an ordinary late-game speed.
        gpm->speed = 9;
        ok = Spawner::instance->currengtMovingScreen >= screen;
    }
};

// Steps one 60 Hz frame per iteration and reports the median and 99th-percentile frame in µs.
void TimeFrames(benchmark::State& state, eng::Engine& engine) {
    std::vector<double> frames;
    frames.reserve(1 << 16);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step(1.0f / 60);
        frames.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["median_us"] = frames[frames.size() / 2];
        state.counters["p99_us"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
}

void BM_DenseFieldFrame(benchmark::State& state) {
    DenseGame game(int(state.range(0)));
    if (!game.ok) {
        state.SkipWithError("could not reach the screen");
        return;
    }
    TimeFrames(state, *game.engine);
    state.counters["objects"] = double(game.engine->GetScene().ObjectCount());
    state.counters["screen"] = Spawner::instance->currengtMovingScreen;
}
BENCHMARK(BM_DenseFieldFrame)->Arg(20)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_AutopilotFrame(benchmark::State& state) {
    eng::Log::SetStderrEnabled(false);
    eng::Random::InitState(1);
    SceneConfig cfg;
    std::vector<std::string> errors;
    if (!LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", cfg, errors)) {
        state.SkipWithError("config");
        return;
    }
    eng::EngineConfig ec;
    ec.headless = true;
    ec.render = false;
    eng::Engine engine(ec);
    std::string error;
    if (!engine.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng::Scene& scene = engine.GetScene();
    scene.SetBuilder([cfg](eng::Scene& s) { BuildGameScene(s, cfg); });
    scene.Build();
    eng::GameObject* session = scene.CreateObject("Session");
    session->DontDestroyOnLoad();
    auto* pilot = session->AddComponent<Autopilot>();
    engine.Step(0);
    uint64_t played = 0;
    pilot->pressPlay = [&] {
        eng::Random::InitState(1 + played++);
        PressPlay(engine);
    };
    engine.onBeforeFrame = [pilot] { pilot->Drive(); };
    TimeFrames(state, engine);
    state.counters["runs_started"] = double(played);
}
// Ten minutes of play at 60 frames a second.
BENCHMARK(BM_AutopilotFrame)->Iterations(36000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
